// The real message boxes: caption and icon by kind, texts with markup shown
// as they stand, one "OK" that Escape and Enter both press.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>

#include "helpers/message_box_probe.h"
#include "platform/dialogs_qt.h"
#include "platform/messages.h"

namespace {

// Installs the Qt dialogs for each test and restores whatever dialogs were installed before, so
// other suites keep their own.
class QtMessageBoxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The previous dialogs must be taken before InstallQtDialogs replaces them; TearDown hands
        // them back through SetDialogs.
        previous = &Dialogs();
        InstallQtDialogs();
    }
    void TearDown() override { SetDialogs(previous); }

    static SeenBox ShowAndClose(MsgKind kind, const std::string& text, Qt::Key key)
    {
        // The probe is created before ShowMessage, since the box is modal and ShowMessage returns
        // only once the probe has pressed key and closed it; what the probe saw is returned.
        MessageBoxProbe probe(key);
        ShowMessage(kind, text);
        return probe.seen;
    }

    UserDialogs* previous = nullptr;
};

TEST_F(QtMessageBoxTest, MarkupIsShownAsTextUnderTheCaptionOfItsKind)
{
    struct Case {
        MsgKind kind;
        std::string text;
        QString caption;
        QMessageBox::Icon icon;
    };
    // The executable's name is the application title.
    const QString title = QStringLiteral("platform_ui_tests");
    // Warning, Error and Information each get a caption and icon of their own. Plain and Failure
    // use the application title, Plain with no icon and Failure with the critical icon. Tags and
    // entities in every text must reach the single label unchanged.
    const Case cases[] = {
        {MsgKind::Warning, "\n出力先 /p/<b>x</b>/ が、ありません。", QStringLiteral("警告"), QMessageBox::Warning},
        {MsgKind::Error, "ファイル /p/<i>y</i>.jpg は開けません", QStringLiteral("エラー"), QMessageBox::Critical},
        {MsgKind::Information, "\n&amp; <b>x</b>.jpg", QStringLiteral("情報"), QMessageBox::Information},
        {MsgKind::Plain, "<i>y</i> &amp;", title, QMessageBox::NoIcon},
        {MsgKind::Failure, "/p/<b>x</b>.jpg &amp; <i>y</i>.", title, QMessageBox::Critical},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const SeenBox seen = ShowAndClose(c.kind, c.text, Qt::Key_Escape);
        ASSERT_TRUE(seen.found);
        EXPECT_TRUE(seen.modal);
        EXPECT_EQ(seen.caption, c.caption);
        EXPECT_EQ(seen.icon, c.icon);
        ASSERT_EQ(seen.labels.size(), 1u);
        EXPECT_EQ(seen.labels[0].text, QString::fromStdString(c.text));
        // Plain text format keeps tags such as <b> and entities such as &amp; from being
        // interpreted.
        EXPECT_EQ(seen.labels[0].format, Qt::PlainText);
        EXPECT_EQ(seen.buttons, QStringList{QStringLiteral("OK")});
    }
}

TEST_F(QtMessageBoxTest, EscapeAndEnterBothPressOk)
{
    // Escape, Return and the keypad Enter must each close the box by key, with OK reported as the
    // button clicked.
    for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) {
        SCOPED_TRACE(key);
        const SeenBox seen = ShowAndClose(MsgKind::Information, "\n<b>x</b>", key);
        ASSERT_TRUE(seen.found);
        EXPECT_TRUE(seen.closedByKey);
        EXPECT_EQ(seen.clicked, QStringLiteral("OK"));
    }
}

TEST_F(QtMessageBoxTest, LongTextWrapsAtHalfTheScreenWidth)
{
    std::string text = "\n";
    for (int i = 0; i < 12; ++i)
        text += "/photos/<b>x</b> &amp; ";
    text += "がリネームできませんでした。";
    // The label may be at most half of the primary screen's available width, and a height of at
    // least three line heights shows that the 12 repeated fragments wrapped onto three or more
    // lines.
    const int halfScreen = QGuiApplication::primaryScreen()->availableGeometry().width() / 2;
    const SeenBox seen = ShowAndClose(MsgKind::Error, text, Qt::Key_Escape);
    ASSERT_TRUE(seen.found);
    ASSERT_EQ(seen.labels.size(), 1u);
    EXPECT_EQ(seen.labels[0].text, QString::fromStdString(text));
    EXPECT_TRUE(seen.labels[0].wordWrap);
    EXPECT_LE(seen.labels[0].width, halfScreen);
    EXPECT_GE(seen.labels[0].height, 3 * seen.labels[0].lineHeight);
}

TEST_F(QtMessageBoxTest, CentredAtItsFinalSizeAndAtMostHalfTheScreenWide)
{
    std::string longText = "\n";
    for (int i = 0; i < 20; ++i)
        longText += "/photos/2024/IMG_" + std::to_string(1000 + i) + ".JPG ";
    longText += "がリネームできませんでした。";
    for (const std::string& text : {std::string("\nリネーム終了"), longText}) {
        SCOPED_TRACE(text);
        const SeenBox seen = ShowAndClose(MsgKind::Information, text, Qt::Key_Escape);
        ASSERT_TRUE(seen.found);
        // For both a short and a long text the frame's centre must lie within 2 pixels of the
        // screen's centre, which only holds if the box is placed after it has its final size.
        EXPECT_LE(std::abs(seen.frame.center().x() - seen.screen.center().x()), 2) << seen.frame.x();
        EXPECT_LE(std::abs(seen.frame.center().y() - seen.screen.center().y()), 2) << seen.frame.y();
        EXPECT_LE(seen.frame.width(), seen.screen.width() / 2);
    }
}

} // namespace
