// File names are bytes on Linux: a listed name that is not UTF-8 must still
// reach the preview and the rename under its own bytes.
#include "main_window_fixture.h"

#include "helpers/exif_fixture.h"
#include "helpers/jpeg_fixture.h"

namespace {
const std::string kRawName = "IMG_\x93\xfa.jpg";  // Shift_JIS bytes from a Windows card
}

class RawNameTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        folder = MakeFolder("raw");
        WriteBytes(folder + "/" + kRawName,
                   InsertExifSegment(EncodeTestJpeg(16, 16, 0x808080), TiffWithDate("2021:07:08 09:10:11")));
        Start();
    }
    std::string folder;
};

TEST_F(RawNameTest, PreviewAndRenameUseTheNamesBytes)
{
    List(folder, "*.jpg");
    ASSERT_EQ(Form1->ListEntries(), (std::vector<std::string>{kRawName}));
    Select(0);
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_EQ(Text(Form1->Edit2), "2021:07:08 09:10:11");

    Form1->Button4Click();
    EXPECT_TRUE(std::filesystem::exists(folder + "/20210708-091011.jpg"));
    EXPECT_FALSE(std::filesystem::exists(folder + "/" + kRawName));
    ASSERT_FALSE(dialogs.messages.empty());
    EXPECT_EQ(dialogs.messages.back().text, "\nリネーム終了");
}
