// kaltemor-wmf: draws one metafile read from standard input and writes the
// picture to standard output as its width and height (two native 32-bit
// numbers) followed by its pixels (native 32-bit 0xFFRRGGBB, top row first).
// Exits with 0 only when the whole picture was written. The program starts it
// with limits on CPU time and memory and ends it when it takes too long.
#include <cerrno>
#include <cstdint>
#include <string>

#include <unistd.h>

#include "picture/wmf_render.h"

namespace {

// As the program's own limit on a picture file.
constexpr size_t kMaxInput = size_t(1) << 30;

bool ReadAll(int fd, std::string& data)
{
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        if (data.size() + static_cast<size_t>(got) > kMaxInput)
            return false;
        data.append(buffer, static_cast<size_t>(got));
    }
}

bool WriteAll(int fd, const void* bytes, size_t length)
{
    const char* p = static_cast<const char*>(bytes);
    while (length > 0) {
        const ssize_t done = ::write(fd, p, length);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            return false;
        p += done;
        length -= static_cast<size_t>(done);
    }
    return true;
}

} // namespace

int main()
{
    std::string data;
    WmfPixels picture;
    if (!ReadAll(STDIN_FILENO, data) || !DrawWmf(data, picture))
        return 1;
    const uint32_t size[2] = {picture.width, picture.height};
    if (!WriteAll(STDOUT_FILENO, size, sizeof size)
        || !WriteAll(STDOUT_FILENO, picture.argb.data(), picture.argb.size() * sizeof(uint32_t)))
        return 1;
    return 0;
}
