// A move across file systems that was cut short (crash, power loss) can leave
// its hidden copy in the destination, perhaps only the first part of a photo.
// A later batch over that folder must not give it a photo's name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/listing.h"
#include "helpers/dialog_recorder.h"
#include "helpers/fs_test_support.h"
#include "safety/safety_support.h"

namespace {

using namespace safety;

TEST(StaleMoveTemporary, IsLeftAloneByALaterBatch)
{
    TempDir dir;
    const Photo photo = MakePhoto(0, "a.jpg", "2003:06:19 22:22:17", 300000);
    // What a kill after the first 256 KB of the copy leaves: the EXIF date is there.
    const std::string stale = std::string(kMoveTempPrefix) + "Ab12Cd" + kMoveTempSuffix;
    const std::string cut = MakePhoto(1, "b.jpg", "2003:06:19 22:22:17", 300000).bytes.substr(0, 262144);
    WriteBytes(dir.dir() + stale, cut);
    WriteBytes(dir.dir() + photo.name, photo.bytes);
    SavedOptions saved;
    DialogRecorder dialogs;
    gFolder = dir.dir();
    gMove = 0;
    gSubFolder = false;

    // A mask that lets hidden names into the list.
    const FolderListing listing = ListFolder(dir.dir(), "*");
    ASSERT_EQ(listing.names, (Strings{stale, "a.jpg"}));
    TExifInfo exif;
    EXPECT_TRUE(RunRenameBatch(listing.names, exif));
    EXPECT_EQ(dialogs.messages, std::vector<RecordedMessage>{});
    EXPECT_EQ(Names(dir.path()), (Strings{stale, "20030619-222217.jpg"}));
    EXPECT_TRUE(ReadBytes(dir.dir() + stale) == cut);
    EXPECT_TRUE(ReadBytes(dir.dir() + "20030619-222217.jpg") == photo.bytes);
}

}  // namespace
