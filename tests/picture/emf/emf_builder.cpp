/*
 * Encodes EMF bytes for tests. Fields appends little-endian integers, floats, UTF-16 units and
 * padding to a byte string. EmfBuilder keeps the header fields, the finished records and their
 * count. Build puts the 88-byte header in front and computes its file size and record total from
 * those records. MakeDib and StretchDiBits make bitmap bytes and a record body, which
 * EmfBuilder::Record then wraps.
 */
#include "picture/emf/emf_builder.h"

#include <algorithm>
#include <bit>

// The lowest byte goes first, so 0x01020304 is stored as 04 03 02 01. EMF stores its fields in
// this little-endian order.
Fields& Fields::U32(uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        data_.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    return *this;
}

Fields& Fields::U16(uint16_t v)
{
    data_.push_back(static_cast<char>(v & 0xFF));
    data_.push_back(static_cast<char>(v >> 8));
    return *this;
}

Fields& Fields::U8(uint8_t v)
{
    data_.push_back(static_cast<char>(v));
    return *this;
}

// Writes the float's IEEE bit pattern through U32, so 1.0f becomes 00 00 80 3F.
Fields& Fields::F32(float v)
{
    return U32(std::bit_cast<uint32_t>(v));
}

Fields& Fields::Bytes(const std::string& bytes)
{
    data_ += bytes;
    return *this;
}

// Each UTF-16 code unit, surrogates included, becomes two little-endian bytes.
Fields& Fields::Utf16(const std::u16string& text)
{
    for (char16_t c : text)
        U16(static_cast<uint16_t>(c));
    return *this;
}

// Appends zero bytes until the length is a multiple of four. For example, the 6 bytes of a
// 2-pixel, 24-bit row grow to 8; data that is already aligned is left unchanged.
Fields& Fields::PadTo4()
{
    while (data_.size() % 4 != 0)
        data_.push_back('\0');
    return *this;
}

// Bounds are inclusive pixel edges, so a width of 100 ends at 99. The frame is in hundredths of a
// millimetre: at the default 10 pixels per millimetre, 100 pixels are 10 mm, stored as 1000.
EmfBuilder::EmfBuilder(int width, int height)
    : bounds_{0, 0, width - 1, height - 1}, frame_{0, 0, width * 10, height * 10}
{
}

EmfBuilder& EmfBuilder::Bounds(int32_t l, int32_t t, int32_t r, int32_t b)
{
    bounds_[0] = l; bounds_[1] = t; bounds_[2] = r; bounds_[3] = b;
    return *this;
}

EmfBuilder& EmfBuilder::Frame(int32_t l, int32_t t, int32_t r, int32_t b)
{
    frame_[0] = l; frame_[1] = t; frame_[2] = r; frame_[3] = b;
    return *this;
}

EmfBuilder& EmfBuilder::Device(int32_t px, int32_t py, int32_t mmx, int32_t mmy)
{
    device_[0] = px; device_[1] = py; device_[2] = mmx; device_[3] = mmy;
    return *this;
}

EmfBuilder& EmfBuilder::Handles(uint16_t count)
{
    handles_ = count;
    return *this;
}

// The size field counts the 8-byte type and size words too, so an empty body gives size 8. The
// count feeds the header's record total in Build.
EmfBuilder& EmfBuilder::Record(uint32_t type, const Fields& body)
{
    Fields record;
    record.U32(type).U32(static_cast<uint32_t>(8 + body.Size())).Bytes(body.Data());
    records_ += record.Data();
    ++recordCount_;
    return *this;
}

// Each word keeps only its low 32 bits, so -1 is written as FF FF FF FF, and values up to
// 0xFFFFFFFF fit as unsigned.
EmfBuilder& EmfBuilder::Record(uint32_t type, std::initializer_list<int64_t> words)
{
    Fields body;
    for (int64_t w : words)
        body.U32(static_cast<uint32_t>(w));
    return Record(type, body);
}

// No size is computed, but the record count still grows by one, so the header total treats the raw
// bytes as one record.
EmfBuilder& EmfBuilder::Raw(const std::string& bytes)
{
    records_ += bytes;
    ++recordCount_;
    return *this;
}

// Body: handle index, brush style, colour, hatch.
EmfBuilder& EmfBuilder::SolidBrush(uint32_t index, uint32_t color)
{
    return Record(39, {index, 0 /* BS_SOLID */, color, 0});
}

// Body: handle index, pen style, width as an x,y pair with y zero, colour.
EmfBuilder& EmfBuilder::Pen(uint32_t index, uint32_t style, int32_t width, uint32_t color)
{
    return Record(38, {index, style, width, 0, color});
}

EmfBuilder& EmfBuilder::Select(uint32_t index)
{
    return Record(37, {index});
}

EmfBuilder& EmfBuilder::Rectangle(int32_t l, int32_t t, int32_t r, int32_t b)
{
    return Record(43, {l, t, r, b});
}

EmfBuilder& EmfBuilder::NoPen()
{
    return Select(0x80000008);
}

// The header counts as a record itself, hence the +1; EMR_EOF adds one more. EOF fields: type 14,
// size 20, no palette entries, palette offset 16, and the trailing copy of the size, 20.
std::string EmfBuilder::Build(bool withEof) const
{
    std::string records = records_;
    uint32_t count = recordCount_ + 1;
    if (withEof) {
        Fields eof;
        eof.U32(14).U32(20).U32(0).U32(16).U32(20);  // no palette entries
        records += eof.Data();
        ++count;
    }
    Fields header;
    // Type 1 with a fixed size of 88 leaves no room for a description or optional header fields.
    // The file size is 88 plus all record bytes; for example, one rectangle without EOF gives 88 +
    // 24.
    header.U32(1).U32(88);
    for (int32_t v : bounds_) header.I32(v);
    for (int32_t v : frame_) header.I32(v);
    header.U32(0x464D4520).U32(0x10000)
        .U32(static_cast<uint32_t>(88 + records.size())).U32(count)
        .U16(handles_).U16(0)
        .U32(0).U32(0).U32(0)  // no description, no palette
        .I32(device_[0]).I32(device_[1]).I32(device_[2]).I32(device_[3]);
    return header.Data() + records;
}

DibFixture MakeDib(int bitCount, bool topDown, int width, const std::vector<uint32_t>& pixels)
{
    // Integer division: pixels beyond a whole number of rows are dropped.
    const int height = static_cast<int>(pixels.size()) / width;
    std::vector<uint32_t> palette;
    // The palette holds each distinct colour once, in order of first appearance. Callers must keep
    // the number of distinct colours within 2^bitCount, because an index is packed with bitCount
    // bits only.
    if (bitCount <= 8)
        for (uint32_t p : pixels)
            if (std::find(palette.begin(), palette.end(), p) == palette.end())
                palette.push_back(p);

    Fields info;
    // BITMAPINFOHEADER: size 40, a negative height for top-down rows, one plane, uncompressed, no
    // image size or resolution, and the palette length as the colours used. Palette entries follow
    // as blue, green, red, zero.
    info.U32(40).I32(width).I32(topDown ? -height : height).U16(1).U16(static_cast<uint16_t>(bitCount))
        .U32(0).U32(0).U32(0).U32(0).U32(static_cast<uint32_t>(palette.size())).U32(0);
    for (uint32_t c : palette)
        info.U8(c & 0xFF).U8((c >> 8) & 0xFF).U8((c >> 16) & 0xFF).U8(0);

    Fields bits;
    // Bottom-up bitmaps store the last upright row first, so with 2 rows, stored row 0 takes the
    // pixels of row 1.
    for (int stored = 0; stored < height; ++stored) {
        const int row = topDown ? stored : height - 1 - stored;
        Fields line;
        uint32_t acc = 0;
        int accBits = 0;
        for (int x = 0; x < width; ++x) {
            const uint32_t c = pixels[static_cast<size_t>(row * width + x)];
            const uint8_t r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
            if (bitCount <= 8) {
                const uint32_t index = static_cast<uint32_t>(
                    std::find(palette.begin(), palette.end(), c) - palette.begin());
                // Indices are packed from the high bits down: at 4 bpp, indices 1 then 2 give the
                // byte 0x12.
                acc = (acc << bitCount) | index;
                accBits += bitCount;
                if (accBits == 8) {
                    line.U8(static_cast<uint8_t>(acc));
                    acc = 0;
                    accBits = 0;
                }
            } else if (bitCount == 16) {
                // Five bits per channel, with red in the highest group: 0xFF0000 becomes 0x7C00.
                line.U16(static_cast<uint16_t>(((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3)));
            } else if (bitCount == 24) {
                line.U8(b).U8(g).U8(r);
            } else {
                line.U8(b).U8(g).U8(r).U8(0);
            }
        }
        // A partly filled last byte is shifted up so its pixels sit in the top bits. Two 1-bit
        // pixels 1,0 give acc 2, which is stored as 0x80.
        if (accBits > 0)
            line.U8(static_cast<uint8_t>(acc << (8 - accBits)));
        line.PadTo4();
        bits.Bytes(line.Data());
    }
    return {info.Data(), bits.Data()};
}

Fields StretchDiBits(const DibFixture& dib, int32_t width, int32_t height,
                     int32_t x, int32_t y, int32_t cx, int32_t cy)
{
    // Offsets count from the record start. The 80 covers the 8-byte type and size that Record adds
    // plus the 72 bytes of fixed fields written here. The header follows at 80, and the pixel rows
    // follow right after it.
    const uint32_t offBmi = 80;
    const uint32_t offBits = offBmi + static_cast<uint32_t>(dib.info.size());
    Fields body;
    // The source is the whole bitmap, from 0,0 with size width x height. It is drawn at x,y with
    // size cx,cy, and the bounds run from x,y to x+cx,y+cy.
    body.I32(x).I32(y).I32(x + cx).I32(y + cy)        // bounds
        .I32(x).I32(y).I32(0).I32(0).I32(width).I32(height)
        .U32(offBmi).U32(static_cast<uint32_t>(dib.info.size()))
        .U32(offBits).U32(static_cast<uint32_t>(dib.bits.size()))
        .U32(0 /* DIB_RGB_COLORS */).U32(0x00CC0020 /* SRCCOPY */)
        .I32(cx).I32(cy)
        .Bytes(dib.info).Bytes(dib.bits);
    return body;
}
