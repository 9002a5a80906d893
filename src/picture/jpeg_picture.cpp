#include "picture/picture.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <exception>

#include <jpeglib.h>
#include <jerror.h>

#include "platform/exception.h"
#include "platform/huge_pages.h"

// libjpeg reports fatal errors through error_exit, which must not return: it
// longjmps back into the function that called setjmp. Those functions keep
// only trivially destructible locals, and every C++ object that needs cleaning
// up lives in their callers, so the jump skips no destructor.

namespace {

// One budget for the whole picture: the decoded bitmap plus libjpeg's own
// working memory (the coefficient buffers of progressive files). A 100 MP
// camera picture needs about 300 MB of bitmap, and as much again when it
// is progressive.
constexpr qint64 kPictureBudget = qint64(1) << 30;
// What the bitmap must leave to libjpeg at least (row buffers of wide pictures).
constexpr qint64 kMinLibjpegMemory = qint64(32) << 20;
// Encoders write a few dozen scans at most; thousands of empty scans only
// make the decoder go over the whole picture again and again.
constexpr int kMaxScans = 500;
constexpr int kRowsPerRead = 16;

std::chrono::milliseconds gProgressInterval{500};

std::string JpegError(int code)
{
    return "JPEG エラー #" + std::to_string(code);
}

struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

void ErrorExit(j_common_ptr cinfo)
{
    std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1);
}

void IgnoreWarning(j_common_ptr, int) {}
void IgnoreOutput(j_common_ptr) {}

// Plain data for one decompression; the caller's JpegSession destroys it.
struct Session {
    jpeg_decompress_struct cinfo;
    ErrorManager err;
    jpeg_progress_mgr monitor;
    int failure;   // a refusal of ours, as a libjpeg message code
};

class JpegSession {
public:
    JpegSession()
    {
        std::memset(&s, 0, sizeof s);
        s.cinfo.err = jpeg_std_error(&s.err.pub);
        s.err.pub.error_exit = ErrorExit;
        s.err.pub.emit_message = IgnoreWarning;
        s.err.pub.output_message = IgnoreOutput;
    }
    ~JpegSession() { jpeg_destroy_decompress(&s.cinfo); }
    JpegSession(const JpegSession&) = delete;
    JpegSession& operator=(const JpegSession&) = delete;

    int FailureCode() const { return s.failure ? s.failure : s.err.pub.msg_code; }

    Session s;
};

// Throttles the progress calls and keeps a failure of the callback until
// libjpeg has been left.
class ProgressReporter {
public:
    ProgressReporter(const TPicture::Progress& progress, const QImage& image)
        : progress_(progress), image_(image), last_(std::chrono::steady_clock::now())
    {
    }

    // False when the callback failed; the failure is kept in pending.
    bool Offer(int rowsReady)
    {
        if (!progress_ || rowsReady - lastRows_ <= 3)
            return true;
        const auto now = std::chrono::steady_clock::now();
        if (now - last_ < gProgressInterval)
            return true;
        last_ = now;
        lastRows_ = rowsReady;
        try {
            progress_(image_, rowsReady);
        } catch (...) {
            pending = std::current_exception();
            return false;
        }
        return true;
    }

    void NewPass() { lastRows_ = 0; }

    std::exception_ptr pending;

private:
    const TPicture::Progress& progress_;
    const QImage& image_;
    std::chrono::steady_clock::time_point last_;
    int lastRows_ = 0;
};

void OnProgress(j_common_ptr cinfo)
{
    auto* reporter = static_cast<ProgressReporter*>(cinfo->client_data);
    const auto* dinfo = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (dinfo->input_scan_number > kMaxScans)
        ERREXIT(cinfo, JERR_BAD_PROGRESSION);
    if (!reporter->Offer(static_cast<int>(dinfo->output_scanline)))
        std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1);
}

void StartSource(Session& s, const std::string& data)
{
    jpeg_create_decompress(&s.cinfo);
    s.cinfo.mem->max_memory_to_use = static_cast<long>(kPictureBudget);
    jpeg_mem_src(&s.cinfo, reinterpret_cast<const unsigned char*>(data.data()),
                 static_cast<unsigned long>(data.size()));
    jpeg_read_header(&s.cinfo, TRUE);
}

bool ReadHeader(Session& s, const std::string& data)
{
    if (setjmp(s.err.jump))
        return false;
    StartSource(s, data);
    return true;
}

bool IsCmyk(const jpeg_decompress_struct& cinfo)
{
    return cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
}

void ApplyParams(jpeg_decompress_struct& cinfo, const JpegDecodeParams& p)
{
    cinfo.scale_num = p.scale_num;
    cinfo.scale_denom = p.scale_denom;
    if (p.grayscale_output)
        cinfo.out_color_space = JCS_GRAYSCALE;
    else if (IsCmyk(cinfo))
        cinfo.out_color_space = JCS_CMYK;   // turned into RGB row by row
    else
        cinfo.out_color_space = JCS_RGB;    // also expands grey files
    cinfo.quantize_colors = p.quantize_colors && !p.grayscale_output && !IsCmyk(cinfo);
    if (cinfo.quantize_colors)
        cinfo.desired_number_of_colors = 256;
    cinfo.dct_method = static_cast<J_DCT_METHOD>(p.dct_method);
    cinfo.two_pass_quantize = p.two_pass_quantize;
    cinfo.dither_mode = static_cast<J_DITHER_MODE>(p.dither_mode);
    cinfo.buffered_image = p.buffered_image && jpeg_has_multiple_scans(&cinfo);
    cinfo.do_block_smoothing = p.do_block_smoothing;
}

QImage::Format OutputFormat(const jpeg_decompress_struct& cinfo)
{
    if (cinfo.quantize_colors)
        return QImage::Format_Indexed8;
    return cinfo.out_color_space == JCS_GRAYSCALE ? QImage::Format_Grayscale8 : QImage::Format_RGB888;
}

// Large bitmaps go on huge pages where the system offers them.
QImage NewBitmap(int width, int height, QImage::Format format)
{
    const int bytesPerPixel = format == QImage::Format_RGB888 ? 3 : 1;
    const qsizetype bytesPerLine = (qsizetype(width) * bytesPerPixel + 3) & ~qsizetype(3);
    const size_t bytes = static_cast<size_t>(bytesPerLine) * static_cast<size_t>(height);
    if (bytes >= kHugePageBlockMin) {
        void* memory = AllocateOnHugePages(bytes);
        if (!memory)
            return QImage();
        QImage image(static_cast<uchar*>(memory), width, height, bytesPerLine, format, std::free, memory);
        if (image.isNull())
            std::free(memory);
        return image;
    }
    return QImage(width, height, format);
}

// The bitmap sized for the output, or false when it is out of reason or
// cannot be allocated.
bool AllocateBitmap(const jpeg_decompress_struct& cinfo, QImage& image)
{
    const QImage::Format format = OutputFormat(cinfo);
    const qint64 bytesPerPixel = format == QImage::Format_RGB888 ? 3 : 1;
    const qint64 bytes = qint64(cinfo.output_width) * cinfo.output_height * bytesPerPixel;
    if (cinfo.output_width == 0 || cinfo.output_height == 0 || bytes > kPictureBudget - kMinLibjpegMemory)
        return false;
    image = NewBitmap(static_cast<int>(cinfo.output_width), static_cast<int>(cinfo.output_height), format);
    return !image.isNull();
}

void TakeColormap(const jpeg_decompress_struct& cinfo, QImage& image)
{
    QList<QRgb> table(cinfo.actual_number_of_colors);
    for (int i = 0; i < cinfo.actual_number_of_colors; ++i) {
        if (cinfo.out_color_components == 1) {
            const int v = cinfo.colormap[0][i];
            table[i] = qRgb(v, v, v);
        } else {
            table[i] = qRgb(cinfo.colormap[0][i], cinfo.colormap[1][i], cinfo.colormap[2][i]);
        }
    }
    image.setColorTable(table);
}

// Adobe writes CMYK inverted (255 = no ink), which is the common case.
void CmykToRgb(const JSAMPLE* in, uchar* out, JDIMENSION width, bool inverted)
{
    for (JDIMENSION x = 0; x < width; ++x, in += 4, out += 3) {
        int c = in[0], m = in[1], y = in[2], k = in[3];
        if (!inverted) {
            c = 255 - c;
            m = 255 - m;
            y = 255 - y;
            k = 255 - k;
        }
        out[0] = static_cast<uchar>(c * k / 255);
        out[1] = static_cast<uchar>(m * k / 255);
        out[2] = static_cast<uchar>(y * k / 255);
    }
}

// One output pass straight into the bitmap's rows.
void ReadPass(Session& s, uchar* bits, qsizetype bytesPerLine, JSAMPARRAY cmykRows, ProgressReporter& reporter)
{
    jpeg_decompress_struct& cinfo = s.cinfo;
    reporter.NewPass();
    while (cinfo.output_scanline < cinfo.output_height) {
        const JDIMENSION first = cinfo.output_scanline;
        const JDIMENSION count = std::min<JDIMENSION>(kRowsPerRead, cinfo.output_height - first);
        JSAMPROW rows[kRowsPerRead];
        for (JDIMENSION i = 0; i < count; ++i)
            rows[i] = cmykRows ? cmykRows[i] : bits + (first + i) * bytesPerLine;
        const JDIMENSION got = jpeg_read_scanlines(&cinfo, rows, count);
        if (cmykRows)
            for (JDIMENSION i = 0; i < got; ++i)
                CmykToRgb(cmykRows[i], bits + (first + i) * bytesPerLine, cinfo.output_width,
                          cinfo.saw_Adobe_marker);
        if (!reporter.Offer(static_cast<int>(cinfo.output_scanline)))
            std::longjmp(s.err.jump, 1);
    }
}

bool RunDecode(Session& s, const std::string& data, const JpegDecodeParams& params, QImage& image,
               ProgressReporter& reporter)
{
    if (setjmp(s.err.jump))
        return false;
    StartSource(s, data);
    jpeg_decompress_struct& cinfo = s.cinfo;
    ApplyParams(cinfo, params);
    jpeg_calc_output_dimensions(&cinfo);
    if (!AllocateBitmap(cinfo, image)) {
        s.failure = JERR_OUT_OF_MEMORY;
        return false;
    }
    uchar* bits = image.bits();
    const qsizetype bytesPerLine = image.bytesPerLine();
    // libjpeg gets what the bitmap leaves of the budget; its whole-picture
    // buffers are made in jpeg_start_decompress and fail there when too large.
    cinfo.mem->max_memory_to_use = static_cast<long>(kPictureBudget - image.sizeInBytes());

    s.monitor.progress_monitor = OnProgress;
    cinfo.progress = &s.monitor;
    cinfo.client_data = &reporter;
    jpeg_start_decompress(&cinfo);
    if (cinfo.quantize_colors)
        TakeColormap(cinfo, image);
    JSAMPARRAY cmykRows = nullptr;
    if (cinfo.out_color_space == JCS_CMYK)
        cmykRows = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                              cinfo.output_width * 4, kRowsPerRead);

    if (!cinfo.buffered_image) {
        ReadPass(s, bits, bytesPerLine, cmykRows, reporter);
    } else {
        // Each pass shows the scans read so far; the last one is the full picture.
        for (;;) {
            jpeg_start_output(&cinfo, cinfo.input_scan_number);
            ReadPass(s, bits, bytesPerLine, cmykRows, reporter);
            jpeg_finish_output(&cinfo);
            if (jpeg_input_complete(&cinfo) && cinfo.output_scan_number == cinfo.input_scan_number)
                break;
        }
    }
    jpeg_finish_decompress(&cinfo);
    return true;
}

} // namespace

TJPEGImage::TJPEGImage(std::string data) : data_(std::move(data))
{
    JpegSession session;
    if (!ReadHeader(session.s, data_))
        throw Exception(JpegError(session.FailureCode()));
    const jpeg_decompress_struct& cinfo = session.s.cinfo;
    header_.width = static_cast<int>(cinfo.image_width);
    header_.height = static_cast<int>(cinfo.image_height);
    header_.colorSpace = cinfo.jpeg_color_space;
    header_.progressive = cinfo.progressive_mode;
}

TJPEGImage::~TJPEGImage() = default;

int TJPEGImage::Width() const
{
    return header_.width;
}

int TJPEGImage::Height() const
{
    return header_.height;
}

bool TJPEGImage::ProgressiveEncoding() const
{
    return header_.progressive;
}

int TJPEGImage::ColorSpace() const
{
    return header_.colorSpace;
}

const QImage& TJPEGImage::Bitmap(const Progress& progress)
{
    if (bitmap_.isNull())
        Decode(progress);
    return bitmap_;
}

bool TJPEGImage::IsDecoded() const
{
    return !bitmap_.isNull();
}

void TJPEGImage::Decode(const Progress& progress)
{
    JpegSession session;
    QImage image;
    ProgressReporter reporter(progress, image);
    if (!RunDecode(session.s, data_, DecodeParams(), image, reporter)) {
        if (reporter.pending)
            std::rethrow_exception(reporter.pending);
        throw Exception(JpegError(session.FailureCode()));
    }
    bitmap_ = std::move(image);
}

void TJPEGImage::SetJPEGOption()
{
    SetPixelFormat(TJPEGPixelFormat::jf24Bit);
    SetScale(TJPEGScale::jsFullSize);
    SetGrayscale(false);
    SetPerformance(TJPEGPerformance::jpBestSpeed);
    SetProgressiveDisplay(false);
    SetSmoothing(false);
}

template <class T>
void TJPEGImage::Change(T& setting, T value)
{
    if (setting == value)
        return;
    setting = value;
    bitmap_ = QImage();
}

void TJPEGImage::SetPixelFormat(TJPEGPixelFormat value)
{
    Change(pixelFormat_, value);
}

void TJPEGImage::SetScale(TJPEGScale value)
{
    Change(scale_, value);
}

void TJPEGImage::SetGrayscale(bool value)
{
    Change(grayscale_, value);
}

void TJPEGImage::SetPerformance(TJPEGPerformance value)
{
    Change(performance_, value);
}

void TJPEGImage::SetProgressiveDisplay(bool value)
{
    Change(progressiveDisplay_, value);
}

void TJPEGImage::SetSmoothing(bool value)
{
    Change(smoothing_, value);
}

JpegDecodeParams TJPEGImage::DecodeParams() const
{
    const bool fast = performance_ == TJPEGPerformance::jpBestSpeed;
    JpegDecodeParams p{};
    p.quantize_colors = pixelFormat_ == TJPEGPixelFormat::jf8Bit;
    p.scale_num = 1;
    p.scale_denom = 1u << static_cast<int>(scale_);
    p.grayscale_output = grayscale_;
    p.dct_method = fast ? JDCT_IFAST : JDCT_ISLOW;
    p.two_pass_quantize = !fast;
    p.dither_mode = fast ? JDITHER_ORDERED : JDITHER_FS;
    p.buffered_image = progressiveDisplay_;
    p.do_block_smoothing = smoothing_;
    return p;
}

void TJPEGImage::SetProgressIntervalForTesting(std::chrono::milliseconds interval)
{
    gProgressInterval = interval;
}
