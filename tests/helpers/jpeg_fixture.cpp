/*
 * Produces real JPEG bytes through libjpeg's in-memory destination, rewrites the frame size in
 * JPEG bytes, and builds 24-bit BMP files. EncodeTestJpeg owns the compressor, the row buffer and
 * the output buffer, and hands them to Compress, which fills each row from the pixel callback. A
 * libjpeg error jumps back through FixtureError to the setjmp in Compress; EncodeTestJpeg then
 * destroys the compressor, frees the output and throws. WithFrameSize walks the marker segments
 * until it reaches a frame header, and BuildBmp writes its headers with PutLE.
 */
#include "helpers/jpeg_fixture.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <vector>

#include <jpeglib.h>

namespace {

// mgr must be the first member, because cinfo->err points at mgr and FixtureErrorExit casts that
// pointer back to the whole struct.
struct FixtureError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

void FixtureErrorExit(j_common_ptr cinfo)
{
    // Replaces libjpeg's error_exit, which must not return. Making setjmp return 1 sends Compress
    // down its false branch.
    std::longjmp(reinterpret_cast<FixtureError*>(cinfo->err)->jump, 1);
}

uint8_t Luminance(uint32_t c)
{
    const int r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
    // Weights of 0.299, 0.587 and 0.114 in thousandths, with +500 for rounding. Pure red 0xFF0000
    // gives (76245 + 500) / 1000 = 76.
    return static_cast<uint8_t>((r * 299 + g * 587 + b * 114 + 500) / 1000);
}

// Keeps only trivially destructible locals: libjpeg leaves through longjmp on failure.
bool Compress(jpeg_compress_struct& cinfo, FixtureError& err, int width, int height, const PixelColour& pixel,
              const JpegOptions& options, std::vector<JSAMPLE>& row, unsigned char** out, unsigned long* outSize)
{
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = FixtureErrorExit;
    // Must be armed before any libjpeg call that can fail.
    if (setjmp(err.jump))
        return false;
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, out, outSize);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    // Grey wins when both grey and cmyk are set.
    const int components = options.grey ? 1 : options.cmyk ? 4 : 3;
    cinfo.input_components = components;
    cinfo.in_color_space = options.grey ? JCS_GRAYSCALE : options.cmyk ? JCS_CMYK : JCS_RGB;
    // jpeg_set_defaults reads in_color_space, so that must be set first. Quality and progression
    // override the defaults, so they must come after.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, options.quality, TRUE);
    if (options.progressive)
        jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        const int y = static_cast<int>(cinfo.next_scanline);
        for (int x = 0; x < width; ++x) {
            const uint32_t c = pixel(x, y);
            if (options.grey) {
                row[x] = Luminance(c);
            } else if (options.cmyk) {
                // Inverted ink: 255 - (255 - R) for C, M, Y; K 0 stored as 255.
                row[4 * x] = (c >> 16) & 0xFF;
                row[4 * x + 1] = (c >> 8) & 0xFF;
                row[4 * x + 2] = c & 0xFF;
                row[4 * x + 3] = 0xFF;
            } else {
                row[3 * x] = (c >> 16) & 0xFF;
                row[3 * x + 1] = (c >> 8) & 0xFF;
                row[3 * x + 2] = c & 0xFF;
            }
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    return true;
}

void PutLE(std::string& s, size_t at, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        s[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

} // namespace

std::string EncodeTestJpeg(int width, int height, uint32_t colour, bool progressive, bool grey, int quality)
{
    return EncodeTestJpeg(width, height, [colour](int, int) { return colour; },
                          JpegOptions{progressive, grey, quality});
}

std::string EncodeTestJpeg(int width, int height, const PixelColour& pixel, const JpegOptions& options)
{
    if (width <= 0 || height <= 0)
        throw std::invalid_argument("EncodeTestJpeg: empty picture");
    jpeg_compress_struct cinfo{};
    FixtureError err{};
    std::vector<JSAMPLE> row(static_cast<size_t>(width) * 4);
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    // The locals with destructors live here, outside the path that longjmp can skip.
    const bool ok = Compress(cinfo, err, width, height, pixel, options, row, &out, &outSize);
    std::string bytes;
    if (ok)
        bytes.assign(reinterpret_cast<const char*>(out), outSize);
    // Runs on failure too, since jpeg_mem_dest may already have allocated out.
    jpeg_destroy_compress(&cinfo);
    std::free(out);
    if (!ok)
        throw std::runtime_error("EncodeTestJpeg: libjpeg error " + std::to_string(err.mgr.msg_code));
    return bytes;
}

std::string WithFrameSize(std::string jpeg, int width, int height)
{
    size_t i = 2;
    // Starts after SOI and needs i + 9 bytes, so the width bytes at i + 8 exist. The loop stops at
    // the first byte that is not FF.
    while (i + 9 <= jpeg.size() && static_cast<uint8_t>(jpeg[i]) == 0xFF) {
        const uint8_t marker = static_cast<uint8_t>(jpeg[i + 1]);
        const size_t length = (static_cast<uint8_t>(jpeg[i + 2]) << 8) | static_cast<uint8_t>(jpeg[i + 3]);
        // C4 (DHT), C8 (JPG) and CC (DAC) share the range but are not frame headers.
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            // FF Cn, length(2), precision(1), height(2), width(2)
            jpeg[i + 5] = static_cast<char>((height >> 8) & 0xFF);
            jpeg[i + 6] = static_cast<char>(height & 0xFF);
            jpeg[i + 7] = static_cast<char>((width >> 8) & 0xFF);
            jpeg[i + 8] = static_cast<char>(width & 0xFF);
            return jpeg;
        }
        // The segment length counts itself but not the 2-byte marker.
        i += 2 + length;
    }
    throw std::runtime_error("WithFrameSize: no frame header");
}

std::string BuildBmp(int width, int height, uint32_t colour)
{
    // Rows are padded to a multiple of 4 bytes: width 5 gives 15 bytes, rounded up to 16.
    const size_t stride = (static_cast<size_t>(width) * 3 + 3) & ~size_t(3);
    const size_t pixels = stride * static_cast<size_t>(height);
    std::string bmp(54 + pixels, '\0');
    bmp[0] = 'B';
    bmp[1] = 'M';
    // The file size goes at offset 2.
    PutLE(bmp, 2, static_cast<uint32_t>(bmp.size()), 4);
    PutLE(bmp, 10, 54, 4);             // offset of the pixels
    PutLE(bmp, 14, 40, 4);             // BITMAPINFOHEADER
    PutLE(bmp, 18, static_cast<uint32_t>(width), 4);
    PutLE(bmp, 22, static_cast<uint32_t>(height), 4);
    PutLE(bmp, 26, 1, 2);              // planes
    PutLE(bmp, 28, 24, 2);             // bits per pixel
    PutLE(bmp, 34, static_cast<uint32_t>(pixels), 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // A positive height means the rows are stored bottom-up; with a single colour the row
            // order makes no difference. Each pixel is stored as blue, green, red.
            const size_t at = 54 + static_cast<size_t>(y) * stride + static_cast<size_t>(x) * 3;
            bmp[at] = static_cast<char>(colour & 0xFF);
            bmp[at + 1] = static_cast<char>((colour >> 8) & 0xFF);
            bmp[at + 2] = static_cast<char>((colour >> 16) & 0xFF);
        }
    return bmp;
}
