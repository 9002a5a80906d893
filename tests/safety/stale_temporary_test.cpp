// A move across file systems that was cut short (crash, kill) can leave its
// hidden copy in the destination, perhaps only the first part of a photo. A
// later batch over that folder never gives it a photo's name; it removes it
// when no running move holds it, and leaves alone one that a move in another
// process is still writing.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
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

// What a kill after the first 256 KB of the copy leaves: the EXIF date is there.
std::string CutPhoto(int id) { return MakePhoto(id, "x.jpg", "2003:06:19 22:22:17", 300000).bytes.substr(0, 262144); }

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

class StaleMoveTemporary : public ::testing::Test {
protected:
    void SetUp() override
    {
        WriteBytes(dir.dir() + photo.name, photo.bytes);
        gFolder = dir.dir();
        gMove = 0;
        gSubFolder = false;
    }
    // Lists with a mask that lets hidden names in, then renames.
    bool ListAndRename(const Strings& expectedListing)
    {
        const FolderListing listing = ListFolder(dir.dir(), "*");
        Strings sorted = listing.names;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(sorted, expectedListing);
        TExifInfo exif;
        return RunRenameBatch(listing.names, exif);
    }
    TempDir dir;
    const Photo photo = MakePhoto(0, "a.jpg", "2003:06:19 22:22:17", 300000);
    SavedOptions saved;
    DialogRecorder dialogs;
};

TEST_F(StaleMoveTemporary, OneNoMoveHoldsIsRemovedAndNeverNamed)
{
    const std::string stale = TempName("Ab12Cd");
    WriteBytes(dir.dir() + stale, CutPhoto(1));

    EXPECT_TRUE(ListAndRename({stale, "a.jpg"}));
    EXPECT_EQ(dialogs.messages, std::vector<RecordedMessage>{});
    EXPECT_EQ(Names(dir.path()), (Strings{"20030619-222217.jpg"}));
    EXPECT_TRUE(ReadBytes(dir.dir() + "20030619-222217.jpg") == photo.bytes);
}

TEST_F(StaleMoveTemporary, OneARunningMoveHoldsIsLeftAlone)
{
    const std::string held = TempName("Held01"), stale = TempName("Stale1");
    const std::string cut = CutPhoto(1);
    WriteBytes(dir.dir() + held, cut);
    WriteBytes(dir.dir() + stale, CutPhoto(2));
    // Names of the pattern that are no plain files are no temporaries of ours.
    std::filesystem::create_directory(dir.dir() + TempName("Folder"));
    ASSERT_EQ(::mkfifo((dir.dir() + TempName("Fifo01")).c_str(), 0600), 0);
    ::symlink(held.c_str(), (dir.dir() + TempName("Link01")).c_str());
    LockHolder holder(dir.dir() + held);
    ASSERT_TRUE(holder.locked());

    EXPECT_TRUE(ListAndRename({TempName("Fifo01"), held, TempName("Link01"), stale, "a.jpg"}));
    EXPECT_EQ(dialogs.messages, std::vector<RecordedMessage>{});
    EXPECT_EQ(Names(dir.path()), (Strings{TempName("Fifo01"), TempName("Folder") + "/", held,
                                          TempName("Link01"), "20030619-222217.jpg"}));
    EXPECT_TRUE(ReadBytes(dir.dir() + held) == cut);
}

TEST(StaleMoveTemporaries, OnlyThoseMadeBeforeTheMomentGo)
{
    TempDir dir;
    const std::string old = TempName("Old001");
    WriteBytes(dir.dir() + old, "old");
    const auto moment = std::chrono::system_clock::now();
    // Past the file system's time-stamp step.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const std::string fresh = TempName("New001");
    WriteBytes(dir.dir() + fresh, "new");

    RemoveStaleMoveTemporaries(dir.dir(), moment);
    EXPECT_EQ(Names(dir.path()), Strings{fresh});
}

}  // namespace
