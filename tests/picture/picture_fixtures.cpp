/*
 * Builds small in-memory image files for picture tests: placeable WMF metafiles, a single-image
 * 32-bit ICO and an EMF filled with one colour. Every multi-byte field is written little-endian
 * through Put16 and Put32. The record builders compute their own size fields, so callers supply
 * only record types and parameter words. BuildWmf places the caller's records between window setup
 * and an end record. It then prefixes the placeable and standard headers, whose size fields depend
 * on the assembled records.
 */
#include "picture/picture_fixtures.h"

namespace {

void Put16(std::string& s, int v)
{
    // The low byte comes first (little-endian), so 0x1234 is written as 34 12.
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
}

void Put32(std::string& s, uint32_t v)
{
    // The low 16-bit half is written before the high half, keeping the whole value little-endian.
    Put16(s, static_cast<int>(v & 0xFFFF));
    Put16(s, static_cast<int>(v >> 16));
}

std::string PlaceableHeader(int width, int height)
{
    std::string h;
    Put32(h, 0x9AC6CDD7);   // key
    Put16(h, 0);            // handle
    Put16(h, 0);            // bounding box: left, top, right, bottom
    Put16(h, 0);
    Put16(h, width);
    Put16(h, height);
    Put16(h, 96);           // units per inch: one unit is one screen pixel
    Put32(h, 0);            // reserved
    // The checksum XORs the ten 16-bit words written so far (20 bytes). The loop relies on h
    // having an even length.
    int checksum = 0;
    for (size_t i = 0; i < h.size(); i += 2)
        checksum ^= static_cast<uint8_t>(h[i]) | (static_cast<uint8_t>(h[i + 1]) << 8);
    Put16(h, checksum);
    return h;
}

} // namespace

std::string WmfRecord(int function, std::initializer_list<int> words, const std::string& raw)
{
    std::string body;
    for (int w : words)
        Put16(body, w);
    body += raw;
    // Records are measured in 16-bit words, so an odd-length raw tail is padded with a zero byte.
    if (body.size() % 2)
        body += '\0';
    std::string s;
    // The size counts three words for the size and function fields plus the body. A four-word
    // RECTANGLE therefore has size 7.
    Put32(s, static_cast<uint32_t>(3 + body.size() / 2));
    Put16(s, function);
    return s + body;
}

std::string BuildWmf(int width, int height, const std::string& records)
{
    // The window origin is 0,0 and the extent is height then width, with y before x as the
    // comments note. This maps one logical unit to one pixel.
    std::string all = WmfRecord(0x020B, {0, 0})          // SETWINDOWORG y, x
        + WmfRecord(0x020C, {height, width})              // SETWINDOWEXT y, x
        + records + WmfRecord(0x0000, {});                // EOF
    std::string header;
    Put16(header, 1);        // memory metafile
    Put16(header, 9);        // header size in words
    Put16(header, 0x0300);   // version
    // 18 bytes is this 9-word header itself, so the value is the whole metafile after the
    // placeable header, in words.
    Put32(header, static_cast<uint32_t>((18 + all.size()) / 2));
    Put16(header, 4);        // objects
    Put32(header, static_cast<uint32_t>(all.size() / 2));   // largest record in words, at most
    Put16(header, 0);
    return PlaceableHeader(width, height) + header + all;
}

std::string BuildWmfWithRectangle(int width, int height, int left, int top, int right, int bottom, uint32_t colour)
{
    // The colour is 0xRRGGBB. The COLORREF is split into two words: red | green << 8, then blue.
    const int red = (colour >> 16) & 0xFF, green = (colour >> 8) & 0xFF, blue = colour & 0xFF;
    return BuildWmf(width, height,
                    WmfRecord(0x02FC, {0, red | (green << 8), blue, 0})     // CREATEBRUSHINDIRECT solid, COLORREF, hatch
                        + WmfRecord(0x012D, {0})                            // SELECTOBJECT brush
                        + WmfRecord(0x02FA, {5, 0, 0, 0, 0})                // CREATEPENINDIRECT PS_NULL
                        + WmfRecord(0x012D, {1})                            // SELECTOBJECT pen
                        + WmfRecord(0x041B, {bottom, right, top, left}));   // RECTANGLE
}

std::string BuildIco(int size, uint32_t colour)
{
    // The AND mask uses one bit per pixel with rows padded to 32 bits. Size 16 gives (47 / 32) * 4
    // = 4 bytes per row.
    const int maskStride = ((size + 31) / 32) * 4;
    // The image size is a 40-byte header, 4 bytes per pixel and the mask. Size 16 gives 40 + 1024
    // + 64 = 1128.
    const uint32_t imageBytes = 40 + static_cast<uint32_t>(size * size * 4 + maskStride * size);
    std::string ico;
    Put16(ico, 0);
    Put16(ico, 1);           // icon
    Put16(ico, 1);           // one image
    ico += static_cast<char>(size);
    ico += static_cast<char>(size);
    ico += '\0';             // colours in palette
    ico += '\0';
    Put16(ico, 1);           // planes
    Put16(ico, 32);          // bits per pixel
    Put32(ico, imageBytes);
    // Offset 22 is the 6-byte directory header plus one 16-byte directory entry.
    Put32(ico, 22);          // offset of the image
    Put32(ico, 40);          // BITMAPINFOHEADER; height covers colour and mask
    Put32(ico, static_cast<uint32_t>(size));
    Put32(ico, static_cast<uint32_t>(size * 2));
    Put16(ico, 1);
    Put16(ico, 32);
    for (int i = 0; i < 6; ++i)
        Put32(ico, 0);
    for (int i = 0; i < size * size; ++i)
        Put32(ico, 0xFF000000u | (colour & 0xFFFFFFu));
    ico += std::string(static_cast<size_t>(maskStride * size), '\0');   // all opaque
    return ico;
}

namespace {

void EmfRecord(std::string& s, uint32_t type, std::initializer_list<uint32_t> words)
{
    Put32(s, type);
    // The size is in bytes: 8 for type and size, plus 4 per parameter word.
    Put32(s, static_cast<uint32_t>(8 + 4 * words.size()));
    for (uint32_t w : words)
        Put32(s, w);
}

} // namespace

std::string BuildEmfFilled(int width, int height, uint32_t colour)
{
    // This swaps 0xRRGGBB into the COLORREF byte order 0x00BBGGRR, so 0xFF0000 becomes 0x0000FF.
    const uint32_t colorref = ((colour >> 16) & 0xFF) | (colour & 0xFF00) | ((colour & 0xFF) << 16);
    std::string records;
    EmfRecord(records, 39, {1, 0, colorref, 0});                            // CREATEBRUSHINDIRECT solid
    EmfRecord(records, 37, {1});                                            // SELECTOBJECT brush
    EmfRecord(records, 37, {0x80000008});                                   // SELECTOBJECT NULL_PEN
    EmfRecord(records, 43, {0, 0, uint32_t(width), uint32_t(height)});      // RECTANGLE
    EmfRecord(records, 14, {0, 16, 20});                                    // EOF

    std::string header;
    // The header record is 8 bytes plus 20 words of 4 bytes, which is 88. total is therefore the
    // size of the whole file in bytes.
    const uint32_t total = static_cast<uint32_t>(88 + records.size());
    // The reference device is 1000 x 1000 pixels over 100 x 100 mm, so one pixel is 0.1 mm, or 10
    // frame units. The record count 6 is this header plus the five records above.
    EmfRecord(header, 1, {0, 0, uint32_t(width - 1), uint32_t(height - 1),  // bounds (pixels)
                          0, 0, uint32_t(width * 10 - 1), uint32_t(height * 10 - 1),  // frame (0.01 mm)
                          0x464D4520, 0x00010000, total, 6,
                          2,                                                // handles; reserved 0
                          0, 0, 0,                                          // description, palette
                          1000, 1000, 100, 100});                           // device pixels and millimetres
    return header + records;
}
