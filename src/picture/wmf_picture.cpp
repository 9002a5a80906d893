#include "picture/wmf_picture.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/exception.h"
#include "platform/file_io.h"
#include "picture/wmf_render.h"

namespace {

const char* const kInvalidMetafile = "メタファイルが不正です";
const char* const kHelperName = "kaltemor-wmf";
// Address space of the helper: its largest picture (256 MiB of pixels) and
// libwmf's own needs fit; the file that made libwmf grow to 1.9 GB does not.
constexpr rlim_t kHelperMemory = rlim_t(768) << 20;

std::chrono::milliseconds gTimeLimit{3000};

using Clock = std::chrono::steady_clock;

// Ends the helper on every way out: killed if still running, always reaped.
class Child {
public:
    ~Child()
    {
        if (pid <= 0)
            return;
        ::kill(pid, SIGKILL);
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    // True when the helper exited by itself with status 0 before the deadline.
    bool ExitedCleanly(Clock::time_point deadline)
    {
        for (;;) {
            int status = 0;
            const pid_t done = ::waitpid(pid, &status, WNOHANG);
            if (done == pid) {
                pid = -1;
                return WIFEXITED(status) && WEXITSTATUS(status) == 0;
            }
            if (done < 0 && errno != EINTR)
                return false;
            if (Clock::now() >= deadline)
                return false;
            ::usleep(1000);
        }
    }

    pid_t pid = -1;
};

// The folder of the running executable, with its trailing "/".
std::string ExecutableFolder()
{
    std::vector<char> buffer(PATH_MAX);
    const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length <= 0 || static_cast<size_t>(length) >= buffer.size())
        return {};
    const std::string path(buffer.data(), static_cast<size_t>(length));
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The data in an in-memory file: the helper reads it as its standard input
// at its own pace, and nothing here blocks writing to it.
int InputFile(const std::string& data)
{
    FileDescriptor file(::memfd_create("kaltemor-wmf-input", MFD_CLOEXEC));
    if (file.get() < 0)
        return -1;
    if (!WriteAll(file.get(), data))
        return -1;
    if (::lseek(file.get(), 0, SEEK_SET) != 0)
        return -1;
    return file.Release();
}

// Runs in the child between fork and exec: only system calls from here on.
[[noreturn]] void BecomeHelper(const char* path, int input, int output, int discard, rlim_t cpuSeconds)
{
    if (::dup2(input, STDIN_FILENO) < 0 || ::dup2(output, STDOUT_FILENO) < 0 || ::dup2(discard, STDERR_FILENO) < 0)
        ::_exit(127);
    ::close_range(3, ~0u, 0);
    const rlimit cpu{cpuSeconds, cpuSeconds + 1};
    const rlimit memory{kHelperMemory, kHelperMemory};
    const rlimit noCore{0, 0};
    if (::setrlimit(RLIMIT_CPU, &cpu) != 0 || ::setrlimit(RLIMIT_AS, &memory) != 0
        || ::setrlimit(RLIMIT_CORE, &noCore) != 0)
        ::_exit(127);
    char* const argv[] = {const_cast<char*>(path), nullptr};
    ::execv(path, argv);
    ::_exit(127);
}

// Exactly `length` bytes from the pipe before the deadline.
bool ReadExactly(int fd, void* into, size_t length, Clock::time_point deadline)
{
    char* out = static_cast<char*>(into);
    while (length > 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return false;
        pollfd wait{fd, POLLIN, 0};
        const int ready = ::poll(&wait, 1, static_cast<int>(std::min<long long>(left, INT_MAX)));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        const ssize_t got = ::read(fd, out, length);
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (got <= 0)
            return false;
        out += got;
        length -= static_cast<size_t>(got);
    }
    return true;
}

} // namespace

void SetWmfTimeLimit(std::chrono::milliseconds limit)
{
    gTimeLimit = limit;
}

QImage RenderWmf(const std::string& data)
{
    if (data.empty())
        throw Exception(kInvalidMetafile);
    const std::string folder = ExecutableFolder();
    if (folder.empty())
        throw Exception(kInvalidMetafile);
    const std::string helper = folder + kHelperName;
    FileDescriptor input(InputFile(data));
    FileDescriptor discard(::open("/dev/null", O_WRONLY | O_CLOEXEC));
    int ends[2];
    if (input.get() < 0 || discard.get() < 0 || ::pipe2(ends, O_CLOEXEC) != 0)
        throw Exception(kInvalidMetafile);
    FileDescriptor reader(ends[0]);
    FileDescriptor writer(ends[1]);
    const rlim_t cpuSeconds = static_cast<rlim_t>((gTimeLimit.count() + 999) / 1000);

    const Clock::time_point deadline = Clock::now() + gTimeLimit;
    Child child;
    child.pid = ::fork();
    if (child.pid < 0)
        throw Exception(kInvalidMetafile);
    if (child.pid == 0)
        BecomeHelper(helper.c_str(), input.get(), writer.get(), discard.get(), cpuSeconds < 1 ? 1 : cpuSeconds);
    writer.Reset();   // the pipe ends when the helper does
    input.Reset();

    uint32_t size[2] = {0, 0};
    if (!ReadExactly(reader.get(), size, sizeof size, deadline))
        throw Exception(kInvalidMetafile);
    const uint32_t width = size[0], height = size[1];
    if (width == 0 || height == 0 || width > kWmfMaxSide || height > kWmfMaxSide
        || uint64_t(width) * height > kWmfMaxPixels)
        throw Exception(kInvalidMetafile);
    QImage image(static_cast<int>(width), static_cast<int>(height), QImage::Format_RGB32);
    if (image.isNull()
        || !ReadExactly(reader.get(), image.bits(), static_cast<size_t>(image.sizeInBytes()), deadline)
        || !child.ExitedCleanly(deadline))
        throw Exception(kInvalidMetafile);
    return image;
}
