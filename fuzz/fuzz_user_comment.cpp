// The character-set steps of the user comment: JIS to Shift_JIS to UTF-8, and UTF-16 units.
#include <cstdint>
#include <cstddef>
#include <string>
#include <string_view>

#include "exif/user_comment.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string sjis = JisToShiftJis(bytes);
    const std::string utf8 = ShiftJisToUtf8(sjis);
    ShiftJisToUtf8(bytes);
    std::string units;
    for (size_t i = 0; i + 1 < size; i += 2)
        AppendUtf16Unit(units, static_cast<uint16_t>(data[i] << 8 | data[i + 1]));
    return utf8.size() > (size_t{1} << 30) ? 1 : 0;
}
