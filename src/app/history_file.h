#pragma once
// The folder and mask histories: their file format and their update rule.
#include <string>
#include <string_view>
#include <vector>

// Most entries a history keeps after an update (a loaded file may hold more).
inline constexpr size_t kHistoryLimit = 10;

// One entry per line; lines end at CR LF, a lone CR or a lone LF; a last line
// without an end counts; the text ends at the first NUL byte.
std::vector<std::string> ParseHistory(std::string_view bytes);
// Each entry followed by CR LF; no entries give no bytes.
std::string FormatHistory(const std::vector<std::string>& entries);

// Largest history file read: far beyond any list of folders a person keeps.
inline constexpr size_t kHistoryFileLimit = 1024 * 1024;

// A missing file is an empty history. Throws Exception("ファイル <path> は開けません")
// when the file exists but cannot be read, is no regular file or is larger
// than kHistoryFileLimit.
std::vector<std::string> ReadHistoryFile(const std::string& path);
// Creates the file anew. Throws Exception("ファイル <path> を作成できません").
void WriteHistoryFile(const std::string& path, const std::vector<std::string>& entries);

// The history after a listing of text: an entry equal to it with letter case
// ignored moves to the top as it is, else text goes on top; then at most
// kHistoryLimit entries remain.
std::vector<std::string> UpdatedHistory(std::vector<std::string> entries, const std::string& text);
