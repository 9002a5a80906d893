#pragma once
// Builds small Enhanced Metafiles byte by byte for the player's tests.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

// Little-endian fields of one record's body.
class Fields {
public:
    Fields& U32(uint32_t v);
    Fields& I32(int32_t v) { return U32(static_cast<uint32_t>(v)); }
    Fields& U16(uint16_t v);
    Fields& I16(int16_t v) { return U16(static_cast<uint16_t>(v)); }
    Fields& U8(uint8_t v);
    Fields& F32(float v);
    Fields& Bytes(const std::string& bytes);
    Fields& Utf16(const std::u16string& text);   // the units, no terminator
    Fields& PadTo4();
    const std::string& Data() const { return data_; }
    size_t Size() const { return data_.size(); }

private:
    std::string data_;
};

// COLORREF of red, green, blue.
constexpr uint32_t Rgb(uint8_t r, uint8_t g, uint8_t b) { return r | (g << 8) | (uint32_t(b) << 16); }

class EmfBuilder {
public:
    // A picture of width x height pixels on a 10 pixels-per-millimetre reference device.
    EmfBuilder(int width = 100, int height = 100);

    EmfBuilder& Bounds(int32_t l, int32_t t, int32_t r, int32_t b);
    EmfBuilder& Frame(int32_t l, int32_t t, int32_t r, int32_t b);
    EmfBuilder& Device(int32_t px, int32_t py, int32_t mmx, int32_t mmy);
    EmfBuilder& Handles(uint16_t count);

    // A record: type, size (8 + body), body.
    EmfBuilder& Record(uint32_t type, const Fields& body);
    EmfBuilder& Record(uint32_t type, std::initializer_list<int64_t> words);
    // Bytes appended as they are, for malformed records.
    EmfBuilder& Raw(const std::string& bytes);

    // Common records.
    EmfBuilder& SolidBrush(uint32_t index, uint32_t color);
    EmfBuilder& Pen(uint32_t index, uint32_t style, int32_t width, uint32_t color);
    EmfBuilder& Select(uint32_t index);
    EmfBuilder& Rectangle(int32_t l, int32_t t, int32_t r, int32_t b);
    EmfBuilder& NoPen();  // selects the stock NULL_PEN

    // The file: header, the records, and EMR_EOF unless left out.
    std::string Build(bool withEof = true) const;

private:
    int32_t bounds_[4];
    int32_t frame_[4];
    int32_t device_[4] = {1000, 1000, 100, 100};
    uint16_t handles_ = 16;
    std::string records_;
    uint32_t recordCount_ = 0;
};

// A BITMAPINFOHEADER with its colour table, and the pixel rows, of a bitmap
// whose upright pixels are given row by row as 0xRRGGBB.
struct DibFixture {
    std::string info;
    std::string bits;
};
DibFixture MakeDib(int bitCount, bool topDown, int width, const std::vector<uint32_t>& pixels);

// An EMR_STRETCHDIBITS record body drawing the whole bitmap into the destination.
Fields StretchDiBits(const DibFixture& dib, int32_t width, int32_t height,
                     int32_t x, int32_t y, int32_t cx, int32_t cy);
