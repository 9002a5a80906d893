#include "picture/wmf_picture.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <libwmf/api.h>
#include <libwmf/gd.h>

#include <QByteArrayView>

#include "platform/exception.h"

namespace {

const char* const kInvalidMetafile = "メタファイルが不正です";
// A drawing larger than this (in bytes of 32-bit pixels) is refused.
constexpr qint64 kMaxBitmapBytes = qint64(1) << 30;
constexpr double kScreenDpi = 96.0;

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
    ~WmfSession() { Close(); }
    // The gd device writes its output while libwmf is torn down.
    void Close()
    {
        if (api)
            wmf_api_destroy(api);
        api = nullptr;
    }
    WmfSession(const WmfSession&) = delete;
    WmfSession& operator=(const WmfSession&) = delete;

    wmfAPI* api = nullptr;
};

// Called by the gd device with pieces of the PNG it writes; must not throw.
int CollectOutput(void* context, char* buffer, int length)
{
    try {
        static_cast<std::string*>(context)->append(buffer, static_cast<size_t>(length));
    } catch (...) {
        return 0;
    }
    return length;
}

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

QImage RenderWmf(const std::string& data)
{
    // Both outlive the session: libwmf reads the bytes and writes the PNG
    // until it is destroyed.
    std::string bytes = data;   // libwmf reads through a non-const pointer
    std::string png;
    WmfSession session;
    if (!session.api || data.empty())
        throw Exception(kInvalidMetafile);
    wmfAPI* api = session.api;
    if (wmf_mem_open(api, reinterpret_cast<unsigned char*>(bytes.data()), static_cast<long>(bytes.size())) != wmf_E_None)
        throw Exception(kInvalidMetafile);
    const PlaceableFrame frame = ReadPlaceableFrame(data);
    if (frame.placeable && (frame.unitsPerInch == 0 || frame.width == 0 || frame.height == 0))
        throw Exception(kInvalidMetafile);
    wmfD_Rect bbox;
    unsigned int width = 0, height = 0;
    if (wmf_scan(api, 0, &bbox) != wmf_E_None
        || wmf_display_size(api, &width, &height, kScreenDpi, kScreenDpi) != wmf_E_None)
        throw Exception(kInvalidMetafile);
    if (width == 0 || height == 0 || qint64(width) * height * 4 > kMaxBitmapBytes)
        throw Exception(kInvalidMetafile);

    // libwmf's device units are points measured from the window origin. The
    // whole frame is drawn, not only the part that the records cover.
    if (frame.placeable) {
        bbox.TL = {0, 0};
        bbox.BR = {static_cast<float>(frame.width * 72.0 / frame.unitsPerInch),
                   static_cast<float>(frame.height * 72.0 / frame.unitsPerInch)};
    }
    // The drawing leaves libwmf as PNG through our sink: an in-memory gd image
    // could not be freed through libwmf's API.
    wmf_gd_t* device = WMF_GD_GetData(api);
    device->type = wmf_gd_png;
    device->flags |= WMF_GD_OUTPUT_MEMORY | WMF_GD_OWN_BUFFER;
    device->sink.context = &png;
    device->sink.function = CollectOutput;
    device->bbox = bbox;
    device->width = width;
    device->height = height;
    if (wmf_play(api, 0, &bbox) != wmf_E_None)
        throw Exception(kInvalidMetafile);
    session.Close();
    QImage image = QImage::fromData(QByteArrayView(png.data(), static_cast<qsizetype>(png.size())), "PNG");
    if (image.isNull() || image.width() != static_cast<int>(width) || image.height() != static_cast<int>(height))
        throw Exception(kInvalidMetafile);
    return image.convertToFormat(QImage::Format_RGB32);
}
