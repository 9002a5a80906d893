/*
 * Runs a program in a forked child. The input sits in an in-memory file that becomes its standard
 * input, its output comes back through a pipe whose read end this process keeps, and its error
 * output goes to /dev/null. CPU, address-space and core-size limits are set before exec.
 * ReadExactly and ExitedCleanly share one deadline fixed at construction, so callers read the
 * output first and then check the exit. ExitedCleanly marks a reaped child by setting pid_ to -1;
 * the destructor kills and reaps any child still marked.
 */
#include "platform/child_process.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The input in an in-memory file: the child reads it as its standard input at
// its own pace, and nothing here blocks writing to it.
FileDescriptor InputFile(std::string_view input)
{
    FileDescriptor file(::memfd_create("child-input", MFD_CLOEXEC));
    // The offset is reset to 0 after writing, so the child reads the input from its first byte.
    if (!file.ok() || !WriteAll(file.get(), input) || ::lseek(file.get(), 0, SEEK_SET) != 0)
        return FileDescriptor();
    return file;
}

// Runs in the child between fork and exec: only system calls from here on.
[[noreturn]] void BecomeChild(const char* path, char* const argv[], int input, int output, int discard,
                              const rlimit& cpu, const rlimit& memory)
{
    // The dup2 copies lack FD_CLOEXEC, so they survive exec while the originals close on it.
    if (::dup2(input, STDIN_FILENO) < 0 || ::dup2(output, STDOUT_FILENO) < 0 || ::dup2(discard, STDERR_FILENO) < 0)
        ::_exit(127);
    ::close_range(3, ~0u, 0);
    const rlimit noCore{0, 0};
    if (::setrlimit(RLIMIT_CPU, &cpu) != 0 || ::setrlimit(RLIMIT_AS, &memory) != 0
        || ::setrlimit(RLIMIT_CORE, &noCore) != 0)
        ::_exit(127);
    ::execv(path, argv);
    ::_exit(127);
}

} // namespace

ChildProcess::ChildProcess(const std::string& path, const std::vector<std::string>& arguments,
                           std::string_view input, const ChildLimits& limits)
    : deadline_(Clock::now() + limits.wallClock)
{
    // Everything the child needs is made before fork: it may not allocate.
    std::vector<char*> argv;
    // execv takes non-const pointers but does not change the strings; the vector must end in
    // nullptr.
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    // The soft limit is at least one second, and the hard limit is one more. For example, a 3000
    // ms limit gives a soft limit of 3 s and a hard limit of 4 s, so the child is stopped even if
    // it ignores the soft signal.
    const rlim_t cpuSeconds = static_cast<rlim_t>(std::max<uint64_t>(limits.cpuSeconds, 1));
    const rlimit cpu{cpuSeconds, cpuSeconds + 1};
    const rlimit memory{static_cast<rlim_t>(limits.memoryBytes), static_cast<rlim_t>(limits.memoryBytes)};

    FileDescriptor in = InputFile(input);
    FileDescriptor discard(::open("/dev/null", O_WRONLY | O_CLOEXEC));
    int ends[2];
    // On any failure started_ stays false and pid_ stays -1, and the descriptors made so far close
    // as they go out of scope.
    if (!in.ok() || !discard.ok() || ::pipe2(ends, O_CLOEXEC) != 0)
        return;
    FileDescriptor reader(ends[0]);
    FileDescriptor writer(ends[1]);

    const pid_t pid = ::fork();
    if (pid < 0)
        return;
    if (pid == 0)
        BecomeChild(path.c_str(), argv.data(), in.get(), writer.get(), discard.get(), cpu, memory);
    pid_ = pid;
    started_ = true;
    output_ = std::move(reader);
    // The write end closes here, so the pipe ends when the child does.
}

ChildProcess::~ChildProcess()
{
    if (pid_ <= 0)
        return;
    ::kill(pid_, SIGKILL);
    // Repeats only when a signal interrupts the wait, so the killed child is always reaped.
    while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
}

bool ChildProcess::ReadExactly(void* into, size_t length)
{
    if (!output_.ok())
        return false;
    char* out = static_cast<char*>(into);
    while (length > 0) {
        // Each pass uses the time left until the shared deadline, not a fresh timeout, so many
        // small reads cannot stretch the total wait.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Clock::now()).count();
        if (left <= 0)
            return false;
        pollfd wait{output_.get(), POLLIN, 0};
        // poll takes an int timeout, so long remaining times are clamped to INT_MAX.
        const int ready = ::poll(&wait, 1, static_cast<int>(std::min<long long>(left, INT_MAX)));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        const ssize_t got = ::read(output_.get(), out, length);
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        // A read of 0 means the child closed its output before `length` bytes arrived.
        if (got <= 0)
            return false;
        out += got;
        length -= static_cast<size_t>(got);
    }
    return true;
}

bool ChildProcess::ExitedCleanly()
{
    if (pid_ <= 0)
        return false;
    for (;;) {
        int status = 0;
        // WNOHANG with 1 ms sleeps polls for the exit until the deadline. A child still running
        // then is left for the destructor to kill.
        const pid_t done = ::waitpid(pid_, &status, WNOHANG);
        if (done == pid_) {
            // Clearing pid_ stops the destructor from signalling a process ID that may already
            // belong to another process.
            pid_ = -1;
            return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        }
        if (done < 0 && errno != EINTR)
            return false;
        if (Clock::now() >= deadline_)
            return false;
        ::usleep(1000);
    }
}
