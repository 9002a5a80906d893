// A move across file systems that was cut short (crash, kill) can leave its
// hidden copy in the destination, perhaps only the first part of a photo. A
// later batch over that folder never gives it a photo's name. It removes it
// when no running move holds it and the photo it copies is still in place;
// it leaves alone one that a move in another process is still writing, and
// one whose photo is gone or changed, which may be the only copy left.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/listing.h"
#include "helpers/dialog_recorder.h"
#include "helpers/fs_test_support.h"
#include "safety/safety_support.h"

namespace {

using namespace safety;

std::string TempName(const std::string& tag) { return std::string(kMoveTempPrefix) + tag + kMoveTempSuffix; }

Strings TemporariesIn(const std::string& folder)
{
    Strings found;
    for (const std::string& name : Names(folder))
        if (IsMoveTemporary(name))
            found.push_back(name);
    return found;
}

// Moves `from` to `to` in a child process that the file-size limit kills
// part-way through the copy; returns the temporary it leaves.
std::string CutShortMove(const std::string& from, const std::string& to)
{
    const std::string folder = to.substr(0, to.rfind('/') + 1);
    const Strings before = TemporariesIn(folder);
    const pid_t pid = ::fork();
    if (pid == 0) {
        struct rlimit small {100000, 100000};
        ::setrlimit(RLIMIT_FSIZE, &small);
        ::signal(SIGXFSZ, SIG_DFL);
        MoveFileNoReplace(from, to);
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status)) << "the move was not cut short";
    Strings after = TemporariesIn(folder);
    for (const std::string& name : before)
        after.erase(std::remove(after.begin(), after.end(), name), after.end());
    EXPECT_EQ(after.size(), 1u);
    return after.empty() ? std::string() : after[0];
}

// Another process that holds a temporary locked, as a move in progress does.
class LockHolder {
public:
    explicit LockHolder(const std::string& path)
    {
        int ready[2];
        if (::pipe(ready) != 0 || ::pipe(release_) != 0)
            ADD_FAILURE() << "pipe";
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            ::close(release_[1]);
            const int fd = ::open(path.c_str(), O_RDONLY);
            const char ok = fd >= 0 && ::flock(fd, LOCK_EX) == 0 ? 'y' : 'n';
            char byte;
            if (::write(ready[1], &ok, 1) == 1)
                while (::read(release_[0], &byte, 1) < 0 && errno == EINTR) {
                }
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(release_[0]);
        char ok = 'n';
        locked_ = ::read(ready[0], &ok, 1) == 1 && ok == 'y';
        ::close(ready[0]);
    }
    ~LockHolder()
    {
        ::close(release_[1]);
        ::waitpid(pid_, nullptr, 0);
    }
    bool locked() const { return locked_; }

private:
    pid_t pid_ = -1;
    int release_[2] = {-1, -1};
    bool locked_ = false;
};

// Photos on the disk and on a RAM disk; cut-short moves between the two.
class StaleMoveTemporary : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!OnDifferentFileSystems(disk.path(), ram.path()))
            GTEST_SKIP() << DiskBase() << " and " << kRamBase << " are one file system";
        for (const Photo& p : photos)
            WriteBytes(ram.dir() + p.name, p.bytes);
        WriteBytes(disk.dir() + "a.jpg", ReadBytes(ram.dir() + "a.jpg"));
        ::unlink((ram.dir() + "a.jpg").c_str());
        gFolder = disk.dir();
        gMove = 0;
        gSubFolder = false;
    }
    // Lists the disk folder with a mask that lets hidden names in, then renames in place.
    bool ListAndRename()
    {
        const FolderListing listing = ListFolder(disk.dir(), "*");
        TExifInfo exif;
        return RunRenameBatch(listing.names, exif);
    }
    TempDir disk{DiskBase()};
    TempDir ram{kRamBase};
    const std::vector<Photo> photos = {
        MakePhoto(0, "a.jpg", "2003:06:19 22:22:17", 300000),
        MakePhoto(1, "b.jpg", "2003:06:20 08:00:00", 300000),
        MakePhoto(2, "c.jpg", "2003:06:21 09:30:00", 300000),
        MakePhoto(3, "d.jpg", "2003:06:22 10:00:00", 300000),
        MakePhoto(4, "e.jpg", "2003:06:23 11:00:00", 300000),
    };
    SavedOptions saved;
    DialogRecorder dialogs;
};

TEST_F(StaleMoveTemporary, OneOfAPhotoInPlaceIsRemovedAndNeverNamed)
{
    const std::string stale = CutShortMove(ram.dir() + "b.jpg", disk.dir() + "x.jpg");
    ASSERT_FALSE(stale.empty());
    // What a kill right after the temporary was made leaves: nothing to keep.
    const std::string empty = TempName("Empty1");
    WriteBytes(disk.dir() + empty, "");
    Strings before{stale, empty, "a.jpg"};
    std::sort(before.begin(), before.end());
    ASSERT_EQ(Names(disk.path()), before);

    EXPECT_TRUE(ListAndRename());
    EXPECT_EQ(dialogs.messages, std::vector<RecordedMessage>{});
    EXPECT_EQ(Names(disk.path()), (Strings{"20030619-222217.jpg"}));
    EXPECT_TRUE(ReadBytes(disk.dir() + "20030619-222217.jpg") == photos[0].bytes);
    EXPECT_TRUE(ReadBytes(ram.dir() + "b.jpg") == photos[1].bytes);
}

TEST_F(StaleMoveTemporary, OneInUseOrWhosePhotoIsGoneOrChangedIsLeftAlone)
{
    const std::string held = CutShortMove(ram.dir() + "b.jpg", disk.dir() + "x.jpg");
    const std::string gone = CutShortMove(ram.dir() + "c.jpg", disk.dir() + "x.jpg");
    const std::string changed = CutShortMove(ram.dir() + "d.jpg", disk.dir() + "x.jpg");
    ASSERT_FALSE(held.empty() || gone.empty() || changed.empty());
    ::unlink((ram.dir() + "c.jpg").c_str());
    WriteBytes(ram.dir() + "d.jpg", photos[3].bytes + "more");
    // Without a record of its photo, and names of the pattern that are no plain files.
    const std::string bare = TempName("Bare01");
    WriteBytes(disk.dir() + bare, photos[4].bytes.substr(0, 100000));
    std::filesystem::create_directory(disk.dir() + TempName("Folder"));
    ASSERT_EQ(::mkfifo((disk.dir() + TempName("Fifo01")).c_str(), 0600), 0);
    ::symlink(held.c_str(), (disk.dir() + TempName("Link01")).c_str());
    const Strings leftovers = Names(disk.path());
    LockHolder holder(disk.dir() + held);
    ASSERT_TRUE(holder.locked());

    EXPECT_TRUE(ListAndRename());
    EXPECT_EQ(dialogs.messages, std::vector<RecordedMessage>{});
    Strings expected = leftovers;
    std::replace(expected.begin(), expected.end(), std::string("a.jpg"), std::string("20030619-222217.jpg"));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Names(disk.path()), expected);
}

TEST_F(StaleMoveTemporary, OnlyThoseMadeBeforeTheMomentGo)
{
    const std::string old = CutShortMove(ram.dir() + "b.jpg", disk.dir() + "x.jpg");
    const auto moment = std::chrono::system_clock::now();
    // Past the file system's time-stamp step.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const std::string fresh = CutShortMove(ram.dir() + "c.jpg", disk.dir() + "x.jpg");
    ASSERT_FALSE(old.empty() || fresh.empty());

    RemoveStaleMoveTemporaries(disk.dir(), moment);
    EXPECT_EQ(Names(disk.path()), (Strings{fresh, "a.jpg"}));
}

}  // namespace
