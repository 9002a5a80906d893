#pragma once
// TExifInfo reads the EXIF data of one JPEG file at a time: assigning a path
// to ImageFileName reads that file at once and leaves the tags in read-only
// properties until the next assignment.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "exif/exif_file.h"

// A rational tag: the fraction as written ("%u/%u" or "%d/%d") and its quotient.
struct TExifRational {
    std::string Text;
    double Value = 0;
};

// A coded tag: the display text of the code (empty when it has none) and the code.
struct TExifStringValue {
    std::string Text;
    int32_t Value = 0;
};

// The decoded value of one directory entry.
struct TDatas {
    double RealValue = 0;
    int32_t SignedValue = 0;
    std::string Text;
    uint32_t UnsignedValue = 0;
    // Text holds the bytes of an UNDEFINED value themselves, not their
    // hexadecimal form (only for tags that turn the hexadecimal back into bytes).
    bool Raw = false;
};

// Every property of TExifInfo, as the last read left it; a new read starts
// from a fresh value.
struct TExifProperties {
    std::string DateTime, DateTimeOriginal, DateTimeDigitized;
    std::string SubsecTime, SubsecTimeOriginal, SubsecTimeDigitized;
    std::string ImageDescription, Make, Model, Software, RightsNotice;
    std::string ExifVersion, FlashpixVersion, UserComment, RelatedSoundFile;

    TExifRational ExposureTime, FNumber, CompressedBitsPerPixel, ShutterSpeedValue;
    TExifRational ApertureValue, BrightnessValue, ExposureBiasValue, MaxApertureValue;
    TExifRational FocalLength, FocalPlaneXResolution, FocalPlaneYResolution;
    TExifRational XResolution, YResolution, ThumbnailXResolution, ThumbnailYResolution;

    TExifStringValue Compression, PhotometricInterpretation, ResolutionUnit;
    TExifStringValue ThumbnailResolutionUnit, ExposureProgram, MeteringMode;
    TExifStringValue LightSource, Flash, ColorSpace, FocalPlaneResolutionUnit;
    TExifStringValue SensingMethod;

    int32_t ImageWidth = 0, ImageLength = 0, PixelXDimension = 0, PixelYDimension = 0;
    int32_t JPEGInterchangeFormat = 0, JPEGInterchangeFormatLength = 0;
    int32_t SubjectDistance = 0, MakerNotePosition = 0;

    uint16_t ISOSpeedRatings = 0, SamplesPerPixel = 0, PlanarConfiguration = 0;
    uint8_t Orientation = 0, ThumbnailOrientation = 0;
};

class TExifInfo {
public:
    TExifInfo();
    virtual ~TExifInfo() = default;
    TExifInfo(const TExifInfo&) = delete;
    TExifInfo& operator=(const TExifInfo&) = delete;

    const std::string& ImageFileName() const { return fImageFileName; }
    // Reads the file at once. A file without EXIF data raises OnReadError;
    // an error met while walking the directories is thrown as Exception.
    void SetImageFileName(const std::string& name);

    // How far into the file the APP1 marker is searched.
    int32_t SearchRange() const { return fSearchRange; }
    void SetSearchRange(int32_t range) { fSearchRange = range; }

    // Raised when no EXIF segment was found in the file assigned.
    std::function<void(TExifInfo& sender)> OnReadError;

    // Strings
    const std::string& DateTime() const { return fProps.DateTime; }
    const std::string& DateTimeOriginal() const { return fProps.DateTimeOriginal; }
    const std::string& DateTimeDigitized() const { return fProps.DateTimeDigitized; }
    const std::string& SubsecTime() const { return fProps.SubsecTime; }
    const std::string& SubsecTimeOriginal() const { return fProps.SubsecTimeOriginal; }
    const std::string& SubsecTimeDigitized() const { return fProps.SubsecTimeDigitized; }
    const std::string& ImageDescription() const { return fProps.ImageDescription; }
    const std::string& Make() const { return fProps.Make; }
    const std::string& Model() const { return fProps.Model; }
    const std::string& Software() const { return fProps.Software; }
    const std::string& RightsNotice() const { return fProps.RightsNotice; }
    const std::string& ExifVersion() const { return fProps.ExifVersion; }
    const std::string& FlashpixVersion() const { return fProps.FlashpixVersion; }
    const std::string& UserComment() const { return fProps.UserComment; }
    const std::string& RelatedSoundFile() const { return fProps.RelatedSoundFile; }

    // Rationals
    const TExifRational& ExposureTime() const { return fProps.ExposureTime; }
    const TExifRational& FNumber() const { return fProps.FNumber; }
    const TExifRational& CompressedBitsPerPixel() const { return fProps.CompressedBitsPerPixel; }
    const TExifRational& ShutterSpeedValue() const { return fProps.ShutterSpeedValue; }
    const TExifRational& ApertureValue() const { return fProps.ApertureValue; }
    const TExifRational& BrightnessValue() const { return fProps.BrightnessValue; }
    const TExifRational& ExposureBiasValue() const { return fProps.ExposureBiasValue; }
    const TExifRational& MaxApertureValue() const { return fProps.MaxApertureValue; }
    const TExifRational& FocalLength() const { return fProps.FocalLength; }
    const TExifRational& FocalPlaneXResolution() const { return fProps.FocalPlaneXResolution; }
    const TExifRational& FocalPlaneYResolution() const { return fProps.FocalPlaneYResolution; }
    const TExifRational& XResolution() const { return fProps.XResolution; }
    const TExifRational& YResolution() const { return fProps.YResolution; }
    const TExifRational& ThumbnailXResolution() const { return fProps.ThumbnailXResolution; }
    const TExifRational& ThumbnailYResolution() const { return fProps.ThumbnailYResolution; }

    // Coded values with display texts
    const TExifStringValue& Compression() const { return fProps.Compression; }
    const TExifStringValue& PhotometricInterpretation() const { return fProps.PhotometricInterpretation; }
    const TExifStringValue& ResolutionUnit() const { return fProps.ResolutionUnit; }
    const TExifStringValue& ThumbnailResolutionUnit() const { return fProps.ThumbnailResolutionUnit; }
    const TExifStringValue& ExposureProgram() const { return fProps.ExposureProgram; }
    const TExifStringValue& MeteringMode() const { return fProps.MeteringMode; }
    const TExifStringValue& LightSource() const { return fProps.LightSource; }
    const TExifStringValue& Flash() const { return fProps.Flash; }
    const TExifStringValue& ColorSpace() const { return fProps.ColorSpace; }
    const TExifStringValue& FocalPlaneResolutionUnit() const { return fProps.FocalPlaneResolutionUnit; }
    const TExifStringValue& SensingMethod() const { return fProps.SensingMethod; }

    // 32-bit integers
    int32_t ImageWidth() const { return fProps.ImageWidth; }
    int32_t ImageLength() const { return fProps.ImageLength; }
    int32_t PixelXDimension() const { return fProps.PixelXDimension; }
    int32_t PixelYDimension() const { return fProps.PixelYDimension; }
    int32_t JPEGInterchangeFormat() const { return fProps.JPEGInterchangeFormat; }
    int32_t JPEGInterchangeFormatLength() const { return fProps.JPEGInterchangeFormatLength; }
    int32_t SubjectDistance() const { return fProps.SubjectDistance; }
    int32_t MakerNotePosition() const { return fProps.MakerNotePosition; }

    // 16-bit integers (low 16 bits of what is stored)
    uint16_t ISOSpeedRatings() const { return fProps.ISOSpeedRatings; }
    uint16_t SamplesPerPixel() const { return fProps.SamplesPerPixel; }
    uint16_t PlanarConfiguration() const { return fProps.PlanarConfiguration; }

    // Orientation ordinals 0..8 (EXIF codes 3 and 4 trade places)
    uint8_t Orientation() const { return fProps.Orientation; }
    uint8_t ThumbnailOrientation() const { return fProps.ThumbnailOrientation; }

    // Two hexadecimal digits at a time to bytes, zero bytes dropped; a pair
    // that is not hexadecimal throws Exception "'$XY' は整数ではありません".
    static std::string HexToText(std::string_view hex);

protected:
    // Raises OnReadError with this object as the sender.
    virtual void DoReadError();

private:
    struct TagRow;
    enum class Where : uint8_t { Any, First, Later };

    void ClearProperties();
    // File position of the TIFF header, or -1 when the file has no EXIF segment.
    // The file stays open for the walk when it is found.
    int64_t FindExifSegment(const std::string& name);
    void ReadExifData(uint64_t base);
    bool ReadDirectory(uint64_t base, uint64_t position, bool first);
    // False when the value runs past the end of the file.
    bool ReadEntryValue(uint64_t base, uint64_t fieldPos, const uint8_t* entry,
                        const TagRow* row, TDatas& datas);
    // Takes over the text of datas.
    void Dispatch(const TagRow& row, const uint8_t* entry, uint64_t base, TDatas& datas);
    void AddDirectory(uint64_t position);
    std::string DecodeUserComment(std::string_view hex) const;
    std::string DecodeUserCommentBytes(std::string_view bytes) const;
    static const TagRow* FindTag(uint16_t tag, bool first);
    static const TagRow* Catalogue(size_t& size);

    uint32_t GetUnsigned(const uint8_t* p, int size) const;
    int32_t GetSigned(const uint8_t* p, int size) const;

    std::string fImageFileName;
    int32_t fSearchRange = 32;

    TExifProperties fProps;

    // Working state of one read, started afresh by each.
    static constexpr int kMaxDirectories = 13;
    struct Walk {
        bool Motorola = false;            // byte order of the TIFF data
        bool InteropTHM = false;          // the interoperability index said "THM"
        uint64_t Directories[kMaxDirectories] = {};  // found so far, read in order
        int DirectoryCount = 0;
        uint64_t TextBudget = 0;          // bytes of texts this walk may still decode
    };
    Walk fWalk;
    TExifFile fFile;
};
