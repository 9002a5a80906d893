// The folder and mask histories of the main window's two boxes.
#include "main_window_fixture.h"

#include <QAbstractItemView>
#include <QStyle>
#include <QTest>

namespace {

// Builds history file bytes with CR LF after every entry, the form the window saves; no entries
// gives an empty string.
std::string Lines(const std::vector<std::string>& entries)
{
    std::string bytes;
    for (const auto& entry : entries)
        bytes += entry + "\r\n";
    return bytes;
}

} // namespace

class HistoryTest : public MainWindowTest {
protected:
    void WriteHistories(const std::string& folders, const std::string& masks)
    {
        // The Env folder must exist before the two files go into it: Hist1.dat for the folder box,
        // Hist2.dat for the mask box.
        std::filesystem::create_directory(Env());
        WriteBytes(Env() + "Hist1.dat", folders);
        WriteBytes(Env() + "Hist2.dat", masks);
    }
};

TEST_F(HistoryTest, FilesLoadWholeAndSaveAsCrLfLines)
{
    // More than ten lines, an empty line, a duplicate, mixed line ends, no end on the last.
    WriteHistories("/a\r\n/b\n\r/c\r/a\r\n/d\n/e\n/f\n/g\n/h\n/i\n/j\n/k",
                   "*.jpg\r\n*.JPG\r\n");
    // "\n\r" is two line ends, so an empty entry falls between "/b" and "/c"; all thirteen entries
    // load, and nothing trims them before a listing.
    Start();
    const std::vector<std::string> folders = {"/a", "/b", "", "/c", "/a", "/d", "/e",
                                              "/f", "/g", "/h", "/i", "/j", "/k"};
    EXPECT_EQ(Entries(Form1->ComboBox1), folders);
    EXPECT_EQ(Entries(Form1->ComboBox2), (std::vector<std::string>{"*.jpg", "*.JPG"}));
    EXPECT_EQ(Text(Form1->ComboBox1), "");          // loading leaves the typed text alone
    EXPECT_EQ(Text(Form1->ComboBox2), "*.jpg");     // gMask, the built-in value
    Stop();
    // Saving writes every loaded entry back unchanged, but with CR LF line ends.
    EXPECT_EQ(ReadBytes(Env() + "Hist1.dat"), Lines(folders));
    EXPECT_EQ(ReadBytes(Env() + "Hist2.dat"), "*.jpg\r\n*.JPG\r\n");
}

TEST_F(HistoryTest, ListingAKnownFolderInOtherCaseMovesTheEntryUnchanged)
{
    const std::string photos = MakeFolder("Photos");
    const std::string other = MakeFolder("other");
    // The history holds the folder as "PHOTOS" while the listing uses "Photos".
    WriteHistories(Lines({other, work.dir() + "PHOTOS", "/x"}), Lines({"*.JPG"}));
    Start();
    List(photos, "*.jpg");
    // The stored spelling moves to the top while the box keeps the typed text, and "*.jpg" matches
    // "*.JPG", so the mask history is left as it was.
    EXPECT_EQ(Entries(Form1->ComboBox1),
              (std::vector<std::string>{work.dir() + "PHOTOS", other, "/x"}));
    EXPECT_EQ(Text(Form1->ComboBox1), photos);
    EXPECT_EQ(Entries(Form1->ComboBox2), (std::vector<std::string>{"*.JPG"}));
    EXPECT_EQ(Text(Form1->ComboBox2), "*.jpg");
    EXPECT_EQ(gFolder, photos + "/");
}

TEST_F(HistoryTest, EleventhFolderDropsTheOldest)
{
    Start();
    std::vector<std::string> folders;
    for (int i = 0; i < 11; ++i) {
        folders.push_back(MakeFolder(std::string("f").append(std::to_string(i))));
        List(folders.back(), "*.jpg");
    }
    // Newest first, the first folder is the one dropped.
    const std::vector<std::string> expected(folders.rbegin(), folders.rbegin() + 10);
    EXPECT_EQ(Entries(Form1->ComboBox1), expected);
    EXPECT_EQ(Entries(Form1->ComboBox2), (std::vector<std::string>{"*.jpg"}));
    Stop();
    EXPECT_EQ(ReadBytes(Env() + "Hist1.dat"), Lines(expected));
}

TEST_F(HistoryTest, LongLoadedHistoryIsTrimmedByTheNextListing)
{
    WriteHistories(Lines({"/1", "", "/3", "/3", "/5", "/6", "/7", "/8", "/9", "/10", "/11", "/12"}), "");
    Start();
    const std::string folder = MakeFolder("new");
    List(folder, "*.jpg");
    // The new folder goes on top and the twelve loaded entries are cut so that ten remain,
    // dropping "/10", "/11" and "/12".
    EXPECT_EQ(Entries(Form1->ComboBox1),
              (std::vector<std::string>{folder, "/1", "", "/3", "/3", "/5", "/6", "/7", "/8", "/9"}));
}

TEST_F(HistoryTest, RefusedListingUpdatesNeitherHistory)
{
    Start();
    // A missing folder and an empty mask are both refused.
    List(work.dir() + "missing", "*.jpg");
    List(work.path(), "");
    EXPECT_EQ(Form1->ComboBox1->count(), 0);
    EXPECT_EQ(Form1->ComboBox2->count(), 0);
}

TEST_F(HistoryTest, EnterInABoxAddsNoEntry)
{
    Start();
    Form1->ComboBox1->setEditText("/typed");
    // Return in the box must not add the typed text to the history.
    QTest::keyClick(Form1->ComboBox1, Qt::Key_Return);
    EXPECT_EQ(Form1->ComboBox1->count(), 0);
    EXPECT_EQ(Text(Form1->ComboBox1), "/typed");
}

TEST_F(HistoryTest, DropDownIsWideEnoughForTheLongestFolder)
{
    const std::string longest = "/home/someone/Pictures/2024/very-long-folder-name-from-a-trip";
    for (int count : {3, 12, 13}) {
        SCOPED_TRACE(count);
        std::vector<std::string> folders = {"/a", longest};
        while (static_cast<int>(folders.size()) < count)
            folders.push_back("/f" + std::to_string(folders.size()));
        WriteHistories(Lines(folders), "");
        Start();
        TDropDownComboBox* box = Form1->ComboBox1;
        // The expected width is the longest entry's text width plus 6 pixels; with 13 entries,
        // more than twelve, a scroll bar's width is added too, while 3 and 12 entries get none.
        int expected = QFontMetrics(box->font()).horizontalAdvance(QString::fromStdString(longest)) + 6;
        if (count > 12)
            expected += box->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, box);
        // The box itself must be narrower, or the check would not show any widening.
        ASSERT_GT(expected, box->width());

        Form1->show();
        box->showPopup();   // runs the drop-down handler first
        EXPECT_EQ(box->view()->minimumWidth(), expected);
        EXPECT_GE(box->view()->window()->width(), expected);
        box->hidePopup();
        // Each round stops the window so that the next Start reads the rewritten files.
        Stop();
    }
}

TEST_F(HistoryTest, FolderChooserFillsTheFolderBoxOnly)
{
    Start();
    Form1->ComboBox1->setEditText("/before");
    // The first answer is nullopt, standing for a cancelled chooser.
    dialogs.folderAnswers = {std::nullopt, std::string("/chosen/folder")};
    Form1->Button1Click();   // cancelled
    EXPECT_EQ(Text(Form1->ComboBox1), "/before");
    Form1->Button1Click();
    EXPECT_EQ(Text(Form1->ComboBox1), "/chosen/folder");
    // A chosen folder fills the text only and adds no history entry.
    EXPECT_EQ(Form1->ComboBox1->count(), 0);
    EXPECT_EQ(dialogs.folderRequests, 2);
}
