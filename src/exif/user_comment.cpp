/*
 * Converts the character sets found in EXIF user comments. JisToShiftJis walks seven-bit JIS text,
 * tracking escape and shift codes as a small mode machine, and emits Shift_JIS bytes.
 * ShiftJisToUtf8 passes such bytes through iconv's CP932 converter, so its input is the form the
 * first function produces. AppendUtf16Unit encodes one UTF-16 unit as UTF-8. No function keeps
 * state between calls.
 */
#include "exif/user_comment.h"

#include <cerrno>

#include <iconv.h>

namespace {

constexpr uint8_t kEsc = 0x1B;
constexpr uint8_t kShiftOut = 0x0E;
constexpr uint8_t kShiftIn = 0x0F;

// The Shift_JIS bytes of the JIS X 0208 pair (c, d), in byte arithmetic.
void AppendShiftJisPair(std::string& out, uint8_t c, uint8_t d)
{
    // Rows are counted from 0x21, and two JIS rows share one lead byte, with the row's parity
    // choosing the trail range. Example (0x30, 0x21): r = 0x0F is odd, so trail = 0x21 + 0x7E =
    // 0x9F, half = 7 and lead = 0x81 + 7 = 0x88.
    uint8_t r = static_cast<uint8_t>(c - 0x21);
    uint8_t trail;
    if (r & 1) {
        trail = static_cast<uint8_t>(d + 0x7E);
    } else {
        trail = static_cast<uint8_t>(d + 0x1F);
        // Even-row trails start at 0x40 and must step over 0x7F, so every value from 0x7F on moves
        // up one. The largest even-row trail before the shift is 0x7E + 0x1F = 0x9D.
        if (trail >= 0x7F && trail <= 0x9D)
            ++trail;
    }
    uint8_t half = r / 2;
    // Lead bytes jump from 0x9F (half 0x1E) straight to 0xE0 (half 0x1F), past the single-byte
    // katakana range.
    uint8_t lead = static_cast<uint8_t>(half + (half < 0x1F ? 0x81 : 0xC1));
    out += static_cast<char>(lead);
    out += static_cast<char>(trail);
}

}  // namespace

std::string JisToShiftJis(std::string_view jis)
{
    std::string out;
    out.reserve(jis.size());
    size_t i = 0;
    const size_t n = jis.size();
    // Both lambdas return false rather than read past the end, and every caller then breaks out,
    // so a sequence cut off at the end is dropped.
    auto take = [&](uint8_t& b) {
        if (i >= n)
            return false;
        b = static_cast<uint8_t>(jis[i++]);
        return true;
    };
    auto skip = [&](size_t count) {
        if (n - i < count)
            return false;
        i += count;
        return true;
    };

    bool twoByte = false;
    // SO shifts to the JIS X 0201 katakana set (7-bit codes 21..5F stand for
    // the single-byte katakana A1..DF of Shift_JIS) and SI shifts back; both
    // end two-byte mode, and neither byte is itself part of the text.
    bool katakana = false;
    uint8_t c;
    while (take(c)) {
        // After ESC, '$' and '&' switch to two-byte mode and '(' to single-byte mode, each
        // dropping the designation bytes. The byte read next becomes c, the first text byte under
        // the new mode.
        if (c == kEsc) {
            uint8_t d;
            if (!take(d))
                break;
            if (d == '$') {
                uint8_t e;
                if (!take(e))
                    break;
                if (e == '(' && !skip(1))
                    break;
                if (!take(c))
                    break;
                twoByte = true;
                katakana = false;
            } else if (d == '&') {
                if (!skip(4) || !take(c))
                    break;
                twoByte = true;
                katakana = false;
            } else if (d == '(') {
                if (!skip(1) || !take(c))
                    break;
                twoByte = false;
                katakana = false;
            } else {
                // ESC followed by any other byte drops the ESC, and that byte is handled as text
                // in the current mode.
                c = d;
            }
        } else if (c == kShiftOut || c == kShiftIn) {
            katakana = (c == kShiftOut);
            twoByte = false;
            continue;
        }

        if (twoByte) {
            uint8_t d;
            // In two-byte mode each character needs a second byte, and an odd last byte is
            // dropped.
            if (!take(d))
                break;
            AppendShiftJisPair(out, c, d);
        } else if (katakana && c >= 0x21 && c <= 0x5F) {
            // Example: katakana code 0x31 becomes Shift_JIS 0xB1.
            out += static_cast<char>(c + 0x80);
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::string ShiftJisToUtf8(std::string_view sjis)
{
    std::string out;
    iconv_t cd = iconv_open("UTF-8", "CP932");
    // If iconv lacks CP932, the input bytes come back unconverted.
    if (cd == reinterpret_cast<iconv_t>(-1))
        return std::string(sjis);
    out.resize(sjis.size() * 3 + 4);
    char* in = const_cast<char*>(sjis.data());
    size_t inLeft = sjis.size();
    char* dst = out.data();
    size_t outLeft = out.size();
    while (inLeft > 0) {
        if (iconv(cd, &in, &inLeft, &dst, &outLeft) != static_cast<size_t>(-1))
            break;
        if (errno == E2BIG)
            break;  // cannot happen: three output bytes per input byte suffice
        // An invalid or cut-off sequence: one replacement character for its first byte.
        if (outLeft < 3)
            break;
        *dst++ = '\xEF';
        *dst++ = '\xBF';
        *dst++ = '\xBD';
        outLeft -= 3;
        ++in;
        --inLeft;
        // Resets the converter's shift state, so the byte after the skipped one starts a new
        // character.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    iconv_close(cd);
    // outLeft is the unused tail of the buffer, so this trims the result to the bytes written.
    out.resize(out.size() - outLeft);
    return out;
}

void AppendUtf16Unit(std::string& out, uint16_t unit)
{
    uint32_t cp = unit;
    if (cp >= 0xD800 && cp <= 0xDFFF)
        cp = 0xFFFD;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}
