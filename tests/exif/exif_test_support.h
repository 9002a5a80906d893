#pragma once
// A reader, a temporary folder and a count of OnReadError events for each test.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "exif/exif_info.h"
#include "exif/exif_properties.h"
#include "helpers/exif_fixture.h"
#include "helpers/temp_dir.h"
#include "platform/exception.h"

using namespace exif_fixture;

// Every property as "Name=value" lines, records as Name.Text / Name.Value.
inline std::string DumpProperties(const TExifInfo& exif)
{
    std::string out;
    char number[40];
    for (const ExifProperty& p : kExifProperties) {
        std::visit(
            [&](auto getter) {
                const auto& value = (exif.*getter)();
                using V = std::decay_t<decltype(value)>;
                out += p.name;
                if constexpr (std::is_same_v<V, std::string>) {
                    out += '=';
                    out += value;
                } else if constexpr (std::is_same_v<V, TExifRational> || std::is_same_v<V, TExifStringValue>) {
                    std::snprintf(number, sizeof number, "%.17g", static_cast<double>(value.Value));
                    out += ".Text=";
                    out += value.Text;
                    out += '\n';
                    out += p.name;
                    out += ".Value=";
                    out += number;
                } else {
                    out += '=';
                    out += std::to_string(value);
                }
                out += "\n";
            },
            p.get);
    }
    return out;
}

inline std::string EmptyDump()
{
    TExifInfo fresh;
    return DumpProperties(fresh);
}

class ExifTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        exif.OnReadError = [this](TExifInfo& sender) {
            EXPECT_EQ(&sender, &exif);
            ++readErrors;
        };
    }

    std::string Write(const std::string& bytes, const std::string& name = "test.jpg")
    {
        std::string path = dir.dir() + name;
        WriteBytes(path, bytes);
        return path;
    }

    // Writes the bytes to a file and assigns it; an Exception fails the test.
    void Read(const std::string& bytes, int32_t searchRange = 32)
    {
        exif.SetSearchRange(searchRange);
        exif.SetImageFileName(Write(bytes));
    }
    void ReadTiff(const std::string& tiff) { Read(WrapJpeg(tiff)); }

    // Assigns the file and returns the message of the Exception it throws
    // (empty when nothing is thrown).
    std::string ReadError(const std::string& bytes)
    {
        try {
            exif.SetImageFileName(Write(bytes));
        } catch (const Exception& e) {
            return e.what();
        }
        return std::string();
    }

    TempDir dir;
    TExifInfo exif;
    int readErrors = 0;
};
