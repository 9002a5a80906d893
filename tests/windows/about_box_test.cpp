/*
 * Checks the about box TAboutBox: its version text, window size and texts, the transparent logo
 * background, and how it closes. Return accepts wherever the focus is, Escape does nothing, and
 * the close box also ends with Accepted. The recorder captures any message the box shows, so an
 * empty list means none was shown.
 */
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "helpers/dialog_recorder.h"
#include "platform/ui_metrics.h"
#include "windows/about_box.h"

namespace {

class AboutBoxTest : public ::testing::Test {
protected:
    void Open(TAboutBox& box)
    {
        box.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    }

    DialogRecorder recorder;
    QWidget owner;
};

TEST_F(AboutBoxTest, ShowsTheVersionOfThisBuild)
{
    TAboutBox box(&owner);
    // GetVersionText returns only the number, and the Version label adds the "Version " prefix in
    // front of it.
    EXPECT_EQ(box.GetVersionText(), "1.0.1.0");
    EXPECT_EQ(box.Version->text().toStdString(), "Version 1.0.1.0");
    EXPECT_TRUE(box.Version->font().bold());
    // The version label sits to the right of ProductName.
    EXPECT_GT(box.Version->x(), box.ProductName->x());
    EXPECT_TRUE(recorder.messages.empty());
}

TEST_F(AboutBoxTest, WindowAndTexts)
{
    TAboutBox box(&owner);
    EXPECT_EQ(box.windowTitle().toStdString(), "デジカメ画像のリネームツール");
    EXPECT_EQ(box.size(), QSize(Scaled(279), Scaled(186)));
    EXPECT_EQ(box.minimumSize(), box.maximumSize());
    EXPECT_FALSE(box.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_EQ(box.ProductName->text().toStdString(), "Kaltemor");
    EXPECT_TRUE(box.ProductName->font().bold());
    EXPECT_EQ(box.Label10->text().toStdString(), "プログラム");
    EXPECT_EQ(box.Label2->text().toStdString(), "Using");
    EXPECT_EQ(box.OKButton->geometry(), ScaledRect(199, 152, 58, 21));
    EXPECT_TRUE(box.OKButton->isDefault());
}

TEST_F(AboutBoxTest, LogoLeavesItsBackgroundColourUnpainted)
{
    TAboutBox box(&owner);
    ASSERT_EQ(box.ProgramIcon->geometry(), ScaledRect(18, 6, 32, 32));
    // Converting to ARGB32 makes the alpha channel readable the same way whatever format the
    // pixmap holds.
    const QImage logo = box.ProgramIcon->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(logo.size(), QSize(32, 32));
    // Two corners are fully transparent while a pixel inside the logo is opaque.
    EXPECT_EQ(logo.pixelColor(0, 31).alpha(), 0);
    EXPECT_EQ(logo.pixelColor(31, 0).alpha(), 0);
    EXPECT_EQ(logo.pixelColor(13, 18).alpha(), 255);
}

TEST_F(AboutBoxTest, EnterClosesWhereverTheFocusIs)
{
    TAboutBox box(&owner);
    Open(box);
    // A label normally takes no focus; giving it StrongFocus moves the focus off every button, so
    // Return cannot be handled by a focused button.
    box.Label1->setFocusPolicy(Qt::StrongFocus);
    box.Label1->setFocus();
    QTest::keyClick(box.Label1, Qt::Key_Return);
    EXPECT_FALSE(box.isVisible());
    EXPECT_EQ(box.result(), QDialog::Accepted);
}

TEST_F(AboutBoxTest, EscapeDoesNothingAndTheCloseBoxClosesAsOk)
{
    TAboutBox box(&owner);
    Open(box);
    QTest::keyClick(&box, Qt::Key_Escape);
    EXPECT_TRUE(box.isVisible());

    // Unlike the settings dialog, closing through the close box counts as Accepted.
    box.close();
    EXPECT_FALSE(box.isVisible());
    EXPECT_EQ(box.result(), QDialog::Accepted);
}

} // namespace
