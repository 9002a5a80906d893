// The installed copy: Env in the user's configuration folder, the program's
// own folder read-only.
#include "main_window_fixture.h"

#include <cstdlib>
#include <optional>

#include "helpers/permission_guard.h"

namespace {

// The settings file a first run saves when nothing was changed: CR LF lines in two sections.
const std::string kFreshSettings =
    "[Option]\r\ngMoveDir=\r\ngMask=*.jpg\r\ngMove=0\r\ngSubFolder=0\r\n"
    "[Wind]\r\nTop=50\r\nLeft=50\r\nvTop=50\r\nvLeft=50\r\nvWidth=400\r\nvHeight=300\r\n";

class InstalledWindowTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        // The old value is kept, if any, so TearDown can put it back.
        if (const char* old = std::getenv("XDG_CONFIG_HOME"))
            oldConfig_ = old;
        config = work.dir() + "config";
        setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        SetEnvPlace(EnvPlace::UserConfig);
        // Removing the owner's write bit on the executable's folder makes any write beside the
        // executable fail.
        std::filesystem::permissions(exeDir.path(), std::filesystem::perms::owner_write,
                                     std::filesystem::perm_options::remove);
    }
    void TearDown() override
    {
        MainWindowTest::TearDown();
        // Restores the place of Env and the variable, unsetting it when it was unset before.
        SetEnvPlace(EnvPlace::BesideExecutable);
        if (oldConfig_)
            setenv("XDG_CONFIG_HOME", oldConfig_->c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
    }

    std::string UserEnv() const { return config + "/Kaltemor/Env/"; }

    std::string config;
    WithoutPermissionOverride guard;

private:
    std::optional<std::string> oldConfig_;
};

} // namespace

TEST_F(InstalledWindowTest, FirstStartCreatesEnvInTheUserFolderWithoutAMessage)
{
    // When a read-only folder still accepts writes, the installed case cannot be shown, so the
    // test is skipped.
    if (!WithoutPermissionOverride::ReadOnlyFolderRefuses(exeDir.path()))
        GTEST_SKIP() << "the executable's folder cannot be made read-only here";
    Start();
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_TRUE(std::filesystem::is_directory(UserEnv()));
    EXPECT_EQ(Text(Form1->ComboBox2), "*.jpg");

    Stop();
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_EQ(ReadBytes(UserEnv() + "Kaltemor.ini"), kFreshSettings);
    EXPECT_TRUE(std::filesystem::is_regular_file(UserEnv() + "Hist1.dat"));
    EXPECT_TRUE(std::filesystem::is_regular_file(UserEnv() + "Hist2.dat"));
    // Nothing may be created beside the executable.
    EXPECT_FALSE(std::filesystem::exists(exeDir.dir() + "Env"));
}

TEST_F(InstalledWindowTest, NextStartReadsWhatTheLastRunSaved)
{
    const std::string photos = MakeFolder("photos");
    WriteBytes(photos + "/a.jpg", "not decoded");
    Start();
    List(photos, "a.*");
    Stop();
    // The first run saves one folder entry and one mask entry; the second run must load both.
    EXPECT_EQ(ReadBytes(UserEnv() + "Hist1.dat"), photos + "\r\n");
    EXPECT_EQ(ReadBytes(UserEnv() + "Hist2.dat"), "a.*\r\n");

    Start();
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_EQ(Text(Form1->ComboBox2), "a.*");
    EXPECT_EQ(Entries(Form1->ComboBox1), std::vector<std::string>{photos});
}
