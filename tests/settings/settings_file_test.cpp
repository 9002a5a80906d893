#include "settings/settings_file.h"

#include "helpers/permission_guard.h"
#include "helpers/saved_options.h"
#include "helpers/temp_dir.h"
#include "platform/exception.h"
#include "platform/paths.h"
#include "settings/options.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

class SettingsFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetExeDirForTesting(exeDir.dir());
        gMoveDir = "sentinel";
        gMask = "sentinel";
        gMove = gSubFolder = 0;
        vTop = vLeft = vWidth = vHeight = -7;
    }
    void TearDown() override { SetExeDirForTesting(""); }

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
        WriteSettingsFile({1, 2});
        ADD_FAILURE() << "no failure";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), IniPath() + " に書き込めません");
    }
    EXPECT_TRUE(std::filesystem::is_empty(IniPath()));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(exeDir.dir() + "Env"), {}), 1);
}

TEST_F(SettingsFileTest, FailureMidwayLeavesLaterKeysUnwritten)
{
    MakeEnv();
    WriteBytes(IniPath(), "[Option]\r\ngMoveDir=/old\r\n");
    gMoveDir = "/new";
    gMask = "bad\nmask"; // cannot be stored on one line
    try {
        WriteSettingsFile({1, 2});
        ADD_FAILURE() << "no failure";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), IniPath() + " に書き込めません");
    }
    EXPECT_EQ(ReadBytes(IniPath()), "[Option]\r\ngMoveDir=/new\r\n");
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
        EXPECT_EQ(e.Message(), IniPath() + " に書き込めません");
    }
    EXPECT_EQ(ReadBytes(IniPath()), "[Option]\r\ngMoveDir=/old\r\n");
}

} // namespace
