// A folder whose reading breaks down midway: readdir is replaced for this
// program so that it fails on demand.
#include "app/listing.h"

#include "helpers/temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>

namespace {
int gSuccessfulReadsLeft = -1; // negative: readdir works normally
}

extern "C" struct dirent* readdir(DIR* dir)
{
    using Readdir = struct dirent* (*)(DIR*);
    static const auto real = reinterpret_cast<Readdir>(dlsym(RTLD_NEXT, "readdir"));
    if (gSuccessfulReadsLeft == 0) {
        errno = EIO;
        return nullptr;
    }
    struct dirent* entry = real(dir);
    if (gSuccessfulReadsLeft > 0 && entry)
        --gSuccessfulReadsLeft;
    if (!entry && gSuccessfulReadsLeft > 0) {
        // The folder ended before the planned failure: fail at its end instead.
        errno = EIO;
        return nullptr;
    }
    return entry;
}

namespace {

class ListFolderFault : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* name : {"c.jpg", "a.jpg", "b.jpg", "d.jpg"})
            WriteBytes(dir.dir() + name, "x");
    }
    void TearDown() override { gSuccessfulReadsLeft = -1; }
    FolderListing ListFailingAfter(int reads)
    {
        gSuccessfulReadsLeft = reads;
        FolderListing listing = ListFolder(dir.dir(), "*.jpg");
        gSuccessfulReadsLeft = -1;
        return listing;
    }
    TempDir dir;
};

TEST_F(ListFolderFault, FailureAtTheStartGivesTheErrorAlone)
{
    const FolderListing listing = ListFailingAfter(0);
    EXPECT_TRUE(listing.names.empty());
    ASSERT_TRUE(listing.error);
    EXPECT_EQ(*listing.error, std::strerror(EIO));
}

TEST_F(ListFolderFault, FailureAfterEveryEntryKeepsThemSorted)
{
    const FolderListing listing = ListFailingAfter(1000);
    EXPECT_EQ(listing.names, (std::vector<std::string>{"a.jpg", "b.jpg", "c.jpg", "d.jpg"}));
    ASSERT_TRUE(listing.error);
    EXPECT_EQ(*listing.error, std::strerror(EIO));
}

TEST_F(ListFolderFault, FailureMidwayKeepsTheNamesFoundSoFar)
{
    // Six entries with "." and ".."; four reads find between two and four files.
    const FolderListing listing = ListFailingAfter(4);
    ASSERT_TRUE(listing.error);
    EXPECT_GE(listing.names.size(), 2u);
    EXPECT_LE(listing.names.size(), 4u);
    EXPECT_TRUE(std::is_sorted(listing.names.begin(), listing.names.end()));
    for (const std::string& name : listing.names)
        EXPECT_TRUE(std::filesystem::exists(dir.dir() + name)) << name;
}

} // namespace
