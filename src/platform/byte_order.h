#pragma once
// Numbers stored in a file in a given byte order: the one place that
// assembles bytes into numbers. The caller checks the bounds first.
#include <cstdint>

enum class ByteOrder { LittleEndian, BigEndian };

// The unsigned number in `width` bytes (1 to 8) at p.
constexpr uint64_t ReadUnsigned(const uint8_t* p, unsigned width, ByteOrder order)
{
    uint64_t value = 0;
    if (order == ByteOrder::BigEndian) {
        for (unsigned i = 0; i < width; ++i)
            value = value << 8 | p[i];
    } else {
        for (unsigned i = width; i-- > 0;)
            value = value << 8 | p[i];
    }
    return value;
}
