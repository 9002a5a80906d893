// The history-file reader; what it gives must survive a save and a load.
#include <cstdint>
#include <cstddef>
#include <string_view>

#include "app/history_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto entries = ParseHistory(std::string_view(reinterpret_cast<const char*>(data), size));
    const auto again = ParseHistory(FormatHistory(entries));
    // Entries holding CR or LF cannot come out of a parse, so the round trip is exact.
    if (again != entries)
        __builtin_trap();
    UpdatedHistory(entries, entries.empty() ? std::string("x") : entries.back());
    return 0;
}
