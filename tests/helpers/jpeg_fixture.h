#pragma once
// Real JPEG (and BMP) bytes for tests, made with libjpeg; no Qt here.
#include <cstdint>
#include <functional>
#include <string>

// Colours are 0xRRGGBB (a QRgb without alpha; the top byte is ignored).
using PixelColour = std::function<uint32_t(int x, int y)>;

struct JpegOptions {
    bool progressive = false;
    bool grey = false;        // one grey component, the luminance of each colour
    int quality = 90;
    bool cmyk = false;        // four components as Adobe writes them (inverted, no black)
};

// A whole picture of one colour.
std::string EncodeTestJpeg(int width, int height, uint32_t colour, bool progressive = false,
                           bool grey = false, int quality = 90);
// A picture whose pixels come from `pixel`.
std::string EncodeTestJpeg(int width, int height, const PixelColour& pixel, const JpegOptions& options = {});

// Overwrites the width and height of the frame header (SOF0..SOF15 except DHT/JPG/DAC),
// so a small file can claim any size. Throws std::runtime_error when there is no frame header.
std::string WithFrameSize(std::string jpeg, int width, int height);

// An uncompressed 24-bit bottom-up BMP file of one colour.
std::string BuildBmp(int width, int height, uint32_t colour);
