// Moves into a small RAM disk that runs out of room or of inodes on the way:
// the batch reports the photo it could not move, which stays whole where it
// was, and leaves nothing half-written behind.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "helpers/dialog_recorder.h"
#include "safety/safety_support.h"

namespace {

using namespace safety;

// A tmpfs of its own on a fresh folder, unmounted however the test ends.
class TmpfsMount {
public:
    explicit TmpfsMount(const std::string& options)
    {
        if (::mount("kaltemor-test", folder_.path().c_str(), "tmpfs", MS_NOSUID | MS_NODEV,
                    options.c_str()) == 0)
            mounted_ = true;
        else
            error_ = std::strerror(errno);
    }
    ~TmpfsMount()
    {
        if (mounted_)
            ::umount2(folder_.path().c_str(), MNT_DETACH);
    }
    TmpfsMount(const TmpfsMount&) = delete;
    TmpfsMount& operator=(const TmpfsMount&) = delete;

    bool mounted() const { return mounted_; }
    const std::string& error() const { return error_; }
    const std::string& path() const { return folder_.path(); }

private:
    TempDir folder_;
    bool mounted_ = false;
    std::string error_;
};

long FreeBytes(const std::string& folder)
{
    struct statvfs st {};
    ::statvfs(folder.c_str(), &st);
    return static_cast<long>(st.f_bavail * st.f_bsize);
}

// Fills the file system with one file until it is full, then gives back
// enough to leave `free` bytes (whole pages).
void LeaveFree(const std::string& folder, long free)
{
    const std::string path = folder + "/filler";
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(fd, 0);
    const std::string block(65536, 'f');
    long written = 0;
    for (ssize_t n; (n = ::write(fd, block.data(), block.size())) > 0;)
        written += n;
    ASSERT_EQ(::ftruncate(fd, written - free), 0);
    ::close(fd);
    ASSERT_EQ(FreeBytes(folder), free);
}

// The tree under a root: folders as "x/", photos as "x <- IMG name", anything
// else as "x (other)".
Strings Describe(const std::string& root, const std::vector<Photo>& photos)
{
    Strings tree;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        const std::string path = it->path().string().substr(root.size() + 1);
        if (it->is_directory()) {
            tree.push_back(path + "/");
            continue;
        }
        const std::string bytes = ReadBytes(it->path().string());
        const int id = PhotoId(bytes);
        const bool intact = id >= 0 && id < static_cast<int>(photos.size()) && photos[id].bytes == bytes;
        tree.push_back(path + (intact ? " <- " + photos[id].name : " (other)"));
    }
    std::sort(tree.begin(), tree.end());
    return tree;
}

struct DiskFull {
    const char* title;
    const char* options;   // tmpfs mount options
    long leaveFree;        // bytes a filler leaves free; -1 for no filler
    bool subFolder;
    Strings ramTree;       // the RAM disk afterwards
};

// a.jpg fits, b.jpg (64 KB) does not, c.jpg never gets its turn.
const DiskFull kCases[] = {
    {"copy fails at the first byte", "size=256k", 4096, false,
     {"20030619-222217.jpg <- a.jpg", "filler (other)"}},
    {"copy fails half-way", "size=256k", 5 * 4096, false,
     {"20030619-222217.jpg <- a.jpg", "filler (other)"}},
    {"copy fails half-way into a day folder", "size=256k", 5 * 4096, true,
     {"20030619/", "20030619/20030619-222217.jpg <- a.jpg", "20030620/", "filler (other)"}},
    // tmpfs counts a hard link as an inode: the copy is made, its name is refused.
    {"no inode for the target name", "size=1m,nr_inodes=3", -1, false,
     {"20030619-222217.jpg <- a.jpg"}},
    {"no inode for the temporary", "size=1m,nr_inodes=4", -1, true,
     {"20030619/", "20030619/20030619-222217.jpg <- a.jpg", "20030620/"}},
};

TEST(DiskFull, UnmovedPhotoStaysWholeAndNothingHalfWrittenRemains)
{
    {
        TmpfsMount probe("size=64k");
        if (!probe.mounted())
            GTEST_SKIP() << "cannot mount a tmpfs here (" << probe.error()
                         << "); the full-disk moves need root or CAP_SYS_ADMIN";
    }
    const std::vector<Photo> photos = {
        MakePhoto(0, "a.jpg", "2003:06:19 22:22:17", 3000),
        MakePhoto(1, "b.jpg", "2003:06:20 08:00:00", 65536),
        MakePhoto(2, "c.jpg", "2003:06:21 09:30:00", 3000),
    };
    int runs = 0, lost = 0, temporaries = 0;
    for (const DiskFull& c : kCases) {
        SCOPED_TRACE(c.title);
        TmpfsMount ram(c.options);
        ASSERT_TRUE(ram.mounted()) << ram.error();
        if (c.leaveFree >= 0)
            LeaveFree(ram.path(), c.leaveFree);
        TempDir disk;
        const std::string in = disk.dir();
        PutPhotos(in, photos);
        SavedOptions saved;
        DialogRecorder dialogs;
        SetMoveOptions(in, ram.path(), c.subFolder);

        TExifInfo exif;
        ++runs;
        EXPECT_FALSE(RunRenameBatch({"a.jpg", "b.jpg", "c.jpg"}, exif));
        EXPECT_EQ(dialogs.messages, (std::vector<RecordedMessage>{
                                        {MsgKind::Error, "\n" + in + "b.jpg がリネームできませんでした。"}}));
        EXPECT_EQ(Describe(disk.path(), photos), (Strings{"b.jpg <- b.jpg", "c.jpg <- c.jpg"}));
        EXPECT_EQ(Describe(ram.path(), photos), c.ramTree);
        const Census census = TakeCensus(photos, {disk.path(), ram.path()});
        for (const Photo& p : photos)
            lost += census.copies.count(p.id) ? 0 : 1;
        temporaries += static_cast<int>(census.temporaries.size());
    }
    std::printf("disk-full: %d runs, %d lost, %d temporaries left\n", runs, lost, temporaries);
    EXPECT_EQ(lost, 0);
    EXPECT_EQ(temporaries, 0);
}

}  // namespace
