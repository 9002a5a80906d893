#include "app/history_file.h"

#include "app/listing.h"
#include "platform/exception.h"
#include "settings/inifile.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// False on a read error or when the file holds more than limit bytes.
bool ReadAll(int fd, std::string& bytes, size_t limit)
{
    char buf[65536];
    for (;;) {
        if (bytes.size() > limit)
            return false;
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        bytes.append(buf, static_cast<size_t>(n));
    }
}

} // namespace

std::vector<std::string> ParseHistory(std::string_view bytes)
{
    const auto nul = bytes.find('\0');
    if (nul != std::string_view::npos)
        bytes = bytes.substr(0, nul);
    std::vector<std::string> entries;
    size_t pos = 0;
    while (pos < bytes.size()) {
        const auto end = bytes.find_first_of("\r\n", pos);
        if (end == std::string_view::npos) {
            entries.emplace_back(bytes.substr(pos));
            break;
        }
        entries.emplace_back(bytes.substr(pos, end - pos));
        pos = end + 1;
        if (bytes[end] == '\r' && pos < bytes.size() && bytes[pos] == '\n')
            ++pos;
    }
    return entries;
}

std::string FormatHistory(const std::vector<std::string>& entries)
{
    std::string bytes;
    for (const std::string& entry : entries)
        bytes.append(entry).append("\r\n");
    return bytes;
}

std::vector<std::string> ReadHistoryFile(const std::string& path)
{
    struct stat st {};
    if (stat(path.c_str(), &st) != 0)
        return {};
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    std::string bytes;
    // Only a plain file of a history's size: a device or pipe in its place
    // (a link to /dev/zero) would be read without end.
    bool ok = fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode)
        && static_cast<uint64_t>(st.st_size) <= kHistoryFileLimit
        && ReadAll(fd, bytes, kHistoryFileLimit);
    if (fd >= 0)
        close(fd);
    if (!ok)
        throw Exception(FormatMessage("ファイル %s は開けません", path));
    return ParseHistory(bytes);
}

void WriteHistoryFile(const std::string& path, const std::vector<std::string>& entries)
{
    if (!ReplaceFileContent(path, FormatHistory(entries)))
        throw Exception(FormatMessage("ファイル %s を作成できません", path));
}

std::vector<std::string> UpdatedHistory(std::vector<std::string> entries, const std::string& text)
{
    const auto found = std::find_if(entries.begin(), entries.end(),
                                    [&](const std::string& entry) { return EqualIgnoringCase(entry, text); });
    if (found == entries.end())
        entries.insert(entries.begin(), text);
    else
        std::rotate(entries.begin(), found, found + 1);
    if (entries.size() > kHistoryLimit)
        entries.resize(kHistoryLimit);
    return entries;
}
