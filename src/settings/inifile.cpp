/*
 * Reads and writes the INI settings file by scanning its whole content on each call. FindKey walks
 * the content line by line through LineAt and ClassifyLine, tracking whether the current section
 * matches, and reports the key's line and the last non-blank line of the first matching section.
 * IniLookup turns the key's raw text into a value, and IniWithValue builds new content by splicing
 * at one of those two lines or appending a new section. TIniFile reads the file afresh for every
 * read; a write checks all values first, applies IniWithValue to each in turn, and replaces the
 * file once.
 */
#include "settings/inifile.h"

#include "platform/ascii.h"
#include "platform/exception.h"
#include "platform/file_io.h"

#include <climits>
#include <optional>
#include <utility>

namespace {

constexpr size_t kMaxValueBytes = 2047;
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// '\r' counts as blank, so a CRLF line trims to the same text as its LF form.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string_view Trimmed(std::string_view s)
{
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

enum class LineKind { Other, Blank, Section, Key };

struct Line {
    size_t begin = 0;       // first byte of the line
    size_t end = 0;         // past the line end (LF), or the end of the content
    // True when the line ends in LF; that LF then lies inside [begin, end).
    bool terminated = false;
    LineKind kind = LineKind::Other;
    // Both views point into the content given to ClassifyLine, so that content must outlive the
    // Line.
    std::string_view name;  // section or key name, trimmed
    std::string_view value; // raw text after "=" for a key
};

// A "[" line without "]", a ";" comment and a line with no "=" all stay Other. The section name
// runs to the first "]", so "[ Main ] x" gives "Main"; the key splits at the first "=", so "a=b=c"
// gives key "a" and value "b=c".
Line ClassifyLine(std::string_view content, size_t begin, size_t end, bool terminated)
{
    Line line;
    line.begin = begin;
    line.end = end;
    line.terminated = terminated;
    std::string_view text = content.substr(begin, end - begin);
    // Only the LF goes here; a CR before it is removed by the trimming below.
    if (terminated)
        text.remove_suffix(1);
    // An editor may have put a byte-order mark before the first line.
    if (begin == 0 && text.substr(0, kUtf8Bom.size()) == kUtf8Bom)
        text.remove_prefix(kUtf8Bom.size());
    const std::string_view trimmed = Trimmed(text);
    if (trimmed.empty()) {
        line.kind = LineKind::Blank;
    } else if (trimmed.front() == '[') {
        const auto close = trimmed.find(']');
        if (close != std::string_view::npos) {
            line.kind = LineKind::Section;
            line.name = Trimmed(trimmed.substr(1, close - 1));
        }
    } else if (trimmed.front() != ';') {
        const auto eq = trimmed.find('=');
        if (eq != std::string_view::npos) {
            line.kind = LineKind::Key;
            line.name = Trimmed(trimmed.substr(0, eq));
            line.value = trimmed.substr(eq + 1);
        }
    }
    return line;
}

// The line starting at pos; lines end after LF or at the end of the content.
Line LineAt(std::string_view content, size_t pos)
{
    const auto lf = content.find('\n', pos);
    if (lf == std::string_view::npos)
        return ClassifyLine(content, pos, content.size(), false);
    return ClassifyLine(content, pos, lf + 1, true);
}

struct KeySearch {
    std::optional<Line> keyLine;         // the line holding the key
    std::optional<Line> sectionLastLine; // last non-blank line of the first matching section
};

// One pass over the content that keeps no more than the two lines it reports.
KeySearch FindKey(std::string_view content, std::string_view section, std::string_view key)
{
    KeySearch found;
    bool inSection = false;
    bool inFirstSection = false;
    // Each line's end lies past its start, so pos always advances and the loop ends.
    for (size_t pos = 0; pos < content.size();) {
        const Line line = LineAt(content, pos);
        pos = line.end;
        if (line.kind == LineKind::Section) {
            // A later header with the same name turns inSection on again, so a key can be found in
            // any matching section, while new keys go only into the first one.
            inSection = EqualsIgnoringAsciiCase(line.name, section);
            inFirstSection = inSection && !found.sectionLastLine;
            if (inFirstSection)
                found.sectionLastLine = line;
            continue;
        }
        // Blank lines are skipped, so a new key lands after the section's last content line and
        // before blank lines that separate the next section; a comment line counts as content.
        if (inFirstSection && line.kind != LineKind::Blank)
            found.sectionLastLine = line;
        // The first match wins: a later duplicate of the key is never read or changed.
        if (inSection && line.kind == LineKind::Key && EqualsIgnoringAsciiCase(line.name, key)) {
            found.keyLine = line;
            return found;
        }
    }
    return found;
}

} // namespace

// The steps run in order: cut at NUL, trim, drop one matching pair of quotes, then cut to length.
// For example, `  "a b"  ` gives `a b`, while a lone `"` or mismatched quotes such as `"a'` stay
// as they are.
std::string IniValueFromText(std::string_view raw)
{
    const auto nul = raw.find('\0');
    if (nul != std::string_view::npos)
        raw = raw.substr(0, nul);
    std::string_view value = Trimmed(raw);
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    if (value.size() > kMaxValueBytes)
        value = value.substr(0, kMaxValueBytes);
    return std::string(value);
}

bool ParseIniInteger(std::string_view text, int32_t& value)
{
    size_t i = 0;
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    std::string_view rest = text.substr(i);
    uint32_t pattern = 0;
    if (!rest.empty() && (rest[0] == '$' || rest[0] == 'x' || rest[0] == 'X' ||
                          (rest.size() > 1 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X')))) {
        rest.remove_prefix(rest[0] == '0' ? 2 : 1);
        if (rest.empty())
            return false;
        int significant = 0;
        for (const char c : rest) {
            int digit;
            if (c >= '0' && c <= '9')
                digit = c - '0';
            else if (c >= 'a' && c <= 'f')
                digit = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                digit = c - 'A' + 10;
            else
                return false;
            // Leading zeros do not count toward the eight digits, so "0x000000FF" is accepted.
            if (significant > 0 || digit != 0)
                ++significant;
            if (significant > 8)
                return false;
            pattern = (pattern << 4) | static_cast<uint32_t>(digit);
        }
        // Unsigned negation wraps, so "-$1" gives the pattern 0xFFFFFFFF, which is -1, and
        // "$FFFFFFFF" is also -1.
        if (negative)
            pattern = 0u - pattern;
        value = static_cast<int32_t>(pattern);
        return true;
    }
    if (rest.empty())
        return false;
    // A 64-bit magnitude with a stop just above 2^31 cannot overflow and still lets "-2147483648"
    // through.
    int64_t magnitude = 0;
    for (const char c : rest) {
        if (c < '0' || c > '9')
            return false;
        magnitude = magnitude * 10 + (c - '0');
        if (magnitude > int64_t{INT32_MAX} + 1)
            return false;
    }
    const int64_t signedValue = negative ? -magnitude : magnitude;
    // "2147483648" passes the digit loop but fails here, because only its negative form fits.
    if (signedValue > INT32_MAX || signedValue < INT32_MIN)
        return false;
    value = static_cast<int32_t>(signedValue);
    return true;
}

bool IniLookup(std::string_view content, std::string_view section, std::string_view key, std::string& value)
{
    const KeySearch found = FindKey(content, section, key);
    // A key written as "key=" is still found and yields an empty value, not the default.
    if (!found.keyLine)
        return false;
    value = IniValueFromText(found.keyLine->value);
    return true;
}

std::string IniWithValue(std::string_view content, std::string_view section, std::string_view key,
                         std::string_view value)
{
    const KeySearch found = FindKey(content, section, key);
    std::string result;
    result.reserve(content.size() + section.size() + key.size() + value.size() + 8);
    if (found.keyLine) {
        // The key keeps its spelling from the file; only its value changes.
        const Line& line = *found.keyLine;
        result.append(content.substr(0, line.begin));
        // The rewritten line always ends in CRLF, even where it ended in LF or had no line end,
        // and blanks around the key name are lost.
        result.append(line.name).append("=").append(value).append("\r\n");
        result.append(content.substr(line.end));
    } else if (found.sectionLastLine) {
        const Line& last = *found.sectionLastLine;
        // "last.end" includes that line's LF, so the new key starts on a line of its own; an empty
        // section uses its header line.
        result.append(content.substr(0, last.end));
        // An unterminated final line gets a line break first, or the key would join that line.
        if (!last.terminated)
            result.append("\r\n");
        result.append(key).append("=").append(value).append("\r\n");
        // The rest follows unchanged, starting with any blank lines and the next section.
        result.append(content.substr(last.end));
    } else {
        result.append(content);
        // Empty content gets no leading break, so it becomes just the new section.
        if (!content.empty() && content.back() != '\n')
            result.append("\r\n");
        result.append("[").append(section).append("]\r\n");
        result.append(key).append("=").append(value).append("\r\n");
    }
    return result;
}

TIniFile::TIniFile(std::string path) : path_(std::move(path)) {}

std::string TIniFile::ReadString(const std::string& section, const std::string& key, const std::string& def) const
{
    // A missing or unreadable file gives the default, the same as a missing key.
    const std::optional<std::string> content = ReadRegularFile(path_);
    std::string value;
    if (content && IniLookup(*content, section, key, value))
        return value;
    return def;
}

int32_t TIniFile::ReadInteger(const std::string& section, const std::string& key, int32_t def) const
{
    const std::optional<std::string> content = ReadRegularFile(path_);
    std::string text;
    int32_t value = 0;
    // A key whose text is not a valid integer also gives the default.
    if (content && IniLookup(*content, section, key, text) && ParseIniInteger(text, value))
        return value;
    return def;
}

bool TIniFile::ReadBool(const std::string& section, const std::string& key, bool def) const
{
    // Any non-zero integer reads as true.
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

bool IniValueStorable(std::string_view value)
{
    // The explicit length 3 keeps the NUL in the set; the literal alone would stop before it.
    return value.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

void TIniFile::WriteString(const std::string& section, const std::string& key, const std::string& value)
{
    WriteStrings({{section, key, value}});
}

void TIniFile::WriteStrings(const std::vector<IniValue>& values)
{
    const auto cannotWrite = [this] { return Exception(FormatMessage("%s に書き込めません", path_)); };
    // A line break or NUL would end the line early and could forge other keys.
    for (const IniValue& v : values)
        if (!IniValueStorable(v.value))
            throw cannotWrite();
    std::string content;
    // A missing file starts from empty content, but a path that exists and cannot be read throws
    // rather than being overwritten.
    std::optional<std::string> existing = ReadRegularFile(path_);
    if (existing)
        content = std::move(*existing);
    else if (PathExists(path_))
        throw cannotWrite();
    // Each step sees the previous result, so a second key for a new section goes into the section
    // the first step added.
    for (const IniValue& v : values)
        content = IniWithValue(content, v.section, v.key, v.value);
    if (!ReplaceFileContent(path_, content))
        throw cannotWrite();
}

void TIniFile::WriteInteger(const std::string& section, const std::string& key, int32_t value)
{
    // Decimal text, which ParseIniInteger reads back unchanged.
    WriteString(section, key, std::to_string(value));
}

void TIniFile::WriteBool(const std::string& section, const std::string& key, bool value)
{
    WriteString(section, key, value ? "1" : "0");
}
