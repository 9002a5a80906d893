#pragma once
// Device-independent bitmaps as stored inside metafile records.
#include <cstdint>
#include <optional>
#include <vector>

#include <QImage>
#include <QRect>

#include "picture/emf/emf_bytes.h"

namespace emf {

inline constexpr uint32_t kDibRgbColors = 0;   // colour table holds RGB values
inline constexpr uint64_t kMaxDibPixels = uint64_t(8192) * 8192;
// Run-length bitmaps are expanded whole, so they get a smaller limit.
inline constexpr uint64_t kMaxRlePixels = uint64_t(4096) * 4096;

struct DibInfo {
    int64_t width = 0;
    int64_t height = 0;       // always positive; topDown tells the row order
    bool topDown = false;
    int bitCount = 0;
    uint32_t compression = 0;
    uint64_t stride = 0;      // bytes per stored row
    std::vector<QRgb> palette;
    uint32_t masks[3] = {0, 0, 0};  // red, green, blue for 16 and 32 bits per pixel
};

// Reads a BITMAPINFO (core, info, V4 or V5 header) for uncompressed 1/4/8/16/24/32-bit
// pixels or run-length encoded 4/8-bit pixels, with RGB colours. Empty when the header
// is short, odd or unsupported.
std::optional<DibInfo> ReadDibInfo(const Bytes& bmi, uint32_t usage);

// The pixels of area (upright, top-left origin, inside the bitmap). A null image when
// the bits are shorter than the rows need or the area is too large. With keepAlpha the
// fourth byte of 32-bit pixels is read as premultiplied alpha.
QImage DecodeDib(const DibInfo& info, const Bytes& bits, const QRect& area, bool keepAlpha);

}  // namespace emf
