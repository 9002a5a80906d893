#pragma once
// Windows metafiles (WMF, with or without the placeable header) drawn with
// libwmf. Runs only inside the helper process kaltemor-wmf: libwmf crashes,
// loops and grows without bound on hostile files.
#include <cstdint>
#include <string>
#include <vector>

// Neither side of a drawing exceeds this, nor its area kWmfMaxPixels.
inline constexpr uint32_t kWmfMaxSide = 32767;
inline constexpr uint64_t kWmfMaxPixels = uint64_t(64) << 20;

struct WmfPixels {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint32_t> argb;   // 0xFFRRGGBB, row by row from the top
};

// The metafile drawn at its own size (96 dpi) on white; false when libwmf
// cannot read or draw it, or the drawing would be too large.
bool DrawWmf(const std::string& data, WmfPixels& out);
