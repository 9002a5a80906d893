#pragma once
// Character-set pieces of the EXIF user comment.
#include <cstdint>
#include <string>
#include <string_view>

// Seven-bit JIS with escape sequences to Shift_JIS bytes.
std::string JisToShiftJis(std::string_view jis);
// Shift_JIS (code page 932) bytes to UTF-8; zero bytes stay zero characters,
// a byte that starts no valid character becomes U+FFFD.
std::string ShiftJisToUtf8(std::string_view sjis);
// Appends the UTF-8 form of one UTF-16 unit; a lone surrogate becomes U+FFFD.
void AppendUtf16Unit(std::string& out, uint16_t unit);
