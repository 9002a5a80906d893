#pragma once
// Little-endian reads from a metafile's bytes; every read is bounds-checked.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/byte_order.h"

namespace emf {

// A window of bytes (a whole file or one record). Reads outside it give 0,
// so a caller that checked Has() first never sees a value it did not store.
class Bytes {
public:
    Bytes() = default;
    explicit Bytes(std::string_view data) : data_(data) {}

    size_t Size() const { return data_.size(); }
    bool Has(uint64_t offset, uint64_t count) const
    {
        return offset <= data_.size() && count <= data_.size() - offset;
    }

    uint32_t U32(uint64_t offset) const { return static_cast<uint32_t>(Little(offset, 4)); }
    int32_t I32(uint64_t offset) const { return static_cast<int32_t>(U32(offset)); }
    uint16_t U16(uint64_t offset) const { return static_cast<uint16_t>(Little(offset, 2)); }
    int16_t I16(uint64_t offset) const { return static_cast<int16_t>(U16(offset)); }
    uint8_t U8(uint64_t offset) const { return static_cast<uint8_t>(Little(offset, 1)); }
    float F32(uint64_t offset) const { return std::bit_cast<float>(U32(offset)); }

    // The bytes [offset, offset + count), or an empty view when they do not fit.
    std::string_view Slice(uint64_t offset, uint64_t count) const
    {
        if (!Has(offset, count))
            return {};
        return data_.substr(static_cast<size_t>(offset), static_cast<size_t>(count));
    }

private:
    uint64_t Little(uint64_t offset, unsigned count) const
    {
        if (!Has(offset, count))
            return 0;
        return ReadUnsigned(reinterpret_cast<const uint8_t*>(data_.data()) + offset, count, ByteOrder::LittleEndian);
    }

    std::string_view data_;
};

}  // namespace emf
