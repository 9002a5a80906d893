#include "picture/wmf_picture.h"

#include <cstdint>

#include "platform/child_process.h"
#include "platform/exception.h"
#include "platform/paths.h"
#include "picture/wmf_render.h"

namespace {

const char* const kInvalidMetafile = "メタファイルが不正です";
const char* const kHelperName = "kaltemor-wmf";
// Address space of the helper: its largest picture (256 MiB of pixels) and
// libwmf's own needs fit; the file that made libwmf grow to 1.9 GB does not.
constexpr uint64_t kHelperMemory = uint64_t(768) << 20;

std::chrono::milliseconds gTimeLimit{3000};

// The folder of the running executable, with its trailing "/".
std::string ExecutableFolder()
{
    const std::string path = ExePath();
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

} // namespace

void SetWmfTimeLimit(std::chrono::milliseconds limit)
{
    gTimeLimit = limit;
}

QImage RenderWmf(const std::string& data)
{
    if (data.empty())
        throw Exception(kInvalidMetafile);
    const std::string folder = ExecutableFolder();
    if (folder.empty())
        throw Exception(kInvalidMetafile);
    const ChildLimits limits{static_cast<uint64_t>((gTimeLimit.count() + 999) / 1000), kHelperMemory, gTimeLimit};
    ChildProcess child(folder + kHelperName, {}, data, limits);
    if (!child.Started())
        throw Exception(kInvalidMetafile);

    uint32_t size[2] = {0, 0};
    if (!child.ReadExactly(size, sizeof size))
        throw Exception(kInvalidMetafile);
    const uint32_t width = size[0], height = size[1];
    if (width == 0 || height == 0 || width > kWmfMaxSide || height > kWmfMaxSide
        || uint64_t(width) * height > kWmfMaxPixels)
        throw Exception(kInvalidMetafile);
    QImage image(static_cast<int>(width), static_cast<int>(height), QImage::Format_RGB32);
    if (image.isNull()
        || !child.ReadExactly(image.bits(), static_cast<size_t>(image.sizeInBytes()))
        || !child.ExitedCleanly())
        throw Exception(kInvalidMetafile);
    return image;
}
