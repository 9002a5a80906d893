// The file list and the preview: listing, selecting, removing, renaming.
#include "main_window_fixture.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include "app/preview_image.h"
#include "helpers/exif_fixture.h"
#include "helpers/jpeg_fixture.h"
#include "picture/picture.h"

namespace {

// A real JPEG of the given size and colour with an Exif segment inserted whose TIFF carries date.
std::string JpegWithDate(int width, int height, uint32_t colour, const std::string& date)
{
    return InsertExifSegment(EncodeTestJpeg(width, height, colour), TiffWithDate(date));
}

std::vector<std::string> ListNames()
{
    return Form1->ListEntries();
}

std::vector<std::string> FilesIn(const std::string& folder)
{
    // Lists every entry, directories included, sorted so that the expected vectors are fixed.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

class FileListTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        folder = MakeFolder("photos");
        // Two JPEGs with different dates and different cases of extension, a text file and a
        // directory whose name matches the mask: listings must match "*.jpg" against A.JPG and
        // leave sub.jpg out.
        WriteBytes(folder + "/b.jpg", JpegWithDate(32, 24, 0x2060a0, "2020:01:02 03:04:05"));
        WriteBytes(folder + "/A.JPG", JpegWithDate(32, 24, 0xa02020, "2019:12:31 23:59:58"));
        WriteBytes(folder + "/c.txt", "text");
        std::filesystem::create_directory(folder + "/sub.jpg");
        Start();
    }

    std::string folder;
};

TEST_F(FileListTest, ListingFillsTheListAndThePathBox)
{
    Form1->Edit2->setText("kept");
    List(folder, "*.jpg");
    EXPECT_TRUE(dialogs.messages.empty());
    // A.JPG comes first; the directory sub.jpg is not listed even though its name matches.
    EXPECT_EQ(ListNames(), (std::vector<std::string>{"A.JPG", "b.jpg"}));
    EXPECT_EQ(SelectedRow(), -1);
    EXPECT_EQ(gFolder, folder + "/");
    EXPECT_EQ(gMask, "*.jpg");
    EXPECT_EQ(Text(Form1->Edit1), folder + "/*.jpg");
    // Listing leaves the date box as it was.
    EXPECT_EQ(Text(Form1->Edit2), "kept");
    EXPECT_EQ(Entries(Form1->ComboBox1), (std::vector<std::string>{folder}));
    EXPECT_EQ(Entries(Form1->ComboBox2), (std::vector<std::string>{"*.jpg"}));
}

TEST_F(FileListTest, FolderWithTrailingSlashGivesDoubledSeparator)
{
    List(folder + "/", "b.*");
    // The folder text is joined with '/' as given, so a trailing slash doubles the separator and
    // the doubled form carries on into the path box.
    EXPECT_EQ(gFolder, folder + "//");
    EXPECT_EQ(ListNames(), (std::vector<std::string>{"b.jpg"}));
    Select(0);
    EXPECT_EQ(Text(Form1->Edit1), folder + "//b.jpg");
}

TEST_F(FileListTest, ListingWithoutMatchesStillUpdatesEverything)
{
    List(folder, "*.jpg");
    Select(0);
    ASSERT_TRUE(Form1->Image1->HasPicture());
    List(folder, "*.png");
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_TRUE(ListNames().empty());
    EXPECT_EQ(gMask, "*.png");
    EXPECT_EQ(Text(Form1->Edit1), folder + "/*.png");
    // The newest mask goes to the front of the history.
    EXPECT_EQ(Entries(Form1->ComboBox2), (std::vector<std::string>{"*.png", "*.jpg"}));
    EXPECT_FALSE(Form1->Image1->HasPicture());
    EXPECT_EQ(Text(Form1->Edit2), "2019:12:31 23:59:58");   // the date box is left alone
}

TEST_F(FileListTest, RefusedListingsChangeNothing)
{
    // A plain file: a path that exists but is not a folder must be refused too.
    WriteBytes(work.dir() + "plain-file", "x");
    struct Case {
        std::string folder;
        std::string mask;
        std::string message;
    };
    // The fourth case shows the folder is checked before the mask: a missing folder with an empty
    // mask gets the folder message.
    const Case cases[] = {
        {"", "*.jpg", "\nフォルダ名が不正です"},
        {work.dir() + "missing", "*.jpg", "\nフォルダ名が不正です"},
        {work.dir() + "plain-file", "*.jpg", "\nフォルダ名が不正です"},
        {work.dir() + "missing", "", "\nフォルダ名が不正です"},
        {folder, "", "\nファイルマスクが不正です"},
    };
    // A listing with row 1 (b.jpg) selected, which every refused listing must leave exactly as it
    // is.
    List(folder, "*.jpg");
    Select(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder + " | " + c.mask);
        // Cleared for each case so that each refusal is checked for exactly one message.
        dialogs.messages.clear();
        List(c.folder, c.mask);
        ASSERT_EQ(dialogs.messages.size(), 1u);
        EXPECT_EQ(dialogs.messages[0], (RecordedMessage{MsgKind::Information, c.message}));
        EXPECT_EQ(ListNames(), (std::vector<std::string>{"A.JPG", "b.jpg"}));
        EXPECT_EQ(SelectedRow(), 1);
        EXPECT_TRUE(Form1->Image1->HasPicture());
        EXPECT_EQ(gFolder, folder + "/");
        EXPECT_EQ(gMask, "*.jpg");
        EXPECT_EQ(Entries(Form1->ComboBox1), (std::vector<std::string>{folder}));
        EXPECT_EQ(Entries(Form1->ComboBox2), (std::vector<std::string>{"*.jpg"}));
        EXPECT_EQ(Text(Form1->Edit1), folder + "/b.jpg");
    }
}

TEST_F(FileListTest, SelectingAJpegShowsItsDateAndPath)
{
    List(folder, "*.jpg");
    Select(1);
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_EQ(Text(Form1->Edit2), "2020:01:02 03:04:05");
    EXPECT_EQ(Text(Form1->Edit1), folder + "/b.jpg");
    // The preview holds a JPEG object set for full size, 24-bit, fastest decoding, without
    // grayscale, progressive display or smoothing.
    auto* jpeg = dynamic_cast<TJPEGImage*>(Form1->PreviewPicture().get());
    ASSERT_NE(jpeg, nullptr);
    EXPECT_EQ(jpeg->PixelFormat(), TJPEGPixelFormat::jf24Bit);
    EXPECT_EQ(jpeg->Scale(), TJPEGScale::jsFullSize);
    EXPECT_FALSE(jpeg->Grayscale());
    EXPECT_EQ(jpeg->Performance(), TJPEGPerformance::jpBestSpeed);
    EXPECT_FALSE(jpeg->ProgressiveDisplay());
    EXPECT_FALSE(jpeg->Smoothing());
    EXPECT_FALSE(jpeg->IsDecoded());   // decoded when first drawn, not at selection
    // No override cursor is left behind after selecting.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(FileListTest, SelectingABitmapEmptiesTheDateBox)
{
    WriteBytes(folder + "/d.bmp", BuildBmp(20, 10, 0x00ff00));
    List(folder, "*.*");
    Select(0);   // A.JPG
    ASSERT_EQ(Text(Form1->Edit2), "2019:12:31 23:59:58");
    // Row 3, because "*.*" lists A.JPG, b.jpg, c.txt and d.bmp in that order, with the folder left
    // out.
    Select(3);   // d.bmp
    EXPECT_TRUE(dialogs.messages.empty());
    // A picture without Exif empties the date box instead of keeping A.JPG's date.
    EXPECT_EQ(Text(Form1->Edit2), "");
    EXPECT_EQ(Text(Form1->Edit1), folder + "/d.bmp");
    ASSERT_TRUE(Form1->Image1->HasPicture());
    EXPECT_EQ(dynamic_cast<TJPEGImage*>(Form1->PreviewPicture().get()), nullptr);
    EXPECT_EQ(Form1->PreviewPicture()->Width(), 20);
}

TEST_F(FileListTest, FileDeletedAfterListingIsReportedAndBoxesKeepTheirTexts)
{
    List(folder, "*.jpg");
    Select(0);
    // Removed after listing, so the list still names b.jpg while the file is gone.
    std::filesystem::remove(folder + "/b.jpg");
    Select(1);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0],
              (RecordedMessage{MsgKind::Error, "ファイル " + folder + "/b.jpg は開けません"}));
    EXPECT_FALSE(Form1->Image1->HasPicture());
    // The failed load clears the preview but leaves the path and date boxes at A.JPG's values.
    EXPECT_EQ(Text(Form1->Edit1), folder + "/A.JPG");
    EXPECT_EQ(Text(Form1->Edit2), "2019:12:31 23:59:58");
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(FileListTest, UnknownExtensionIsReportedWithTheLoadersText)
{
    List(folder, "*.txt");
    Select(0);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    // The loader's own text, naming the extension, is shown as it is.
    EXPECT_EQ(dialogs.messages[0],
              (RecordedMessage{MsgKind::Error, "拡張子 .txt の画像形式は処理できません"}));
    EXPECT_FALSE(Form1->Image1->HasPicture());
}

TEST_F(FileListTest, RemovingEntries)
{
    WriteBytes(folder + "/c.jpg", JpegWithDate(16, 16, 0x808080, "2021:05:06 07:08:09"));
    struct Case {
        const char* name;
        int selected;
        std::vector<std::string> left;
        int selectedAfter;
        std::string edit1;   // path box afterwards
        bool preview;
    };
    // Removing row 1 of A, b, c selects c at row 1. Removing the last row leaves no selection and
    // no preview, though the path box keeps c.jpg. Removing row 0 selects the new row 0.
    const Case cases[] = {
        {"middle", 1, {"A.JPG", "c.jpg"}, 1, "c.jpg", true},
        {"last", 2, {"A.JPG", "b.jpg"}, -1, "c.jpg", false},
        {"first", 0, {"b.jpg", "c.jpg"}, 0, "b.jpg", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        List(folder, "*.jpg");
        Select(c.selected);
        Form1->Button3Click();
        EXPECT_TRUE(dialogs.messages.empty());
        EXPECT_EQ(ListNames(), c.left);
        EXPECT_EQ(SelectedRow(), c.selectedAfter);
        EXPECT_EQ(Text(Form1->Edit1), folder + "/" + c.edit1);
        EXPECT_EQ(Form1->Image1->HasPicture(), c.preview);
    }
    // Five entries (A.JPG, b.jpg, c.jpg, c.txt, sub.jpg): removing touches only the list.
    EXPECT_EQ(FilesIn(folder).size(), 5u);   // the files themselves stay
}

TEST_F(FileListTest, RemovingTheOnlyEntryKeepsTheBoxes)
{
    List(folder, "b.*");
    Select(0);
    Form1->Button3Click();
    EXPECT_TRUE(ListNames().empty());
    EXPECT_FALSE(Form1->Image1->HasPicture());
    // With nothing left to select, the boxes keep the removed file's texts.
    EXPECT_EQ(Text(Form1->Edit1), folder + "/b.jpg");
    EXPECT_EQ(Text(Form1->Edit2), "2020:01:02 03:04:05");
}

TEST_F(FileListTest, RemovingWithoutSelectionAsksForOne)
{
    List(folder, "*.jpg");
    Form1->Button3Click();
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0], (RecordedMessage{MsgKind::Plain, "ファイルが選ばれていません"}));
    EXPECT_EQ(ListNames().size(), 2u);
}

TEST_F(FileListTest, DoubleClickOnAnEmptyPreviewOpensNothing)
{
    bool opened = false;
    // Queued before the double click, so it would run inside a modal loop if one opened; with none
    // it runs at processEvents below.
    QTimer::singleShot(0, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            opened = true;
            modal->close();
        }
    });
    Form1->Image1DblClick();
    QApplication::processEvents();
    EXPECT_FALSE(opened);
    EXPECT_FALSE(Form2->isVisible());
}

TEST_F(FileListTest, DoubleClickOnAPictureOpensTheViewerModally)
{
    List(folder, "*.jpg");
    Select(0);
    bool shownModal = false;
    // Runs inside the viewer's modal loop and closes the viewer, which lets Image1DblClick return.
    QTimer::singleShot(0, [&] {
        shownModal = QApplication::activeModalWidget() == Form2;
        Form2->close();
    });
    Form1->Image1DblClick();
    EXPECT_TRUE(shownModal);
    EXPECT_FALSE(Form2->isVisible());
}

TEST_F(FileListTest, RenameRenamesOnDiskAndListsAnew)
{
    WriteBytes(folder + "/nodate.jpg", EncodeTestJpeg(8, 8, 0xffffff));
    List(folder, "*.jpg");
    Select(1);
    // Files are renamed by their Exif date: "2019:12:31 23:59:58" becomes 20191231-235958.jpg, and
    // nodate.jpg, which has no date, keeps its name.
    Form1->Button4Click();
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0], (RecordedMessage{MsgKind::Information, "\nリネーム終了"}));
    EXPECT_EQ(FilesIn(folder), (std::vector<std::string>{"20191231-235958.jpg", "20200102-030405.jpg",
                                                         "c.txt", "nodate.jpg", "sub.jpg"}));
    EXPECT_EQ(ListNames(), (std::vector<std::string>{"20191231-235958.jpg", "20200102-030405.jpg",
                                                     "nodate.jpg"}));
    // The list is built anew after renaming, so nothing is selected and the preview is empty.
    EXPECT_EQ(SelectedRow(), -1);
    EXPECT_FALSE(Form1->Image1->HasPicture());
}

TEST_F(FileListTest, ReadErrorEndsTheRenameWithTheFailureReportAndNoRefresh)
{
    const std::string walk = MakeFolder("walk");
    WriteBytes(walk + "/1.jpg", JpegWithDate(8, 8, 0x808080, "2021:05:06 07:08:09"));
    // An Exif segment that ends right after its identifier: the walk cannot read on.
    const std::string cut("\xFF\xD8\xFF\xE1\x00\x08" "Exif\0\0", 12);
    WriteBytes(walk + "/2.jpg", cut);
    const std::string later = JpegWithDate(8, 8, 0x808080, "2021:05:06 07:08:10");
    WriteBytes(walk + "/3.jpg", later);
    List(walk, "*.jpg");
    ASSERT_EQ(ListNames(), (std::vector<std::string>{"1.jpg", "2.jpg", "3.jpg"}));

    Form1->Button4->click();
    EXPECT_EQ(dialogs.messages,
              (std::vector<RecordedMessage>{{MsgKind::Failure, "ストリームからの読み込みエラー."}}));
    // The walk stops at 2.jpg: 1.jpg has already been renamed, while 2.jpg and 3.jpg stay byte for
    // byte as written.
    EXPECT_EQ(FilesIn(walk), (std::vector<std::string>{"2.jpg", "20210506-070809.jpg", "3.jpg"}));
    EXPECT_EQ(ReadBytes(walk + "/2.jpg"), cut);
    EXPECT_EQ(ReadBytes(walk + "/3.jpg"), later);
    // The list is not refreshed and still names 1.jpg, though that file now has its date name.
    EXPECT_EQ(ListNames(), (std::vector<std::string>{"1.jpg", "2.jpg", "3.jpg"}));
}

TEST_F(FileListTest, RenameWithAnEmptyListOnlyWarns)
{
    Form1->Button4Click();
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].kind, MsgKind::Warning);
    // The list was never filled, so the call only warns and no file is renamed.
    EXPECT_EQ(FilesIn(folder), (std::vector<std::string>{"A.JPG", "b.jpg", "c.txt", "sub.jpg"}));
}

// The drawn rectangle inside the 124 x 93 preview area.
TEST_F(FileListTest, PreviewCentresAndShrinksWithoutEnlarging)
{
    struct Case {
        int width, height;
        QRect drawn;
    };
    // For 4000 x 1000 the scale 124/4000 gives 124 x 31, centred at top (93-31)/2 = 31. For 130 x
    // 60 it gives 124 x 57 (57.2 rounded down), top 18. 40 x 30 keeps its size and is centred at
    // (42, 31).
    const Case cases[] = {
        {4000, 1000, QRect(0, 31, 124, 31)},    // landscape: fitted to the width
        {1000, 4000, QRect(50, 0, 23, 93)},     // portrait: fitted to the height
        {200, 200, QRect(15, 0, 93, 93)},       // square
        {130, 60, QRect(0, 18, 124, 57)},       // wider only
        {40, 30, QRect(42, 31, 40, 30)},        // small: own size, centred
        {124, 93, QRect(0, 0, 124, 93)},        // exactly the area
    };
    ASSERT_EQ(Form1->Image1->size(), QSize(124, 93));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        // Only the frame header is read for the size, so a tiny file may claim any.
        WriteBytes(folder + "/size.jpg", WithFrameSize(EncodeTestJpeg(8, 8, 0x808080), c.width, c.height));
        List(folder, "size.jpg");
        Select(0);
        EXPECT_EQ(Form1->Image1->DrawnRect(), c.drawn);
    }
}

TEST_F(FileListTest, PreviewDecodesWhenShownAndDrawsTheShrunkPicture)
{
    WriteBytes(folder + "/red.jpg", EncodeTestJpeg(400, 100, 0xe01010));
    List(folder, "red.jpg");
    Select(0);
    Form1->show();
    // The picture is decoded only when it is drawn, so events are processed up to five times until
    // the first paint has decoded it.
    for (int i = 0; i < 5 && !Form1->PreviewPicture()->IsDecoded(); ++i)
        QApplication::processEvents();
    ASSERT_TRUE(Form1->PreviewPicture()->IsDecoded());
    EXPECT_TRUE(dialogs.messages.empty());

    const QImage shown = Form1->Image1->grab().toImage();
    const QRect drawn = Form1->Image1->DrawnRect();
    ASSERT_EQ(drawn, QRect(0, 31, 124, 31));
    // Points are scaled by the device pixel ratio because the grabbed image is in physical pixels.
    const QColor inside = shown.pixelColor(drawn.center() * shown.devicePixelRatio());
    EXPECT_GT(inside.red(), 190);
    EXPECT_LT(inside.green(), 60);
    const QColor above = shown.pixelColor(QPoint(62, 10) * shown.devicePixelRatio());
    EXPECT_LT(above.red() - above.green(), 30);   // outside the picture: the panel
}

TEST_F(FileListTest, DecodeFailureIsReportedOnceAfterDrawing)
{
    // The frame names quantisation table 3, which the file never defines:
    // the header reads, the decode fails.
    std::string jpeg = EncodeTestJpeg(16, 16, 0x404040);
    const size_t sof = jpeg.find("\xFF\xC0");
    ASSERT_NE(sof, std::string::npos);
    // Offset 12 counts the marker (2), the length (2), the precision (1), height and width (4),
    // the component count (1), and then the first component's id and sampling bytes.
    jpeg[sof + 12] = 3;   // Tq of the first component
    WriteBytes(folder + "/broken.jpg", jpeg);
    List(folder, "broken.jpg");
    Select(0);
    // Selecting reads only the header, so nothing is reported yet.
    EXPECT_TRUE(dialogs.messages.empty());
    Form1->show();
    // Several repaints still give one report, because the failed picture is skipped on later
    // paints.
    for (int i = 0; i < 5; ++i) {
        Form1->Image1->repaint();
        QApplication::processEvents();
    }
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].kind, MsgKind::Failure);
    // The text must start with the JPEG error prefix and end with a period.
    EXPECT_EQ(dialogs.messages[0].text.rfind("JPEG エラー #", 0), 0u) << dialogs.messages[0].text;
    EXPECT_EQ(dialogs.messages[0].text.back(), '.');
}
