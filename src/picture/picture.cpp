/*
 * Loads a picture file chosen by its extension. Unknown extensions are rejected before the file is
 * read; otherwise the whole file is read, up to 1 GiB. JPEG data goes to TJPEGImage, which decodes
 * later; BMP and ICO go through Qt's image reader, and EMF and WMF are rendered, each ending as a
 * TBitmapPicture that holds a finished QImage. TBitmapPicture only hands back that image, so its
 * Bitmap ignores progress.
 */
#include "picture/picture.h"

#include <string_view>

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>

#include "picture/emf/emf_player.h"
#include "picture/wmf_picture.h"
#include "platform/ascii.h"
#include "platform/exception.h"
#include "platform/file_io.h"

namespace {

// A picture file above this size is not read into memory.
constexpr uint64_t kMaxFileBytes = uint64_t(1) << 30;
// Qt's readers refuse images above this many megabytes.
constexpr int kReaderAllocationLimitMb = 1024;

std::string CannotOpen(const std::string& path)
{
    return FormatMessage("ファイル %s は開けません", path);
}

// What follows the last "." of the file name, as written.
std::string ExtensionOf(const std::string& path)
{
    // Only a dot inside the last path component counts: "/a.b/c" gives nameStart 5 and dot 2, so
    // the result is empty; "x.JPG" gives "JPG", and "file." gives an empty string.
    const size_t slash = path.rfind('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || dot < nameStart)
        return {};
    return path.substr(dot + 1);
}

// The whole file; only regular files are read, so a folder or a pipe with a
// picture's name fails like a missing file instead of blocking.
std::string ReadPictureFile(const std::string& path)
{
    std::optional<std::string> data = ReadRegularFile(path, kMaxFileBytes);
    if (!data)
        throw Exception(CannotOpen(path));
    return std::move(*data);
}

QImage ReadWithQt(const std::string& data, const char* format, const char* invalidText)
{
    // fromRawData does not copy, so `data` must outlive the reader; it does, since it is a
    // parameter alive for the whole call.
    QByteArray bytes = QByteArray::fromRawData(data.data(), static_cast<qsizetype>(data.size()));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    // The format comes from the extension alone, so a ".bmp" file holding other image data fails
    // instead of being decoded as that other format.
    reader.setDecideFormatFromContent(false);
    reader.setAllocationLimit(kReaderAllocationLimitMb);
    QImage image = reader.read();
    if (image.isNull())
        throw Exception(invalidText);
    return image;
}

} // namespace

TPicture::~TPicture() = default;

std::shared_ptr<TPicture> TPicture::LoadFromFile(const std::string& path)
{
    const std::string extension = ExtensionOf(path);
    const auto is = [&](std::string_view kind) { return EqualsIgnoringAsciiCase(extension, kind); };
    // Checking the extension first means an unsupported file is never read into memory.
    const bool known = is("jpg") || is("jpeg") || is("bmp") || is("ico") || is("wmf") || is("emf");
    if (!known)
        throw Exception(FormatMessage("拡張子 .%s の画像形式は処理できません", extension));

    std::string data = ReadPictureFile(path);
    if (is("jpg") || is("jpeg"))
        return std::make_shared<TJPEGImage>(std::move(data));
    if (is("bmp"))
        return std::make_shared<TBitmapPicture>(ReadWithQt(data, "bmp", "ビットマップが不正です"));
    if (is("ico"))
        return std::make_shared<TBitmapPicture>(ReadWithQt(data, "ico", "アイコンが不正です"));
    if (is("emf"))
        return std::make_shared<TBitmapPicture>(RenderEmf(data));
    // Only "wmf" is left here, since every other accepted extension returned above.
    return std::make_shared<TBitmapPicture>(RenderWmf(data));
}

TBitmapPicture::TBitmapPicture(QImage image) : image_(std::move(image)) {}

int TBitmapPicture::Width() const
{
    return image_.width();
}

int TBitmapPicture::Height() const
{
    return image_.height();
}

const QImage& TBitmapPicture::Bitmap(const Progress&)
{
    return image_;
}

bool TBitmapPicture::IsDecoded() const
{
    return true;
}
