#pragma once
// A program run in a child process that cannot harm this one: its standard
// input comes from a byte buffer, its standard output is read through a pipe
// before a deadline, its error output is thrown away, it gets limits on CPU
// time and address space and leaves no core file. Used for code that may
// crash, loop or grow without bound on hostile data.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_io.h"

struct ChildLimits {
    // CPU time, in whole seconds (at least one); the hard limit is one more.
    uint64_t cpuSeconds = 1;
    // Address space, in bytes.
    uint64_t memoryBytes = 0;
    // Wall-clock time from the start for reading its output and its exit.
    std::chrono::milliseconds wallClock{0};
};

// One run of a program. It is killed if still running when this ends, and
// always reaped.
class ChildProcess {
public:
    // Starts the executable at `path` (argv[0] is `path`, then `arguments`).
    // Started() is false when the input, the pipe or the process could not be
    // made; a program that cannot be executed exits with status 127.
    ChildProcess(const std::string& path, const std::vector<std::string>& arguments, std::string_view input,
                 const ChildLimits& limits);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool Started() const { return started_; }

    // Exactly `length` bytes of its standard output before the deadline;
    // false when it ends its output sooner, fails or the deadline passes.
    bool ReadExactly(void* into, size_t length);

    // True when it exited by itself with status 0 before the deadline.
    bool ExitedCleanly();

private:
    using Clock = std::chrono::steady_clock;

    int pid_ = -1;   // until reaped
    bool started_ = false;
    FileDescriptor output_;
    Clock::time_point deadline_;
};
