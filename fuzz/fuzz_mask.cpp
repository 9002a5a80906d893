// The mask matcher: the first byte splits the input into a mask and a name.
#include <cstdint>
#include <cstddef>
#include <string>

#include "app/listing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const size_t split = data[0] % size;
    const std::string mask(reinterpret_cast<const char*>(data + 1), split > 0 ? split - 1 : 0);
    const std::string name(reinterpret_cast<const char*>(data + 1) + mask.size(), size - 1 - mask.size());
    const bool matches = MaskMatches(name, mask);
    // "*" matches every name.
    if (!MaskMatches(name, "*"))
        __builtin_trap();
    (void)matches;
    return 0;
}
