/*
 * Tests the settings file functions against a fresh temporary folder that stands in for the
 * executable's folder. ReadSettingsFile fills the globals gMoveDir, gMask, gMove, gSubFolder and
 * vTop, vLeft, vWidth, vHeight, and returns the top and left of a WindowPlace. WriteSettingsFile
 * stores those same values in an [Option] and a [Wind] section of Env/Kaltemor.ini under that
 * folder. The tests check defaults, key order, lines the program does not own, values that a line
 * cannot hold, folder and file permissions, and that one save replaces the file only once.
 */
#include "settings/settings_file.h"

#include "helpers/permission_guard.h"
#include "helpers/saved_options.h"
#include "helpers/temp_dir.h"
#include "platform/exception.h"
#include "platform/paths.h"
#include "settings/options.h"

#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class SettingsFileTest : public ::testing::Test {
protected:
    // Every global gets a sentinel so each test can tell which values a read or write actually
    // touched.
    void SetUp() override
    {
        SetExeDirForTesting(exeDir.dir());
        gMoveDir = "sentinel";
        gMask = "sentinel";
        gMove = gSubFolder = 0;
        vTop = vLeft = vWidth = vHeight = -7;
    }
    // Clears the executable-folder override with an empty path.
    void TearDown() override { SetExeDirForTesting(""); }

    // WriteSettingsFile does not create Env (see MissingEnvWritesNothing), so tests that need the
    // file create the folder first.
    void MakeEnv() { std::filesystem::create_directory(exeDir.dir() + "Env"); }
    std::string IniPath() const { return exeDir.dir() + "Env/Kaltemor.ini"; }

    SavedOptions savedOptions;
    TempDir exeDir;
};

TEST_F(SettingsFileTest, PathIsBesideTheExecutable)
{
    EXPECT_EQ(SettingsFilePath(), exeDir.dir() + "Env/Kaltemor.ini");
}

TEST_F(SettingsFileTest, MissingFileGivesDefaults)
{
    const WindowPlace place = ReadSettingsFile();
    EXPECT_EQ(gMoveDir, "");
    EXPECT_EQ(gMask, "*.jpg");
    EXPECT_EQ(gMove, 0);
    EXPECT_FALSE(gSubFolder);
    EXPECT_EQ(place.top, 50);
    EXPECT_EQ(place.left, 50);
    EXPECT_EQ(vTop, 50);
    EXPECT_EQ(vLeft, 50);
    EXPECT_EQ(vWidth, 400);
    EXPECT_EQ(vHeight, 300);
}

// Names in other case still match, quotes are stripped, "$1" gives 1, "2" gives true and "0x10"
// gives 16. The unparsable vWidth falls back to the default 400, not to the sentinel -7.
TEST_F(SettingsFileTest, ReadsEveryKey)
{
    MakeEnv();
    WriteBytes(IniPath(), "[option]\r\ngMoveDir=\"/home/u/写真\"\r\nGMASK=\r\ngMove=$1\r\ngSubFolder=2\r\n"
                          "[WIND]\r\nTop=-20\r\nLeft=0x10\r\nvTop=1\r\nvLeft=2\r\nvWidth=x\r\nvHeight=600\r\n");
    const WindowPlace place = ReadSettingsFile();
    EXPECT_EQ(gMoveDir, "/home/u/写真");
    EXPECT_EQ(gMask, "");
    EXPECT_EQ(gMove, 1);
    EXPECT_TRUE(gSubFolder);
    EXPECT_EQ(place.top, -20);
    EXPECT_EQ(place.left, 16);
    EXPECT_EQ(vTop, 1);
    EXPECT_EQ(vLeft, 2);
    EXPECT_EQ(vWidth, 400);
    EXPECT_EQ(vHeight, 600);
}

TEST_F(SettingsFileTest, FreshFileIsWrittenInOrder)
{
    MakeEnv();
    gMoveDir = "";
    gMask = "*.jpg";
    gMove = 2;
    gSubFolder = true;
    vTop = 50;
    vLeft = -3;
    vWidth = 400;
    vHeight = 300;
    // A new file lists the Option keys first, then Wind's Top and Left from the WindowPlace, then
    // the four v* values, all with CRLF.
    WriteSettingsFile({-10, 50});
    EXPECT_EQ(ReadBytes(IniPath()), "[Option]\r\ngMoveDir=\r\ngMask=*.jpg\r\ngMove=2\r\ngSubFolder=1\r\n"
                                    "[Wind]\r\nTop=-10\r\nLeft=50\r\nvTop=50\r\nvLeft=-3\r\nvWidth=400\r\nvHeight=300\r\n");
}

TEST_F(SettingsFileTest, UpdateKeepsForeignLines)
{
    MakeEnv();
    const std::string before = "; written by hand\n[Wind]\nvHeight=1\nmine=yes\n\n[Extra]\r\nk=v\r\n";
    WriteBytes(IniPath(), before);
    gMoveDir = "/d";
    gMask = "*.JPG";
    gMove = 1;
    gSubFolder = false;
    vTop = 1;
    vLeft = 2;
    vWidth = 3;
    vHeight = 4;
    WriteSettingsFile({5, 6});
    // vHeight is rewritten in place with CRLF while its neighbours keep LF. The missing Wind keys
    // go after mine=yes, before the blank line. [Option] goes after [Extra] at the end.
    EXPECT_EQ(ReadBytes(IniPath()), "; written by hand\n[Wind]\nvHeight=4\r\nmine=yes\nTop=5\r\nLeft=6\r\n"
                                    "vTop=1\r\nvLeft=2\r\nvWidth=3\r\n\n[Extra]\r\nk=v\r\n"
                                    "[Option]\r\ngMoveDir=/d\r\ngMask=*.JPG\r\ngMove=1\r\ngSubFolder=0\r\n");
}

TEST_F(SettingsFileTest, NegativePositionsRoundTrip)
{
    MakeEnv();
    gMask = "*.jpg";
    vTop = -300;
    vLeft = -2147483647 - 1;
    vWidth = 640;
    vHeight = 480;
    WriteSettingsFile({-1, -1280});
    // Zeroing the globals makes the read prove that it set them, INT32_MIN included.
    vTop = vLeft = vWidth = vHeight = 0;
    const WindowPlace place = ReadSettingsFile();
    EXPECT_EQ(place.top, -1);
    EXPECT_EQ(place.left, -1280);
    EXPECT_EQ(vTop, -300);
    EXPECT_EQ(vLeft, -2147483647 - 1);
    EXPECT_EQ(vWidth, 640);
    EXPECT_EQ(vHeight, 480);
}

TEST_F(SettingsFileTest, MissingEnvWritesNothing)
{
    gMask = "*.jpg";
    // Without the Env folder the save throws nothing and creates nothing.
    EXPECT_NO_THROW(WriteSettingsFile({1, 2}));
    EXPECT_TRUE(std::filesystem::is_empty(exeDir.path()));
}

TEST_F(SettingsFileTest, UnwritableFileStopsAtTheFirstKey)
{
    MakeEnv();
    // A folder by the file's name cannot be written, whoever runs the test.
    std::filesystem::create_directory(IniPath());
    gMask = "*.jpg";
    try {
        // The folder at the file's path makes the first key's write throw, and nothing is left:
        // the folder stays empty and Env holds only that one entry.
        WriteSettingsFile({1, 2});
        ADD_FAILURE() << "no failure";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), IniPath() + " に書き込めません");
    }
    EXPECT_TRUE(std::filesystem::is_empty(IniPath()));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(exeDir.dir() + "Env"), {}), 1);
}

TEST_F(SettingsFileTest, ValueALineCannotHoldKeepsItsStoredValueOnly)
{
    MakeEnv();
    const std::string before = "[Option]\r\ngMoveDir=/old\r\ngMask=*.jpg\r\n";
    const struct {
        std::string moveDir, mask;
        std::vector<std::string> kept;
        std::string file;
    } cases[] = {
        {"/new\nline", "*.JPG", {"gMoveDir"},
         "[Option]\r\ngMoveDir=/old\r\ngMask=*.JPG\r\ngMove=1\r\ngSubFolder=0\r\n"},
        {"/new", "a\r\n[Wind]\r\nTop=9", {"gMask"},
         "[Option]\r\ngMoveDir=/new\r\ngMask=*.jpg\r\ngMove=1\r\ngSubFolder=0\r\n"},
        {std::string("/n\0ul", 5), "x\ry", {"gMoveDir", "gMask"},
         "[Option]\r\ngMoveDir=/old\r\ngMask=*.jpg\r\ngMove=1\r\ngSubFolder=0\r\n"},
    };
    for (const auto& c : cases) {
        WriteBytes(IniPath(), before);
        gMoveDir = c.moveDir;
        gMask = c.mask;
        gMove = 1;
        vTop = 1;
        vLeft = 2;
        vWidth = 3;
        vHeight = 4;
        // A value containing CR, LF or NUL is not written, and its key keeps the line already in
        // the file. Every other key is still saved, and the return value names the kept keys in
        // key order. gSubFolder is 0 from SetUp.
        EXPECT_EQ(WriteSettingsFile({5, 6}), c.kept);
        EXPECT_EQ(ReadBytes(IniPath()),
                  c.file + "[Wind]\r\nTop=5\r\nLeft=6\r\nvTop=1\r\nvLeft=2\r\nvWidth=3\r\nvHeight=4\r\n");
    }
    // The message holds one fixed sentence per kept key, naming the key and the file path, each
    // preceded by a line break.
    EXPECT_EQ(KeptValuesMessage({"gMoveDir"}),
              "\n移動先フォルダ (gMoveDir) は改行または NUL 文字を含むため、" + IniPath()
                  + " に保存できません。以前に保存した値のままです。");
    EXPECT_EQ(KeptValuesMessage({"gMoveDir", "gMask"}),
              "\n移動先フォルダ (gMoveDir) は改行または NUL 文字を含むため、" + IniPath()
                  + " に保存できません。以前に保存した値のままです。\n"
                    "ファイル名 (gMask) は改行または NUL 文字を含むため、" + IniPath()
                  + " に保存できません。以前に保存した値のままです。");
}

TEST_F(SettingsFileTest, ReadOnlyFolderOrFile)
{
    MakeEnv();
    const std::string before = "[Option]\r\ngMoveDir=/old\r\n; mine\r\n";
    const std::string after = "[Option]\r\ngMoveDir=/new\r\n; mine\r\ngMask=*.jpg\r\ngMove=0\r\n"
                              "gSubFolder=0\r\n[Wind]\r\nTop=1\r\nLeft=2\r\nvTop=3\r\nvLeft=4\r\n"
                              "vWidth=5\r\nvHeight=6\r\n";
    const struct {
        mode_t envMode, fileMode;
        bool fails;
        std::string file;
    } cases[] = {
        {0555, 0644, false, after},  // written in place
        {0755, 0444, true, before},  // the file itself refuses
        {0555, 0444, true, before},
    };
    WithoutPermissionOverride guard;
    for (const auto& c : cases) {
        // Modes are reset first so WriteBytes can restore the file. On the first pass the file
        // does not exist yet, so this chmod has no effect.
        chmod((exeDir.dir() + "Env").c_str(), 0755);
        chmod(IniPath().c_str(), 0644);
        WriteBytes(IniPath(), before);
        chmod(IniPath().c_str(), c.fileMode);
        chmod((exeDir.dir() + "Env").c_str(), c.envMode);
        // The test is skipped when this process writes past the modes just set, since the cases
        // would then prove nothing.
        if (WithoutPermissionOverride::Opens(IniPath(), O_WRONLY) != (c.fileMode == 0644)
            || WithoutPermissionOverride::ReadOnlyFolderRefuses(exeDir.dir() + "Env") != (c.envMode == 0555)) {
            chmod((exeDir.dir() + "Env").c_str(), 0755);
            GTEST_SKIP() << "this process writes past permissions";
        }
        gMoveDir = "/new";
        gMask = "*.jpg";
        gMove = 0;
        gSubFolder = false;
        vTop = 3;
        vLeft = 4;
        vWidth = 5;
        vHeight = 6;
        std::string failure;
        try {
            WriteSettingsFile({1, 2});
        } catch (const Exception& e) {
            failure = e.Message();
        }
        // Env is made writable again before the checks. The count of 1 shows that no temporary is
        // left in Env in any case.
        chmod((exeDir.dir() + "Env").c_str(), 0755);
        EXPECT_EQ(failure, c.fails ? IniPath() + " に書き込めません" : "") << c.envMode << " " << c.fileMode;
        EXPECT_EQ(ReadBytes(IniPath()), c.file) << c.envMode << " " << c.fileMode;
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(exeDir.dir() + "Env"), {}), 1);
    }
}

// Counts the replacements of a file that its folder reports (a write puts a
// finished temporary file in its place by a rename).
class WriteWatch {
public:
    // The watch is non-blocking, so Replacements stops reading once the queued events are used up.
    // Each call therefore counts only the events since the previous call.
    explicit WriteWatch(const std::string& folder)
        : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        inotify_add_watch(fd_, folder.c_str(), IN_MOVED_TO);
    }
    ~WriteWatch() { close(fd_); }
    int Replacements(const std::string& name) const
    {
        int count = 0;
        alignas(inotify_event) char buf[65536];
        for (ssize_t n; (n = read(fd_, buf, sizeof buf)) > 0;) {
            for (char* p = buf; p < buf + n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(p);
                if (event->len && name == event->name)
                    ++count;
                // Each event record is a fixed header followed by len bytes of name.
                p += sizeof(inotify_event) + event->len;
            }
        }
        return count;
    }

private:
    int fd_;
};

TEST_F(SettingsFileTest, ASaveWritesTheFileOnce)
{
    MakeEnv();
    std::string big = "[Option]\r\ngMask=*.png\r\n[Big]\r\n";
    // Twenty thousand extra keys make the file large. Saving every setting must still replace it
    // once, not once per key.
    for (int i = 0; i < 20000; ++i)
        big.append("k").append(std::to_string(i)).append("=some text that fills the file\r\n");
    WriteBytes(IniPath(), big);
    gMask = "*.jpg";
    WriteWatch watch(exeDir.dir() + "Env");
    WriteSettingsFile({1, 2});
    EXPECT_EQ(watch.Replacements("Kaltemor.ini"), 1);
    // gMask is updated in place, and the missing gMoveDir, still the sentinel from SetUp, is
    // inserted right after it.
    EXPECT_NE(ReadBytes(IniPath()).find("[Option]\r\ngMask=*.jpg\r\ngMoveDir=sentinel\r\n"), std::string::npos);
}

TEST_F(SettingsFileTest, ReadOnlyFileFails)
{
    MakeEnv();
    WriteBytes(IniPath(), "[Option]\r\ngMoveDir=/old\r\n");
    chmod(IniPath().c_str(), 0444);
    WithoutPermissionOverride guard;
    if (WithoutPermissionOverride::Opens(IniPath(), O_WRONLY))
        GTEST_SKIP() << "this process writes read-only files";
    gMoveDir = "/new";
    try {
        WriteSettingsFile({1, 2});
        ADD_FAILURE() << "no failure";
    } catch (const Exception& e) {
        // A 0444 file makes the save throw the fixed message, and the stored gMoveDir stays /old.
        EXPECT_EQ(e.Message(), IniPath() + " に書き込めません");
    }
    EXPECT_EQ(ReadBytes(IniPath()), "[Option]\r\ngMoveDir=/old\r\n");
}

} // namespace
