// A file system that takes the bytes but then cannot write them back (delayed
// allocation running out of room, a failing device): fsync is replaced for
// this program so that it fails on demand during a move across file systems.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <unistd.h>

#include "helpers/dialog_recorder.h"
#include "helpers/fs_test_support.h"
#include "safety/safety_support.h"

namespace {
int gSyncCalls = 0;
int gFailingCall = 0;   // 1-based number of the fsync that fails; 0: none
int gFailure = 0;
}

extern "C" int fsync(int fd)
{
    using Fsync = int (*)(int);
    static const auto real = reinterpret_cast<Fsync>(dlsym(RTLD_NEXT, "fsync"));
    if (++gSyncCalls == gFailingCall) {
        errno = gFailure;
        return -1;
    }
    return real(fd);
}

namespace {

using namespace safety;

struct SyncFault {
    const char* title;
    int failingCall;   // each move syncs the copy, then the target folder
    int error;
};

// a.jpg is moved, b.jpg meets the failure, c.jpg never gets its turn.
const SyncFault kFaults[] = {
    {"copy not written back (ENOSPC)", 3, ENOSPC},
    {"copy not written back (EIO)", 3, EIO},
    {"new name not written back (EIO)", 4, EIO},
};

TEST(SyncFailure, UnmovedPhotoStaysWholeAndItsCopyIsGone)
{
    TempDir disk{DiskBase()};
    TempDir ram{kRamBase};
    if (!OnDifferentFileSystems(disk.path(), ram.path()))
        GTEST_SKIP() << DiskBase() << " and " << kRamBase << " are one file system";
    const std::vector<Photo> photos = {
        MakePhoto(0, "a.jpg", "2003:06:19 22:22:17", 3000),
        MakePhoto(1, "b.jpg", "2003:06:20 08:00:00", 20000),
        MakePhoto(2, "c.jpg", "2003:06:21 09:30:00", 3000),
    };
    int runs = 0, lost = 0, temporaries = 0;
    for (const SyncFault& fault : kFaults) {
        SCOPED_TRACE(fault.title);
        Empty(disk.path());
        Empty(ram.path());
        PutPhotos(disk.dir(), photos);
        SavedOptions saved;
        DialogRecorder dialogs;
        SetMoveOptions(disk.dir(), ram.path(), false);

        TExifInfo exif;
        gSyncCalls = 0;
        gFailingCall = fault.failingCall;
        gFailure = fault.error;
        const bool completed = RunRenameBatch({"a.jpg", "b.jpg", "c.jpg"}, exif);
        gFailingCall = 0;
        ++runs;
        EXPECT_FALSE(completed);
        EXPECT_EQ(dialogs.messages, (std::vector<RecordedMessage>{
                                        {MsgKind::Error, std::string("\n") + disk.dir() + "b.jpg がリネームできませんでした。"}}));
        EXPECT_EQ(Names(disk.path()), (Strings{"b.jpg", "c.jpg"}));
        EXPECT_EQ(Names(ram.path()), (Strings{"20030619-222217.jpg"}));
        const Census census = TakeCensus(photos, {disk.path(), ram.path()});
        EXPECT_EQ(census.others.size(), 0u);
        for (const Photo& p : photos)
            lost += census.copies.count(p.id) ? 0 : 1;
        temporaries += static_cast<int>(census.temporaries.size());
    }
    std::printf("fsync failure: %d runs, %d lost, %d temporaries left\n", runs, lost, temporaries);
    EXPECT_EQ(lost, 0);
}

}  // namespace
