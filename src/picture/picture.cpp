#include "picture/picture.h"

#include <algorithm>
#include <cerrno>

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "picture/emf/emf_player.h"
#include "platform/exception.h"
#include "picture/wmf_picture.h"

namespace {

// A picture file above this size is not read into memory.
constexpr off_t kMaxFileBytes = off_t(1) << 30;
// Qt's readers refuse images above this many megabytes.
constexpr int kReaderAllocationLimitMb = 1024;

std::string CannotOpen(const std::string& path)
{
    return FormatMessage("ファイル %s は開けません", path);
}

// What follows the last "." of the file name, as written.
std::string ExtensionOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || dot < nameStart)
        return {};
    return path.substr(dot + 1);
}

std::string AsciiLower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return text;
}

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// The whole file; only regular files are read, so a folder or a pipe with a
// picture's name fails like a missing file instead of blocking.
std::string ReadWholeFile(const std::string& path)
{
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat info {};
    if (file.get() < 0 || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > kMaxFileBytes)
        throw Exception(CannotOpen(path));
    std::string data(static_cast<size_t>(info.st_size), '\0');
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t got = ::read(file.get(), data.data() + done, data.size() - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throw Exception(CannotOpen(path));
        if (got == 0)
            break;   // the file shrank while being read
        done += static_cast<size_t>(got);
    }
    data.resize(done);
    return data;
}

QImage ReadWithQt(const std::string& data, const char* format, const char* invalidText)
{
    QByteArray bytes = QByteArray::fromRawData(data.data(), static_cast<qsizetype>(data.size()));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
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
    const std::string kind = AsciiLower(extension);
    const bool known =
        kind == "jpg" || kind == "jpeg" || kind == "bmp" || kind == "ico" || kind == "wmf" || kind == "emf";
    if (!known)
        throw Exception(FormatMessage("拡張子 .%s の画像形式は処理できません", extension));

    std::string data = ReadWholeFile(path);
    if (kind == "jpg" || kind == "jpeg")
        return std::make_shared<TJPEGImage>(std::move(data));
    if (kind == "bmp")
        return std::make_shared<TBitmapPicture>(ReadWithQt(data, "bmp", "ビットマップが不正です"));
    if (kind == "ico")
        return std::make_shared<TBitmapPicture>(ReadWithQt(data, "ico", "アイコンが不正です"));
    if (kind == "emf")
        return std::make_shared<TBitmapPicture>(RenderEmf(data));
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
