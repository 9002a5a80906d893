// Other processes take the names the batch is about to use. Whoever loses a
// name, no file is ever replaced: the batch reports the photo it could not
// move, and the other process's files keep their bytes.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include "helpers/dialog_recorder.h"
#include "helpers/fs_test_support.h"
#include "safety/safety_support.h"

namespace {

using namespace safety;

// The bytes the thief writes into each name it takes, derived from that name, so the test can
// later tell by reading a file whether the batch replaced it.
std::string ThiefBytes(const std::string& name) { return "taken by another program: " + name; }

// Reads a pipe to its end.
std::string Drain(int fd)
{
    std::string text;
    char buffer[4096];
    // Stops when read() returns 0, which happens once every writer of the pipe has closed it, or
    // on an error other than EINTR; an interrupted read is retried without appending anything.
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR);)
        if (n > 0)
            text.append(buffer, static_cast<size_t>(n));
    return text;
}

// Another process that keeps creating the next free names stem.jpg,
// stem(1).jpg ... in a folder, each with bytes of its own, until stopped.
class NameThief {
public:
    // Forks the thief at once. The child keeps only the read end of the stop pipe and the write
    // end of the names pipe, and the parent keeps the opposite ends. This is needed because the
    // child sees the hang-up only when no process holds a write end of the stop pipe.
    NameThief(const std::string& folder, const std::string& stem, int limit, unsigned seed)
    {
        int stop[2], names[2];
        // A failed pipe records a non-fatal failure, and construction carries on.
        if (::pipe(stop) != 0 || ::pipe(names) != 0)
            ADD_FAILURE() << "pipe";
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(stop[1]);
            ::close(names[0]);
            Steal(folder, stem, limit, seed, stop[0], names[1]);
            ::_exit(0);
        }
        ::close(stop[0]);
        ::close(names[1]);
        stop_ = stop[1];
        names_ = names[0];
    }
    // The names it created.
    Strings Stop()
    {
        ::close(stop_);
        // Closing the stop pipe first ends the child's loop. The child writes its report only
        // after that loop, and Drain returns when the child exits and its write end closes.
        const std::string text = Drain(names_);
        ::close(names_);
        ::waitpid(pid_, nullptr, 0);
        Strings created;
        // Splits the report at each '\n'; every name is sent with a trailing newline, so none is
        // dropped.
        for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
            created.push_back(text.substr(start, end - start));
        return created;
    }

private:
    static void Steal(const std::string& folder, const std::string& stem, int limit, unsigned seed,
                      int stop, int report)
    {
        // Random pauses of 0 to 150 microseconds between creations shift the thief's timing
        // against the batch. The seed changes every round.
        std::mt19937 random(seed);
        std::uniform_int_distribution<int> pause(0, 150);
        std::string created;
        // With a zero timeout, poll returns 0 while the parent still holds the write end of the
        // stop pipe. After the parent closes it, the hang-up makes poll return 1 and the loop
        // ends.
        struct pollfd told {stop, POLLIN, 0};
        // n walks the candidate names and advances even when a name already exists. limit counts
        // only the names actually created.
        for (unsigned long long n = 0; limit > 0 && ::poll(&told, 1, 0) == 0; ++n) {
            const std::string name = CandidateName(stem, n);
            // O_EXCL makes open fail on a name that already exists, so the thief itself never
            // replaces a file, whether the batch's or its own.
            const int fd = ::open((folder + name).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
            if (fd < 0)
                continue;
            const std::string bytes = ThiefBytes(name);
            if (::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
                ::_exit(1);
            ::close(fd);
            created += name + "\n";
            --limit;
            std::this_thread::sleep_for(std::chrono::microseconds(pause(random)));
        }
        // The names are sent only after stopping. The loop resumes after partial writes, and exits
        // with status 1 on a failed write.
        for (size_t done = 0; done < created.size();) {
            const ssize_t n = ::write(report, created.data() + done, created.size() - done);
            if (n <= 0)
                ::_exit(1);
            done += static_cast<size_t>(n);
        }
    }

    // The test fixture leaves pid_ at -1 until the constructor's fork sets it.
    pid_t pid_ = -1;
    int stop_ = -1, names_ = -1;
};

// Totals summed over all rounds. overwritten, lost and temporaries must stay 0; rounds, reported
// and stolen are only printed.
struct RaceFigures {
    int rounds = 0, reported = 0, stolen = 0, overwritten = 0, lost = 0, temporaries = 0;
};

// One batch of photos, all taken in the same second, against a thief of their names.
void RaceOnce(bool acrossFileSystems, unsigned seed, RaceFigures& figures)
{
    // Every photo has the same date and so the same name stem, so each one needs the next free
    // name in the same sequence the thief is taking.
    constexpr int kPhotos = 60;
    const std::string date = "2003:06:19 22:22:17";
    std::vector<Photo> photos;
    Strings entries;
    for (int i = 0; i < kPhotos; ++i) {
        photos.push_back(MakePhoto(i, "IMG_" + std::to_string(1000 + i) + ".JPG", date, 1500));
        entries.push_back(photos.back().name);
    }
    TempDir disk{DiskBase()};
    TempDir ram{kRamBase};
    std::filesystem::create_directory(disk.dir() + "in");
    std::filesystem::create_directory(disk.dir() + "out");
    // The destination is either the RAM folder, which forces a move across file systems, or "out"
    // on the same disk. Its trailing "/" is stripped again when the move options are set.
    const Folders f{disk.dir() + "in/", (acrossFileSystems ? ram.path() : disk.dir() + "out") + "/"};
    PutPhotos(f.listed, photos);
    SavedOptions saved;
    DialogRecorder dialogs;
    SetMoveOptions(f.listed, f.destination.substr(0, f.destination.size() - 1), false);

    NameThief thief(f.destination, NameStem(date), 400, seed);
    TExifInfo exif;
    const bool completed = RunRenameBatch(entries, exif);
    // Stopped only after the batch returns, so that stolen lists every name the thief created
    // during the batch.
    const Strings stolen = thief.Stop();

    ++figures.rounds;
    figures.stolen += static_cast<int>(stolen.size());
    for (const std::string& name : stolen)
        if (ReadBytes(f.destination + name) != ThiefBytes(name))
            ++figures.overwritten;
    const Census census = TakeCensus(photos, {f.listed, f.destination});
    // Apart from the temporaries, the only files that are not intact photos should be the thief's,
    // one for each stolen name.
    EXPECT_EQ(census.others.size(), stolen.size()) << "files neither photos nor the other process's";
    figures.temporaries += static_cast<int>(census.temporaries.size());
    // The photos before the one reported are moved, it and those after it are not.
    size_t firstLeft = photos.size();
    for (const Photo& p : photos) {
        const auto found = census.copies.find(p.id);
        if (found == census.copies.end()) {
            ++figures.lost;
            continue;
        }
        // A fatal assertion inside a void helper returns from RaceOnce only; the caller's later
        // rounds still run.
        ASSERT_EQ(found->second.size(), 1u) << p.name;
        const std::string& path = found->second[0];
        if (UnderOldName(path, p, f)) {
            firstLeft = std::min(firstLeft, static_cast<size_t>(p.id));
        } else {
            EXPECT_TRUE(UnderNewName(path, p, f)) << path;
            EXPECT_LT(static_cast<size_t>(p.id), firstLeft) << p.name << " moved after the batch ended";
        }
    }
    // The batch reports success exactly when no photo is left under its old name.
    EXPECT_EQ(completed, firstLeft == photos.size());
    if (completed) {
        EXPECT_EQ(dialogs.messages, std::vector<RecordedMessage>{});
        return;
    }
    ++figures.reported;
    // The single error names the listed path of the first photo left behind. For example, with
    // firstLeft 7 it names in/IMG_1007.JPG.
    EXPECT_EQ(dialogs.messages, (std::vector<RecordedMessage>{
                                    {MsgKind::Error, "\n" + f.listed + photos[firstLeft].name
                                                         + " がリネームできませんでした。"}}));
}

class NameTakenByAnotherProcess : public ::testing::TestWithParam<bool> {};

TEST_P(NameTakenByAnotherProcess, IsNeverReplaced)
{
    const bool acrossFileSystems = GetParam();
    if (acrossFileSystems && !OnDifferentFileSystems(DiskBase(), kRamBase))
        GTEST_SKIP() << DiskBase() << " and " << kRamBase << " are one file system";
    RaceFigures figures;
    // Each round takes a fresh seed, so the runs are not repeatable; SCOPED_TRACE records which
    // round failed.
    std::random_device seeds;
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        RaceOnce(acrossFileSystems, seeds(), figures);
    }
    std::printf("race with another process (%s): %d rounds, %d ended with the failed-rename report, "
                "%d names taken by the other process, %d of them overwritten, %d photos lost, "
                "%d temporaries left\n",
                acrossFileSystems ? "across file systems" : "same file system", figures.rounds,
                figures.reported, figures.stolen, figures.overwritten, figures.lost, figures.temporaries);
    EXPECT_EQ(figures.overwritten, 0);
    EXPECT_EQ(figures.lost, 0);
    EXPECT_EQ(figures.temporaries, 0);
}

INSTANTIATE_TEST_SUITE_P(Batch, NameTakenByAnotherProcess, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "AcrossFileSystems" : "SameFileSystem"; });

// Processes released at once, each moving a file of its own to one name.
class OneTargetManyMovers : public ::testing::TestWithParam<bool> {};

TEST_P(OneTargetManyMovers, ExactlyOneWinsAndNoBytesAreLost)
{
    const bool acrossFileSystems = GetParam();
    if (acrossFileSystems && !OnDifferentFileSystems(DiskBase(), kRamBase))
        GTEST_SKIP() << DiskBase() << " and " << kRamBase << " are one file system";
    // Eight movers, run for twenty rounds.
    constexpr int kMovers = 8, kRounds = 20;
    int singleWinner = 0, lost = 0, temporaries = 0;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        TempDir disk{DiskBase()};
        TempDir ram{kRamBase};
        // Every mover in a round aims at this same fixed name.
        const std::string target = (acrossFileSystems ? ram.dir() : disk.dir()) + "20030619-222217.jpg";
        std::vector<Photo> photos;
        for (int i = 0; i < kMovers; ++i) {
            // Large enough that the copies across file systems overlap.
            photos.push_back(MakePhoto(i, "src" + std::to_string(i) + ".jpg", "2003:06:19 22:22:17",
                                       acrossFileSystems ? 256 * 1024 : 2000));
            WriteBytes(disk.dir() + photos.back().name, photos.back().bytes);
        }
        int start[2];
        ASSERT_EQ(::pipe(start), 0);
        std::vector<pid_t> movers;
        for (const Photo& p : photos) {
            const pid_t pid = ::fork();
            if (pid == 0) {
                ::close(start[1]);
                char byte;
                while (::read(start[0], &byte, 1) < 0 && errno == EINTR) {
                }
                ::_exit(MoveFileNoReplace(disk.dir() + p.name, target) ? 0 : 1);
            }
            movers.push_back(pid);
        }
        ::close(start[0]);
        ::close(start[1]);   // releases them all
        std::vector<int> won;
        for (int i = 0; i < kMovers; ++i) {
            int status = 0;
            ::waitpid(movers[i], &status, 0);
            // A mover killed by a signal aborts the whole test here.
            ASSERT_TRUE(WIFEXITED(status));
            if (WEXITSTATUS(status) == 0)
                won.push_back(i);
        }
        // The count is taken before the assertion, so the printed figure still counts the rounds
        // that stopped on it.
        singleWinner += won.size() == 1 ? 1 : 0;
        ASSERT_EQ(won.size(), 1u);
        const Census census = TakeCensus(photos, {disk.path(), ram.path()});
        temporaries += static_cast<int>(census.temporaries.size());
        EXPECT_EQ(census.others.size(), 0u);
        for (const Photo& p : photos) {
            const auto found = census.copies.find(p.id);
            if (found == census.copies.end()) {
                ++lost;
                continue;
            }
            // Only the winner's photo may sit at the target. Every other photo must remain at its
            // source path and nowhere else.
            const std::string expected = p.id == won[0] ? target : disk.dir() + p.name;
            EXPECT_EQ(found->second, Strings{expected});
        }
    }
    std::printf("race for one name (%s): %d rounds of %d movers, %d with exactly one winner, "
                "%d files lost, %d temporaries left\n",
                acrossFileSystems ? "across file systems" : "same file system", kRounds, kMovers,
                singleWinner, lost, temporaries);
    EXPECT_EQ(lost, 0);
    EXPECT_EQ(temporaries, 0);
}

INSTANTIATE_TEST_SUITE_P(Move, OneTargetManyMovers, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "AcrossFileSystems" : "SameFileSystem"; });

}  // namespace
