/*
 * Tests how TJPEGImage loads and decodes JPEG data. Construction reads only the header, and
 * Bitmap() decodes on first use. The decoded bitmap is cached until a decode setting changes.
 * Failures are thrown as Exception, whose text carries a libjpeg error code. Synthetic files from
 * EncodeTestJpeg are altered (frame size, repeated scans, truncation, a patched precision byte) to
 * reach the header, scan-limit, memory-budget and corrupt-data paths. Pixel checks allow a
 * per-channel tolerance because JPEG is lossy. The progress tests use a fixture that sets the
 * progress interval to zero and restores 500 ms afterwards.
 */
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>
#include <jpeglib.h>
#include <jerror.h>

#include "helpers/jpeg_fixture.h"
#include "helpers/temp_dir.h"
#include "platform/exception.h"
#include "picture/picture.h"

namespace {

constexpr uint32_t kRed = 0xFF0000;
constexpr uint32_t kBlue = 0x0000FF;

// Left half red, right half blue.
std::string TwoColourJpeg(int width, int height, bool progressive = false)
{
    // With width 64, columns 0 to 31 are red and 32 to 63 are blue. The tests sample columns 8 and
    // 56, well away from the edge where compression blends the two colours.
    return EncodeTestJpeg(width, height, [width](int x, int) { return x < width / 2 ? kRed : kBlue; },
                          JpegOptions{progressive, false, 95});
}

void ExpectNear(QRgb actual, uint32_t expected)
{
    // Each channel may differ by up to 12. For kRed 0xFF0000 this accepts red 243 to 255 and green
    // and blue 0 to 12.
    const int tolerance = 12;
    // The shifts split 0xRRGGBB into channels, so kBlue 0x0000FF gives red 0, green 0 and blue
    // 255.
    EXPECT_NEAR(qRed(actual), int((expected >> 16) & 0xFF), tolerance);
    EXPECT_NEAR(qGreen(actual), int((expected >> 8) & 0xFF), tolerance);
    EXPECT_NEAR(qBlue(actual), int(expected & 0xFF), tolerance);
}

std::string JpegErrorText(int code)
{
    // Failure texts are compared whole, so this must match the Exception text exactly. Code 42,
    // for example, yields the prefix followed by "42".
    return "JPEG エラー #" + std::to_string(code);
}

// Runs `action`, which must fail with exactly `text`.
template <class F>
void ExpectFailure(F&& action, const std::string& text)
{
    // Only Exception is caught. Any other exception type escapes and fails the test by itself, and
    // a missing failure is reported by ADD_FAILURE.
    try {
        action();
        ADD_FAILURE() << "no failure; expected: " << text;
    } catch (const Exception& e) {
        EXPECT_EQ(e.what(), text);
    }
}

class ProgressIntervalZero : public ::testing::Test {
protected:
    // A zero interval lets every batch of decoded rows trigger a report, so even small images
    // produce several callbacks. TearDown sets 500 ms back so the zero interval does not carry
    // into later tests.
    void SetUp() override { TJPEGImage::SetProgressIntervalForTesting(std::chrono::milliseconds(0)); }
    void TearDown() override { TJPEGImage::SetProgressIntervalForTesting(std::chrono::milliseconds(500)); }
};

} // namespace

TEST(JpegPicture, LoadReadsOnlyTheHeaderAndBitmapDecodes)
{
    TJPEGImage picture(TwoColourJpeg(64, 32));
    EXPECT_EQ(picture.Width(), 64);
    EXPECT_EQ(picture.Height(), 32);
    EXPECT_FALSE(picture.ProgressiveEncoding());
    EXPECT_EQ(picture.ColorSpace(), JCS_YCbCr);
    // The constructor parsed width, height, encoding and colour space, but no pixels exist yet.
    EXPECT_FALSE(picture.IsDecoded());

    picture.SetJPEGOption();
    // Choosing the decode settings alone does not start a decode. Only Bitmap() does.
    EXPECT_FALSE(picture.IsDecoded());
    const QImage& bitmap = picture.Bitmap();
    EXPECT_TRUE(picture.IsDecoded());
    ASSERT_EQ(bitmap.size(), QSize(64, 32));
    EXPECT_EQ(bitmap.format(), QImage::Format_RGB888);
    ExpectNear(bitmap.pixel(8, 16), kRed);
    ExpectNear(bitmap.pixel(56, 16), kBlue);
    // Row 31 is the last row, which shows the decode reached the bottom of the frame.
    ExpectNear(bitmap.pixel(8, 31), kRed);
}

TEST(JpegPicture, PreviewAndViewerShareOneDecodedBitmap)
{
    auto preview = std::make_shared<TJPEGImage>(TwoColourJpeg(64, 32));
    preview->SetJPEGOption();
    // The pixel buffer address identifies the cached bitmap. Equal addresses later prove that
    // nothing was decoded again.
    const uchar* decoded = preview->Bitmap().constBits();
    std::shared_ptr<TPicture> viewer = preview;
    EXPECT_TRUE(viewer->IsDecoded());
    EXPECT_EQ(viewer->Bitmap().constBits(), decoded);
    preview->SetJPEGOption();   // the same settings keep the bitmap
    EXPECT_EQ(viewer->Bitmap().constBits(), decoded);
}

TEST(JpegPicture, SixSettingsAfterSetJPEGOption)
{
    TJPEGImage picture(TwoColourJpeg(16, 16));
    const JpegDecodeParams before = picture.DecodeParams();
    // These are the settings before SetJPEGOption: the slow integer DCT with block smoothing on.
    EXPECT_EQ(before.dct_method, JDCT_ISLOW);
    EXPECT_TRUE(before.do_block_smoothing);

    picture.SetJPEGOption();
    EXPECT_EQ(picture.PixelFormat(), TJPEGPixelFormat::jf24Bit);
    EXPECT_EQ(picture.Scale(), TJPEGScale::jsFullSize);
    EXPECT_FALSE(picture.Grayscale());
    EXPECT_EQ(picture.Performance(), TJPEGPerformance::jpBestSpeed);
    EXPECT_FALSE(picture.ProgressiveDisplay());
    EXPECT_FALSE(picture.Smoothing());

    const JpegDecodeParams p = picture.DecodeParams();
    EXPECT_FALSE(p.quantize_colors);
    EXPECT_EQ(p.scale_num, 1u);
    EXPECT_EQ(p.scale_denom, 1u);
    EXPECT_FALSE(p.grayscale_output);
    // jpBestSpeed corresponds to the fast integer DCT here.
    EXPECT_EQ(p.dct_method, JDCT_IFAST);
    EXPECT_FALSE(p.two_pass_quantize);
    EXPECT_EQ(p.dither_mode, JDITHER_ORDERED);
    // ProgressiveDisplay false and Smoothing false show up as buffered_image and
    // do_block_smoothing both being false.
    EXPECT_FALSE(p.buffered_image);
    EXPECT_FALSE(p.do_block_smoothing);
}

TEST(JpegPicture, ChangedSettingDecodesAgainWithIt)
{
    TJPEGImage picture(TwoColourJpeg(64, 32));
    picture.SetJPEGOption();
    EXPECT_EQ(picture.Bitmap().size(), QSize(64, 32));

    // Halving gives scale 1/2, so the 64 x 32 picture becomes 32 x 16. The change also drops the
    // cached bitmap.
    picture.SetScale(TJPEGScale::jsHalf);
    EXPECT_FALSE(picture.IsDecoded());
    EXPECT_EQ(picture.Bitmap().size(), QSize(32, 16));

    picture.SetGrayscale(true);
    const QImage& grey = picture.Bitmap();
    EXPECT_EQ(grey.format(), QImage::Format_Grayscale8);
    // A grey pixel has equal channels, so its red and blue values must match exactly.
    EXPECT_EQ(qRed(grey.pixel(4, 8)), qBlue(grey.pixel(4, 8)));
}

TEST(JpegPicture, EightBitFormatGivesAPaletteOfThePictureColours)
{
    TJPEGImage picture(TwoColourJpeg(64, 32));
    // jf8Bit produces an indexed bitmap. Its palette must contain entries close to both source
    // colours for the samples to pass.
    picture.SetPixelFormat(TJPEGPixelFormat::jf8Bit);
    const QImage& bitmap = picture.Bitmap();
    EXPECT_EQ(bitmap.format(), QImage::Format_Indexed8);
    ExpectNear(bitmap.pixel(8, 16), kRed);
    ExpectNear(bitmap.pixel(56, 16), kBlue);
}

TEST(JpegPicture, ProgressiveFileDecodes)
{
    // Progressive display on or off must give the same final 64 x 32 image.
    for (bool progressiveDisplay : {false, true}) {
        SCOPED_TRACE(progressiveDisplay);
        TJPEGImage picture(TwoColourJpeg(64, 32, true));
        EXPECT_TRUE(picture.ProgressiveEncoding());
        picture.SetJPEGOption();
        picture.SetProgressiveDisplay(progressiveDisplay);
        const QImage& bitmap = picture.Bitmap();
        ASSERT_EQ(bitmap.size(), QSize(64, 32));
        ExpectNear(bitmap.pixel(8, 16), kRed);
        ExpectNear(bitmap.pixel(56, 16), kBlue);
    }
}

TEST(JpegPicture, GreyFileDecodesTo24BitGrey)
{
    TJPEGImage picture(EncodeTestJpeg(24, 24, 0x808080, false, true));
    EXPECT_EQ(picture.ColorSpace(), JCS_GRAYSCALE);
    picture.SetJPEGOption();
    const QImage& bitmap = picture.Bitmap();
    EXPECT_EQ(bitmap.format(), QImage::Format_RGB888);
    const QRgb pixel = bitmap.pixel(12, 12);
    EXPECT_EQ(qRed(pixel), qGreen(pixel));
    EXPECT_EQ(qGreen(pixel), qBlue(pixel));
    // 0x80 is 128. The channels are equal but may drift by up to 3 after compression.
    EXPECT_NEAR(qRed(pixel), 0x80, 3);
}

TEST(JpegPicture, AdobeCmykFileDecodesToRgb)
{
    JpegOptions options;
    options.cmyk = true;
    TJPEGImage picture(EncodeTestJpeg(32, 16, [](int x, int) { return x < 16 ? kRed : kBlue; }, options));
    EXPECT_EQ(picture.ColorSpace(), JCS_CMYK);
    picture.SetJPEGOption();
    const QImage& bitmap = picture.Bitmap();
    EXPECT_EQ(bitmap.format(), QImage::Format_RGB888);
    ExpectNear(bitmap.pixel(4, 8), kRed);
    ExpectNear(bitmap.pixel(28, 8), kBlue);
}

TEST(JpegPicture, HeaderFailuresCarryTheLibjpegCode)
{
    const std::string good = TwoColourJpeg(32, 32);
    struct Case {
        const char* name;
        std::string data;
        int code;
    } cases[] = {
        {"empty", "", JERR_INPUT_EMPTY},
        {"not a JPEG", "BM not a jpeg at all", JERR_NO_SOI},
        {"SOI then garbage", std::string("\xFF\xD8", 2) + "garbage without markers", JERR_NO_IMAGE},
        {"cut inside the header", good.substr(0, 40), JERR_NO_IMAGE},
        {"65535 x 65535 frame", WithFrameSize(good, 65535, 65535), JERR_IMAGE_TOO_BIG},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The constructor is the whole action, because the header is parsed there. Each case fails
        // before any decode.
        ExpectFailure([&] { TJPEGImage picture(c.data); }, JpegErrorText(c.code));
    }
}

TEST(JpegPicture, HugeFrameIsRefusedAtDecodeWithoutAllocating)
{
    // A 65000 x 65000 header is accepted. As RGB888 the bitmap would need 65000 * 65000 * 3, about
    // 12.7 GB, so the refusal comes only at decode and the picture stays undecoded.
    TJPEGImage picture(WithFrameSize(TwoColourJpeg(32, 32), 65000, 65000));
    EXPECT_EQ(picture.Width(), 65000);
    picture.SetJPEGOption();
    ExpectFailure([&] { picture.Bitmap(); }, JpegErrorText(JERR_OUT_OF_MEMORY));
    EXPECT_FALSE(picture.IsDecoded());
}

// The file with its last scan repeated until it has `scans` scans.
std::string WithScans(const std::string& jpeg, int scans)
{
    int have = 0;
    size_t last = std::string::npos;
    // The search starts at offset 2 to skip the start-of-image marker. Each FF DA (start-of-scan)
    // marker counts one scan, and the last one is remembered.
    for (size_t at = jpeg.find("\xFF\xDA", 2); at != std::string::npos; at = jpeg.find("\xFF\xDA", at + 2)) {
        ++have;
        last = at;
    }
    const size_t eoi = jpeg.rfind("\xFF\xD9");
    // The input is refused if it has no scan, no end-of-image marker, the end marker comes before
    // the last scan, or it already has more scans than requested.
    if (last == std::string::npos || eoi == std::string::npos || eoi < last || have > scans)
        throw std::runtime_error("no scans to repeat");
    std::string out = jpeg.substr(0, eoi);
    // One scan runs from its marker up to the end-of-image marker. A 10-scan file asked for 500
    // gets 490 copies appended.
    const std::string scan = jpeg.substr(last, eoi - last);
    for (int i = have; i < scans; ++i)
        out += scan;
    // The end-of-image marker was cut off above, so it is added back after the copies.
    return out + "\xFF\xD9";
}

TEST(JpegPicture, DecodeStopsPastFiveHundredScans)
{
    const std::string progressive = TwoColourJpeg(32, 16, true);
    {
        // Exactly 500 scans still decode. The next case, with one more, must fail with
        // JERR_BAD_PROGRESSION in both display modes.
        TJPEGImage picture(WithScans(progressive, 500));
        picture.SetJPEGOption();
        EXPECT_EQ(picture.Bitmap().size(), QSize(32, 16));
    }
    for (bool progressiveDisplay : {false, true}) {
        SCOPED_TRACE(progressiveDisplay);
        TJPEGImage picture(WithScans(progressive, 501));
        picture.SetJPEGOption();
        picture.SetProgressiveDisplay(progressiveDisplay);
        ExpectFailure([&] { picture.Bitmap(); }, JpegErrorText(JERR_BAD_PROGRESSION));
        EXPECT_FALSE(picture.IsDecoded());
    }
}

TEST(JpegPicture, BitmapAndDecoderShareOneMemoryBudget)
{
    // Small progressive grey files claiming huge frames: the first needs more
    // than the budget for its bitmap alone, the second only with libjpeg's
    // coefficient buffers (675 MB of bitmap and 450 MB of coefficients).
    const std::string grey = EncodeTestJpeg(16, 16, 0x808080, true, true);
    struct Case {
        int side;
        int code;
    } cases[] = {{18900, JERR_OUT_OF_MEMORY}, {15000, JERR_NO_BACKING_STORE}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.side);
        TJPEGImage picture(WithFrameSize(grey, c.side, c.side));
        picture.SetJPEGOption();
        ExpectFailure([&] { picture.Bitmap(); }, JpegErrorText(c.code));
        EXPECT_FALSE(picture.IsDecoded());
    }
}

TEST(JpegPicture, HundredMegapixelProgressivePictureFitsTheBudget)
{
    // 11648 x 8736, colour with halved chroma as cameras write it.
    TJPEGImage picture(WithFrameSize(EncodeTestJpeg(16, 16, kRed, true), 11648, 8736));
    picture.SetJPEGOption();
    const QImage& bitmap = picture.Bitmap();
    EXPECT_EQ(bitmap.size(), QSize(11648, 8736));
    ExpectNear(bitmap.pixel(4, 4), kRed);
}

TEST(JpegPicture, CorruptScanDataFailsAtDecodeWithTheCode)
{
    // A frame header declaring an unsupported precision passes the header but not the decoder.
    std::string data = TwoColourJpeg(32, 32);
    // FF C0 is the baseline start-of-frame marker. Offset +4 skips the two marker bytes and the
    // two length bytes to reach the sample precision byte.
    const size_t sof = data.find("\xFF\xC0", 2);
    ASSERT_NE(sof, std::string::npos);
    data[sof + 4] = 12;   // 12-bit samples
    try {
        TJPEGImage picture(data);
        picture.Bitmap();
        ADD_FAILURE() << "no failure";
    } catch (const Exception& e) {
        // Only the prefix is checked, so any libjpeg error code satisfies the test.
        EXPECT_EQ(std::string(e.what()).rfind("JPEG エラー #", 0), 0u) << e.what();
    }
}

TEST(JpegPicture, TruncatedScanDataStillDecodes)
{
    const std::string whole = TwoColourJpeg(64, 64);
    const size_t scan = whole.find("\xFF\xDA", 2);
    ASSERT_NE(scan, std::string::npos);
    // This keeps the header and half of the first scan's data. libjpeg treats the premature end as
    // a warning and fills in the rest, and row 2 lies in the intact part, so it must still be red.
    TJPEGImage picture(whole.substr(0, scan + (whole.size() - scan) / 2));
    picture.SetJPEGOption();
    const QImage& bitmap = picture.Bitmap();
    EXPECT_EQ(bitmap.size(), QSize(64, 64));
    ExpectNear(bitmap.pixel(8, 2), kRed);
}

TEST_F(ProgressIntervalZero, ProgressReportsGrowingRowsAndTheBitmapEndsComplete)
{
    const int height = 600;
    TJPEGImage picture(EncodeTestJpeg(48, height, [](int, int y) { return y < 300 ? kRed : kBlue; }));
    picture.SetJPEGOption();
    std::vector<int> rows;
    const QImage& bitmap = picture.Bitmap([&](const QImage& partial, int rowsReady) {
        EXPECT_EQ(partial.size(), QSize(48, height));
        rows.push_back(rowsReady);
    });
    ASSERT_GE(rows.size(), 2u);
    for (size_t i = 1; i < rows.size(); ++i)
        EXPECT_GT(rows[i] - rows[i - 1], 3);
    EXPECT_GT(rows.front(), 3);
    // rowsReady never exceeds the 600-row height.
    EXPECT_LE(rows.back(), height);
    ExpectNear(bitmap.pixel(24, 0), kRed);
    ExpectNear(bitmap.pixel(24, height - 1), kBlue);

    rows.clear();
    // The cached bitmap comes back without decoding, so no progress callback may run.
    picture.Bitmap([&](const QImage&, int rowsReady) { rows.push_back(rowsReady); });
    EXPECT_TRUE(rows.empty()) << "decoded twice";
}

TEST_F(ProgressIntervalZero, FailingProgressCallbackLeavesThePictureUndecoded)
{
    TJPEGImage picture(EncodeTestJpeg(32, 400, kRed));
    picture.SetJPEGOption();
    // The callback's exception propagates as std::runtime_error, not wrapped in Exception. The
    // half-finished decode must not count as decoded.
    EXPECT_THROW(picture.Bitmap([](const QImage&, int) { throw std::runtime_error("stop"); }), std::runtime_error);
    EXPECT_FALSE(picture.IsDecoded());
    // A later Bitmap() with no callback decodes from scratch, and row 399, the last row, must be
    // red.
    ExpectNear(picture.Bitmap().pixel(16, 399), kRed);
}

TEST(JpegPicture, CameraFilesFromTheCorpusDecode)
{
    // The corpus location comes from a compile-time macro. The test is skipped when that folder is
    // absent.
    const std::filesystem::path folder = std::filesystem::path(KALTEMOR_CORPUS_DIR) / "exif-samples";
    if (!std::filesystem::is_directory(folder))
        GTEST_SKIP() << "no corpus at " << folder;
    int decoded = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        // Only files whose extension is exactly ".jpg" are decoded.
        if (entry.path().extension() != ".jpg")
            continue;
        SCOPED_TRACE(entry.path().string());
        auto picture = TPicture::LoadFromFile(entry.path().string());
        const QImage& bitmap = picture->Bitmap();
        EXPECT_EQ(bitmap.width(), picture->Width());
        EXPECT_EQ(bitmap.height(), picture->Height());
        ++decoded;
    }
    // This keeps a folder with no matching files from passing unnoticed.
    EXPECT_GT(decoded, 0);
}
