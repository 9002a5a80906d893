// Another program works on a photo while the batch moves it: it renames the
// photo away and puts another one under its name, appends to it (a card copy
// still in progress), rewrites it in place, or holds it open for writing.
// read() and link() are replaced for this program so that the change lands
// in the middle of the move, through the real file-system layer. The moved
// photo must stay where it is; no photo may be lost or kept twice.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "helpers/dialog_recorder.h"
#include "helpers/fs_test_support.h"
#include "safety/safety_support.h"

namespace {

// The change to make, and the file whose move sets it off.
std::function<void()> gChange;
struct stat gWatched {};
bool gRefuseRename = false;

bool IsWatched(const struct stat& st)
{
    return gChange && st.st_dev == gWatched.st_dev && st.st_ino == gWatched.st_ino;
}

void ChangeNow()
{
    const auto change = std::move(gChange);
    gChange = nullptr;
    change();
}

} // namespace

// The copy reads the source to its end: the read that finds the end sets the
// change off, so the copy holds what the file had until then.
extern "C" ssize_t read(int fd, void* buffer, size_t size)
{
    using Read = ssize_t (*)(int, void*, size_t);
    static const auto real = reinterpret_cast<Read>(dlsym(RTLD_NEXT, "read"));
    const ssize_t n = real(fd, buffer, size);
    struct stat st;
    if (n == 0 && gChange && ::fstat(fd, &st) == 0 && IsWatched(st))
        ChangeNow();
    return n;
}

// A move that links the new name before it removes the old one: the change
// comes between the two.
extern "C" int link(const char* from, const char* to)
{
    using Link = int (*)(const char*, const char*);
    static const auto real = reinterpret_cast<Link>(dlsym(RTLD_NEXT, "link"));
    const int rc = real(from, to);
    struct stat st;
    if (rc == 0 && gChange && ::lstat(to, &st) == 0 && IsWatched(st))
        ChangeNow();
    return rc;
}

// Stands in for a file system whose renames cannot refuse to replace, when asked.
extern "C" int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned int flags)
{
    using Rename = int (*)(int, const char*, int, const char*, unsigned int);
    static const auto real = reinterpret_cast<Rename>(dlsym(RTLD_NEXT, "renameat2"));
    if (gRefuseRename) {
        errno = EINVAL;
        return -1;
    }
    return real(fromDir, from, toDir, to, flags);
}

namespace {

using namespace safety;

void AppendBytes(const std::string& path, const std::string& bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
}

enum class Change { Replaced, Appended, RewrittenInPlace, HeldOpenForWriting };

struct Scenario {
    const char* title;
    Change change;
    bool acrossFileSystems;
};

const Scenario kScenarios[] = {
    {"renamed away and replaced by another photo", Change::Replaced, true},
    {"appended to", Change::Appended, true},
    {"rewritten in place", Change::RewrittenInPlace, true},
    {"held open for writing", Change::HeldOpenForWriting, true},
    {"renamed away and replaced while linked", Change::Replaced, false},
};

struct Figures {
    int runs = 0, lost = 0, twice = 0, temporaries = 0, others = 0;
};

// a.jpg is moved, b.jpg is changed under the move and must stay, c.jpg never
// gets its turn. Photo 3 is the other program's.
void RunScenario(const Scenario& s, Figures& figures)
{
    SCOPED_TRACE(s.title);
    TempDir disk{DiskBase()};
    TempDir ram{kRamBase};
    std::filesystem::create_directory(disk.dir() + "in");
    std::filesystem::create_directory(disk.dir() + "aside");
    std::filesystem::create_directory(disk.dir() + "out");
    const Folders f{disk.dir() + "in/", (s.acrossFileSystems ? ram.path() : disk.dir() + "out") + "/"};
    std::vector<Photo> photos = {
        MakePhoto(0, "a.jpg", "2003:06:19 22:22:17", 3000),
        MakePhoto(1, "b.jpg", "2003:06:20 08:00:00", 600000),
        MakePhoto(2, "c.jpg", "2003:06:21 09:30:00", 3000),
        MakePhoto(3, "other.jpg", "2004:01:01 00:00:00", 5000),
    };
    PutPhotos(f.listed, {photos[0], photos[1], photos[2]});
    const std::string b = f.listed + "b.jpg";
    std::string expectedB = b;
    int writer = -1;
    switch (s.change) {
    case Change::Replaced:
        expectedB = disk.dir() + "aside/b.jpg";
        gChange = [&] {
            ASSERT_EQ(::rename(b.c_str(), expectedB.c_str()), 0);
            WriteBytes(b, photos[3].bytes);
        };
        break;
    case Change::Appended: {
        const std::string more(400000, 'w');
        photos[1].bytes += more;
        gChange = [&, more] { AppendBytes(b, more); };
        break;
    }
    case Change::RewrittenInPlace:
        photos[1].bytes[500000] ^= 0x55;
        gChange = [&] {
            // Past the file system's time-stamp step, so the new time differs.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            const int fd = ::open(b.c_str(), O_WRONLY);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(::pwrite(fd, &photos[1].bytes[500000], 1, 500000), 1);
            ::close(fd);
        };
        break;
    case Change::HeldOpenForWriting:
        gChange = [&] { writer = ::open(b.c_str(), O_WRONLY | O_APPEND); };
        break;
    }
    gWatched = StatOf(b);
    gRefuseRename = !s.acrossFileSystems;

    SavedOptions saved;
    DialogRecorder dialogs;
    SetMoveOptions(f.listed, f.destination.substr(0, f.destination.size() - 1), false);
    TExifInfo exif;
    const bool completed = RunRenameBatch({"a.jpg", "b.jpg", "c.jpg"}, exif);
    gRefuseRename = false;
    const bool changed = !gChange;
    gChange = nullptr;
    if (writer >= 0)
        ::close(writer);

    ++figures.runs;
    const int lostBefore = figures.lost, twiceBefore = figures.twice;
    EXPECT_TRUE(changed) << "the move never read or linked b.jpg";
    EXPECT_FALSE(completed);
    EXPECT_EQ(dialogs.messages, (std::vector<RecordedMessage>{
                                    {MsgKind::Error, "\n" + b + " がリネームできませんでした。"}}));
    const Census census = TakeCensus(photos, {disk.path(), ram.path()});
    figures.temporaries += static_cast<int>(census.temporaries.size());
    figures.others += static_cast<int>(census.others.size());
    for (const auto& [path, bytes] : census.others)
        ADD_FAILURE() << "not an intact photo: " << path << " (" << bytes.size() << " bytes)";
    const std::string expected[] = {f.destination + "20030619-222217.jpg", expectedB, f.listed + "c.jpg",
                                    s.change == Change::Replaced ? b : ""};
    for (const Photo& p : photos) {
        const auto found = census.copies.find(p.id);
        const Strings copies = found == census.copies.end() ? Strings{} : found->second;
        if (expected[p.id].empty())
            continue;
        figures.lost += copies.empty() ? 1 : 0;
        figures.twice += copies.size() > 1 ? 1 : 0;
        EXPECT_EQ(copies, Strings{expected[p.id]}) << p.name;
    }
    std::printf("source %s (%s): batch %s, %d photos lost, %d present twice\n", s.title,
                s.acrossFileSystems ? "across file systems" : "same file system, link fallback",
                completed ? "completed" : "reported the photo", figures.lost - lostBefore,
                figures.twice - twiceBefore);
}

TEST(SourceChangedDuringMove, StaysWhereItIsAndNoPhotoIsLost)
{
    if (!OnDifferentFileSystems(DiskBase(), kRamBase))
        GTEST_SKIP() << DiskBase() << " and " << kRamBase << " are one file system";
    Figures figures;
    for (const Scenario& s : kScenarios)
        RunScenario(s, figures);
    std::printf("source changed during the move: %d runs, %d photos lost, %d present twice, "
                "%d damaged files, %d temporaries left\n",
                figures.runs, figures.lost, figures.twice, figures.others, figures.temporaries);
    EXPECT_EQ(figures.lost, 0);
    EXPECT_EQ(figures.twice, 0);
    EXPECT_EQ(figures.temporaries, 0);
}

// Another instance starts a batch over the destination while a move copies
// into it: it must see the copy as in use, however old it looks.
TEST(MoveInProgress, KeepsItsTemporaryAgainstAnotherBatchsCleanup)
{
    TempDir disk{DiskBase()};
    TempDir ram{kRamBase};
    if (!OnDifferentFileSystems(disk.path(), ram.path()))
        GTEST_SKIP() << DiskBase() << " and " << kRamBase << " are one file system";
    const std::vector<Photo> photos = {MakePhoto(0, "a.jpg", "2003:06:19 22:22:17", 300000)};
    PutPhotos(disk.dir(), photos);
    Strings seen;
    gWatched = StatOf(disk.dir() + "a.jpg");
    gChange = [&] {
        seen = Names(ram.path());
        RemoveStaleMoveTemporaries(ram.dir(), std::chrono::system_clock::now() + std::chrono::hours(1));
    };
    SavedOptions saved;
    DialogRecorder dialogs;
    SetMoveOptions(disk.dir(), ram.path(), false);
    TExifInfo exif;
    EXPECT_TRUE(RunRenameBatch({"a.jpg"}, exif));
    gChange = nullptr;

    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(IsMoveTemporary(seen[0])) << seen[0];
    EXPECT_EQ(dialogs.messages, std::vector<RecordedMessage>{});
    EXPECT_EQ(Names(disk.path()), Strings{});
    EXPECT_EQ(Names(ram.path()), Strings{"20030619-222217.jpg"});
    EXPECT_TRUE(ReadBytes(ram.dir() + "20030619-222217.jpg") == photos[0].bytes);
}

} // namespace
