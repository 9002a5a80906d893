/*
 * Finds the executable's path through /proc/self/exe and derives from it the executable folder and
 * the application title. Depending on a process-wide EnvPlace switch, the folder that holds Env is
 * either that executable folder or one under the user's XDG configuration folder. A test override
 * can replace the executable folder. Without an absolute $XDG_CONFIG_HOME, the configuration
 * folder is reached through $HOME and then through the password database entry of the real user.
 */
#include "platform/paths.h"

#include <climits>
#include <cstdlib>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace {
std::string gExeDirOverride;
EnvPlace gEnvPlace = EnvPlace::BesideExecutable;

std::string WithSlash(std::string folder)
{
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder;
}

std::string HomeFromPasswordDatabase()
{
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf returns -1 when the system sets no limit, and 16384 bytes are used then.
    std::vector<char> buf(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd entry {};
    passwd* found = nullptr;
    // Any lookup failure or missing entry gives an empty home, which UserConfigDir turns into an
    // empty result.
    if (getpwuid_r(getuid(), &entry, buf.data(), buf.size(), &found) != 0 || !found || !found->pw_dir)
        return {};
    return found->pw_dir;
}
} // namespace

std::string ExePath()
{
    char buf[PATH_MAX + 1];
    // readlink writes no terminating zero, so only the returned byte count builds the string;
    // failure gives an empty path.
    const ssize_t n = readlink("/proc/self/exe", buf, PATH_MAX);
    if (n <= 0)
        return {};
    return std::string(buf, static_cast<size_t>(n));
}

std::string ExeDir()
{
    if (!gExeDirOverride.empty())
        return gExeDirOverride;
    const std::string path = ExePath();
    const auto slash = path.rfind('/');
    // Keeps the trailing "/": "/opt/k/kaltemor" gives "/opt/k/". An empty or slash-less path
    // yields "./".
    return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

void SetExeDirForTesting(const std::string& dirWithSlash) { gExeDirOverride = dirWithSlash; }

void SetEnvPlace(EnvPlace place) { gEnvPlace = place; }

EnvPlace CurrentEnvPlace() { return gEnvPlace; }

std::string UserConfigDir(const char* xdgConfigHome, const char* home)
{
    // Relative values are not valid XDG base folders and are ignored.
    if (xdgConfigHome && xdgConfigHome[0] == '/')
        return WithSlash(xdgConfigHome);
    // A relative $HOME is ignored in the same way as a relative XDG value.
    std::string homeDir = home && home[0] == '/' ? std::string(home) : HomeFromPasswordDatabase();
    if (homeDir.empty())
        return {};
    return WithSlash(homeDir) + ".config/";
}

std::string EnvParentDir()
{
    if (gEnvPlace == EnvPlace::BesideExecutable)
        return ExeDir();
    const std::string config = UserConfigDir(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
    // With XDG_CONFIG_HOME=/c this gives "/c/Kaltemor/".
    return config.empty() ? ExeDir() : config + "Kaltemor/";
}

std::string TitleFromExePath(const std::string& path)
{
    const auto slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // Cuts at the first dot, not the last: "kaltemor.app.bin" becomes "kaltemor".
    const auto dot = name.find('.');
    if (dot != std::string::npos)
        name.erase(dot);
    // Starts at index 1 so the first character keeps its case. Only ASCII A to Z are lowered, and
    // bytes of other scripts pass unchanged.
    for (size_t i = 1; i < name.size(); ++i)
        if (name[i] >= 'A' && name[i] <= 'Z')
            name[i] = static_cast<char>(name[i] - 'A' + 'a');
    return name;
}

std::string ApplicationTitle() { return TitleFromExePath(ExePath()); }
