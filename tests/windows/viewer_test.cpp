/*
 * Checks the picture viewer TForm2 and its sizing rule FittedSize. The viewer reads its frame
 * place and size from vLeft, vTop, vWidth and vHeight and writes them back when it is destroyed.
 * Form2 points at the live viewer and becomes nullptr once it is deleted. Each time the viewer is
 * shown it asks the function given to SetPictureSource for the picture. A double click switches
 * between a fitted mode, where Image1 fills the viewport and the picture is scaled keeping its
 * ratio from the top-left corner and never enlarged, and natural size inside scroll bars. The mode
 * survives closing and reopening.
 */
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QTest>
#include <gtest/gtest.h>

#include "helpers/dialog_recorder.h"
#include "helpers/jpeg_fixture.h"
#include "helpers/param_name.h"
#include "helpers/saved_options.h"
#include "helpers/temp_dir.h"
#include "platform/paths.h"
#include "picture/picture.h"
#include "platform/ui_metrics.h"
#include "settings/options.h"
#include "settings/settings_file.h"
#include "windows/form2.h"
#include "windows/view_image.h"

namespace {

// pw and ph are the picture size, cw and ch the area it must fit in, and w and h the expected
// drawn size.
struct FitCase {
    int pw, ph, cw, ch;
    int w, h;
};

class FittedSizeTable : public ::testing::TestWithParam<FitCase> {};

TEST_P(FittedSizeTable, DrawnSize)
{
    const FitCase c = GetParam();
    EXPECT_EQ(FittedSize(c.pw, c.ph, c.cw, c.ch), QSize(c.w, c.h));
}

// As a worked case, portrait 300x1000 in 80x400 is width-limited, giving 80 x 1000 / 300 = 266.67,
// which is cut to 266.
INSTANTIATE_TEST_SUITE_P(
    Cases, FittedSizeTable,
    ::testing::Values(FitCase{50, 40, 300, 200, 50, 40},        // smaller: never enlarged
                      FitCase{300, 200, 300, 200, 300, 200},    // exactly the area
                      FitCase{1000, 500, 300, 200, 300, 150},   // landscape, fitted to width
                      FitCase{1000, 700, 300, 200, 285, 200},   // landscape, width gives 210 > 200
                      FitCase{1000, 333, 300, 200, 300, 99},    // 300 / 3.003 = 99.9 cut to 99
                      FitCase{700, 1000, 300, 200, 140, 200},   // portrait, fitted to height
                      FitCase{300, 1000, 80, 400, 80, 266},     // portrait, height gives 120 > 80
                      FitCase{500, 500, 300, 200, 200, 200},    // square: height first
                      FitCase{500, 500, 200, 300, 200, 200},    // square: width gives the limit
                      FitCase{401, 100, 400, 300, 400, 99}),    // 400 / 4.01 = 99.75 cut to 99
    [](const auto& info) {
        // The test name carries both sizes so that each case is told apart in the output.
        const FitCase& c = info.param;
        return "Picture" + ParamName(c.pw, c.ph) + "In" + ParamName(c.cw, c.ch);
    });

// A single-colour picture lets a pixel check tell the picture apart from the background around it.
std::shared_ptr<TPicture> Solid(int width, int height, QColor colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return std::make_shared<TBitmapPicture>(image);
}

class ViewerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // StoresThePlaceAndSizeItWasLeftAt expects the viewer to open at exactly this frame
        // rectangle.
        vLeft = 60;
        vTop = 70;
        vWidth = 400;
        vHeight = 300;
    }

    void Open(TForm2& viewer)
    {
        viewer.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&viewer));
    }

    // The viewport is the scroll area's visible part, which Image1 fills in fitted mode.
    QSize Viewport(TForm2& viewer) { return viewer.ScrollBox1->viewport()->size(); }

    SavedOptions savedOptions;
    DialogRecorder recorder;
};

TEST_F(ViewerTest, WindowAndControls)
{
    TForm2 viewer;
    // Building the viewer sets Form2 to it, even before it is shown.
    EXPECT_EQ(Form2, &viewer);
    EXPECT_EQ(viewer.windowTitle().toStdString(), "View");
    EXPECT_TRUE(viewer.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(viewer.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(viewer.isVisible());
    Open(viewer);
    EXPECT_EQ(viewer.StatusBar1->height(), Scaled(21));
    EXPECT_EQ(viewer.StatusBar1->geometry().bottom(), viewer.rect().bottom());
    // QRect's bottom is inclusive, so the scroll box ending directly above the status bar means
    // bottom() + 1 equals the status bar's top.
    EXPECT_EQ(viewer.ScrollBox1->geometry().bottom() + 1, viewer.StatusBar1->geometry().top());
    EXPECT_EQ(viewer.Image1->cursor().shape(), Qt::PointingHandCursor);
    // The hint text is kept in Hint, not as a tool tip.
    EXPECT_EQ(viewer.Image1->Hint.toStdString(), "ダブルクリックでモードの切替");
    EXPECT_TRUE(viewer.Image1->toolTip().isEmpty());
}

TEST_F(ViewerTest, EscapeLeavesItOpenAndTheCloseBoxHidesIt)
{
    TForm2 viewer;
    Open(viewer);
    QTest::keyClick(&viewer, Qt::Key_Escape);
    EXPECT_TRUE(viewer.isVisible());
    viewer.close();
    EXPECT_FALSE(viewer.isVisible());
    // The close box only hides the viewer; Form2 still points to it.
    EXPECT_EQ(Form2, &viewer);
}

TEST_F(ViewerTest, ShowsThePreviewsOwnPictureWithoutDecodingAgain)
{
    auto preview = std::shared_ptr<TPicture>(new TJPEGImage(EncodeTestJpeg(64, 48, 0x2040C0)));
    // The pixel buffer's address is taken before showing, so an equal address afterwards shows
    // that the viewer drew the same decoded bitmap.
    const uchar* decodedBits = preview->Bitmap().constBits();
    TForm2 viewer;
    viewer.SetPictureSource([&] { return preview; });
    Open(viewer);

    EXPECT_EQ(viewer.Image1->Picture(), preview);
    EXPECT_EQ(viewer.Image1->Picture()->Bitmap().constBits(), decodedBits);
}

TEST_F(ViewerTest, FittedPictureIsDrawnFromTheTopLeftCorner)
{
    auto picture = Solid(1000, 500, Qt::red);
    TForm2 viewer;
    viewer.SetPictureSource([&] { return picture; });
    Open(viewer);

    ASSERT_TRUE(viewer.IsFitted());
    ASSERT_EQ(viewer.Image1->size(), Viewport(viewer));
    const QSize drawn = FittedSize(1000, 500, viewer.Image1->width(), viewer.Image1->height());
    // The 2:1 picture leaves at least two empty rows under the drawn area, so a row below it can
    // be checked for background.
    ASSERT_LT(drawn.height() + 1, viewer.Image1->height());
    const QImage shot = viewer.Image1->grab().toImage();
    EXPECT_EQ(shot.pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(shot.pixelColor(drawn.width() - 1, drawn.height() - 1), QColor(Qt::red));
    // The first row below the picture is not red: the picture is placed at the top, not centred.
    EXPECT_NE(shot.pixelColor(drawn.width() / 2, drawn.height() + 1), QColor(Qt::red));
    EXPECT_FALSE(viewer.ScrollBox1->horizontalScrollBar()->isVisible());
}

TEST_F(ViewerTest, SmallPictureIsNotEnlarged)
{
    auto picture = Solid(50, 40, Qt::green);
    TForm2 viewer;
    viewer.SetPictureSource([&] { return picture; });
    Open(viewer);

    const QImage shot = viewer.Image1->grab().toImage();
    EXPECT_EQ(shot.pixelColor(49, 39), QColor(Qt::green));
    // The 50x40 picture ends at pixel 49,39; points beyond it on either axis are background, so it
    // was not scaled up.
    EXPECT_NE(shot.pixelColor(51, 20), QColor(Qt::green));
    EXPECT_NE(shot.pixelColor(20, 41), QColor(Qt::green));
}

TEST_F(ViewerTest, ResizingRefitsAtOnce)
{
    auto picture = Solid(1000, 500, Qt::red);
    TForm2 viewer;
    viewer.SetPictureSource([&] { return picture; });
    Open(viewer);

    viewer.resize(600, 450);
    // processEvents delivers the resize before the sizes are compared, which shows that the refit
    // follows the resize with no further action.
    QCoreApplication::processEvents();
    EXPECT_EQ(viewer.Image1->size(), Viewport(viewer));
    const QSize drawn = FittedSize(1000, 500, viewer.Image1->width(), viewer.Image1->height());
    const QImage shot = viewer.Image1->grab().toImage();
    EXPECT_EQ(shot.pixelColor(drawn.width() - 1, drawn.height() - 1), QColor(Qt::red));
}

TEST_F(ViewerTest, DoubleClickSwitchesBetweenFittedAndNaturalSize)
{
    auto picture = Solid(800, 600, Qt::blue);
    TForm2 viewer;
    viewer.SetPictureSource([&] { return picture; });
    Open(viewer);

    // In natural size Image1 takes the picture's 800x600 at the origin. That is larger than the
    // viewport, so both scroll bars appear once events are processed.
    QTest::mouseDClick(viewer.Image1, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(viewer.IsFitted());
    EXPECT_FALSE(viewer.Image1->Proportional());
    EXPECT_EQ(viewer.Image1->size(), QSize(800, 600));
    EXPECT_EQ(viewer.Image1->pos(), QPoint(0, 0));
    QCoreApplication::processEvents();
    EXPECT_TRUE(viewer.ScrollBox1->horizontalScrollBar()->isVisible());
    EXPECT_TRUE(viewer.ScrollBox1->verticalScrollBar()->isVisible());
    EXPECT_EQ(viewer.Image1->grab().toImage().pixelColor(799, 599), QColor(Qt::blue));

    QTest::mouseDClick(viewer.Image1, Qt::LeftButton, {}, QPoint(5, 5));
    QCoreApplication::processEvents();
    EXPECT_TRUE(viewer.IsFitted());
    EXPECT_TRUE(viewer.Image1->Proportional());
    EXPECT_EQ(viewer.Image1->size(), Viewport(viewer));
    EXPECT_FALSE(viewer.ScrollBox1->horizontalScrollBar()->isVisible());
}

// After a close, the next opening asks the source again and keeps natural size, sizing Image1 to
// the new 300x500 picture.
TEST_F(ViewerTest, NextOpeningKeepsNaturalSizeWithTheNewPicture)
{
    auto first = Solid(800, 600, Qt::blue);
    auto second = Solid(300, 500, Qt::yellow);
    auto current = first;
    TForm2 viewer;
    viewer.SetPictureSource([&] { return current; });
    Open(viewer);
    QTest::mouseDClick(viewer.Image1, Qt::LeftButton, {}, QPoint(5, 5));
    viewer.close();
    ASSERT_FALSE(viewer.isVisible());
    EXPECT_EQ(viewer.Image1->Picture(), first);  // kept while hidden

    current = second;
    Open(viewer);
    EXPECT_FALSE(viewer.IsFitted());
    EXPECT_EQ(viewer.Image1->Picture(), second);
    EXPECT_EQ(viewer.Image1->size(), QSize(300, 500));
}

TEST_F(ViewerTest, FirstRunOpensAtTheDefaultPlaceAndSize)
{
    TempDir dir;
    // Reading settings from an empty temporary folder leaves the default 50,50,400,300 that the
    // check below expects; the exe folder is then cleared for later tests.
    SetExeDirForTesting(dir.dir());
    ReadSettingsFile();
    SetExeDirForTesting("");

    // Never placed automatically, not even centred over the main window.
    QWidget mainWindow;
    // The main window is placed so that centring over it would give a different rectangle, which
    // the check below rules out.
    mainWindow.setGeometry(300, 200, 335, 385);
    TForm2 viewer(&mainWindow);
    Open(viewer);
    EXPECT_EQ(viewer.frameGeometry(), QRect(50, 50, 400, 300));
    EXPECT_TRUE(viewer.IsFitted());
}

struct GeometryCase {
    int32_t left, top, width, height;
};

class ViewerGeometryNotShown : public ViewerTest, public ::testing::WithParamInterface<GeometryCase> {};

// A viewer that is built and deleted without being shown writes back exactly what it read,
// including negative places, zero or negative sizes and very large sizes, and clears Form2.
TEST_P(ViewerGeometryNotShown, WritesBackWhatItRead)
{
    const GeometryCase c = GetParam();
    vLeft = c.left;
    vTop = c.top;
    vWidth = c.width;
    vHeight = c.height;
    // Builds and destroys a viewer without showing it.
    delete new TForm2;
    EXPECT_EQ(vLeft, c.left);
    EXPECT_EQ(vTop, c.top);
    EXPECT_EQ(vWidth, c.width);
    EXPECT_EQ(vHeight, c.height);
    EXPECT_EQ(Form2, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Values, ViewerGeometryNotShown,
                         ::testing::Values(GeometryCase{50, 50, 400, 300}, GeometryCase{-30, -12, 517, 211},
                                           GeometryCase{10, 20, 0, -5},
                                           GeometryCase{5, 6, 100000, 90000}),
                         [](const auto& info) {
                             const GeometryCase& c = info.param;
                             return "At" + ParamName(c.left, c.top) + "Size" + ParamName(c.width, c.height);
                         });

TEST_F(ViewerTest, StoresThePlaceAndSizeItWasLeftAt)
{
    auto* viewer = new TForm2;
    Open(*viewer);
    EXPECT_EQ(viewer->frameGeometry(), QRect(60, 70, 400, 300));
    // The window frame's width on each side is measured so that the client area can be resized to
    // give a 500x350 frame.
    const QMargins frame(viewer->geometry().left() - viewer->frameGeometry().left(),
                         viewer->geometry().top() - viewer->frameGeometry().top(),
                         viewer->frameGeometry().right() - viewer->geometry().right(),
                         viewer->frameGeometry().bottom() - viewer->geometry().bottom());
    // move positions the outer frame of a top-level window, so the frame's left and top become 120
    // and 90.
    viewer->move(120, 90);
    viewer->resize(500 - frame.left() - frame.right(), 350 - frame.top() - frame.bottom());
    QCoreApplication::processEvents();
    viewer->close();
    // The stored values are written when the viewer is deleted, and they record the frame
    // rectangle rather than the client area.
    delete viewer;

    EXPECT_EQ(vLeft, 120);
    EXPECT_EQ(vTop, 90);
    EXPECT_EQ(vWidth, 500);
    EXPECT_EQ(vHeight, 350);
}

} // namespace
