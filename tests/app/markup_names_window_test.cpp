// File and folder names with markup in the main window: every box and the
// list show them as they stand, and so do the error boxes that name them.
#include "main_window_fixture.h"

#include <QListWidget>

#include <algorithm>

#include "helpers/exif_fixture.h"
#include "helpers/jpeg_fixture.h"
#include "helpers/message_box_probe.h"
#include "platform/dialogs_qt.h"

namespace {

// A name cannot hold "/", so no closing tags here; the folder path has them.
const std::string kBold = "<b>x.jpg";
// Each name holds markup or an entity that a rich-text view would render instead of showing as
// written.
const std::string kEntity = "&amp;.jpg";
const std::string kItalic = "<i>y<br>.jpg";
const std::string kDate = "<i>2020</i>:01:02 &amp;";

// Before each test, builds one folder whose path reads as markup and puts three pictures in it,
// only the bold-named one carrying a date. It then lists the folder with "*.jpg".
class MarkupNamesTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        // The slashes in the closing tags split this into nested folders, which MakeFolder
        // creates; the full path still reads as markup.
        folder = MakeFolder("<i>y</i> &amp; <b>z</b>");
        const std::string jpeg = EncodeTestJpeg(8, 8, 0x808080);
        WriteBytes(folder + "/" + kBold, InsertExifSegment(jpeg, TiffWithDate(kDate)));
        WriteBytes(folder + "/" + kEntity, jpeg);
        WriteBytes(folder + "/" + kItalic, jpeg);
        Start();
        List(folder, "*.jpg");
    }

    // Matches the exact text and gives -1 when the name is missing or appears more than once, so a
    // doubled entry fails rather than picking one.
    static int Row(const std::string& name)
    {
        const auto found = Form1->ListBox1->findItems(QString::fromStdString(name), Qt::MatchExactly);
        return found.size() == 1 ? Form1->ListBox1->row(found.first()) : -1;
    }

    std::string folder;
};

TEST_F(MarkupNamesTest, ListAndBoxesShowTheNamesAsTheyStand)
{
    std::vector<std::string> listed = Form1->ListEntries();
    // Sorted because the listing order is not checked. In byte order '&' comes before '<', and
    // "<b" before "<i".
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<std::string>{kEntity, kBold, kItalic}));
    EXPECT_EQ(Text(Form1->Edit1), folder + "/*.jpg");
    EXPECT_EQ(Text(Form1->ComboBox1), folder);
    EXPECT_EQ(Entries(Form1->ComboBox1), (std::vector<std::string>{folder}));

    Select(Row(kBold));
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_EQ(Text(Form1->Edit1), folder + "/" + kBold);
    EXPECT_EQ(Text(Form1->Edit2), kDate);
}

TEST_F(MarkupNamesTest, DeletedFileIsNamedAsItStandsInTheErrorBox)
{
    // A readable file is selected first, so the failure below can be shown to leave its path and
    // date in place.
    Select(Row(kBold));
    std::filesystem::remove(folder + "/" + kItalic);
    Select(Row(kItalic));
    EXPECT_EQ(dialogs.messages, (std::vector<RecordedMessage>{
                                    {MsgKind::Error, "ファイル " + folder + "/" + kItalic + " は開けません"}}));
    EXPECT_EQ(Text(Form1->Edit1), folder + "/" + kBold);
    EXPECT_EQ(Text(Form1->Edit2), kDate);
}

TEST_F(MarkupNamesTest, DeletedFileIsNamedAsItStandsInTheRealBox)
{
    // The recorder is kept so it can be put back. SetDialogs(recorder) runs before any ASSERT, so
    // a failed check cannot leave the real boxes for later tests.
    UserDialogs* recorder = &Dialogs();
    InstallQtDialogs();
    std::filesystem::remove(folder + "/" + kEntity);
    MessageBoxProbe probe(Qt::Key_Escape);
    Select(Row(kEntity));
    SetDialogs(recorder);

    ASSERT_TRUE(probe.seen.found);
    EXPECT_EQ(probe.seen.caption, QStringLiteral("エラー"));
    ASSERT_EQ(probe.seen.labels.size(), 1u);
    EXPECT_EQ(probe.seen.labels[0].text,
              QString::fromStdString("ファイル " + folder + "/" + kEntity + " は開けません"));
    // Plain-text format keeps the markup in the path from being rendered in the label.
    EXPECT_EQ(probe.seen.labels[0].format, Qt::PlainText);
}

} // namespace
