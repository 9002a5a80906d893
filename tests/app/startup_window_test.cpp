// Start-up and shutdown of the two lasting windows: Env, settings, histories.
#include "main_window_fixture.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <sys/stat.h>

#include "helpers/permission_guard.h"

namespace {

// What exit writes when nothing was stored before: both sections with CRLF line ends and the
// defaults, window at 50,50 and viewer 400 by 300 at 50,50.
const std::string kFreshSettings =
    "[Option]\r\ngMoveDir=\r\ngMask=*.jpg\r\ngMove=0\r\ngSubFolder=0\r\n"
    "[Wind]\r\nTop=50\r\nLeft=50\r\nvTop=50\r\nvLeft=50\r\nvWidth=400\r\nvHeight=300\r\n";

// Closes the modal window that the code under test opens next, as its close box would.
void CloseNextModalWindow()
{
    // A zero-delay timer fires only once an event loop runs, here the modal dialog's own loop
    // started by the next call, so the dialog exists by then.
    QTimer::singleShot(0, [] {
        if (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
    });
}

} // namespace

TEST_F(MainWindowTest, FirstStartCreatesEnvAndExitWritesSettingsAndHistories)
{
    Start();
    EXPECT_TRUE(std::filesystem::is_directory(Env()));
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_EQ(Form1->x(), 50);
    EXPECT_EQ(Form1->y(), 50);
    EXPECT_EQ(Text(Form1->ComboBox1), "");
    EXPECT_EQ(Text(Form1->ComboBox2), "*.jpg");
    EXPECT_FALSE(std::filesystem::exists(Env() + "Kaltemor.ini"));  // nothing before exit

    // Destroying the forms writes the settings and both history files. With nothing listed, the
    // history files exist but hold no bytes.
    Stop();
    EXPECT_EQ(ReadBytes(Env() + "Kaltemor.ini"), kFreshSettings);
    EXPECT_TRUE(std::filesystem::is_regular_file(Env() + "Hist1.dat"));
    EXPECT_TRUE(std::filesystem::is_regular_file(Env() + "Hist2.dat"));
    EXPECT_EQ(std::filesystem::file_size(Env() + "Hist1.dat"), 0u);
    EXPECT_EQ(std::filesystem::file_size(Env() + "Hist2.dat"), 0u);
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(MainWindowTest, EnvThatCannotBeCreatedIsReportedOnceAndNothingIsWritten)
{
    // A file takes the folder's name, so creation fails even for root.
    WriteBytes(exeDir.dir() + "Env", "not a folder");
    Start();
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0],
              (RecordedMessage{MsgKind::Error, "\n環境設定用フォルダ Env がありません。"}));
    EXPECT_EQ(Text(Form1->ComboBox2), "*.jpg");
    // The stored-position defaults still apply although Env could not be made.
    EXPECT_EQ(Form1->x(), 50);

    Stop();
    // Settings are skipped silently; the folder history fails and the mask history is not tried.
    ASSERT_EQ(dialogs.messages.size(), 2u);
    EXPECT_EQ(dialogs.messages[1],
              (RecordedMessage{MsgKind::Failure,
                               "ファイル " + exeDir.dir() + "Env/Hist1.dat を作成できません."}));
    // The file in the folder's place is left untouched; nothing is written over it.
    EXPECT_EQ(ReadBytes(exeDir.dir() + "Env"), "not a folder");
}

TEST_F(MainWindowTest, StoredPlacesAreAppliedAndWrittenBackUnchanged)
{
    std::filesystem::create_directory(Env());
    // A negative Left and flags of 1 check that stored values are taken as written, not clamped to
    // defaults.
    const std::string settings =
        "[Option]\r\ngMoveDir=/photos/out\r\ngMask=*.JPEG\r\ngMove=1\r\ngSubFolder=1\r\n"
        "[Wind]\r\nTop=120\r\nLeft=-30\r\nvTop=70\r\nvLeft=90\r\nvWidth=640\r\nvHeight=480\r\n";
    WriteBytes(Env() + "Kaltemor.ini", settings);
    Start();
    EXPECT_EQ(Form1->y(), 120);
    EXPECT_EQ(Form1->x(), -30);
    EXPECT_EQ(Text(Form1->ComboBox2), "*.JPEG");
    // QRect takes left, top, width, height, so vLeft=90 and vTop=70 appear as x 90 and y 70.
    EXPECT_EQ(Form2->frameGeometry(), QRect(90, 70, 640, 480));

    // The viewer never opened: its geometry goes back as it was read.
    Stop();
    EXPECT_EQ(ReadBytes(Env() + "Kaltemor.ini"), settings);
}

TEST_F(MainWindowTest, MovedWindowIsWrittenAtExit)
{
    Start();
    Form1->move(321, 123);
    Stop();
    const std::string ini = ReadBytes(Env() + "Kaltemor.ini");
    // x is 321 and y is 123, and Top is written from y, so the pair reads Top=123 then Left=321.
    EXPECT_NE(ini.find("Top=123\r\nLeft=321\r\n"), std::string::npos) << ini;
}

TEST_F(MainWindowTest, ClosingTheOptionsDialogWritesSettingsAtOnce)
{
    Start();
    Form1->show();
    Form1->move(200, 150);
    // Armed before mnuOptionClick because that call blocks inside the dialog's loop until the
    // dialog closes.
    CloseNextModalWindow();
    Form1->mnuOptionClick();
    const std::string ini = ReadBytes(Env() + "Kaltemor.ini");
    EXPECT_NE(ini.find("Top=150\r\nLeft=200\r\n"), std::string::npos) << ini;
    EXPECT_NE(ini.find("gMove=0\r\n"), std::string::npos) << ini;
    // Closing by the close box leaves gMove and gMoveDir as they were, yet the save still happens.
    EXPECT_EQ(gMove, 0);
    EXPECT_EQ(gMoveDir, "");
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(MainWindowTest, UnreadableHistoryEndsOnlyTheRestOfCreation)
{
    // A folder where the history file should be: it exists but cannot be read.
    std::filesystem::create_directories(Env() + "Hist1.dat");
    WriteBytes(Env() + "Hist2.dat", "*.png\r\n");
    Start();
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0],
              (RecordedMessage{MsgKind::Failure, "ファイル " + Env() + "Hist1.dat は開けません."}));
    EXPECT_EQ(Form1->x(), 50);                 // settings were read before
    EXPECT_EQ(Form1->ComboBox2->count(), 0);   // the mask history was not read
    EXPECT_EQ(Text(Form1->ComboBox2), "");     // nor the mask put in its box
    ASSERT_NE(Form2, nullptr);                 // and start-up went on

    Stop();
    // The mask history was never read, and at exit its file keeps its old content rather than the
    // empty box's.
    EXPECT_EQ(ReadBytes(Env() + "Hist2.dat"), "*.png\r\n");
    EXPECT_EQ(ReadBytes(Env() + "Kaltemor.ini"), kFreshSettings);
}

TEST_F(MainWindowTest, MenuExitClosesTheWindowLikeItsCloseBox)
{
    Start();
    Form1->show();
    ASSERT_TRUE(Form1->isVisible());
    // The check is only on visibility, so Form1 still exists for TearDown.
    Form1->mnuExit->trigger();
    EXPECT_FALSE(Form1->isVisible());
}

TEST_F(MainWindowTest, WindowIsFixedWithTheClientAreaBelowItsMenu)
{
    Start();
    Form1->show();
    // Lets the shown window lay itself out and take focus before sizes and focus are read.
    QApplication::processEvents();
    EXPECT_EQ(Form1->windowTitle(), QStringLiteral("Kaltemor"));
    EXPECT_EQ(Form1->centralWidget()->size(), QSize(335, 385));
    // Equal minimum and maximum sizes mean the window cannot be resized.
    EXPECT_EQ(Form1->minimumSize(), Form1->maximumSize());
    EXPECT_FALSE(Form1->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(Form1->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(Form1->windowIcon().isNull());
    EXPECT_TRUE(Form1->ComboBox1->hasFocus());
}

// What a save at exit leaves on disk when one value or the folder is in the way.
TEST_F(MainWindowTest, ExitStoresWhatItCanAndBothHistories)
{
    // Only the Option section is stored; the Wind values in the expected texts are the defaults.
    const std::string settings = "[Option]\r\ngMoveDir=/old\r\ngMask=*.jpg\r\n";
    const struct {
        const char* title;
        std::string moveDir;
        mode_t envMode, fileMode;
        std::string expectedSettings;  // "" = unchanged
        bool historiesWritten;
        std::vector<RecordedMessage> messages;
    } cases[] = {
        {"a destination folder with a line break", "/new\nline", 0755, 0644,
         "[Option]\r\ngMoveDir=/old\r\ngMask=*.png\r\ngMove=0\r\ngSubFolder=0\r\n"
         "[Wind]\r\nTop=50\r\nLeft=50\r\nvTop=50\r\nvLeft=50\r\nvWidth=400\r\nvHeight=300\r\n",
         true, {}},
        {"Env read-only, files writable", "/new", 0555, 0644,
         "[Option]\r\ngMoveDir=/new\r\ngMask=*.png\r\ngMove=0\r\ngSubFolder=0\r\n"
         "[Wind]\r\nTop=50\r\nLeft=50\r\nvTop=50\r\nvLeft=50\r\nvWidth=400\r\nvHeight=300\r\n",
         true, {}},
        {"settings file read-only", "/new", 0755, 0444, "", false, {}},
    };
    WithoutPermissionOverride guard;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        // The previous case may have left Env or the settings file read-only, so write access is
        // restored before the three files are rewritten.
        chmod(Env().c_str(), 0755);
        std::filesystem::create_directory(Env());
        for (const char* name : {"Kaltemor.ini", "Hist1.dat", "Hist2.dat"})
            chmod((Env() + name).c_str(), 0644);
        WriteBytes(Env() + "Kaltemor.ini", settings);
        WriteBytes(Env() + "Hist1.dat", "/old/folder\r\n");
        WriteBytes(Env() + "Hist2.dat", "*.old\r\n");
        dialogs.messages.clear();
        Start();
        const std::string folder = MakeFolder("listed");
        List(folder, "*.png");
        // Set after listing so the save at exit sees it. A line break cannot be stored, so the
        // first case expects the old gMoveDir and an error box.
        gMoveDir = c.moveDir;
        chmod((Env() + "Kaltemor.ini").c_str(), c.fileMode);
        // Permissions are narrowed only after Start, so start-up reads everything and only the
        // save at exit is affected.
        chmod(Env().c_str(), c.envMode);
        // If this process still opens a 0444 file for writing, or creates files in a 0555 folder,
        // as root can, the modes prove nothing. Env is made writable before skipping so the
        // temporary folder can be removed.
        if (WithoutPermissionOverride::Opens(Env() + "Kaltemor.ini", O_WRONLY) != (c.fileMode == 0644)
            || WithoutPermissionOverride::ReadOnlyFolderRefuses(Env()) != (c.envMode == 0555)) {
            chmod(Env().c_str(), 0755);
            GTEST_SKIP() << "this process writes past permissions";
        }
        Stop();
        // Restored before reading so the checks, remove_all and the next case can work in Env.
        chmod(Env().c_str(), 0755);

        // The read-only-Env case still gets the new settings, so the files are rewritten in place
        // rather than replaced by new ones in the folder.
        EXPECT_EQ(ReadBytes(Env() + "Kaltemor.ini"), c.expectedSettings.empty() ? settings : c.expectedSettings);
        // The new entry comes first: the listed folder, then the older history line.
        EXPECT_EQ(ReadBytes(Env() + "Hist1.dat"), c.historiesWritten ? folder + "\r\n/old/folder\r\n" : "/old/folder\r\n");
        EXPECT_EQ(ReadBytes(Env() + "Hist2.dat"), c.historiesWritten ? "*.png\r\n*.old\r\n" : "*.old\r\n");
        std::vector<RecordedMessage> expected;
        if (c.moveDir.find('\n') != std::string::npos)
            expected.push_back({MsgKind::Error, "\n移動先フォルダ (gMoveDir) は改行または NUL 文字を含むため、"
                                                    + Env() + "Kaltemor.ini に保存できません。以前に保存した値のままです。"});
        // When the settings file cannot be written, one failure box is shown and neither history
        // is written.
        if (!c.historiesWritten)
            expected.push_back({MsgKind::Failure, Env() + "Kaltemor.ini に書き込めません."});
        EXPECT_EQ(dialogs.messages, expected);
        std::filesystem::remove_all(work.dir() + "listed");
    }
}

TEST_F(MainWindowTest, ViewerLargerThanTheScreenOpensWithinIt)
{
    std::filesystem::create_directory(Env());
    // Both sizes far beyond any screen, and no Option section.
    const std::string settings = "[Wind]\r\nvTop=10\r\nvLeft=20\r\nvWidth=32767\r\nvHeight=32767\r\n";
    WriteBytes(Env() + "Kaltemor.ini", settings);
    Start();
    const QSize screen = QGuiApplication::primaryScreen()->availableGeometry().size();
    // The stored position is kept; only the size is limited to the screen's available area.
    EXPECT_EQ(Form2->frameGeometry().topLeft(), QPoint(20, 10));
    EXPECT_LE(Form2->frameGeometry().width(), screen.width());
    EXPECT_LE(Form2->frameGeometry().height(), screen.height());
    // Never opened: the stored values go back as they were read.
    Stop();
    EXPECT_NE(ReadBytes(Env() + "Kaltemor.ini").find("vTop=10\r\nvLeft=20\r\nvWidth=32767\r\nvHeight=32767\r\n"),
              std::string::npos);
}
