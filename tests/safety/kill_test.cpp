// The batch is killed (SIGKILL) at random moments while it renames 1,000
// photos; afterwards every photo must still be there, whole, under its old or
// its new name, and a second run must finish the job.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "helpers/dialog_recorder.h"
#include "helpers/fs_test_support.h"
#include "safety/safety_support.h"

namespace {

using namespace safety;
using Clock = std::chrono::steady_clock;

#ifdef KALTEMOR_SANITIZED_BUILD
// Sanitized moves run about twenty times slower: fewer, smaller batches still
// reach every step of the move.
constexpr int kPhotos = 150;
constexpr int kRunsPerSetup = 4;
#else
constexpr int kPhotos = 1000;
constexpr int kRunsPerSetup = 20;
#endif

// Two photos per second, 250 per day: names with "(1)" and four day folders.
std::vector<Photo> MakePhotos()
{
    std::vector<Photo> photos;
    for (int i = 0; i < kPhotos; ++i) {
        const int day = 10 + i / 250, second = (i / 2) * 37 % 86400;
        char date[32], name[32];
        std::snprintf(date, sizeof date, "2003:06:%02d %02d:%02d:%02d", day, second / 3600,
                      second / 60 % 60, second % 60);
        std::snprintf(name, sizeof name, "IMG_%04d.JPG", i);
        photos.push_back(MakePhoto(i, name, date, 2000 + (i * 37) % 3000));
    }
    return photos;
}

// Runs the batch in a child process; kills it after `delay` unless that is
// negative. True when the kill ended it before it was done.
bool RunBatchInChild(const Strings& entries, Clock::duration delay, Clock::duration* took = nullptr)
{
    int ready[2];
    if (::pipe(ready) != 0)
        ADD_FAILURE() << "pipe";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(ready[0]);
        DialogRecorder quiet;
        TExifInfo exif;
        int code = 3;
        if (::write(ready[1], "r", 1) == 1) {
            try {
                code = RunRenameBatch(entries, exif) ? 0 : 2;
            } catch (...) {
            }
        }
        ::_exit(code);
    }
    ::close(ready[1]);
    char byte;
    const bool started = ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);
    const auto start = Clock::now();
    if (started && delay >= Clock::duration::zero()) {
        std::this_thread::sleep_for(delay);
        ::kill(pid, SIGKILL);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (took)
        *took = Clock::now() - start;
    if (WIFSIGNALED(status))
        return WTERMSIG(status) == SIGKILL;
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the batch did not complete";
    return false;
}

struct Figures {
    int runs = 0, killed = 0, lost = 0, damaged = 0, duplicates = 0, linkPairs = 0, temporaries = 0;
    void Add(const Figures& o)
    {
        runs += o.runs, killed += o.killed, lost += o.lost, damaged += o.damaged;
        duplicates += o.duplicates, linkPairs += o.linkPairs, temporaries += o.temporaries;
    }
    void Print(const std::string& title) const
    {
        std::printf("kill-9 %s: %d runs (%d killed mid-batch), %d lost, %d damaged, "
                    "%d cross-fs duplicates, %d hard-link pairs, %d hidden temporaries\n",
                    title.c_str(), runs, killed, lost, damaged, duplicates, linkPairs, temporaries);
    }
};

// What a look at both folders finds wrong after an interrupted or a full run.
// `resumed`: a second run has finished, so nothing may remain under an old name.
// `linkFallback`: renames cannot refuse to replace here, so a move links the
// new name before it unlinks the old one.
Strings Check(const Census& census, const std::vector<Photo>& photos, const Folders& f,
              bool acrossFileSystems, bool linkFallback, bool resumed, Figures& figures)
{
    Strings problems;
    for (const auto& [path, bytes] : census.others)
        problems.push_back("not an intact photo: " + path + " (" + std::to_string(bytes.size()) + " bytes)");
    figures.damaged += static_cast<int>(census.others.size());
    int twice = 0, linked = 0;
    for (const Photo& p : photos) {
        const auto found = census.copies.find(p.id);
        const Strings copies = found == census.copies.end() ? Strings{} : found->second;
        if (copies.empty()) {
            ++figures.lost;
            problems.push_back("lost: " + p.name);
            continue;
        }
        for (const std::string& path : copies)
            if (!UnderNewName(path, p, f) && (resumed || !UnderOldName(path, p, f)))
                problems.push_back(p.name + " is at " + path);
        if (copies.size() == 2 && acrossFileSystems) {
            ++twice;
            continue;
        }
        if (copies.size() == 2 && linkFallback && SameFile(copies[0], copies[1])) {
            ++linked;
            continue;
        }
        if (copies.size() > 1)
            problems.push_back(p.name + " exists " + std::to_string(copies.size()) + " times");
    }
    // Only the file in flight can be both linked at its target and not yet unlinked.
    if (twice + linked > 1)
        problems.push_back(std::to_string(twice + linked) + " photos exist twice");
    figures.duplicates += twice;
    figures.linkPairs += linked;
    // Moves across file systems copy a group ahead: each copy not yet named
    // is a hidden temporary holding the start of a photo still in place.
    if (census.temporaries.size() > (acrossFileSystems ? kMoveGroupFiles : 0u))
        problems.push_back(std::to_string(census.temporaries.size()) + " temporaries");
    for (const std::string& path : census.temporaries) {
        const std::string bytes = ReadBytes(path);
        const int id = PhotoId(bytes);
        const auto found = id >= 0 ? census.copies.find(id) : census.copies.end();
        const bool inPlace = found != census.copies.end()
            && std::any_of(found->second.begin(), found->second.end(),
                           [&](const std::string& copy) { return UnderOldName(copy, photos[id], f); });
        if (!bytes.empty() && (!inPlace || photos[id].bytes.compare(0, bytes.size(), bytes) != 0))
            problems.push_back("temporary of no photo in place: " + path);
    }
    return problems;
}

std::string Join(const Strings& problems)
{
    std::string text;
    for (size_t i = 0; i < problems.size() && i < 10; ++i)
        text += problems[i] + "\n";
    return text;
}

struct KillSetup {
    const char* title;
    bool acrossFileSystems;
    bool subFolder;
};

Figures KillRuns(const KillSetup& s, const std::vector<Photo>& photos, std::mt19937& random)
{
    SCOPED_TRACE(s.title);
    TempDir disk{DiskBase()};
    TempDir ram{kRamBase};
    std::filesystem::create_directory(disk.dir() + "in");
    std::filesystem::create_directory(disk.dir() + "out");
    const Folders f{disk.dir() + "in/", (s.acrossFileSystems ? ram.path() : disk.dir() + "out") + "/",
                    s.subFolder};
    const bool linkFallback = !RenameRefusesToReplace(disk.path());
    SavedOptions saved;
    SetMoveOptions(f.listed, f.destination.substr(0, f.destination.size() - 1), s.subFolder);
    Strings entries;
    for (const Photo& p : photos)
        entries.push_back(p.name);
    const auto reset = [&] {
        Empty(f.listed);
        Empty(f.destination);
        PutPhotos(f.listed, photos);
    };

    // One undisturbed run sets the span the kill moments are drawn from.
    reset();
    Clock::duration full{};
    RunBatchInChild(entries, Clock::duration(-1), &full);
    Figures ignored;
    EXPECT_EQ(Join(Check(TakeCensus(photos, {f.listed, f.destination}), photos, f,
                         s.acrossFileSystems, linkFallback, true, ignored)), "");
    std::uniform_int_distribution<long long> moment(0, std::chrono::nanoseconds(full).count());

    Figures figures;
    for (int run = 0; run < kRunsPerSetup; ++run) {
        reset();
        ++figures.runs;
        if (RunBatchInChild(entries, std::chrono::nanoseconds(moment(random))))
            ++figures.killed;
        Census after = TakeCensus(photos, {f.listed, f.destination});
        figures.temporaries += static_cast<int>(after.temporaries.size());
        EXPECT_EQ(Join(Check(after, photos, f, s.acrossFileSystems, linkFallback, false, figures)), "") << "run " << run;

        // The user lists the folder again and presses the button again.
        const Strings left = FileNames(f.listed);
        if (left.empty())
            continue;
        DialogRecorder dialogs;
        TExifInfo exif;
        EXPECT_TRUE(RunRenameBatch(left, exif))
            << (dialogs.messages.empty() ? "" : dialogs.messages[0].text);
        Figures again;
        const Census resumed = TakeCensus(photos, {f.listed, f.destination});
        EXPECT_EQ(Join(Check(resumed, photos, f, s.acrossFileSystems, linkFallback, true, again)), "") << "run " << run;
        // The killed move's temporary is no one's now: the next batch over
        // its folder removes it.
        EXPECT_EQ(resumed.temporaries, Strings{});
    }
    figures.Print(std::string(s.title) + (linkFallback ? ", link fallback" : "") + " (full run " +
                  std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(full).count()) + " ms)");
    return figures;
}

TEST(KillDuringBatch, EveryPhotoSurvivesWholeUnderItsOldOrNewName)
{
    const std::vector<Photo> photos = MakePhotos();
    std::mt19937 random{std::random_device{}()};
    const bool twoFileSystems = FolderExists(kRamBase) && OnDifferentFileSystems(DiskBase(), kRamBase);
    const KillSetup setups[] = {
        {"same file system", false, false},
        {"same file system, day folders", false, true},
        {"across file systems", true, false},
        {"across file systems, day folders", true, true},
    };
    Figures total;
    for (const KillSetup& s : setups) {
        if (s.acrossFileSystems && !twoFileSystems) {
            std::printf("kill-9 %s: skipped, %s and %s are one file system\n", s.title,
                        DiskBase().c_str(), kRamBase);
            continue;
        }
        total.Add(KillRuns(s, photos, random));
    }
    total.Print("total");
    EXPECT_EQ(total.lost, 0);
    EXPECT_EQ(total.damaged, 0);
}

}  // namespace
