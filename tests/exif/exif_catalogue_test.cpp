// The tags the reader knows: stored fields, display texts, first/later directories.
#include <sstream>

#include "exif_test_support.h"

namespace {

using CodedGetter = const TExifStringValue& (TExifInfo::*)() const;

// One coded tag: its number, the code stored as a SHORT, the getter that reads it back and the
// expected display text, which is empty for codes with no text.
struct CodedCase {
    uint16_t tag;
    uint32_t code;
    CodedGetter property;
    const char* text;
};

}  // namespace

TEST_F(ExifTest, CodedTagsShowTheirDisplayTexts)
{
    const CodedCase cases[] = {
        {0x9209, 16, &TExifInfo::Flash, ""},
        {0x9209, 0, &TExifInfo::Flash, "非発光"},
        {0x9209, 1, &TExifInfo::Flash, "発光(反射検出機構なし)"},
        {0x9209, 5, &TExifInfo::Flash, "発光(反射光未検出)"},
        {0x9209, 7, &TExifInfo::Flash, "発光(反射光検出)"},
        {0x9207, 255, &TExifInfo::MeteringMode, "その他"},
        {0x9207, 7, &TExifInfo::MeteringMode, ""},
        {0x9207, 0, &TExifInfo::MeteringMode, "不明"},
        {0x9207, 5, &TExifInfo::MeteringMode, "マルチセグメント"},
        {0xA001, 65535, &TExifInfo::ColorSpace, "Uncalibrated"},
        {0xA001, 1, &TExifInfo::ColorSpace, "sRGB"},
        {0xA001, 2, &TExifInfo::ColorSpace, ""},
        {0x0103, 1, &TExifInfo::Compression, "非圧縮"},
        {0x0103, 6, &TExifInfo::Compression, "JPEG"},
        {0x0106, 2, &TExifInfo::PhotometricInterpretation, "RGB"},
        {0x0106, 6, &TExifInfo::PhotometricInterpretation, "YCbCr"},
        {0x8822, 2, &TExifInfo::ExposureProgram, "プログラムAE"},
        {0x8822, 4, &TExifInfo::ExposureProgram, "シャッター速度優先"},
        {0x8822, 8, &TExifInfo::ExposureProgram, "風景モード"},
        {0x8822, 0, &TExifInfo::ExposureProgram, ""},
        {0x8822, 9, &TExifInfo::ExposureProgram, ""},
        {0x9208, 10, &TExifInfo::LightSource, "フラッシュ"},
        {0x9208, 17, &TExifInfo::LightSource, "標準ライトA"},
        {0x9208, 21, &TExifInfo::LightSource, "D65"},
        {0x9208, 4, &TExifInfo::LightSource, ""},
        {0x9208, 256, &TExifInfo::LightSource, ""},
        {0xA217, 2, &TExifInfo::SensingMethod, "1チップカラーエリアセンサ"},
        {0xA217, 8, &TExifInfo::SensingMethod, "カラーシークエンシャルリニアセンサ"},
        {0xA217, 6, &TExifInfo::SensingMethod, ""},
        {0xA210, 3, &TExifInfo::FocalPlaneResolutionUnit, "cm"},
        {0x0128, 2, &TExifInfo::ResolutionUnit, "inch"},
        {0x0128, 1, &TExifInfo::ResolutionUnit, ""},
    };
    // Each case is a fresh file with one SHORT in the first directory. The raw code must come back
    // as Value even when Text is empty, for example Flash 16.
    for (const CodedCase& c : cases) {
        TiffBuilder b;
        int ifd0 = b.AddIfd();
        b.AddShort(ifd0, c.tag, static_cast<uint16_t>(c.code));
        ReadTiff(b.Build());
        EXPECT_EQ((exif.*c.property)().Text, c.text) << c.tag << " " << c.code;
        EXPECT_EQ((exif.*c.property)().Value, static_cast<int32_t>(c.code)) << c.tag;
    }
}

// Within one directory a later entry of the same tag wins. For the resolution unit, 2 then 1 ends
// with Value 1 but keeps the text set by 2, since an unknown code leaves the text alone. The other
// unit tag, also 2 then 1, ends with empty text. The second directory's 3 then 7 gives "cm" with
// Value 7.
TEST_F(ExifTest, AnUnknownResolutionUnitKeepsTheEarlierText)
{
    TiffBuilder b;
    int ifd0 = b.AddIfd(), ifd1 = b.AddIfd();
    b.Link(ifd0, ifd1);
    b.AddShort(ifd0, 0x0128, 2);
    b.AddShort(ifd0, 0x0128, 1);
    b.AddShort(ifd0, 0xA210, 2);  // other coded tags clear their text
    b.AddShort(ifd0, 0xA210, 1);
    b.AddShort(ifd1, 0x0128, 3);
    b.AddShort(ifd1, 0x0128, 7);
    ReadTiff(b.Build());
    EXPECT_EQ(exif.ResolutionUnit().Text, "inch");
    EXPECT_EQ(exif.ResolutionUnit().Value, 1);
    EXPECT_EQ(exif.FocalPlaneResolutionUnit().Text, "");
    EXPECT_EQ(exif.ThumbnailResolutionUnit().Text, "cm");
    EXPECT_EQ(exif.ThumbnailResolutionUnit().Value, 7);
}

TEST_F(ExifTest, OrientationTradesThreeAndFourAndIgnoresCodesAboveEight)
{
    const struct {
        uint16_t first, later;
        uint8_t orientation, thumbnail;
    } cases[] = {{3, 4, 4, 3}, {1, 8, 1, 8}, {9, 6, 0, 6}, {0, 2, 0, 2}};
    for (const auto& c : cases) {
        TiffBuilder b;
        int ifd0 = b.AddIfd(), ifd1 = b.AddIfd();
        b.Link(ifd0, ifd1);
        b.AddShort(ifd0, 0x0112, c.first);
        b.AddShort(ifd1, 0x0112, c.later);
        ReadTiff(b.Build());
        EXPECT_EQ(exif.Orientation(), c.orientation) << c.first;
        EXPECT_EQ(exif.ThumbnailOrientation(), c.thumbnail) << c.later;
    }
    // A code above 8 leaves what an earlier entry set.
    TiffBuilder b;
    int ifd0 = b.AddIfd();
    b.AddShort(ifd0, 0x0112, 6);
    b.AddShort(ifd0, 0x0112, 9);
    ReadTiff(b.Build());
    // 6 then 9: the 9 is ignored, so the 6 stays.
    EXPECT_EQ(exif.Orientation(), 6);
}

TEST_F(ExifTest, ResolutionsOfTheFirstDirectoryAndOfLaterOnes)
{
    TiffBuilder b;
    int ifd0 = b.AddIfd(), ifd1 = b.AddIfd();
    b.Link(ifd0, ifd1);
    b.AddRational(ifd0, 0x011A, 72, 1);
    b.AddRational(ifd0, 0x011B, 96, 1);
    b.AddShort(ifd0, 0x0128, 2);
    b.AddRational(ifd1, 0x011A, 180, 1);
    b.AddRational(ifd1, 0x011B, 360, 1);
    ReadTiff(b.Build());
    EXPECT_EQ(exif.XResolution().Text, "72/1");
    EXPECT_EQ(exif.XResolution().Value, 72);
    EXPECT_EQ(exif.YResolution().Value, 96);
    EXPECT_EQ(exif.ThumbnailXResolution().Text, "180/1");
    EXPECT_EQ(exif.ThumbnailXResolution().Value, 180);
    EXPECT_EQ(exif.ThumbnailYResolution().Value, 360);
    EXPECT_EQ(exif.ResolutionUnit().Text, "inch");
    // The second directory carries no unit, so the thumbnail unit stays 0 while the first
    // directory's "inch" is kept.
    EXPECT_EQ(exif.ThumbnailResolutionUnit().Value, 0);
}

namespace {

// IFD0 -> Exif IFD (optional PixelXDimension) -> interop IFD with an index and a related size.
std::string RelatedSizeTiff(const std::string& index, bool pixelX, bool imageWidth)
{
    TiffBuilder b;
    int ifd0 = b.AddIfd(), exifIfd = b.AddIfd(), interop = b.AddIfd();
    if (imageWidth)
        b.AddLong(ifd0, 0x0100, 320);
    b.AddPointer(ifd0, 0x8769, exifIfd);
    if (pixelX)
        b.AddLong(exifIfd, 0xA002, 640);
    b.AddPointer(exifIfd, 0xA005, interop);
    b.AddAscii(interop, 0x0001, index);
    b.AddLong(interop, 0x1001, 1600);
    b.AddLong(interop, 0x1002, 1200);
    return b.Build();
}

}  // namespace

// With index "R98" the related size fills PixelX/YDimension, and with "THM" or "thm" it fills
// ImageWidth/Length, in each case only where the value is still 0. So 640 and 320 survive while
// 1200 fills the empty height.
TEST_F(ExifTest, RelatedImageSizeFillsOnlyWhatIsStillZero)
{
    ReadTiff(RelatedSizeTiff("R98", true, false));
    EXPECT_EQ(exif.PixelXDimension(), 640);
    EXPECT_EQ(exif.PixelYDimension(), 1200);
    EXPECT_EQ(exif.ImageWidth(), 0);

    ReadTiff(RelatedSizeTiff("R98", false, false));
    EXPECT_EQ(exif.PixelXDimension(), 1600);

    ReadTiff(RelatedSizeTiff("THM", true, false));
    EXPECT_EQ(exif.ImageWidth(), 1600);
    EXPECT_EQ(exif.ImageLength(), 1200);
    EXPECT_EQ(exif.PixelXDimension(), 640);
    EXPECT_EQ(exif.PixelYDimension(), 0);

    ReadTiff(RelatedSizeTiff("thm", false, true));
    EXPECT_EQ(exif.ImageWidth(), 320);
    EXPECT_EQ(exif.ImageLength(), 1200);
    EXPECT_EQ(exif.PixelXDimension(), 0);
}

TEST_F(ExifTest, ExposureIndexReplacesTheIsoSpeedRoundedHalfToEven)
{
    const struct {
        uint16_t type;
        uint32_t num, den;
        uint16_t iso;
    } cases[] = {
        {kRational, 200, 1, 200}, {kRational, 125, 2, 62}, {kRational, 127, 2, 64},
        {kRational, 5, 0, 0}, {kRational, 65537, 1, 1}, {kSRational, static_cast<uint32_t>(-3), 1, 65533},
    };
    for (const auto& c : cases) {
        TiffBuilder b;
        int ifd0 = b.AddIfd();
        b.AddShort(ifd0, 0x8827, 100);
        // Built by hand so one tag can be RATIONAL or SRATIONAL: 8 bytes, numerator then
        // denominator. It follows the ISO SHORT, so it replaces 100.
        b.Add(ifd0, 0xA215, c.type, 1, b.U32(c.num) + b.U32(c.den));
        ReadTiff(b.Build());
        EXPECT_EQ(exif.ISOSpeedRatings(), c.iso) << c.num << "/" << c.den;
    }
}

TEST_F(ExifTest, SixteenBitPropertiesKeepTheLowBits)
{
    TiffBuilder b;
    int ifd0 = b.AddIfd();
    b.AddLong(ifd0, 0x8827, 70000);
    b.AddLong(ifd0, 0x0115, 65539);
    b.AddShort(ifd0, 0x011C, 2);
    ReadTiff(b.Build());
    // 70000 keeps its low 16 bits, 4464, and 65539 becomes 3.
    EXPECT_EQ(exif.ISOSpeedRatings(), 70000 - 65536);
    EXPECT_EQ(exif.SamplesPerPixel(), 3);
    EXPECT_EQ(exif.PlanarConfiguration(), 2);
}

TEST_F(ExifTest, EachPropertyTakesItsFieldWhateverTheType)
{
    TiffBuilder b;
    int ifd0 = b.AddIfd();
    b.AddShort(ifd0, 0x829A, 5);                      // ExposureTime as SHORT
    b.AddSRational(ifd0, 0x9204, -2, 3);              // ExposureBiasValue
    b.AddRational(ifd0, 0x9206, 3, 1);                // SubjectDistance as RATIONAL
    b.AddSShort(ifd0, 0x9206, -5);                    // then as SSHORT
    b.AddLong(ifd0, 0x0201, 0x1234);                  // JPEGInterchangeFormat
    b.AddLong(ifd0, 0x0202, 4321);
    b.AddAscii(ifd0, 0x8298, "(c) someone");
    b.AddAscii(ifd0, 0xA004, "SND00001.WAV");
    b.AddAscii(ifd0, 0x010E, "description");
    b.AddAscii(ifd0, 0x0131, "firmware 1.0");
    b.AddRational(ifd0, 0x9102, 3, 2);
    b.AddRational(ifd0, 0x9201, 8, 1);
    b.AddRational(ifd0, 0x9205, 28, 10);
    b.AddRational(ifd0, 0xA20E, 3000, 1);
    b.AddRational(ifd0, 0xA20F, 2000, 1);
    b.AddLong(ifd0, 0xA003, 480);
    ReadTiff(b.Build());
    // ExposureTime is taken only from its usual type; as a SHORT it leaves Text empty and Value 0.
    EXPECT_EQ(exif.ExposureTime().Text, "");
    EXPECT_EQ(exif.ExposureTime().Value, 0);
    EXPECT_EQ(exif.ExposureBiasValue().Text, "-2/3");
    EXPECT_NEAR(exif.ExposureBiasValue().Value, -0.6667, 1e-4);
    // The SSHORT entry sets -5. The second file shows a RATIONAL alone leaves SubjectDistance at
    // 0.
    EXPECT_EQ(exif.SubjectDistance(), -5);
    EXPECT_EQ(exif.JPEGInterchangeFormat(), 0x1234);
    EXPECT_EQ(exif.JPEGInterchangeFormatLength(), 4321);
    EXPECT_EQ(exif.RightsNotice(), "(c) someone");
    EXPECT_EQ(exif.RelatedSoundFile(), "SND00001.WAV");
    EXPECT_EQ(exif.ImageDescription(), "description");
    EXPECT_EQ(exif.Software(), "firmware 1.0");
    // 3/2 gives 1.5 and, below, 28/10 gives 2.8.
    EXPECT_EQ(exif.CompressedBitsPerPixel().Value, 1.5);
    EXPECT_EQ(exif.ShutterSpeedValue().Text, "8/1");
    EXPECT_EQ(exif.MaxApertureValue().Value, 2.8);
    EXPECT_EQ(exif.FocalPlaneXResolution().Value, 3000);
    EXPECT_EQ(exif.FocalPlaneYResolution().Text, "2000/1");
    EXPECT_EQ(exif.PixelYDimension(), 480);

    TiffBuilder r;
    int only = r.AddIfd();
    r.AddRational(only, 0x9206, 3, 1);
    ReadTiff(r.Build());
    EXPECT_EQ(exif.SubjectDistance(), 0);
}

TEST_F(ExifTest, MakerNotePositionIsAFilePosition)
{
    TiffBuilder b;
    int ifd0 = b.AddIfd();
    b.AddRawField(ifd0, 0x927C, kUndefined, 16, 0x300);
    // Padding makes the file long enough to hold the 16 bytes at that offset.
    b.PadTo(0x300 + 16);
    ReadTiff(b.Build());
    // The expected value is the field's offset plus a fixed 12, not the bare offset.
    EXPECT_EQ(exif.MakerNotePosition(), 12 + 0x300);

    // The walk resets it; a file without a maker note leaves it 0.
    ReadTiff(TiffWithDate("2001:01:01 00:00:00"));
    EXPECT_EQ(exif.MakerNotePosition(), 0);
}

TEST_F(ExifTest, VersionTextsFromUndefinedAndFromAscii)
{
    TiffBuilder b;
    int ifd0 = b.AddIfd();
    b.AddUndefined(ifd0, 0x9000, "0220");
    b.AddUndefined(ifd0, 0xA000, "0100");
    ReadTiff(b.Build());
    EXPECT_EQ(exif.ExifVersion(), "0220");
    EXPECT_EQ(exif.FlashpixVersion(), "0100");

    TiffBuilder a;
    int only = a.AddIfd();
    a.Add(only, 0x9000, kAscii, 4, "0220");
    ReadTiff(a.Build());
    // As ASCII, each pair of characters is read as one hexadecimal byte: "02" gives 0x02 and "20"
    // gives 0x20.
    EXPECT_EQ(exif.ExifVersion(), std::string("\x02\x20", 2));
}

TEST_F(ExifTest, ANonHexadecimalFlashpixVersionIsAnError)
{
    TiffBuilder b;
    int ifd0 = b.AddIfd();
    b.Add(ifd0, 0xA000, kAscii, 4, "01.0");
    // The second pair ".0" is not hexadecimal, so reading fails with a conversion error that
    // quotes the pair after a "$".
    EXPECT_EQ(ReadError(WrapJpeg(b.Build())), "'$.0' は整数ではありません");
}

namespace {

// One picture with many tags, written in either byte order.
std::string RichTiff(bool motorola)
{
    // The flag chooses the byte order of every number written, so the same tags come out in either
    // order.
    TiffBuilder b(motorola);
    int ifd0 = b.AddIfd(), exifIfd = b.AddIfd(), ifd1 = b.AddIfd(), interop = b.AddIfd();
    b.AddAscii(ifd0, 0x010F, "Maker");
    b.AddAscii(ifd0, 0x0110, "Model 1");
    b.AddShort(ifd0, 0x0112, 3);
    b.AddRational(ifd0, 0x011A, 72, 1);
    b.AddShort(ifd0, 0x0128, 2);
    b.AddAscii(ifd0, 0x0132, "2005:05:05 05:05:05");
    b.AddPointer(ifd0, 0x8769, exifIfd);
    b.Link(ifd0, ifd1);
    b.AddRational(exifIfd, 0x829A, 1, 250);
    b.AddRational(exifIfd, 0x829D, 28, 10);
    b.AddShort(exifIfd, 0x8822, 2);
    b.AddShort(exifIfd, 0x8827, 400);
    b.AddUndefined(exifIfd, 0x9000, "0230");
    b.AddAscii(exifIfd, 0x9003, "2005:05:05 05:05:06");
    b.AddSRational(exifIfd, 0x9204, -1, 3);
    b.AddSShort(exifIfd, 0x9206, -7);
    b.AddShort(exifIfd, 0x9209, 7);
    b.AddRational(exifIfd, 0x920A, 50, 1);
    b.AddUndefined(exifIfd, 0x9286, std::string("ASCII\0\0\0comment", 15));
    b.AddShort(exifIfd, 0xA001, 1);
    b.AddLong(exifIfd, 0xA002, 4000);
    b.AddShort(exifIfd, 0xA003, 3000);
    b.AddPointer(exifIfd, 0xA005, interop);
    b.AddAscii(interop, 0x0001, "R98");
    b.AddShort(ifd1, 0x0103, 6);
    b.AddShort(ifd1, 0x0112, 8);
    b.AddRational(ifd1, 0x011A, 180, 1);
    b.AddLong(ifd1, 0x0201, 5000);
    b.AddLong(ifd1, 0x0202, 1234);
    return b.Build();
}

}  // namespace

TEST_F(ExifTest, IntelAndMotorolaFilesGiveTheSameProperties)
{
    ReadTiff(RichTiff(false));
    const std::string intel = DumpProperties(exif);
    ReadTiff(RichTiff(true));
    // Every property must read the same from both byte orders.
    EXPECT_EQ(DumpProperties(exif), intel);
    EXPECT_EQ(exif.Orientation(), 4);
    EXPECT_EQ(exif.ThumbnailOrientation(), 8);
    // The first 8 bytes of the comment are the code prefix and are dropped, leaving "comment".
    EXPECT_EQ(exif.UserComment(), "comment");
    EXPECT_EQ(exif.ExifVersion(), "0230");
    EXPECT_EQ(exif.ISOSpeedRatings(), 400);
    EXPECT_EQ(exif.Flash().Text, "発光(反射光検出)");
    // Guards against both dumps being equal only because nothing was read.
    EXPECT_NE(intel, EmptyDump());
}

namespace {

// A file that sets every property to something other than empty or 0.
std::string AllPropertiesTiff()
{
    TiffBuilder b;
    int ifd0 = b.AddIfd(), exifIfd = b.AddIfd(), ifd1 = b.AddIfd();
    b.AddLong(ifd0, 0x0100, 4000);
    b.AddLong(ifd0, 0x0101, 3000);
    b.AddShort(ifd0, 0x0103, 6);
    b.AddShort(ifd0, 0x0106, 2);
    b.AddAscii(ifd0, 0x010E, "description");
    b.AddAscii(ifd0, 0x010F, "Maker");
    b.AddAscii(ifd0, 0x0110, "Model");
    b.AddShort(ifd0, 0x0112, 6);
    b.AddShort(ifd0, 0x0115, 3);
    b.AddRational(ifd0, 0x011A, 72, 1);
    b.AddRational(ifd0, 0x011B, 72, 1);
    b.AddShort(ifd0, 0x011C, 1);
    b.AddShort(ifd0, 0x0128, 2);
    b.AddAscii(ifd0, 0x0131, "firmware");
    b.AddAscii(ifd0, 0x0132, "2001:01:01 01:01:01");
    b.AddLong(ifd0, 0x0201, 2000);
    b.AddLong(ifd0, 0x0202, 100);
    b.AddAscii(ifd0, 0x8298, "rights");
    b.AddPointer(ifd0, 0x8769, exifIfd);
    b.Link(ifd0, ifd1);
    b.AddRational(exifIfd, 0x829A, 1, 60);
    b.AddRational(exifIfd, 0x829D, 28, 10);
    b.AddShort(exifIfd, 0x8822, 2);
    b.AddShort(exifIfd, 0x8827, 100);
    b.AddUndefined(exifIfd, 0x9000, "0220");
    b.AddAscii(exifIfd, 0x9003, "2001:01:01 01:01:02");
    b.AddAscii(exifIfd, 0x9004, "2001:01:01 01:01:03");
    b.AddRational(exifIfd, 0x9102, 2, 1);
    b.AddSRational(exifIfd, 0x9201, 6, 1);
    b.AddRational(exifIfd, 0x9202, 3, 1);
    b.AddSRational(exifIfd, 0x9203, 5, 1);
    b.AddSRational(exifIfd, 0x9204, -1, 3);
    b.AddRational(exifIfd, 0x9205, 3, 1);
    b.AddSShort(exifIfd, 0x9206, 2);
    b.AddShort(exifIfd, 0x9207, 5);
    b.AddShort(exifIfd, 0x9208, 1);
    b.AddShort(exifIfd, 0x9209, 1);
    b.AddRational(exifIfd, 0x920A, 50, 1);
    b.AddUndefined(exifIfd, 0x927C, "maker note");
    b.AddUndefined(exifIfd, 0x9286, std::string("ASCII\0\0\0note", 12));
    b.AddAscii(exifIfd, 0x9290, "1");
    b.AddAscii(exifIfd, 0x9291, "2");
    b.AddAscii(exifIfd, 0x9292, "3");
    b.AddUndefined(exifIfd, 0xA000, "0100");
    b.AddShort(exifIfd, 0xA001, 1);
    b.AddLong(exifIfd, 0xA002, 4000);
    b.AddLong(exifIfd, 0xA003, 3000);
    b.AddAscii(exifIfd, 0xA004, "SOUND.WAV");
    b.AddRational(exifIfd, 0xA20E, 3000, 1);
    b.AddRational(exifIfd, 0xA20F, 3000, 1);
    b.AddShort(exifIfd, 0xA210, 2);
    b.AddShort(exifIfd, 0xA217, 2);
    b.AddShort(ifd1, 0x0112, 8);
    b.AddRational(ifd1, 0x011A, 180, 1);
    b.AddRational(ifd1, 0x011B, 180, 1);
    b.AddShort(ifd1, 0x0128, 3);
    return b.Build();
}

}  // namespace

TEST_F(ExifTest, EveryPropertyIsSetByItsTagAndClearedForTheNextFile)
{
    ReadTiff(AllPropertiesTiff());
    const std::string all = DumpProperties(exif);
    std::istringstream lines(all);
    std::string line;
    while (std::getline(lines, line)) {
        EXPECT_NE(line.back(), '=') << line;
        // A line ending in "=" or "=0" would mean a property the file left empty or 0.
        EXPECT_FALSE(line.size() > 2 && line.substr(line.size() - 2) == "=0") << line;
    }

    // Four bytes with no Exif data; reading them must clear everything the previous file set.
    Read(std::string("\xFF\xD8\xFF\xDB", 4));
    EXPECT_EQ(DumpProperties(exif), EmptyDump());
}
