// Moves across file systems are made durable a group at a time. The batch is
// killed (SIGKILL) at chosen moments inside a group: between the copies and
// their flush, between the flush and the first new name, between a new name
// and the removal of its source; and it runs into a full disk in the middle of
// a group. syncfs, fsync, linkat and unlink are replaced for this program so
// that the kill lands exactly there. Afterwards no photo may be lost, at most
// the one in flight may be there twice, and a second run finishes the job.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include "helpers/dialog_recorder.h"
#include "helpers/fs_test_support.h"
#include "safety/safety_support.h"

namespace {

enum class Moment { None, BeforeFlush, BeforeFirstName, BeforeSourceRemoval };

Moment gMoment = Moment::None;
int gNth = 0;              // which flush (or source removal) the moment belongs to
int gFlushes = 0, gRemovals = 0;
bool gFlushedNth = false;  // the nth flush is done: the next name is the moment

// A flush of the whole file system, or of one file or folder.
void AtFlush()
{
    if (gMoment == Moment::None)
        return;
    if (++gFlushes == gNth) {
        if (gMoment == Moment::BeforeFlush)
            ::raise(SIGKILL);
        gFlushedNth = true;
    }
}

} // namespace

extern "C" int syncfs(int fd)
{
    using Syncfs = int (*)(int);
    static const auto real = reinterpret_cast<Syncfs>(dlsym(RTLD_NEXT, "syncfs"));
    AtFlush();
    return real(fd);
}

extern "C" int fsync(int fd)
{
    using Fsync = int (*)(int);
    static const auto real = reinterpret_cast<Fsync>(dlsym(RTLD_NEXT, "fsync"));
    AtFlush();
    return real(fd);
}

extern "C" int linkat(int fromDir, const char* from, int toDir, const char* to, int flags)
{
    using Linkat = int (*)(int, const char*, int, const char*, int);
    static const auto real = reinterpret_cast<Linkat>(dlsym(RTLD_NEXT, "linkat"));
    if (gMoment == Moment::BeforeFirstName && gFlushedNth)
        ::raise(SIGKILL);
    return real(fromDir, from, toDir, to, flags);
}

// The batch removes sources by name and everything else relative to a folder.
extern "C" int unlink(const char* path)
{
    using Unlink = int (*)(const char*);
    static const auto real = reinterpret_cast<Unlink>(dlsym(RTLD_NEXT, "unlink"));
    if (gMoment == Moment::BeforeSourceRemoval && ++gRemovals == gNth)
        ::raise(SIGKILL);
    return real(path);
}

namespace {

using namespace safety;

constexpr int kPhotos = 100;

// Two photos per second, 25 per day: names with "(1)" and four day folders.
std::vector<Photo> MakePhotos(size_t size)
{
    std::vector<Photo> photos;
    for (int i = 0; i < kPhotos; ++i) {
        const int day = 10 + i / 25, second = (i / 2) * 37 % 86400;
        char date[32], name[32];
        std::snprintf(date, sizeof date, "2003:06:%02d %02d:%02d:%02d", day, second / 3600, second / 60 % 60,
                      second % 60);
        std::snprintf(name, sizeof name, "IMG_%04d.JPG", i);
        photos.push_back(MakePhoto(i, name, date, size + (i * 37) % 3000));
    }
    return photos;
}

Strings EntriesOf(const std::vector<Photo>& photos)
{
    Strings entries;
    for (const Photo& p : photos)
        entries.push_back(p.name);
    return entries;
}

struct Found {
    int lost = 0, twice = 0, moved = 0, temporaries = 0;
    Strings problems;
};

// Where every photo is: moved ones form the head of the list, the others are
// in place; hidden temporaries hold the start of a photo still in place.
Found Look(const std::vector<Photo>& photos, const Folders& f)
{
    Found found;
    const Census census = TakeCensus(photos, {f.listed, f.destination});
    for (const auto& [path, bytes] : census.others)
        found.problems.push_back("not an intact photo: " + path);
    bool inPlaceSeen = false;
    for (const Photo& p : photos) {
        const auto at = census.copies.find(p.id);
        const Strings copies = at == census.copies.end() ? Strings{} : at->second;
        found.lost += copies.empty() ? 1 : 0;
        found.twice += copies.size() == 2 ? 1 : 0;
        if (copies.size() > 2)
            found.problems.push_back(p.name + " exists " + std::to_string(copies.size()) + " times");
        bool moved = false, inPlace = false;
        for (const std::string& path : copies) {
            moved = moved || UnderNewName(path, p, f);
            inPlace = inPlace || UnderOldName(path, p, f);
            if (!UnderNewName(path, p, f) && !UnderOldName(path, p, f))
                found.problems.push_back(p.name + " is at " + path);
        }
        found.moved += moved ? 1 : 0;
        if (moved && inPlaceSeen)
            found.problems.push_back(p.name + " moved after a photo before it stayed");
        inPlaceSeen = inPlaceSeen || (inPlace && !moved);
    }
    found.temporaries = static_cast<int>(census.temporaries.size());
    for (const std::string& path : census.temporaries) {
        const std::string bytes = ReadBytes(path);
        const int id = PhotoId(bytes);
        const bool inPlace = id >= 0 && id < kPhotos && ReadBytes(f.listed + photos[id].name) == photos[id].bytes;
        if (!bytes.empty() && (!inPlace || photos[id].bytes.compare(0, bytes.size(), bytes) != 0))
            found.problems.push_back("temporary of no photo in place: " + path);
    }
    return found;
}

std::string Join(const Strings& problems)
{
    std::string text;
    for (size_t i = 0; i < problems.size() && i < 10; ++i)
        text += problems[i] + "\n";
    return text;
}

// Runs the batch in a child process that dies at the moment; true if it did.
bool KilledAt(const Strings& entries, Moment moment, int nth)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        DialogRecorder quiet;
        TExifInfo exif;
        gMoment = moment;
        gNth = nth;
        const bool done = RunRenameBatch(entries, exif);
        ::_exit(done ? 0 : 2);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

struct KillMoment {
    const char* title;
    Moment moment;
    int nth;
    bool subFolder;
};

// Groups hold 1, 2, 4, 8, 16 ... photos. The first two are flushed file by
// file and folder by folder (five flushes), the larger ones with one syncfs
// each, so the eighth flush is that of the group of photos 15 to 30; the 20th
// source removal falls inside that group as well.
const KillMoment kMoments[] = {
    {"between copy and flush", Moment::BeforeFlush, 8, false},
    {"between flush and first name", Moment::BeforeFirstName, 8, false},
    {"between a name and its source's removal", Moment::BeforeSourceRemoval, 20, false},
    {"between copy and flush, day folders", Moment::BeforeFlush, 8, true},
    {"between flush and first name, day folders", Moment::BeforeFirstName, 8, true},
    {"between a name and its source's removal, day folders", Moment::BeforeSourceRemoval, 20, true},
};

TEST(KillInsideAGroup, NoPhotoLostAtMostTheOneInFlightTwiceAndASecondRunFinishes)
{
    TempDir disk{DiskBase()};
    TempDir ram{kRamBase};
    if (!OnDifferentFileSystems(disk.path(), ram.path()))
        GTEST_SKIP() << DiskBase() << " and " << kRamBase << " are one file system";
    const std::vector<Photo> photos = MakePhotos(2000);
    int lost = 0, twice = 0;
    for (const KillMoment& k : kMoments) {
        SCOPED_TRACE(k.title);
        Empty(disk.path());
        Empty(ram.path());
        const Folders f{disk.dir(), ram.dir(), k.subFolder};
        PutPhotos(f.listed, photos);
        SavedOptions saved;
        SetMoveOptions(f.listed, ram.path(), k.subFolder);

        EXPECT_TRUE(KilledAt(EntriesOf(photos), k.moment, k.nth)) << "the moment never came";
        const Found after = Look(photos, f);
        EXPECT_EQ(Join(after.problems), "");
        EXPECT_EQ(after.lost, 0);
        EXPECT_LE(after.twice, 1);
        EXPECT_GT(after.moved, 0);
        EXPECT_LT(after.moved, kPhotos);
        if (k.moment == Moment::BeforeSourceRemoval) {
            EXPECT_EQ(after.twice, 1);
        } else {
            EXPECT_GT(after.temporaries, 1) << "the kill came outside a group";
        }
        lost += after.lost;
        twice += after.twice;

        // The user lists the folder again and presses the button again.
        DialogRecorder dialogs;
        TExifInfo exif;
        EXPECT_TRUE(RunRenameBatch(FileNames(f.listed), exif))
            << (dialogs.messages.empty() ? "" : dialogs.messages[0].text);
        const Found resumed = Look(photos, f);
        EXPECT_EQ(Join(resumed.problems), "");
        EXPECT_EQ(resumed.lost, 0);
        EXPECT_EQ(resumed.moved, kPhotos);
        EXPECT_EQ(resumed.temporaries, 0);
        EXPECT_LE(resumed.twice, after.twice);
        std::printf("kill-9 %s: %d moved, %d lost, %d present twice, %d hidden temporaries; "
                    "after a second run: %d moved, %d lost, %d present twice, %d temporaries\n",
                    k.title, after.moved, after.lost, after.twice, after.temporaries, resumed.moved,
                    resumed.lost, resumed.twice, resumed.temporaries);
    }
    EXPECT_EQ(lost, 0);
    EXPECT_LE(twice, static_cast<int>(std::size(kMoments)));
}

// A tmpfs of its own on a fresh folder, unmounted however the test ends.
class SmallDisk {
public:
    explicit SmallDisk(const std::string& options)
        : mounted_(::mount("kaltemor-test", folder_.path().c_str(), "tmpfs", MS_NOSUID | MS_NODEV,
                           options.c_str()) == 0),
          error_(mounted_ ? "" : std::strerror(errno)) {}
    ~SmallDisk()
    {
        if (mounted_)
            ::umount2(folder_.path().c_str(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }
    const std::string& error() const { return error_; }
    std::string dir() const { return folder_.dir(); }

private:
    TempDir folder_;
    bool mounted_;
    std::string error_;
};

struct FullInside {
    const char* title;
    const char* options;
};

// Each runs out part-way through the group of photos 15 to 30.
const FullInside kFull[] = {
    {"out of room for a copy", "size=440k"},
    {"out of inodes for the names", "size=8m,nr_inodes=24"},
};

TEST(DiskFullInsideAGroup, PhotosBeforeTheReportedOneAreMovedAndNothingIsLeftBehind)
{
    {
        SmallDisk probe("size=64k");
        if (!probe.mounted())
            GTEST_SKIP() << "cannot mount a tmpfs here (" << probe.error() << ")";
    }
    TempDir disk{DiskBase()};
    const std::vector<Photo> photos = MakePhotos(18000);
    for (const FullInside& c : kFull) {
        SCOPED_TRACE(c.title);
        SmallDisk ram(c.options);
        ASSERT_TRUE(ram.mounted()) << ram.error();
        Empty(disk.path());
        const Folders f{disk.dir(), ram.dir(), false};
        PutPhotos(f.listed, photos);
        SavedOptions saved;
        DialogRecorder dialogs;
        SetMoveOptions(f.listed, ram.dir().substr(0, ram.dir().size() - 1), false);

        TExifInfo exif;
        EXPECT_FALSE(RunRenameBatch(EntriesOf(photos), exif));
        const Found after = Look(photos, f);
        EXPECT_EQ(Join(after.problems), "");
        EXPECT_EQ(after.lost, 0);
        EXPECT_EQ(after.twice, 0);
        EXPECT_EQ(after.temporaries, 0);
        ASSERT_GT(after.moved, 15) << "the disk was full before the group";
        ASSERT_LT(after.moved, 31) << "the disk was full after the group";
        const Photo& first = photos[static_cast<size_t>(after.moved)];
        EXPECT_EQ(dialogs.messages, (std::vector<RecordedMessage>{
                                        {MsgKind::Error, "\n" + f.listed + first.name + " がリネームできませんでした。"}}));
        // The photo reported could not have moved on its own either.
        EXPECT_FALSE(MoveFileNoReplace(f.listed + first.name, ram.dir() + "alone.jpg"));
        std::printf("disk-full %s: %d moved, %s reported, %d lost, %d present twice, %d temporaries left\n",
                    c.title, after.moved, first.name.c_str(), after.lost, after.twice, after.temporaries);
    }
}

} // namespace
