// The settings-file reader and its in-place writer on arbitrary file contents.
#include <cstdint>
#include <cstddef>
#include <string>
#include <string_view>

#include "settings/inifile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view content(reinterpret_cast<const char*>(data), size);
    std::string value;
    for (const char* key : {"gMoveDir", "gMask", "gMove", "gSubFolder"}) {
        if (IniLookup(content, "Option", key, value)) {
            int32_t number = 0;
            ParseIniInteger(IniValueFromText(value), number);
        }
    }
    std::string updated = IniWithValue(content, "option", "GMASK", "*.jpg");
    updated = IniWithValue(updated, "Wind", "vTop", "-50");
    // What was written must read back.
    if (!IniLookup(updated, "Wind", "vTop", value) || IniValueFromText(value) != "-50")
        __builtin_trap();
    return 0;
}
