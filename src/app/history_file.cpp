/*
 * Converts the folder and mask histories between entry lists and file bytes, and applies the
 * move-to-top rule after a listing. ReadHistoryFile and WriteHistoryFile wrap ParseHistory and
 * FormatHistory with file access, and turn a failure into an Exception naming the path.
 * UpdatedHistory works on its own copy of the list.
 */
#include "app/history_file.h"

#include "app/listing.h"
#include "platform/exception.h"
#include "platform/file_io.h"

#include <algorithm>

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
        // CR followed by LF is one line end, so "a\r\nb" gives two entries, not three. A trailing
        // end adds no empty entry: "a\r\n" stops with pos equal to size and gives ["a"].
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
    if (!PathExists(path))
        return {};
    const std::optional<std::string> bytes = ReadRegularFile(path, kHistoryFileLimit);
    if (!bytes)
        throw Exception(FormatMessage("ファイル %s は開けません", path));
    return ParseHistory(*bytes);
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
