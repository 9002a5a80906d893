#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <vector>

#include <signal.h>
#include <sys/types.h>

#include "platform/child_process.h"

namespace {

using namespace std::chrono_literals;

// Room enough for the shell and the tools it starts.
const ChildLimits kRoomy{10, uint64_t(1) << 30, 30s};

// The next `length` bytes of the child's output, or "<none>".
std::string Output(ChildProcess& child, size_t length)
{
    std::string bytes(length, '\0');
    return child.ReadExactly(bytes.data(), length) ? bytes : "<none>";
}

ChildProcess Shell(const std::string& script, const ChildLimits& limits = kRoomy,
                   const std::vector<std::string>& arguments = {})
{
    // Under sh -c the first argument after the script becomes $0, so the extra arguments start at
    // $0; no input is given.
    std::vector<std::string> all{"-c", script};
    all.insert(all.end(), arguments.begin(), arguments.end());
    return ChildProcess("/bin/sh", all, "", limits);
}

TEST(ChildProcess, GivesItsInputBackIntact)
{
    std::string input;
    // 1048583 bytes covering every byte value, well over the default 64 KiB Linux pipe buffer, so
    // cat's output has to be read while its input is still being fed or both sides would stall.
    for (size_t i = 0; i < (1u << 20) + 7; ++i)
        input += static_cast<char>((i * 131 + i / 251) & 0xFF);
    ChildProcess child("/bin/cat", {}, input, kRoomy);
    ASSERT_TRUE(child.Started());
    EXPECT_EQ(Output(child, input.size()), input);
    EXPECT_TRUE(child.ExitedCleanly());
}

TEST(ChildProcess, PassesItsArgumentsAndThrowsErrorOutputAway)
{
    ChildProcess child = Shell("echo noise >&2; printf '%s|' \"$0\" \"$@\"", kRoomy, {"zero", "one", "two words"});
    // 19 bytes: "zero" as $0, then "one" and "two words" kept as one argument; the noise sent to
    // standard error must not appear.
    EXPECT_EQ(Output(child, 19), "zero|one|two words|");
    EXPECT_TRUE(child.ExitedCleanly());
}

TEST(ChildProcess, RunsUnderItsLimitsWithoutCoreFiles)
{
    ChildProcess child = Shell("ulimit -t; ulimit -v; ulimit -c", {7, uint64_t(48) << 20, 30s});
    // ulimit -v reports KiB, so 48 MiB shows as 49152, and a core limit of 0 means no core files;
    // the three lines take 10 bytes.
    EXPECT_EQ(Output(child, 10), "7\n49152\n0\n");
    EXPECT_TRUE(child.ExitedCleanly());
}

TEST(ChildProcess, AnUncleanEndFails)
{
    struct Case { std::string what; std::string script; };
    for (const Case& c : std::vector<Case>{{"exit status 3", "printf ab; exit 3"},
                                           {"killed", "printf ab; kill -9 $$"}}) {
        SCOPED_TRACE(c.what);
        ChildProcess child = Shell(c.script);
        EXPECT_EQ(Output(child, 2), "ab");
        EXPECT_FALSE(child.ExitedCleanly());
    }
}

TEST(ChildProcess, ProgramThatCannotRunFails)
{
    ChildProcess child("/nonexistent/program", {}, "x", kRoomy);
    // A program that cannot start gives no output and no clean exit, even though input was
    // offered.
    EXPECT_EQ(Output(child, 1), "<none>");
    EXPECT_FALSE(child.ExitedCleanly());
}

TEST(ChildProcess, OutputEndingTooSoonFails)
{
    ChildProcess child = Shell("printf ab");
    // Only 2 of the 3 requested bytes ever arrive.
    EXPECT_EQ(Output(child, 3), "<none>");
}

TEST(ChildProcess, ChildStillRunningAtTheDeadlineIsKilledAndReaped)
{
    pid_t pid = 0;
    {
        // The shell prints its PID in ten digits, then exec turns itself into sleep under the same
        // PID, which the 2-second deadline must then kill.
        ChildProcess child = Shell("printf %010d $$; exec sleep 60", {10, uint64_t(1) << 30, 2s});
        const std::string pidText = Output(child, 10);
        ASSERT_NE(pidText, "<none>");
        pid = static_cast<pid_t>(std::stol(pidText));
        EXPECT_EQ(Output(child, 1), "<none>");
        EXPECT_FALSE(child.ExitedCleanly());
    }
    // Gone, not even a zombie.
    errno = 0;
    // Signal 0 only tests that the process exists; ESRCH means it was killed and also waited for,
    // since a zombie would still answer.
    EXPECT_EQ(::kill(pid, 0), -1);
    EXPECT_EQ(errno, ESRCH);
}

TEST(ChildProcess, ChildOverItsCpuTimeIsStopped)
{
    // The inner shell spins; the outer one reports how it ended (128 + SIGXCPU).
    ChildProcess child = Shell("sh -c 'while :; do :; done'; echo $?", {1, uint64_t(1) << 30, 60s});
    // The 1-second CPU limit stops the inner shell with SIGXCPU, which is 24 on Linux, so 128 + 24
    // gives 152; the outer shell then echoes and exits 0, a clean end.
    EXPECT_EQ(Output(child, 4), "152\n");
    EXPECT_TRUE(child.ExitedCleanly());
}

TEST(ChildProcess, ChildOverItsMemoryFails)
{
    // 64 MiB in a shell variable.
    const std::string script = "x=$(head -c 67108864 /dev/zero | tr '\\0' a); printf done";
    {
        ChildProcess child = Shell(script);
        EXPECT_EQ(Output(child, 4), "done");
        EXPECT_TRUE(child.ExitedCleanly());
    }
    // With a 32 MiB address-space limit the 64 MiB string cannot be built, so "done" never comes;
    // the roomy run above shows the same script succeeds otherwise.
    ChildProcess child = Shell(script, {10, uint64_t(32) << 20, 30s});
    EXPECT_EQ(Output(child, 4), "<none>");
    EXPECT_FALSE(child.ExitedCleanly());
}

} // namespace
