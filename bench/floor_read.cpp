// The floor of the scan row: open each file, read its first 4 KiB, close it.
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    char buf[4096];
    long total = 0;
    for (int i = 1; i < argc; ++i) {
        const int fd = open(argv[i], O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n > 0)
            total += buf[0];
        close(fd);
    }
    std::printf("%ld\n", total);
    return 0;
}
