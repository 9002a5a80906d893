#include <gtest/gtest.h>

#include "exif/exif_info.h"
#include "helpers/exif_fixture.h"
#include "helpers/temp_dir.h"

TEST(ExifReader, ReadsDateTimeOriginalInBothByteOrders)
{
    TempDir dir;
    for (bool motorola : {false, true}) {
        std::string path = dir.dir() + "a.jpg";
        WriteBytes(path, ExifJpegWithDate("2003:06:19 22:22:17", motorola));
        TExifInfo exif;
        exif.SetImageFileName(path);
        EXPECT_EQ(exif.DateTimeOriginal(), "2003:06:19 22:22:17") << motorola;
    }
}
