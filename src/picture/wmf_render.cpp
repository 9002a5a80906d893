#include "picture/wmf_render.h"

#include <cstdlib>
#include <cstring>

#include <libwmf/api.h>
#include <libwmf/gd.h>

namespace {

constexpr double kScreenDpi = 96.0;

// The drawing stays in the session's gd image, which libwmf's API cannot
// free; the helper process ends right after, which frees it.
class WmfSession {
public:
    WmfSession()
    {
        wmfAPI_Options options;
        std::memset(&options, 0, sizeof options);
        options.function = wmf_gd_function;
        const unsigned long flags = WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL | WMF_OPT_NO_ERROR | WMF_OPT_NO_DEBUG;
        if (wmf_api_create(&api, flags, &options) != wmf_E_None) {
            if (api)
                wmf_api_destroy(api);
            api = nullptr;
        }
    }
    WmfSession(const WmfSession&) = delete;
    WmfSession& operator=(const WmfSession&) = delete;

    wmfAPI* api = nullptr;
};

struct PlaceableFrame {
    bool placeable = false;
    int width = 0;    // in metafile units
    int height = 0;
    int unitsPerInch = 0;
};

// The placeable header (key 0x9AC6CDD7) gives the picture's frame.
PlaceableFrame ReadPlaceableFrame(const std::string& data)
{
    PlaceableFrame frame;
    if (data.size() < 22)
        return frame;
    auto u16 = [&](size_t at) { return static_cast<uint8_t>(data[at]) | (static_cast<uint8_t>(data[at + 1]) << 8); };
    auto s16 = [&](size_t at) { return static_cast<int>(static_cast<int16_t>(u16(at))); };
    if (u16(0) != 0xCDD7 || u16(2) != 0x9AC6)
        return frame;
    frame.placeable = true;
    frame.width = std::abs(s16(10) - s16(6));
    frame.height = std::abs(s16(12) - s16(8));
    frame.unitsPerInch = u16(14);
    return frame;
}

} // namespace

bool DrawWmf(const std::string& data, WmfPixels& out)
{
    std::string bytes = data;   // libwmf reads through a non-const pointer
    WmfSession session;
    if (!session.api || data.empty())
        return false;
    wmfAPI* api = session.api;
    if (wmf_mem_open(api, reinterpret_cast<unsigned char*>(bytes.data()), static_cast<long>(bytes.size())) != wmf_E_None)
        return false;
    const PlaceableFrame frame = ReadPlaceableFrame(data);
    if (frame.placeable && (frame.unitsPerInch == 0 || frame.width == 0 || frame.height == 0))
        return false;
    wmfD_Rect bbox;
    unsigned int width = 0, height = 0;
    if (wmf_scan(api, 0, &bbox) != wmf_E_None
        || wmf_display_size(api, &width, &height, kScreenDpi, kScreenDpi) != wmf_E_None)
        return false;
    if (width == 0 || height == 0 || width > kWmfMaxSide || height > kWmfMaxSide
        || uint64_t(width) * height > kWmfMaxPixels)
        return false;

    // libwmf's device units are points measured from the window origin. The
    // whole frame is drawn, not only the part that the records cover.
    if (frame.placeable) {
        bbox.TL = {0, 0};
        bbox.BR = {static_cast<float>(frame.width * 72.0 / frame.unitsPerInch),
                   static_cast<float>(frame.height * 72.0 / frame.unitsPerInch)};
    }
    wmf_gd_t* device = WMF_GD_GetData(api);
    device->type = wmf_gd_image;
    device->bbox = bbox;
    device->width = width;
    device->height = height;
    if (wmf_play(api, 0, &bbox) != wmf_E_None || !device->gd_image)
        return false;
    const int* pixels = wmf_gd_image_pixels(device->gd_image);
    if (!pixels)
        return false;
    // gd's true colour: 7 bits of transparency above red, green and blue.
    out.width = width;
    out.height = height;
    out.argb.resize(size_t(width) * height);
    for (size_t i = 0; i < out.argb.size(); ++i)
        out.argb[i] = 0xFF000000u | (static_cast<uint32_t>(pixels[i]) & 0x00FFFFFFu);
    return true;
}
