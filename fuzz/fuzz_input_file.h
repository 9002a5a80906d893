#pragma once
// Fuzz inputs for readers that take a path: one in-memory file per process,
// rewritten for every input and reached through /proc/self/fd.
#include <string>

#include <sys/mman.h>
#include <unistd.h>

inline std::string FuzzInputFile(const uint8_t* data, size_t size)
{
    static const int fd = memfd_create("kaltemor-fuzz", 0);
    if (fd < 0)
        return {};
    if (ftruncate(fd, 0) != 0)
        return {};
    size_t done = 0;
    while (done < size) {
        const ssize_t n = pwrite(fd, data + done, size - done, static_cast<off_t>(done));
        if (n <= 0)
            return {};
        done += static_cast<size_t>(n);
    }
    return "/proc/self/fd/" + std::to_string(fd);
}
