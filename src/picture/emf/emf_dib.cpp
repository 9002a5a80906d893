/*
 * Turns BITMAPINFO headers and pixel bits from metafile records into Qt images. ReadDibInfo checks
 * the header once and precomputes what decoding needs: dimensions with the row order split out,
 * bit depth, compression, palette, channel masks and the padded row stride. DecodeDib then uses
 * that DibInfo to copy one upright sub-rectangle of the bitmap into a QImage. Uncompressed bits
 * are read in place through bounds-checked Bytes reads, while run-length bits are first expanded
 * whole into a buffer of palette indexes and then sampled. A header it cannot use gives an empty
 * optional and unusable bits a null image, so callers skip the bitmap.
 */
#include "picture/emf/emf_dib.h"

#include <algorithm>
#include <bit>

namespace emf {
namespace {

constexpr uint32_t kBiRgb = 0;
constexpr uint32_t kBiRle8 = 1;
constexpr uint32_t kBiRle4 = 2;
constexpr uint32_t kBiBitfields = 3;

// Compression alone decides here, since ReadDibInfo has already refused run-length codes paired
// with the wrong bit depth.
bool RunLength(const DibInfo& info)
{
    return info.compression == kBiRle8 || info.compression == kBiRle4;
}

// Expands run-length data into one palette index per pixel, stored rows bottom first.
// Pixels the data skips keep index 0; data running out ends the bitmap early.
std::vector<uint8_t> ExpandRunLength(const DibInfo& info, const Bytes& bits)
{
    const uint64_t w = uint64_t(info.width), h = uint64_t(info.height);
    const bool four = info.compression == kBiRle4;
    // The whole bitmap is allocated at once. DecodeRunLength caps w*h at kMaxRlePixels before
    // calling, so this is at most 16M bytes.
    std::vector<uint8_t> out(w * h, 0);
    uint64_t x = 0, y = 0, i = 0;
    auto put = [&](uint8_t index) {
        // Runs longer than the row and delta moves can carry x or y past the edge. Those pixels
        // are counted but not stored.
        if (x < w && y < h)
            out[y * w + x] = index;
        ++x;
    };
    while (bits.Has(i, 2) && y < h) {
        const uint8_t count = bits.U8(i), value = bits.U8(i + 1);
        i += 2;
        if (count > 0) {
            for (unsigned k = 0; k < count; ++k)
                put(four ? ((k % 2) ? value & 0x0F : value >> 4) : value);
            continue;
        }
        if (value == 0) {          // end of line
            x = 0;
            ++y;
        } else if (value == 1) {   // end of bitmap
            break;
        } else if (value == 2) {   // move right and up
            if (!bits.Has(i, 2))
                break;
            x += bits.U8(i);
            y += bits.U8(i + 1);
            i += 2;
        } else {                   // literal pixels, padded to a 16-bit boundary
            // Literal runs hold value pixels, one nibble each in RLE4. Example: 5 RLE4 pixels take
            // 3 bytes, and the step past them rounds that up to 4.
            const uint64_t bytes = four ? (value + 1u) / 2 : value;
            if (!bits.Has(i, bytes))
                break;
            for (unsigned k = 0; k < value; ++k)
                put(four ? ((k % 2) ? bits.U8(i + k / 2) & 0x0F : bits.U8(i + k / 2) >> 4) : bits.U8(i + k));
            i += (bytes + 1) & ~uint64_t(1);
        }
    }
    return out;
}

// Scales a masked channel to 0..255, whatever the mask's width.
int Channel(uint32_t pixel, uint32_t mask)
{
    if (mask == 0)
        return 0;
    // Example: mask 0x7C00 gives shift 10 and max 31. A raw value of 31 scales to 255, and 16
    // scales to (4080 + 15) / 31 = 132.
    const int shift = std::countr_zero(mask);
    const uint32_t max = mask >> shift;
    const uint32_t value = (pixel & mask) >> shift;
    return static_cast<int>((uint64_t(value) * 255 + max / 2) / max);
}

std::vector<QRgb> ReadPalette(const Bytes& bmi, uint32_t headerSize, int bitCount,
                              uint32_t used, int entrySize)
{
    // The palette always has 2^bitCount entries, so every index the bits can hold is in range.
    // Entries not stored, or cut off by a short header, stay black. A used count of 0, or one
    // above the maximum, means the full table.
    const uint32_t full = 1u << bitCount;
    const uint32_t count = (used == 0 || used > full) ? full : used;
    std::vector<QRgb> palette(full, qRgb(0, 0, 0));
    for (uint32_t i = 0; i < count; ++i) {
        // Entries start right after the header: 4 bytes each (blue, green, red, unused), or 3
        // bytes for the core header.
        const uint64_t at = uint64_t(headerSize) + uint64_t(i) * entrySize;
        if (!bmi.Has(at, 3))
            break;
        palette[i] = qRgb(bmi.U8(at + 2), bmi.U8(at + 1), bmi.U8(at));
    }
    return palette;
}

QImage DecodeRunLength(const DibInfo& info, const Bytes& bits, const QRect& area)
{
    // Checked before expansion, because ExpandRunLength allocates width*height bytes whatever the
    // requested area is.
    if (uint64_t(info.width) * uint64_t(info.height) > kMaxRlePixels)
        return {};
    const std::vector<uint8_t> indexes = ExpandRunLength(info, bits);
    QImage image(area.size(), QImage::Format_RGB32);
    if (image.isNull())
        return {};
    for (int y = 0; y < area.height(); ++y) {
        // Run-length rows are stored bottom first, so upright row top + y is stored row height - 1
        // - (top + y). Example: height 10, top 2, y 0 gives stored row 7.
        const uint64_t stored = uint64_t(info.height - 1 - (area.top() + y));
        QRgb* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < area.width(); ++x)
            out[x] = info.palette[indexes[stored * uint64_t(info.width) + uint64_t(area.left() + x)]];
    }
    return image;
}

}  // namespace

std::optional<DibInfo> ReadDibInfo(const Bytes& bmi, uint32_t usage)
{
    // Only colour tables of RGB values are accepted. The 12 bytes cover the core header.
    if (usage != kDibRgbColors || !bmi.Has(0, 12))
        return std::nullopt;
    DibInfo info;
    const uint32_t headerSize = bmi.U32(0);
    int64_t height = 0;
    uint32_t used = 0;
    int entrySize = 4;
    // A size of 12 is the core header, with 16-bit unsigned dimensions and 3-byte palette entries.
    // Any size of 40 or more is read by its first 40 bytes, and its palette starts after the full
    // headerSize.
    if (headerSize == 12) {  // BITMAPCOREHEADER
        info.width = bmi.U16(4);
        height = bmi.U16(6);
        info.bitCount = bmi.U16(10);
        entrySize = 3;
    } else {
        if (headerSize < 40 || !bmi.Has(0, 40))
            return std::nullopt;
        info.width = bmi.I32(4);
        height = bmi.I32(8);
        info.bitCount = bmi.U16(14);
        info.compression = bmi.U32(16);
        used = bmi.U32(32);
    }
    // The sign of the height becomes topDown, so height is always positive. It is held in int64 so
    // that negating INT32_MIN cannot overflow.
    info.topDown = height < 0;
    info.height = height < 0 ? -height : height;
    if (info.width <= 0 || info.height <= 0)
        return std::nullopt;

    switch (info.bitCount) {
    case 1: case 4: case 8: {
        // Codes other than RGB are accepted at these depths only as RLE8 at 8 bits or RLE4 at 4
        // bits.
        const bool rle = (info.bitCount == 8 && info.compression == kBiRle8)
            || (info.bitCount == 4 && info.compression == kBiRle4);
        // Run-length bitmaps are always stored bottom row first.
        if (info.compression != kBiRgb && !(rle && !info.topDown))
            return std::nullopt;
        info.palette = ReadPalette(bmi, headerSize, info.bitCount, used, entrySize);
        break;
    }
    case 16:
    case 32:
        if (info.compression == kBiBitfields) {
            // The three masks are read right after the 40-byte fields, whatever headerSize is.
            if (!bmi.Has(40, 12))
                return std::nullopt;
            for (int i = 0; i < 3; ++i)
                info.masks[i] = bmi.U32(40 + 4 * i);
        } else if (info.compression == kBiRgb) {
            if (info.bitCount == 16) {
                // Defaults are 5-5-5 bits for 16-bit pixels and 8-8-8 bits for 32-bit pixels; the
                // top byte is outside every mask.
                info.masks[0] = 0x7C00; info.masks[1] = 0x03E0; info.masks[2] = 0x001F;
            } else {
                info.masks[0] = 0xFF0000; info.masks[1] = 0xFF00; info.masks[2] = 0xFF;
            }
        } else {
            return std::nullopt;
        }
        break;
    case 24:
        if (info.compression != kBiRgb)
            return std::nullopt;
        break;
    default:
        return std::nullopt;
    }
    // Rows are padded to 32 bits. Example: width 3 at 24 bits is 72 bits, rounded up to 96, so
    // stride is 12 bytes.
    info.stride = (uint64_t(info.width) * info.bitCount + 31) / 32 * 4;
    return info;
}

QImage DecodeDib(const DibInfo& info, const Bytes& bits, const QRect& area, bool keepAlpha)
{
    // The area must lie wholly inside the bitmap and stay within kMaxDibPixels, or nothing is
    // decoded.
    if (area.isEmpty() || area.left() < 0 || area.top() < 0
        || area.right() >= info.width || area.bottom() >= info.height
        || uint64_t(area.width()) * uint64_t(area.height()) > kMaxDibPixels)
        return {};
    // Run-length bits get no length check here. Data that runs out just ends the expansion,
    // leaving index 0.
    if (RunLength(info))
        return DecodeRunLength(info, bits, area);
    // Every stored row must be present, as GDI requires of the whole bitmap.
    if (info.stride == 0 || info.stride * uint64_t(info.height) / info.stride != uint64_t(info.height)
        || !bits.Has(0, info.stride * uint64_t(info.height)))
        return {};

    // Alpha is kept only for plain 32-bit pixels. With bitfields, or without keepAlpha, the image
    // is opaque.
    const bool alpha = keepAlpha && info.bitCount == 32 && info.compression == kBiRgb;
    QImage image(area.size(), alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    if (image.isNull())
        return {};
    for (int y = 0; y < area.height(); ++y) {
        const int64_t upright = area.top() + y;
        // Example: in a bottom-up bitmap of height 10, upright row 0 is stored row 9.
        const int64_t stored = info.topDown ? upright : info.height - 1 - upright;
        const uint64_t row = uint64_t(stored) * info.stride;
        QRgb* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < area.width(); ++x) {
            const uint64_t px = uint64_t(area.left()) + x;
            switch (info.bitCount) {
            case 1:
                // The leftmost pixel is the byte's top bit. Example: px 10 reads byte 1, bit 5.
                out[x] = info.palette[(bits.U8(row + px / 8) >> (7 - px % 8)) & 1];
                break;
            case 4:
                // Even pixels take the high nibble and odd pixels the low nibble.
                out[x] = info.palette[(bits.U8(row + px / 2) >> (px % 2 ? 0 : 4)) & 0x0F];
                break;
            case 8:
                out[x] = info.palette[bits.U8(row + px)];
                break;
            case 24: {
                const uint64_t at = row + px * 3;
                // 24-bit pixels are stored blue, green, red.
                out[x] = qRgb(bits.U8(at + 2), bits.U8(at + 1), bits.U8(at));
                break;
            }
            case 16:
            case 32: {
                const uint32_t pixel = info.bitCount == 16 ? bits.U16(row + px * 2) : bits.U32(row + px * 4);
                const int r = Channel(pixel, info.masks[0]);
                const int g = Channel(pixel, info.masks[1]);
                const int b = Channel(pixel, info.masks[2]);
                if (alpha) {
                    const int a = pixel >> 24;
                    // In premultiplied form no colour channel may exceed alpha, so each channel is
                    // clamped to it.
                    out[x] = qRgba(std::min(r, a), std::min(g, a), std::min(b, a), a);
                } else {
                    out[x] = qRgb(r, g, b);
                }
                break;
            }
            }
        }
    }
    return image;
}

}  // namespace emf
