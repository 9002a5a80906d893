// Real camera files, when the shared corpus is there.
#include <cmath>
#include <filesystem>

#include "exif_test_support.h"

namespace {

namespace fs = std::filesystem;

// The corpus root comes from the KALTEMOR_CORPUS_DIR macro. Every test in this file skips in SetUp
// when this directory is absent, so a run without the corpus still passes.
const fs::path kSamples = fs::path(KALTEMOR_CORPUS_DIR) / "exif-samples";

// Strips only trailing space characters, not tabs or zero bytes. For example "Canon " becomes
// "Canon", and an empty or all-space string ends up empty.
std::string TrimRight(std::string s)
{
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

// Values written by exiftool 12.57 (-n -T, EXIF group). exiftool drops
// trailing blanks of texts, so those are compared without them; an exposure
// index, where a camera wrote one, takes the place of the ISO speed.
struct CameraCase {
    // File name relative to kSamples.
    const char* file;
    const char* make;
    const char* model;
    double exposureTime;
    double fNumber;
    int iso;            // 0: none written
    int exposureIndex;  // 0: none written
    int orientation;    // EXIF code
    int pixelX;
    // Compared exactly, without TrimRight.
    const char* dateTimeOriginal;
};

// The ISO column counts only when exposureIndex is 0, so the Samsung row expects 1 and the Kodak
// row expects 80. Every row has orientation 1, which OrientationOrdinal leaves as 1.
const CameraCase kCameras[] = {
    {"Canon_40D.jpg", "Canon", "Canon EOS 40D", 0.00625, 7.1, 100, 0, 1, 100, "2008:05:30 15:56:01"},
    {"Canon_PowerShot_S40.jpg", "Canon", "Canon PowerShot S40", 0.002, 4.9, 0, 0, 1, 2272, "2003:12:14 12:01:44"},
    {"Fujifilm_FinePix_E500.jpg", "FUJIFILM", "FinePix E500", 0.0125, 2.9, 100, 0, 1, 59, "2006:08:17 09:24:48"},
    {"Konica_Minolta_DiMAGE_Z3.jpg", "KONICA MINOLTA", "DiMAGE Z3", 0.025, 2.8, 200, 0, 1, 70, "2005:03:10 15:10:48"},
    {"Nikon_D70.jpg", "NIKON CORPORATION", "NIKON D70", 0.005, 9, 200, 0, 1, 100, "2008:03:15 09:52:01"},
    {"Nikon_COOLPIX_P1.jpg", "NIKON", "COOLPIX P1", 0.004572473708, 6, 50, 0, 1, 100, "2008:03:07 09:55:46"},
    {"Olympus_C8080WZ.jpg", "OLYMPUS CORPORATION", "C8080WZ", 0.00625, 2.8, 50, 0, 1, 100, "2006:10:22 15:44:29"},
    {"Pentax_K10D.jpg", "PENTAX Corporation", "PENTAX K10D", 0.005555555556, 11, 200, 0, 1, 100, "2008:05:04 16:47:24"},
    {"Samsung_Digimax_i50_MP3.jpg", "Samsung Techwin", "<Digimax i50 MP3, Samsung #1 MP3>", 0.1666666667, 3.5, 150, 1, 1, 100, "2006:08:15 17:50:57"},
    {"Sony_HDR-HC3.jpg", "SONY", "HDR-HC3", 0.01666666667, 4, 0, 0, 1, 100, "2007:06:15 04:42:32"},
    {"Panasonic_DMC-FZ30.jpg", "Panasonic", "DMC-FZ30", 0.03333333333, 3.2, 100, 0, 1, 100, "2008:07:16 11:33:20"},
    {"Kodak_CX7530.jpg", "EASTMAN KODAK COMPANY", "KODAK CX7530 ZOOM DIGITAL CAMERA", 0.004, 4.6, 0, 80, 1, 100, "2005:08:13 09:47:23"},
};

// Turns an EXIF orientation code into the number Orientation() returns. Only codes 3 and 4 trade
// places: 3 gives 4, 4 gives 3, and 6 stays 6.
int OrientationOrdinal(int code)
{
    return code == 3 ? 4 : code == 4 ? 3 : code;
}

class ExifCorpusTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A missing corpus becomes a skip, not a failure, because GTEST_SKIP in SetUp stops the
        // test body from running.
        if (!fs::is_directory(kSamples))
            GTEST_SKIP() << "no corpus at " << kSamples;
    }
};

}  // namespace

// One reader serves every file, so each SetImageFileName must replace every value left by the file
// before it. SCOPED_TRACE names the file in any failure.
TEST_F(ExifCorpusTest, CameraFilesAgreeWithExiftool)
{
    TExifInfo exif;
    for (const CameraCase& c : kCameras) {
        SCOPED_TRACE(c.file);
        exif.SetImageFileName((kSamples / c.file).string());
        EXPECT_EQ(TrimRight(exif.Make()), c.make);
        EXPECT_EQ(TrimRight(exif.Model()), c.model);
        // The tolerance is a billionth of the expected time, which is 6.25e-12 for 0.00625. A
        // fixed 1e-9 would be coarse next to times this small.
        EXPECT_NEAR(exif.ExposureTime().Value, c.exposureTime, c.exposureTime * 1e-9);
        EXPECT_NEAR(exif.FNumber().Value, c.fNumber, 1e-9);
        EXPECT_EQ(exif.ISOSpeedRatings(), c.exposureIndex ? c.exposureIndex : c.iso);
        EXPECT_EQ(exif.Orientation(), OrientationOrdinal(c.orientation));
        EXPECT_EQ(exif.PixelXDimension(), c.pixelX);
        EXPECT_EQ(exif.DateTimeOriginal(), c.dateTimeOriginal);
    }
}

TEST_F(ExifCorpusTest, OrientationSamplesWithAWideSearch)
{
    // These files carry an ICC profile before their Exif segment.
    TExifInfo exif;
    // A 1 MiB search instead of the default 32 bytes lets the reader get past the profile to the
    // Exif segment.
    exif.SetSearchRange(1 << 20);
    for (const char* shape : {"landscape", "portrait"}) {
        for (int code = 1; code <= 8; ++code) {
            // Two shapes and codes 1 to 8 give 16 names, such as landscape_6.jpg.
            fs::path file = kSamples / "orientation" / (std::string(shape) + "_" + std::to_string(code) + ".jpg");
            exif.SetImageFileName(file.string());
            EXPECT_EQ(exif.Orientation(), OrientationOrdinal(code)) << file;
        }
    }
}

// Reads every regular file below the corpus twice, with ranges of 32 bytes and 1 MiB. Thrown
// Exceptions do not fail the test: they are counted and reported as the walk_errors property.
TEST_F(ExifCorpusTest, EveryFileReadsWithoutCrashing)
{
    TExifInfo exif;
    int files = 0, withDate = 0, errors = 0;
    for (const auto& entry : fs::recursive_directory_iterator(kSamples)) {
        if (!entry.is_regular_file())
            continue;
        for (int32_t range : {32, 1 << 20}) {
            exif.SetSearchRange(range);
            try {
                exif.SetImageFileName(entry.path().string());
            } catch (const Exception&) {
                ++errors;
            }
            // Counts reads, not files, so one file whose date is found under both ranges adds 2.
            // Values left behind by a read that threw are still queried here.
            withDate += !exif.DateTimeOriginal().empty();
        }
        ++files;
    }
    // Thresholds of 20 only show that a real corpus was walked and that dates were read from it.
    EXPECT_GT(files, 20);
    EXPECT_GT(withDate, 20);
    RecordProperty("walk_errors", errors);
}
