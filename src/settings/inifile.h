#pragma once
// The settings file in the classic INI layout: [Section] lines followed by
// Key=Value lines. Every call reads the file anew; every write rewrites it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct IniValue {
    std::string section, key, value;
};

class TIniFile {
public:
    explicit TIniFile(std::string path);

    const std::string& FileName() const { return path_; }

    // Section and key names match without regard to ASCII case. The value
    // loses its surrounding blanks and one pair of enclosing quotes and is
    // cut to 2047 bytes. The default stands in only for a missing key.
    std::string ReadString(const std::string& section, const std::string& key, const std::string& def) const;
    // Decimal within the 32-bit signed range, or up to eight hex digits after
    // "$", "x", "X", "0x", "0X" taken as a 32-bit pattern; else the default.
    int32_t ReadInteger(const std::string& section, const std::string& key, int32_t def) const;
    bool ReadBool(const std::string& section, const std::string& key, bool def) const;

    // Updates the key's line, or adds the key at the end of its section, or
    // the section at the end of the file; all other bytes stay as they were.
    // Throws Exception("<path> に書き込めません") when the file cannot be written.
    void WriteString(const std::string& section, const std::string& key, const std::string& value);
    // Sets every value in order, then writes the file once.
    void WriteStrings(const std::vector<IniValue>& values);
    void WriteInteger(const std::string& section, const std::string& key, int32_t value);
    void WriteBool(const std::string& section, const std::string& key, bool value);

private:
    std::string path_;
};

// The value rules of a read, on their own, for tests and fuzzing.
std::string IniValueFromText(std::string_view raw);
bool ParseIniInteger(std::string_view text, int32_t& value);

// Returns the file content with one key set, following the rules of WriteString.
std::string IniWithValue(std::string_view content, std::string_view section, std::string_view key,
                         std::string_view value);
// Looks a key up in file content; false when the section or key is missing.
bool IniLookup(std::string_view content, std::string_view section, std::string_view key, std::string& value);

// False for a value that one line of the file cannot hold (a line break or NUL).
bool IniValueStorable(std::string_view value);
