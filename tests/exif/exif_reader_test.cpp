// The EXIF reader: segment search, byte orders, directory walk, entry values, failures.
#include <sys/stat.h>

#include "exif_test_support.h"
#include "helpers/jpeg_fixture.h"
#include "helpers/param_name.h"
#include "helpers/permission_guard.h"

namespace {

const std::string kDate = "2003:06:19 22:22:17";

// Each int becomes one char, so 0xFF yields the byte 255. This lets tests spell out raw header and
// value bytes.
std::string Bytes(std::initializer_list<int> bytes)
{
    std::string s;
    for (int b : bytes)
        s += static_cast<char>(b);
    return s;
}

const std::string kSoi = Bytes({0xFF, 0xD8});

// SOI, an APP0 segment of `filler` bytes after its header, then the Exif segment:
// the APP1 marker stands at offset 6 + filler.
std::string AfterApp0(size_t filler, const std::string& tiff)
{
    // The single length byte is filler + 2, because the APP0 length counts its own two bytes.
    // Filler 14 puts the APP1 marker at 2 + 2 + 2 + 14 = 20.
    return kSoi + Bytes({0xFF, 0xE0, 0x00, static_cast<int>(filler + 2)}) + std::string(filler, 'J')
        + ExifSegment(tiff);
}

// A JPEG with the six identifier bytes replaced.
std::string WithIdentifier(const std::string& id)
{
    std::string jpeg = ExifJpegWithDate(kDate);
    // The identifier starts at offset 6, after SOI, the APP1 marker and its length, because
    // ExifJpegWithDate places APP1 right after SOI (the "marker at 2" case).
    jpeg.replace(6, 6, id);
    return jpeg;
}

}  // namespace

struct SearchCase {
    const char* what;
    std::string bytes;
    int32_t searchRange;
    bool found;
};

// Joins the ExifTest fixture (exif, readErrors, Read) with one SearchCase parameter.
class ExifSearchTest : public ExifTest, public ::testing::WithParamInterface<SearchCase> {};

TEST_P(ExifSearchTest, FindsTheSegmentOnlyWithinTheRangeAndWithAnExifIdentifier)
{
    const SearchCase& c = GetParam();
    Read(c.bytes, c.searchRange);
    if (c.found) {
        EXPECT_EQ(exif.DateTimeOriginal(), kDate);
        EXPECT_EQ(readErrors, 0);
    } else {
        // A search that fails must leave every property empty and raise OnReadError exactly once,
        // with no exception.
        EXPECT_EQ(DumpProperties(exif), EmptyDump());
        EXPECT_EQ(readErrors, 1);
    }
}

// A marker right after SOI is found under any range, even 0 or -1. A marker at offset N needs a
// range above N: 20 needs 21, and 31 passes the default 32 while 32 does not. Letter case of the
// identifier is ignored and its fifth byte must be zero, but its sixth is not checked. A wrong
// start (FF D9, PNG) or a cut-off file is a read error.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExifSearchTest,
    ::testing::Values(
        SearchCase{"marker at 2", ExifJpegWithDate(kDate), 32, true},
        SearchCase{"marker at 2, range 3", ExifJpegWithDate(kDate), 3, true},
        SearchCase{"marker at 2, range 0", ExifJpegWithDate(kDate), 0, true},
        SearchCase{"marker at 2, range -1", ExifJpegWithDate(kDate), -1, true},
        SearchCase{"marker at 20, range 21", AfterApp0(14, TiffWithDate(kDate)), 21, true},
        SearchCase{"marker at 20, range 32", AfterApp0(14, TiffWithDate(kDate)), 32, true},
        SearchCase{"marker at 20, range 20", AfterApp0(14, TiffWithDate(kDate)), 20, false},
        SearchCase{"marker at 20, range 3", AfterApp0(14, TiffWithDate(kDate)), 3, false},
        SearchCase{"marker at 20, range 0", AfterApp0(14, TiffWithDate(kDate)), 0, false},
        SearchCase{"marker at 20, range -1", AfterApp0(14, TiffWithDate(kDate)), -1, false},
        SearchCase{"marker at 31, default range", AfterApp0(25, TiffWithDate(kDate)), 32, true},
        SearchCase{"marker at 32, default range", AfterApp0(26, TiffWithDate(kDate)), 32, false},
        SearchCase{"identifier in capitals", WithIdentifier(Bytes({0x45, 0x58, 0x49, 0x46, 0, 0})), 32, true},
        SearchCase{"small letters, zero, non-zero", WithIdentifier(Bytes({0x65, 0x78, 0x69, 0x66, 0, 0x78})), 32, true},
        SearchCase{"non-zero fifth byte", WithIdentifier(Bytes({0x45, 0x78, 0x69, 0x66, 0x31, 0})), 32, false},
        SearchCase{"short identifier", WithIdentifier(Bytes({0x45, 0x78, 0x69, 0, 0, 0})), 32, false},
        SearchCase{"starts FF D9", Bytes({0xFF, 0xD9}) + ExifSegment(TiffWithDate(kDate)), 32, false},
        SearchCase{"PNG", Bytes({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}) + ExifSegment(TiffWithDate(kDate)), 32, false},
        SearchCase{"empty file", "", 32, false},
        SearchCase{"only the SOI", kSoi, 32, false},
        SearchCase{"SOI and half a marker", kSoi + Bytes({0xFF}), 32, false},
        SearchCase{"identifier cut off", kSoi + Bytes({0xFF, 0xE1, 0x00, 0x10, 'E', 'x', 'i', 'f', 0}), 32, false}),
    [](const ::testing::TestParamInfo<SearchCase>& info) { return ParamName(info.param.what); });

TEST_F(ExifTest, ADecodableJpegCarriesAnInsertedSegment)
{
    const std::string jpeg = EncodeTestJpeg(16, 8, 0x336699);
    // The segment is inserted into a JPEG that really decodes. The JFIF-only copy read afterwards
    // clears the date, and readErrors of 1 shows that only that second read raised.
    Read(InsertExifSegment(jpeg, TiffWithDate(kDate, true)));
    EXPECT_EQ(exif.DateTimeOriginal(), kDate);
    Read(jpeg);  // the JFIF segment alone
    EXPECT_EQ(exif.DateTimeOriginal(), "");
    EXPECT_EQ(readErrors, 1);
}

TEST_F(ExifTest, MissingPathsRaiseOnReadErrorOnly)
{
    // The names are empty, a missing file and the fixture path. readErrors is reset on each pass
    // because the fixture counter accumulates. ImageFileName keeps the name even when reading
    // fails.
    for (const std::string& name : {std::string(), dir.dir() + "missing.jpg", dir.path()}) {
        readErrors = 0;
        exif.SetImageFileName(name);
        EXPECT_EQ(exif.ImageFileName(), name);
        EXPECT_EQ(readErrors, 1) << name;
        EXPECT_EQ(DumpProperties(exif), EmptyDump());
    }
}

TEST_F(ExifTest, AFileWithoutExifAfterOneWithItLeavesEveryPropertyEmpty)
{
    ReadTiff(TiffWithDate(kDate));
    ASSERT_EQ(exif.DateTimeOriginal(), kDate);
    // Bytes that do not start with SOI. The test checks that the earlier file's values are all
    // cleared, not kept.
    Read(Bytes({0xFF, 0xD9, 0, 0}));
    EXPECT_EQ(DumpProperties(exif), EmptyDump());
    EXPECT_EQ(readErrors, 1);
}

TEST_F(ExifTest, WithoutAHandlerAMissingSegmentIsSilent)
{
    // With no handler, a failed search neither throws nor keeps values.
    exif.OnReadError = nullptr;
    EXPECT_NO_THROW(Read("not a picture"));
    EXPECT_EQ(DumpProperties(exif), EmptyDump());
}

TEST_F(ExifTest, DefaultsOfAFreshReader)
{
    TExifInfo fresh;
    EXPECT_EQ(fresh.SearchRange(), 32);
    EXPECT_EQ(fresh.ImageFileName(), "");
    EXPECT_FALSE(fresh.OnReadError);
}

struct IntegerCase {
    // true means big-endian, as the cases show: 00 01 reads as 1 when it is set.
    bool motorola;
    uint16_t type;
    std::string field;
    int32_t expected;
};

TEST_F(ExifTest, IntegerFieldsInBothByteOrders)
{
    // SHORT FF FF stays 65535, while SSHORT, SLONG and SBYTE sign-extend to -2 or -1. LONG keeps
    // its bits in an int32_t.
    const IntegerCase cases[] = {
        {false, kShort, Bytes({0x01, 0x00}), 1},
        {true, kShort, Bytes({0x00, 0x01}), 1},
        {true, kShort, Bytes({0xFF, 0xFF}), 65535},
        {false, kSShort, Bytes({0xFE, 0xFF}), -2},
        {true, kSShort, Bytes({0xFF, 0xFE}), -2},
        {true, kSLong, Bytes({0xFF, 0xFF, 0xFF, 0xFE}), -2},
        {false, kSLong, Bytes({0xFE, 0xFF, 0xFF, 0xFF}), -2},
        {true, kLong, Bytes({0x00, 0x00, 0x01, 0x00}), 256},
        {false, kLong, Bytes({0x00, 0x01, 0x00, 0x00}), 256},
        {false, kLong, Bytes({0xFF, 0xFF, 0xFF, 0xFF}), -1},  // all 32 bits, kept in a 32-bit integer
        {false, kByte, Bytes({0xFF}), 255},
        {false, kSByte, Bytes({0xFF}), -1},
        {false, 0x0103, Bytes({0x07, 0x00}), 7},             // only the low byte of the type counts
        {true, 0x0103, Bytes({0x00, 0x07}), 7},
    };
    for (const IntegerCase& c : cases) {
        TiffBuilder b(c.motorola);
        int ifd0 = b.AddIfd();
        // Signed types are checked through SubjectDistance and the others through ImageWidth. A
        // count of 1 keeps every value inside the 4-byte field.
        const bool isSigned = c.type == kSShort || c.type == kSLong || c.type == kSByte;
        b.Add(ifd0, isSigned ? 0x9206 : 0x0100, c.type, 1, c.field);  // SubjectDistance / ImageWidth
        ReadTiff(b.Build());
        EXPECT_EQ(isSigned ? exif.SubjectDistance() : exif.ImageWidth(), c.expected)
            << "motorola " << c.motorola << " type " << c.type;
    }
}

TEST_F(ExifTest, AsciiValuesDropEveryZeroByte)
{
    TiffBuilder b;
    int ifd0 = b.AddIfd();
    int exifIfd = b.AddIfd();
    b.Add(ifd0, 0x010F, kAscii, 4, Bytes({0x61, 0x62, 0x00, 0x00}));        // in the value field
    // Zero bytes are removed anywhere, not only at the end, so A B 0 C D reads as "ABCD".
    b.Add(ifd0, 0x0110, kAscii, 5, Bytes({0x41, 0x42, 0x00, 0x43, 0x44}));  // after the directory
    b.AddPointer(ifd0, 0x8769, exifIfd);
    // The 19 date characters plus one zero make the 20 bytes the count claims.
    b.Add(exifIfd, 0x9003, kAscii, 20, kDate + std::string(1, '\0'));
    ReadTiff(b.Build());
    EXPECT_EQ(exif.Make(), "ab");
    EXPECT_EQ(exif.Model(), "ABCD");
    EXPECT_EQ(exif.DateTimeOriginal(), kDate);
}

TEST_F(ExifTest, DateAndTimeTextsComeFromAnyDirectoryUnchanged)
{
    // Big-endian here. Texts are stored as written, without date checking, so "not a date" is
    // returned as is.
    TiffBuilder b(true);
    int ifd0 = b.AddIfd();
    int exifIfd = b.AddIfd();
    b.AddAscii(ifd0, 0x0132, "2004:01:02 03:04:05");
    b.AddPointer(ifd0, 0x8769, exifIfd);
    b.AddAscii(exifIfd, 0x9003, "not a date");
    b.AddAscii(exifIfd, 0x9004, "2004:01:02 03:04:06");
    b.AddAscii(exifIfd, 0x9290, "12");
    b.AddAscii(exifIfd, 0x9291, "34");
    b.AddShort(exifIfd, 0x9292, 56);  // an integer type gives an empty text
    ReadTiff(b.Build());
    EXPECT_EQ(exif.DateTime(), "2004:01:02 03:04:05");
    EXPECT_EQ(exif.DateTimeOriginal(), "not a date");
    EXPECT_EQ(exif.DateTimeDigitized(), "2004:01:02 03:04:06");
    EXPECT_EQ(exif.SubsecTime(), "12");
    EXPECT_EQ(exif.SubsecTimeOriginal(), "34");
    EXPECT_EQ(exif.SubsecTimeDigitized(), "");
}

TEST_F(ExifTest, RationalsKeepTheFractionAndTheirQuotient)
{
    TiffBuilder b;
    int ifd0 = b.AddIfd();
    // Text keeps numerator/denominator exactly as stored. Value is their quotient, but 0.0
    // whenever the denominator is 0, as for 1/0 and 7/0.
    b.AddRational(ifd0, 0x829A, 1, 0);               // ExposureTime
    // The unsigned RATIONAL keeps its full 32-bit numerator, so the value stays positive.
    b.AddRational(ifd0, 0x9202, 4294967295u, 1);     // ApertureValue
    b.AddSRational(ifd0, 0x9204, -1, 4);             // ExposureBiasValue
    b.AddSRational(ifd0, 0x9203, 7, 0);              // BrightnessValue
    ReadTiff(b.Build());
    EXPECT_EQ(exif.ExposureTime().Text, "1/0");
    EXPECT_EQ(exif.ExposureTime().Value, 0.0);
    EXPECT_EQ(exif.ApertureValue().Text, "4294967295/1");
    EXPECT_EQ(exif.ApertureValue().Value, 4294967295.0);
    EXPECT_EQ(exif.ExposureBiasValue().Text, "-1/4");
    EXPECT_EQ(exif.ExposureBiasValue().Value, -0.25);
    EXPECT_EQ(exif.BrightnessValue().Text, "7/0");
    EXPECT_EQ(exif.BrightnessValue().Value, 0.0);
}

TEST_F(ExifTest, FloatAndDoubleFollowTheByteOrder)
{
    for (bool motorola : {false, true}) {
        TiffBuilder b(motorola);
        int ifd0 = b.AddIfd();
        b.Add(ifd0, 0x829D, kFloat, 1, b.U32(0x40200000));  // FNumber 2.5
        uint64_t bits = 0x3FB999999999999AULL;             // 0.1
        // U32 writes in the builder's byte order, so the high word comes first in big-endian order
        // and the low word first in little-endian order.
        std::string value = motorola ? b.U32(bits >> 32) + b.U32(bits & 0xFFFFFFFF)
                                     : b.U32(bits & 0xFFFFFFFF) + b.U32(bits >> 32);
        b.Add(ifd0, 0x920A, kDouble, 1, value);            // FocalLength
        ReadTiff(b.Build());
        EXPECT_EQ(exif.FNumber().Value, 2.5);
        // Only rationals fill Text, so a FLOAT leaves it empty.
        EXPECT_EQ(exif.FNumber().Text, "");
        EXPECT_EQ(exif.FocalLength().Value, 0.1);
    }
}

TEST_F(ExifTest, EmptyFirstDirectoryStillLinksToTheNext)
{
    TiffBuilder b;
    int ifd0 = b.AddIfd();
    int ifd1 = b.AddIfd();
    // IFD0 has no entries, but its link is still followed. The same tag found in the second
    // directory fills ThumbnailXResolution, not XResolution.
    b.Link(ifd0, ifd1);
    b.AddRational(ifd1, 0x011A, 180, 1);
    ReadTiff(b.Build());
    EXPECT_EQ(exif.ThumbnailXResolution().Text, "180/1");
    EXPECT_EQ(exif.XResolution().Text, "");
}

TEST_F(ExifTest, FirstDirectoryPastTheEndSetsNothing)
{
    TiffBuilder b;
    b.AddIfd();
    // 0x10000 lies past the built block. The reader sets nothing and raises nothing.
    b.SetFirstIfdOffset(0x10000);
    EXPECT_NO_THROW(ReadTiff(b.Build()));
    EXPECT_EQ(DumpProperties(exif), EmptyDump());
    EXPECT_EQ(readErrors, 0);
}

TEST_F(ExifTest, DirectoriesAreReadFirstInFirstOut)
{
    // IFD0 -> (Exif IFD, IFD1); Exif IFD -> interop IFD. Read order:
    // IFD0, Exif IFD, IFD1, interop IFD; a later occurrence replaces an earlier one.
    TiffBuilder b;
    int ifd0 = b.AddIfd(), exifIfd = b.AddIfd(), ifd1 = b.AddIfd(), interop = b.AddIfd();
    b.AddPointer(ifd0, 0x8769, exifIfd);
    b.Link(ifd0, ifd1);
    b.AddPointer(exifIfd, 0xA005, interop);
    b.AddLong(exifIfd, 0x0100, 100);
    b.AddLong(exifIfd, 0x0101, 100);
    b.AddLong(ifd1, 0x0100, 200);
    b.AddLong(ifd1, 0x0101, 200);
    b.AddLong(interop, 0x0101, 300);
    ReadTiff(b.Build());
    // Width 100 from the Exif IFD is replaced by 200 from IFD1. Length 300 comes from the interop
    // IFD, read last.
    EXPECT_EQ(exif.ImageWidth(), 200);
    EXPECT_EQ(exif.ImageLength(), 300);
}

TEST_F(ExifTest, GpsPointerIsNotFollowed)
{
    TiffBuilder b;
    int ifd0 = b.AddIfd(), gps = b.AddIfd();
    // The directory behind the GPS pointer is never read, so its Make entry stays unused.
    b.AddPointer(ifd0, 0x8825, gps);
    b.AddAscii(gps, 0x010F, "from GPS");
    ReadTiff(b.Build());
    EXPECT_EQ(exif.Make(), "");
}

TEST_F(ExifTest, AChainLongerThanThirteenDirectoriesStopsAtThirteen)
{
    TiffBuilder b;
    // AddIfd indices run 0, 1, 2…, so Link(i - 1, i) chains all 16. ImageWidth ends at 13, the
    // value of the 13th directory read.
    for (int i = 0; i < 16; ++i) {
        int ifd = b.AddIfd();
        b.AddLong(ifd, 0x0100, static_cast<uint32_t>(i + 1));
        if (i > 0)
            b.Link(i - 1, i);
    }
    ReadTiff(b.Build());
    EXPECT_EQ(exif.ImageWidth(), 13);
}

TEST_F(ExifTest, ADirectoryLinkingToItselfEnds)
{
    TiffBuilder b;
    int ifd0 = b.AddIfd(), exifIfd = b.AddIfd();
    b.AddShort(ifd0, 0x0112, 6);
    b.AddPointer(ifd0, 0x8769, exifIfd);
    // IFD0 links to itself and the Exif IFD links back to IFD0. The walk still ends, and IFD0's
    // orientation is taken once more as a later directory.
    b.Link(ifd0, ifd0);
    b.Link(exifIfd, ifd0);
    b.AddAscii(exifIfd, 0x9003, kDate);
    ReadTiff(b.Build());
    EXPECT_EQ(exif.Orientation(), 6);
    EXPECT_EQ(exif.ThumbnailOrientation(), 6);  // read again as a later directory
    EXPECT_EQ(exif.DateTimeOriginal(), kDate);
}

TEST_F(ExifTest, NoByteOrderMarkIsAReadError)
{
    // Identifier present but no TIFF header after it. The read throws rather than calling
    // OnReadError, which is why readErrors stays 0.
    const std::string segmentOnly = kSoi + Bytes({0xFF, 0xE1, 0x00, 0x08}) + std::string("Exif\0\0", 6);
    EXPECT_EQ(ReadError(segmentOnly), "ストリームからの読み込みエラー");
    EXPECT_EQ(ReadError(segmentOnly + "I"), "ストリームからの読み込みエラー");
    EXPECT_EQ(readErrors, 0);
}

TEST_F(ExifTest, ANonHexadecimalVersionEndsTheReadAndKeepsWhatWasRead)
{
    TiffBuilder b;
    int ifd0 = b.AddIfd(), exifIfd = b.AddIfd();
    b.AddAscii(ifd0, 0x010F, "Canon");
    b.AddPointer(ifd0, 0x8769, exifIfd);
    // 0x9000 is decoded pair by pair as hexadecimal. The pair "0x" throws with the message seen in
    // HexToText, so Make, read before it, survives, while the date after it is never read.
    b.AddAscii(exifIfd, 0x9000, "0x20");
    b.AddAscii(exifIfd, 0x9003, kDate);
    EXPECT_EQ(ReadError(WrapJpeg(b.Build())), "'$0x' は整数ではありません");
    EXPECT_EQ(exif.Make(), "Canon");
    EXPECT_EQ(exif.DateTimeOriginal(), "");
    EXPECT_EQ(readErrors, 0);
}

TEST_F(ExifTest, AnUnreadableFileRaisesOnReadError)
{
    std::string path = Write(ExifJpegWithDate(kDate), "locked.jpg");
    // Mode 0 removes all permissions. When this process can still open the file, the test skips
    // because the error could not occur.
    chmod(path.c_str(), 0);
    WithoutPermissionOverride guard;
    if (WithoutPermissionOverride::Opens(path, O_RDONLY))
        GTEST_SKIP() << "this process reads unreadable files";
    exif.SetImageFileName(path);
    EXPECT_EQ(readErrors, 1);
    EXPECT_EQ(exif.DateTimeOriginal(), "");
}

// A TIFF block of exactly `size` bytes (no JPEG body after it) whose IFD0 holds
// ImageWidth 640, then the entry under test, then Model "after".
std::string TiffWithEntry(uint16_t tag, uint16_t type, uint32_t count, uint32_t field, size_t size = 200)
{
    TiffBuilder b;
    int ifd0 = b.AddIfd();
    b.AddShort(ifd0, 0x0100, 640);
    // field is written raw: an inline value or an offset, depending on type and count.
    b.AddRawField(ifd0, tag, type, count, field);
    b.AddAscii(ifd0, 0x0110, "after");
    // Pads the block to exactly size bytes, so value offsets are measured against the file end.
    b.PadTo(size);
    return b.Build();
}

struct CutCase {
    const char* what;
    std::string tiff;
    // Whether Model "after", the entry following the one under test, is still read.
    bool walkGoesOn;
};

TEST_F(ExifTest, ValuesRunningPastTheEndEndTheWalk)
{
    // In the 200-byte block, 20 bytes at 190 end at 210 and stop the walk. Only the first element
    // of the SHORT array must be inside. A LONG of count 1 is inline, so 0xFFFFFFF0 is a value,
    // not an offset. Counts of 2^31 and type 13 read nothing and the walk goes on. In the
    // 6000-byte block, 100 bytes at 5000 fit, while 5500 + 1000 and a start at 9000 do not.
    const CutCase cases[] = {
        {"ASCII past the end", TiffWithEntry(0x010F, kAscii, 20, 190), false},
        {"ASCII claiming 2^31 - 1 bytes", TiffWithEntry(0x010F, kAscii, 0x7FFFFFFF, 8), false},
        {"ASCII of 2^31 bytes reads nothing", TiffWithEntry(0x010F, kAscii, 0x80000000u, 8), true},
        {"unknown UNDEFINED tag past the end", TiffWithEntry(0xC000, kUndefined, 20, 190), false},
        {"maker note past the end", TiffWithEntry(0x927C, kUndefined, 0x7FFFFFFF, 0), false},
        {"user comment past the end", TiffWithEntry(0x9286, kUndefined, 4096, 100), false},
        {"RATIONAL past the end", TiffWithEntry(0x829A, kRational, 1, 196), false},
        {"SHORT array whose first element is there", TiffWithEntry(0x0101, kShort, 100, 198), true},
        {"LONG value field offset is not followed", TiffWithEntry(0x0101, kLong, 1, 0xFFFFFFF0u), true},
        {"unknown type reads nothing", TiffWithEntry(0x0101, 13, 0x10000000, 0xFFFFFFF0u), true},
        // Beyond the first 4 KiB the file reads, before anything else there is read.
        {"UNDEFINED value far in, inside the file", TiffWithEntry(0xC000, kUndefined, 100, 5000, 6000), true},
        {"UNDEFINED value far in, past the end", TiffWithEntry(0xC000, kUndefined, 1000, 5500, 6000), false},
        {"UNDEFINED value starting past the end", TiffWithEntry(0xC000, kUndefined, 10, 9000, 6000), false},
    };
    for (const CutCase& c : cases) {
        ReadTiff(c.tiff);
        EXPECT_EQ(exif.ImageWidth(), 640) << c.what;
        EXPECT_EQ(exif.Model(), c.walkGoesOn ? "after" : "") << c.what;
        // A walk ended by an overrun never records a maker note position and raises no read error.
        EXPECT_EQ(exif.MakerNotePosition(), 0) << c.what;
        EXPECT_EQ(readErrors, 0) << c.what;
    }
}

TEST_F(ExifTest, ValuesLongerThanASegmentHoldsEndTheWalk)
{
    // 65527 bytes fill an APP1 segment after its length and identifier.
    const CutCase cases[] = {
        {"ASCII as long as a segment holds", TiffWithEntry(0x010F, kAscii, 65527, 200, 200 + 65527), true},
        {"ASCII one byte longer, inside the file", TiffWithEntry(0x010F, kAscii, 65528, 200, 200 + 65528), false},
        {"unknown UNDEFINED tag one byte longer, inside the file",
         TiffWithEntry(0xC000, kUndefined, 65528, 200, 200 + 65528), false},
    };
    for (const CutCase& c : cases) {
        ReadTiff(c.tiff);
        EXPECT_EQ(exif.ImageWidth(), 640) << c.what;
        EXPECT_EQ(exif.Model(), c.walkGoesOn ? "after" : "") << c.what;
        EXPECT_EQ(readErrors, 0) << c.what;
    }
}

TEST_F(ExifTest, AWalkThatHasDecodedFourMebibytesOfTextEnds)
{
    // Entries that all point at the same 65000-byte text, then a linked
    // directory with the date: 64 texts fit the budget, 65 do not.
    const std::string text(65000, 'x');
    // 64 × 65000 = 4,160,000 bytes fits in 4 MiB (4,194,304), while 65 × 65000 = 4,225,000 exceeds
    // it. The walk then ends before the linked directory with the date.
    for (int entries : {64, 65}) {
        SCOPED_TRACE(entries);
        TiffBuilder b;
        int ifd0 = b.AddIfd(), ifd1 = b.AddIfd();
        for (int i = 0; i < entries; ++i)
            b.AddRawField(ifd0, 0x010E, kAscii, static_cast<uint32_t>(text.size()), 4096);
        b.Link(ifd0, ifd1);
        b.AddAscii(ifd1, 0x9003, kDate);
        b.PutAt(4096, text);
        ReadTiff(b.Build());
        // The text itself is still kept in both cases.
        EXPECT_EQ(exif.ImageDescription(), text);
        EXPECT_EQ(exif.DateTimeOriginal(), entries == 64 ? kDate : "");
        EXPECT_EQ(readErrors, 0);
    }
}

TEST_F(ExifTest, EntriesAndLinksCutOffByTheEndEndTheWalkQuietly)
{
    TiffBuilder b;
    int ifd0 = b.AddIfd(), ifd1 = b.AddIfd();
    b.AddShort(ifd0, 0x0100, 640);
    b.AddShort(ifd0, 0x0101, 480);
    b.Link(ifd0, ifd1);
    b.AddShort(ifd1, 0x0112, 6);
    const std::string tiff = b.Build();
    // 8 header bytes, a 2-byte entry count and one 12-byte entry put the second entry at 22. Two
    // entries put the 4-byte link at 34.
    const size_t secondEntry = 8 + 2 + 12;
    const size_t link = 8 + 2 + 24;

    // Inside the second entry: only the first one counts.
    Read(kSoi + ExifSegment(tiff.substr(0, secondEntry + 6)));
    EXPECT_EQ(exif.ImageWidth(), 640);
    EXPECT_EQ(exif.ImageLength(), 0);

    // Inside the link: both entries, no further directory.
    Read(kSoi + ExifSegment(tiff.substr(0, link + 2)));
    EXPECT_EQ(exif.ImageLength(), 480);
    EXPECT_EQ(exif.ThumbnailOrientation(), 0);

    // Inside the first directory's offset: nothing at all.
    Read(kSoi + ExifSegment(tiff.substr(0, 6)));
    EXPECT_EQ(DumpProperties(exif), EmptyDump());

    // The whole block: the linked directory too.
    Read(kSoi + ExifSegment(tiff));
    EXPECT_EQ(exif.ThumbnailOrientation(), 6);
    // None of the cut blocks raised a read error.
    EXPECT_EQ(readErrors, 0);
}

TEST_F(ExifTest, DirectoriesAndValuesFarIntoTheFileAreRead)
{
    // Offsets are not bounded by the segment: a directory 100 KiB in, its value after it.
    TiffBuilder far;
    int f0 = far.AddIfd();
    far.SetFirstIfdOffset(100000);
    // A one-entry directory takes 2 + 12 + 4 = 18 bytes, so the value lies right after it. The 39
    // characters plus a zero make the count of 40.
    far.AddRawField(f0, 0x010F, kAscii, 40, 100000 + 18);
    std::string farTiff = far.Build();
    std::string block = farTiff.substr(0, 8);
    // Zero-fills the gap after the 8-byte header up to the directory at 100000.
    block.resize(100000, '\0');
    block += farTiff.substr(8, 18);
    block += std::string("a value past the first block of reading") + '\0';
    ReadTiff(block);
    EXPECT_EQ(exif.Make(), "a value past the first block of reading");
}

TEST(HexToText, PairsBecomeBytesAndZerosAreDropped)
{
    // Each hex pair becomes a byte and zero bytes are dropped, so 00410042 yields "AB". A trailing
    // odd digit is ignored ("414" gives "A"), and both letter cases are accepted.
    EXPECT_EQ(TExifInfo::HexToText("30323230"), "0220");
    EXPECT_EQ(TExifInfo::HexToText("00410042"), "AB");
    EXPECT_EQ(TExifInfo::HexToText("414"), "A");
    EXPECT_EQ(TExifInfo::HexToText("6a6B"), "jk");
    EXPECT_EQ(TExifInfo::HexToText(""), "");
    try {
        TExifInfo::HexToText("414G");
        FAIL() << "no error";
    } catch (const Exception& e) {
        // The message quotes the failing pair with a '$' in front of it.
        EXPECT_STREQ(e.what(), "'$4G' は整数ではありません");
    }
}
