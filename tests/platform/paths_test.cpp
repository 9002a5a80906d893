// Where Env lives: beside the executable, or in the user's configuration folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include <pwd.h>
#include <unistd.h>

#include "platform/paths.h"

namespace {

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
public:
    // The old value, if any, is saved before the change; a null value unsets the variable for the
    // scope.
    ScopedEnv(const char* name, const char* value) : name_(name)
    {
        if (const char* old = std::getenv(name))
            old_ = std::string(old);
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    // name_ is kept as a pointer, so the name passed in must outlive the object, as the literals
    // used here do.
    ~ScopedEnv()
    {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

// Home folder of the real user from the password database, or empty when there is no entry or no
// folder.
std::string PasswordHome()
{
    const passwd* entry = getpwuid(getuid());
    return entry && entry->pw_dir ? entry->pw_dir : "";
}

class EnvPlaceTest : public ::testing::Test {
protected:
    void SetUp() override { SetExeDirForTesting("/opt/portable/"); }
    // Puts the place back to BesideExecutable and clears the executable folder override, so later
    // tests start from the defaults.
    void TearDown() override
    {
        SetEnvPlace(EnvPlace::BesideExecutable);
        SetExeDirForTesting("");
    }
};

} // namespace

TEST(UserConfigDir, FollowsTheXdgRules)
{
    struct Case { const char* xdg; const char* home; std::string folder; };
    // XDG_CONFIG_HOME counts only when it is absolute, and it gains a trailing slash; otherwise
    // the result is HOME plus .config/, and a HOME ending in a slash does not get a second one.
    const Case cases[] = {
        {"/cfg", "/home/u", "/cfg/"},
        {"/cfg/", "/home/u", "/cfg/"},
        {"/cfg", nullptr, "/cfg/"},
        {nullptr, "/home/u", "/home/u/.config/"},
        {"", "/home/u/", "/home/u/.config/"},
        {"relative/cfg", "/home/u", "/home/u/.config/"},  // not a valid XDG value
    };
    for (const auto& c : cases)
        EXPECT_EQ(UserConfigDir(c.xdg, c.home), c.folder)
            << (c.xdg ? c.xdg : "(unset)") << " / " << (c.home ? c.home : "(unset)");
}

TEST(UserConfigDir, WithoutHomeTakesThePasswordDatabase)
{
    const std::string home = PasswordHome();
    // The expected folder can only be built from an absolute home entry, so the test is skipped
    // without one.
    if (home.empty() || home[0] != '/')
        GTEST_SKIP() << "this user has no home folder in the password database";
    const std::string expected = (home.back() == '/' ? home : home + "/") + ".config/";
    // An unset, empty or relative HOME all fall back to the password database entry.
    EXPECT_EQ(UserConfigDir(nullptr, nullptr), expected);
    EXPECT_EQ(UserConfigDir(nullptr, ""), expected);
    EXPECT_EQ(UserConfigDir(nullptr, "not/absolute"), expected);
}

TEST_F(EnvPlaceTest, PortableBuildKeepsEnvBesideTheExecutable)
{
    ScopedEnv xdg("XDG_CONFIG_HOME", "/cfg");
    // XDG_CONFIG_HOME is set, yet it is ignored while the place is BesideExecutable.
    EXPECT_EQ(CurrentEnvPlace(), EnvPlace::BesideExecutable);
    EXPECT_EQ(EnvParentDir(), "/opt/portable/");
}

TEST_F(EnvPlaceTest, InstalledCopyKeepsEnvInTheUserConfigFolder)
{
    SetEnvPlace(EnvPlace::UserConfig);
    {
        ScopedEnv xdg("XDG_CONFIG_HOME", "/cfg");
        // With the user configuration place, the folder is XDG_CONFIG_HOME, or HOME plus .config/
        // when that is unset, followed by the application's own subfolder.
        EXPECT_EQ(EnvParentDir(), "/cfg/Kaltemor/");
    }
    {
        ScopedEnv xdg("XDG_CONFIG_HOME", nullptr);
        ScopedEnv home("HOME", "/home/photographer");
        EXPECT_EQ(EnvParentDir(), "/home/photographer/.config/Kaltemor/");
    }
}
