#pragma once
// Pictures shown by the preview and the viewer: the format is chosen by the
// file's extension; JPEG decodes on demand, the other formats at load.
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include <QImage>

class TPicture {
public:
    // Called during a long decode with the image decoded so far: rows at and
    // below rowsReady hold no picture data yet and must not be drawn.
    using Progress = std::function<void(const QImage& partial, int rowsReady)>;

    virtual ~TPicture();

    // Throws Exception with the user's text when the extension names no known
    // format, the file cannot be read or its data cannot be loaded.
    static std::shared_ptr<TPicture> LoadFromFile(const std::string& path);

    virtual int Width() const = 0;
    virtual int Height() const = 0;
    // The picture at its own pixel size; decodes on the first call only.
    virtual const QImage& Bitmap(const Progress& progress = {}) = 0;
    virtual bool IsDecoded() const = 0;
};

// A picture made whole at load (bitmap, icon and metafile formats).
class TBitmapPicture : public TPicture {
public:
    explicit TBitmapPicture(QImage image);
    int Width() const override;
    int Height() const override;
    const QImage& Bitmap(const Progress& progress = {}) override;
    bool IsDecoded() const override;

private:
    QImage image_;
};

enum class TJPEGPixelFormat { jf24Bit, jf8Bit };
enum class TJPEGScale { jsFullSize, jsHalf, jsQuarter, jsEighth };
enum class TJPEGPerformance { jpBestQuality, jpBestSpeed };

// The libjpeg decompression parameters that the settings below stand for.
struct JpegDecodeParams {
    bool quantize_colors;
    unsigned scale_num;
    unsigned scale_denom;
    bool grayscale_output;   // out_color_space JCS_GRAYSCALE
    int dct_method;          // J_DCT_METHOD
    bool two_pass_quantize;
    int dither_mode;         // J_DITHER_MODE
    bool buffered_image;
    bool do_block_smoothing;
};

class TJPEGImage : public TPicture {
public:
    // Keeps the compressed data and reads only the header; throws
    // Exception("JPEG エラー #<code>") when the header cannot be read.
    explicit TJPEGImage(std::string data);
    ~TJPEGImage() override;

    int Width() const override;
    int Height() const override;
    // Throws Exception("JPEG エラー #<code>") when the data cannot be decoded.
    const QImage& Bitmap(const Progress& progress = {}) override;
    bool IsDecoded() const override;

    bool ProgressiveEncoding() const;
    int ColorSpace() const;   // J_COLOR_SPACE of the file

    // The preview's decoding settings: 24-bit, full size, colour, fast, no
    // intermediate passes, no smoothing.
    void SetJPEGOption();

    // A changed setting drops a bitmap decoded with the old one.
    TJPEGPixelFormat PixelFormat() const { return pixelFormat_; }
    void SetPixelFormat(TJPEGPixelFormat value);
    TJPEGScale Scale() const { return scale_; }
    void SetScale(TJPEGScale value);
    bool Grayscale() const { return grayscale_; }
    void SetGrayscale(bool value);
    TJPEGPerformance Performance() const { return performance_; }
    void SetPerformance(TJPEGPerformance value);
    bool ProgressiveDisplay() const { return progressiveDisplay_; }
    void SetProgressiveDisplay(bool value);
    bool Smoothing() const { return smoothing_; }
    void SetSmoothing(bool value);

    JpegDecodeParams DecodeParams() const;

    // Shortest time between two progress calls (500 ms); tests shorten it.
    static void SetProgressIntervalForTesting(std::chrono::milliseconds interval);

private:
    struct Header {
        int width = 0;
        int height = 0;
        int colorSpace = 0;
        bool progressive = false;
    };

    void Decode(const Progress& progress);
    template <class T>
    void Change(T& setting, T value);

    std::string data_;
    Header header_;
    QImage bitmap_;
    TJPEGPixelFormat pixelFormat_ = TJPEGPixelFormat::jf24Bit;
    TJPEGScale scale_ = TJPEGScale::jsFullSize;
    bool grayscale_ = false;
    TJPEGPerformance performance_ = TJPEGPerformance::jpBestQuality;
    bool progressiveDisplay_ = false;
    bool smoothing_ = true;
};
