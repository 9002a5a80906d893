/*
 * Tests FolderExists, FileExists, ForceDirectories and MoveFileNoReplace against real folders,
 * symbolic links, embedded NUL bytes and permission changes. FolderShapes builds a fixed set of
 * names before each of its tests. CrossFileSystem runs each move test twice, disk to RAM disk and
 * back, and skips when kRamBase is not a second file system. Results are read back with Names,
 * ReadBytes and StatOf, so each test checks both the return value and what is left on disk.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "helpers/temp_dir.h"
#include "platform/filesystem.h"
#include "helpers/fs_test_support.h"
#include "helpers/permission_guard.h"

namespace {

using Strings = std::vector<std::string>;

// A folder holding: file.jpg, folder/, link-to-folder -> folder, dangling -> missing.
class FolderShapes : public ::testing::Test {
protected:
    // Both links get absolute targets inside the temporary folder; "missing" is never created, so
    // "dangling" stays dangling.
    void SetUp() override
    {
        WriteBytes(dir.dir() + "file.jpg", "x");
        std::filesystem::create_directory(dir.dir() + "folder");
        std::filesystem::create_directory_symlink(dir.dir() + "folder", dir.dir() + "link-to-folder");
        std::filesystem::create_symlink(dir.dir() + "missing", dir.dir() + "dangling");
    }
    TempDir dir;
};

TEST_F(FolderShapes, FolderExistsOnlyForFolders)
{
    struct Case { std::string name; bool expected; };
    // Trailing and doubled slashes on a folder or a link to one still count, and the empty name
    // leaves dir.dir() itself, which is true; a slash after a file name is false.
    for (const Case& c : std::vector<Case>{
             {"folder", true}, {"folder/", true}, {"folder//", true}, {"link-to-folder", true},
             {"link-to-folder/", true}, {"file.jpg", false}, {"file.jpg/", false},
             {"dangling", false}, {"missing", false}, {"", true}})
        EXPECT_EQ(FolderExists(dir.dir() + c.name), c.expected) << c.name;
    // Without the NUL byte the path would name the existing folder, so the whole string must be
    // checked, not just the part before the NUL.
    EXPECT_FALSE(FolderExists(""));
    EXPECT_FALSE(FolderExists(dir.dir() + std::string("folder\0/x", 9)));
}

TEST_F(FolderShapes, FileExistsWhenANonFolderTakesTheName)
{
    struct Case { std::string name; bool expected; };
    // A dangling link counts as a file because its name is taken even though nothing sits behind
    // it; anything that resolves to a folder does not.
    for (const Case& c : std::vector<Case>{
             {"file.jpg", true}, {"dangling", true}, {"folder", false}, {"folder/", false},
             {"link-to-folder", false}, {"missing", false}, {"file.jpg/", false}})
        EXPECT_EQ(FileExists(dir.dir() + c.name), c.expected) << c.name;
    EXPECT_FALSE(FileExists(""));
    EXPECT_FALSE(FileExists(dir.dir() + std::string("file.jpg\0", 9)));
}

TEST(ForceDirectories, CreatesEveryMissingParent)
{
    TempDir dir;
    // Doubled and trailing slashes are accepted, and all three missing levels a, b and c are made
    // in one call.
    EXPECT_TRUE(ForceDirectories(dir.dir() + "a/b//c/"));
    EXPECT_TRUE(FolderExists(dir.dir() + "a/b/c"));
    EXPECT_TRUE(ForceDirectories(dir.dir() + "a/b/c"));   // already there
    EXPECT_TRUE(ForceDirectories(dir.dir() + "a/d"));
    // Names marks folders with a trailing slash, so only the two folders exist under a.
    EXPECT_EQ(Names(dir.dir() + "a"), (Strings{"b/", "d/"}));
}

TEST(ForceDirectories, FailsWhenAFileIsInTheWay)
{
    TempDir dir;
    WriteBytes(dir.dir() + "taken", "keep");
    // "taken" is a file, so neither it nor a path under it can become a folder, and the NUL path
    // must fail rather than create "new"; only "taken" remains, with its bytes unchanged.
    EXPECT_FALSE(ForceDirectories(dir.dir() + "taken/"));
    EXPECT_FALSE(ForceDirectories(dir.dir() + "taken/sub/"));
    EXPECT_FALSE(ForceDirectories(dir.dir() + std::string("new\0x/", 6)));
    EXPECT_EQ(Names(dir.path()), (Strings{"taken"}));
    EXPECT_EQ(ReadBytes(dir.dir() + "taken"), "keep");
}

TEST(ForceDirectories, FailsInAReadOnlyFolder)
{
    TempDir dir;
    WithoutPermissionOverride guard;
    ::chmod(dir.path().c_str(), 0555);
    // When the process can still write into a folder of mode 0555, the refusal under test cannot
    // happen, so the test is skipped.
    if (!WithoutPermissionOverride::ReadOnlyFolderRefuses(dir.path()))
        GTEST_SKIP() << "this process writes into read-only folders";
    EXPECT_FALSE(ForceDirectories(dir.dir() + "day/"));
    EXPECT_EQ(Names(dir.path()), Strings{});
}

TEST(MoveFileNoReplace, RenamesWithinAFolder)
{
    TempDir dir;
    WriteBytes(dir.dir() + "a.jpg", "picture");
    EXPECT_TRUE(MoveFileNoReplace(dir.dir() + "a.jpg", dir.dir() + "b.jpg"));
    EXPECT_EQ(Names(dir.path()), (Strings{"b.jpg"}));
    EXPECT_EQ(ReadBytes(dir.dir() + "b.jpg"), "picture");
}

TEST(MoveFileNoReplace, NeverReplacesWhatHoldsTheName)
{
    TempDir dir;
    WriteBytes(dir.dir() + "a.jpg", "source");
    WriteBytes(dir.dir() + "file.jpg", "target");
    std::filesystem::create_directory(dir.dir() + "folder.jpg");
    std::filesystem::create_symlink(dir.dir() + "missing", dir.dir() + "dangling.jpg");
    for (const char* taken : {"file.jpg", "folder.jpg", "dangling.jpg"})
        EXPECT_FALSE(MoveFileNoReplace(dir.dir() + "a.jpg", dir.dir() + taken)) << taken;
    EXPECT_EQ(Names(dir.path()), (Strings{"a.jpg", "dangling.jpg", "file.jpg", "folder.jpg/"}));
    EXPECT_EQ(ReadBytes(dir.dir() + "a.jpg"), "source");
    EXPECT_EQ(ReadBytes(dir.dir() + "file.jpg"), "target");
    EXPECT_TRUE(std::filesystem::is_symlink(dir.dir() + "dangling.jpg"));
    EXPECT_FALSE(std::filesystem::exists(dir.dir() + "missing"));
}

TEST(MoveFileNoReplace, FailsForAMissingSourceOrFolder)
{
    TempDir dir;
    WriteBytes(dir.dir() + "a.jpg", "source");
    EXPECT_FALSE(MoveFileNoReplace(dir.dir() + "gone.jpg", dir.dir() + "b.jpg"));
    EXPECT_FALSE(MoveFileNoReplace(dir.dir() + "a.jpg", dir.dir() + "no-folder/b.jpg"));
    // The NUL path must fail rather than move the file to "b" in the folder.
    EXPECT_FALSE(MoveFileNoReplace(dir.dir() + "a.jpg", dir.dir() + std::string("b\0/../x.jpg", 11)));
    EXPECT_EQ(Names(dir.path()), (Strings{"a.jpg"}));
}

// Moves between a disk folder and a RAM-disk folder, in either direction.
class CrossFileSystem : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        // Without a second file system at kRamBase the moves would not cross file systems, so the
        // suite is skipped.
        if (!FolderExists(kRamBase) || !OnDifferentFileSystems(DiskBase(), kRamBase))
            GTEST_SKIP() << DiskBase() << " and " << kRamBase << " are not two file systems";
        // true means the source is on disk and the target on the RAM disk.
        const bool fromDisk = GetParam();
        source = fromDisk ? &disk : &ram;
        target = fromDisk ? &ram : &disk;
    }
    // Collects names starting with kMoveTempPrefix, so a failure message shows any temporary file
    // a move left behind.
    std::string TempNamesIn(const std::string& folder)
    {
        std::string found;
        for (const auto& name : Names(folder))
            if (name.rfind(kMoveTempPrefix, 0) == 0)
                found += name + " ";
        return found;
    }
    // Both folders exist for every parameter; source and target only point at one or the other.
    TempDir disk{DiskBase()};
    TempDir ram{kRamBase};
    TempDir* source = nullptr;
    TempDir* target = nullptr;
};

TEST_P(CrossFileSystem, MovesBytesTimeAndMode)
{
    std::string bytes;
    // 300000 varied bytes, so a copy that drops or repeats a block fails the byte comparison.
    for (int i = 0; i < 300000; ++i)
        bytes += static_cast<char>(i * 7 + i / 251);
    const std::string from = source->dir() + "IMG_0001.JPG";
    WriteBytes(from, bytes);
    ::chmod(from.c_str(), 0640);
    // Setting a nanosecond part checks that the move keeps the modification time exactly, not only
    // to the second.
    SetTimes(from, 1055999999, 123456789);

    const std::string to = target->dir() + "20030619-222217.jpg";
    ASSERT_TRUE(MoveFileNoReplace(from, to));
    EXPECT_EQ(Names(source->path()), Strings{});
    EXPECT_EQ(Names(target->path()), (Strings{"20030619-222217.jpg"}));
    EXPECT_EQ(ReadBytes(to), bytes);
    const struct stat st = StatOf(to);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(st.st_mtim.tv_sec, 1055999999);
    EXPECT_EQ(st.st_mtim.tv_nsec, 123456789);
}

TEST_P(CrossFileSystem, LeavesBothFilesWhenTheNameIsTaken)
{
    const std::string from = source->dir() + "a.jpg";
    const std::string to = target->dir() + "b.jpg";
    WriteBytes(from, "source bytes");
    WriteBytes(to, "target bytes");
    // Across file systems a taken name must still be refused, and no temporary copy may stay
    // beside b.jpg.
    EXPECT_FALSE(MoveFileNoReplace(from, to));
    EXPECT_EQ(ReadBytes(from), "source bytes");
    EXPECT_EQ(ReadBytes(to), "target bytes");
    EXPECT_EQ(Names(target->path()), (Strings{"b.jpg"}));
}

TEST_P(CrossFileSystem, RefusesAFolderAsSource)
{
    std::filesystem::create_directory(source->dir() + "day");
    // A folder is not a movable source; both sides stay as they were.
    EXPECT_FALSE(MoveFileNoReplace(source->dir() + "day", target->dir() + "day"));
    EXPECT_EQ(Names(source->path()), (Strings{"day/"}));
    EXPECT_EQ(Names(target->path()), Strings{});
}

TEST_P(CrossFileSystem, CleansUpWhenTheCopyCannotBeWritten)
{
    // A file-size limit cuts the copy short, as a full disk would.
    const std::string from = source->dir() + "a.jpg";
    const std::string bytes(200000, 'p');
    WriteBytes(from, bytes);
    struct rlimit saved;
    ::getrlimit(RLIMIT_FSIZE, &saved);
    // SIGXFSZ is ignored so that writing past the 70000-byte limit returns an error instead of
    // ending the test process. Both the limit and the handler are put back right after the move,
    // before any check.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 70000;
    ::setrlimit(RLIMIT_FSIZE, &small);
    const bool moved = MoveFileNoReplace(from, target->dir() + "b.jpg");
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);

    EXPECT_FALSE(moved);
    EXPECT_EQ(ReadBytes(from), bytes);
    // Neither a partial b.jpg nor a temporary copy may remain in the target.
    EXPECT_EQ(Names(target->path()), Strings{});
}

TEST_P(CrossFileSystem, TakesTheCopyBackWhenTheSourceCannotBeRemoved)
{
    const std::string from = source->dir() + "a.jpg";
    WriteBytes(from, "source bytes");
    WithoutPermissionOverride guard;
    ::chmod(source->path().c_str(), 0555);
    // A 0555 source folder keeps the source from being unlinked after the copy; the test is
    // skipped when the process can unlink anyway.
    if (!WithoutPermissionOverride::ReadOnlyFolderRefuses(source->path()))
        GTEST_SKIP() << "this process removes files from read-only folders";
    const bool moved = MoveFileNoReplace(from, target->dir() + "b.jpg");
    ::chmod(source->path().c_str(), 0755);

    EXPECT_FALSE(moved);
    EXPECT_EQ(ReadBytes(from), "source bytes");
    // Only the source may survive; TempNamesIn lists any temporary copy left in the target.
    EXPECT_EQ(Names(target->path()), Strings{}) << TempNamesIn(target->path());
}

// true runs as DiskToRam and false as RamToDisk; the lambda supplies these test name suffixes.
INSTANTIATE_TEST_SUITE_P(Directions, CrossFileSystem, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "DiskToRam" : "RamToDisk"; });

} // namespace
