// The JPEG header load and the first decode with the preview's settings.
#include <cstdint>
#include <cstddef>
#include <string>

#include "platform/exception.h"
#include "picture/picture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    try {
        TJPEGImage picture(std::string(reinterpret_cast<const char*>(data), size));
        picture.SetJPEGOption();
        // Keep runs fast: the decoder's memory cap turns huge frames into errors anyway.
        if (static_cast<int64_t>(picture.Width()) * picture.Height() > 4'000'000)
            return 0;
        picture.Bitmap();
    } catch (const Exception&) {
    }
    return 0;
}
