#include "platform/paths.h"

#include <climits>
#include <unistd.h>

namespace {
std::string gExeDirOverride;
}

std::string ExePath()
{
    char buf[PATH_MAX + 1];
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
    return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

void SetExeDirForTesting(const std::string& dirWithSlash) { gExeDirOverride = dirWithSlash; }

std::string TitleFromExePath(const std::string& path)
{
    const auto slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const auto dot = name.find('.');
    if (dot != std::string::npos)
        name.erase(dot);
    for (size_t i = 1; i < name.size(); ++i)
        if (name[i] >= 'A' && name[i] <= 'Z')
            name[i] = static_cast<char>(name[i] - 'A' + 'a');
    return name;
}

std::string ApplicationTitle() { return TitleFromExePath(ExePath()); }
