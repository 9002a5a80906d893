/*
 * Checks how TPicture::LoadFromFile picks a decoder from the file extension, what exception text
 * each kind of failure carries, and that RenderWmf draws metafile shapes in place and keeps
 * working after metafiles built to crash or stall libwmf. Fixture bytes come from the builders in
 * picture_fixtures.h and the little-endian helpers below. LoadFailure turns the thrown Exception
 * into a string, so every case compares text, and the empty string means the file loaded. Each
 * test writes its files into its own TempDir before loading them.
 */
#include <sys/stat.h>

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "helpers/jpeg_fixture.h"
#include "helpers/temp_dir.h"
#include "picture/picture_fixtures.h"
#include "picture/emf/emf_player.h"
#include "platform/exception.h"
#include "picture/picture.h"
#include "picture/wmf_picture.h"

namespace {

// Writes the low byte first, so Le16(0x1234) gives 0x34 then 0x12; only the low 16 bits survive,
// so -20 becomes 0xEC, 0xFF.
std::string Le16(int v)
{
    return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
}

// Two Le16 halves with the low half first, so Le32(0x00FFFFFF) gives FF FF FF 00, and INT32_MIN
// cast to uint32_t (0x80000000) gives 00 00 00 80.
std::string Le32(uint32_t v)
{
    return Le16(static_cast<int>(v & 0xFFFF)) + Le16(static_cast<int>(v >> 16));
}

// A BITMAPINFOHEADER of 1 bit per pixel with two colours, then zero bytes.
std::string Dib(int32_t width, int32_t height)
{
    // The first fields of the 40-byte header are its size, the width, the height, one plane and
    // one bit per pixel; the height is stored unchanged, so Dib(10, INT32_MIN) carries 0x80000000.
    std::string dib = Le32(40) + Le32(static_cast<uint32_t>(width)) + Le32(static_cast<uint32_t>(height))
        + Le16(1) + Le16(1);
    // Six zero fields complete the 40 bytes: compression, image size, both resolutions and both
    // colour counts.
    for (int i = 0; i < 6; ++i)
        dib += Le32(0);
    // Two palette entries, black then white, then 64 zero bytes of rows; a 10-pixel one-bit row
    // pads to 4 bytes, so ten rows need 40 of them.
    return dib + Le32(0) + Le32(0x00FFFFFF) + std::string(64, '\0');
}

// The metafiles that crash libwmf, make it run for minutes or grow for as long.
struct HostileWmf {
    // Label shown by SCOPED_TRACE when the case fails.
    const char* what;
    std::string data;
};

std::vector<HostileWmf> HostileWmfs()
{
    // The font record carries a fixed 32-byte face name, so "Arial" is padded with NUL bytes to
    // that length.
    std::string face = "Arial";
    face.resize(32, '\0');
    // WMF records store their parameters in reverse order, so RECTANGLE {50, 50, 0, 0} is bottom,
    // right, top, left and the two Le16(10) after "AB" in TEXTOUT are y then x. SELECTOBJECT {0}
    // picks object slot 0, the font or brush created just before it.
    return {
        {"font width 0x8001, then text (segmentation fault)",
         BuildWmf(100, 100,
                  WmfRecord(0x02FB, {-20, 0x8001, 0, 0, 400, 0, 0, 0, 0}, face)   // CREATEFONTINDIRECT
                      + WmfRecord(0x012D, {0})                                   // SELECTOBJECT
                      + WmfRecord(0x0521, {2}, "AB" + Le16(10) + Le16(10)))},    // TEXTOUT
        {"pattern brush of height 0x80000000 (division by zero)",
         BuildWmf(100, 100,
                  WmfRecord(0x0142, {5, 0}, Dib(10, INT32_MIN))                // DIBCREATEPATTERNBRUSH
                      + WmfRecord(0x012D, {0})
                      + WmfRecord(0x041B, {50, 50, 0, 0}))},                     // RECTANGLE
        {"an ellipse scaled up 32767 times (runs for ever)",
         BuildWmf(100, 100,
                  WmfRecord(0x0103, {8})                                        // SETMAPMODE anisotropic
                      + WmfRecord(0x020C, {1, 1})                               // SETWINDOWEXT
                      + WmfRecord(0x020E, {0x7FFF, 0x7FFF})                     // SETVIEWPORTEXT
                      + WmfRecord(0x0418, {0x7FFF, 0x7FFF, 0, 0}))},            // ELLIPSE
    };
}

// A line drawn with a pen 32767 units wide in a window 1 unit wide: libwmf
// grows to gigabytes for minutes on it.
std::string GrowingWmf()
{
    // The pen words are style 0, width x 0x7FFF, width y 0 and a two-word black colour; MOVETO and
    // LINETO then draw one unit from (0, 0) to (1, 1).
    return BuildWmf(100, 100,
                    WmfRecord(0x020C, {1, 1})                       // SETWINDOWEXT
                        + WmfRecord(0x02FA, {0, 0x7FFF, 0, 0, 0})   // CREATEPENINDIRECT
                        + WmfRecord(0x012D, {0})                    // SELECTOBJECT
                        + WmfRecord(0x0214, {0, 0})                 // MOVETO
                        + WmfRecord(0x0213, {1, 1}));               // LINETO
}

// The text of the failure of LoadFromFile, or "" when it loads.
std::string LoadFailure(const std::string& path)
{
    // Only Exception is caught, so any other exception or a crash still fails the test instead of
    // reading as a load failure. The loaded picture is thrown away because only the outcome
    // matters here.
    try {
        TPicture::LoadFromFile(path);
        return "";
    } catch (const Exception& e) {
        return e.what();
    }
}

} // namespace

// Each spelling of an extension is written and loaded, and only the JPEG cases must give a
// TJPEGImage. The centre pixel may differ by up to 8 per channel, which absorbs the lossy rounding
// of JPEG.
TEST(PictureLoad, ChoosesTheFormatByExtensionIgnoringCase)
{
    TempDir dir;
    const std::string jpeg = EncodeTestJpeg(20, 10, 0x00FF00);
    struct Case {
        const char* name;
        std::string data;
        bool jpegPicture;
        QRgb centre;
    } cases[] = {
        {"a.JPG", jpeg, true, qRgb(0, 255, 0)},
        {"b.Jpeg", jpeg, true, qRgb(0, 255, 0)},
        {"c.jpg", jpeg, true, qRgb(0, 255, 0)},
        {"d.bmp", BuildBmp(20, 10, 0x123456), false, qRgb(0x12, 0x34, 0x56)},
        {"e.ICO", BuildIco(16, 0xABCDEF), false, qRgb(0xAB, 0xCD, 0xEF)},
        {"f.wmf", BuildWmfWithRectangle(20, 10, 0, 0, 20, 10, 0xFF0000), false, qRgb(255, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(dir.dir() + c.name, c.data);
        std::shared_ptr<TPicture> picture = TPicture::LoadFromFile(dir.dir() + c.name);
        ASSERT_TRUE(picture);
        EXPECT_EQ(dynamic_cast<TJPEGImage*>(picture.get()) != nullptr, c.jpegPicture);
        const QImage& bitmap = picture->Bitmap();
        // Bitmap() is read before the width is compared, so for a JPEG, which is not decoded at
        // load, the bitmap produced later must match the size reported at load.
        EXPECT_EQ(bitmap.width(), picture->Width());
        const QRgb centre = bitmap.pixel(bitmap.width() / 2, bitmap.height() / 2);
        EXPECT_NEAR(qRed(centre), qRed(c.centre), 8);
        EXPECT_NEAR(qGreen(centre), qGreen(c.centre), 8);
        EXPECT_NEAR(qBlue(centre), qBlue(c.centre), 8);
    }
}

TEST(PictureLoad, UnknownExtensionIsRefusedBeforeTheFileIsRead)
{
    TempDir dir;
    WriteBytes(dir.dir() + "photo.png", "anything");
    struct Case {
        std::string path;
        std::string text;
    } cases[] = {
        {dir.dir() + "photo.png", "拡張子 .png の画像形式は処理できません"},
        {dir.dir() + "missing.PNG", "拡張子 .PNG の画像形式は処理できません"},
        {dir.dir() + "photo", "拡張子 . の画像形式は処理できません"},
        {dir.dir() + "photo.", "拡張子 . の画像形式は処理できません"},
        {dir.dir() + "archive.jpg.gz", "拡張子 .gz の画像形式は処理できません"},
        {dir.path() + ".d/photo", "拡張子 . の画像形式は処理できません"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LoadFailure(c.path), c.text) << c.path;
}

// The size must equal what EmfPictureSize reads from the same bytes, with an empty QSize if it
// gives nothing. The centre must be exactly green. A file named .emf with other content must fail
// with kEmfInvalidMessage.
TEST(PictureLoad, EmfGoesToThePlayer)
{
    TempDir dir;
    const std::string emf = BuildEmfFilled(20, 10, 0x00FF00);
    WriteBytes(dir.dir() + "drawing.EMF", emf);
    auto picture = TPicture::LoadFromFile(dir.dir() + "drawing.EMF");
    EXPECT_EQ(QSize(picture->Width(), picture->Height()), EmfPictureSize(emf).value_or(QSize()));
    EXPECT_EQ(picture->Bitmap().pixel(picture->Width() / 2, picture->Height() / 2), qRgb(0, 255, 0));

    WriteBytes(dir.dir() + "other.emf", "not an enhanced metafile");
    EXPECT_EQ(LoadFailure(dir.dir() + "other.emf"), kEmfInvalidMessage);
}

TEST(PictureLoad, FileThatCannotBeReadNamesThePath)
{
    TempDir dir;
    const std::string folderNamedLikeAPicture = dir.dir() + "folder.jpg";
    // A folder and a FIFO with picture extensions pass the extension check and must then fail with
    // the same path-naming text as a missing file. The FIFO has no writer, so LoadFromFile must
    // return rather than wait on it.
    ASSERT_EQ(::mkdir(folderNamedLikeAPicture.c_str(), 0700), 0);
    const std::string pipe = dir.dir() + "pipe.jpg";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    for (const std::string& path : {dir.dir() + "missing.jpg", dir.dir() + "missing.BMP", folderNamedLikeAPicture, pipe})
        EXPECT_EQ(LoadFailure(path), "ファイル " + path + " は開けません");
}

// Empty or cut input fails with text that belongs to its format: libjpeg's error number for JPEG
// and a fixed text for bitmap, icon and metafile. A JPEG named .bmp fails as a bitmap, so the
// extension picks the decoder, not the content.
TEST(PictureLoad, EmptyAndTruncatedFilesFailWithTheirFormatsText)
{
    TempDir dir;
    const std::string jpeg = EncodeTestJpeg(20, 10, 0x00FF00);
    const std::string bmp = BuildBmp(20, 10, 0x123456);
    struct Case {
        const char* name;
        std::string data;
        std::string text;
    } cases[] = {
        {"empty.jpg", "", "JPEG エラー #42"},                      // JERR_INPUT_EMPTY
        {"short.jpg", jpeg.substr(0, 2), "JPEG エラー #51"},         // JERR_NO_IMAGE
        {"empty.bmp", "", "ビットマップが不正です"},
        {"short.bmp", bmp.substr(0, 30), "ビットマップが不正です"},
        {"jpeg.bmp", jpeg, "ビットマップが不正です"},
        {"empty.ico", "", "アイコンが不正です"},
        {"empty.wmf", "", "メタファイルが不正です"},
        {"short.wmf", BuildWmfWithRectangle(20, 10, 0, 0, 20, 10, 0).substr(0, 30), "メタファイルが不正です"},
    };
    for (const Case& c : cases) {
        WriteBytes(dir.dir() + c.name, c.data);
        EXPECT_EQ(LoadFailure(dir.dir() + c.name), c.text) << c.name;
    }
}

TEST(PictureLoad, JpegFileIsNotDecodedAtLoad)
{
    TempDir dir;
    WriteBytes(dir.dir() + "p.jpg", EncodeTestJpeg(40, 30, 0x0000FF));
    auto picture = TPicture::LoadFromFile(dir.dir() + "p.jpg");
    EXPECT_EQ(picture->Width(), 40);
    EXPECT_EQ(picture->Height(), 30);
    // Width and height of 40 x 30 are known from the file while IsDecoded is still false.
    EXPECT_FALSE(picture->IsDecoded());
}

TEST(WmfPicture, DrawsTheRectangleAtItsPlace)
{
    const QImage image = RenderWmf(BuildWmfWithRectangle(100, 50, 50, 10, 90, 40, 0x0000FF));
    ASSERT_EQ(image.size(), QSize(100, 50));
    // The rectangle covers x 50 to 90 and y 10 to 40 on a white 100 x 50 picture, so (70, 25) is
    // inside it, (20, 25) lies to its left and (70, 45) lies below it.
    EXPECT_EQ(image.pixel(70, 25), qRgb(0, 0, 255));
    EXPECT_EQ(image.pixel(20, 25), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(70, 45), qRgb(255, 255, 255));
}

TEST(WmfPicture, HostileMetafilesFailWithTheMessageAndTheProgramGoesOn)
{
    TempDir dir;
    for (const HostileWmf& wmf : HostileWmfs()) {
        SCOPED_TRACE(wmf.what);
        WriteBytes(dir.dir() + "hostile.wmf", wmf.data);
        // Every file in the list must come back as the metafile message instead of crashing or
        // hanging the test process.
        EXPECT_EQ(LoadFailure(dir.dir() + "hostile.wmf"), "メタファイルが不正です");
    }
    // Within the memory it may use, libwmf gives the line up and draws the rest.
    WriteBytes(dir.dir() + "growing.wmf", GrowingWmf());
    const std::string growing = LoadFailure(dir.dir() + "growing.wmf");
    // The growing file may either load or fail with the metafile message; both show the load came
    // back.
    EXPECT_TRUE(growing.empty() || growing == "メタファイルが不正です") << growing;

    // A normal metafile drawn after the failures must still render: x 10 lies inside the rectangle
    // from 0 to 20 and x 30 lies outside it.
    const QImage image = RenderWmf(BuildWmfWithRectangle(40, 20, 0, 0, 20, 20, 0x00FF00));
    ASSERT_EQ(image.size(), QSize(40, 20));
    EXPECT_EQ(image.pixel(10, 10), qRgb(0, 255, 0));
    EXPECT_EQ(image.pixel(30, 10), qRgb(255, 255, 255));
}
