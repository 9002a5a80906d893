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
    const std::string& DateTime() const { return fDateTime; }
    const std::string& DateTimeOriginal() const { return fDateTimeOriginal; }
    const std::string& DateTimeDigitized() const { return fDateTimeDigitized; }
    const std::string& SubsecTime() const { return fSubsecTime; }
    const std::string& SubsecTimeOriginal() const { return fSubsecTimeOriginal; }
    const std::string& SubsecTimeDigitized() const { return fSubsecTimeDigitized; }
    const std::string& ImageDescription() const { return fImageDescription; }
    const std::string& Make() const { return fMake; }
    const std::string& Model() const { return fModel; }
    const std::string& Software() const { return fSoftware; }
    const std::string& RightsNotice() const { return fRightsNotice; }
    const std::string& ExifVersion() const { return fExifVersion; }
    const std::string& FlashpixVersion() const { return fFlashpixVersion; }
    const std::string& UserComment() const { return fUserComment; }
    const std::string& RelatedSoundFile() const { return fRelatedSoundFile; }

    // Rationals
    const TExifRational& ExposureTime() const { return fExposureTime; }
    const TExifRational& FNumber() const { return fFNumber; }
    const TExifRational& CompressedBitsPerPixel() const { return fCompressedBitsPerPixel; }
    const TExifRational& ShutterSpeedValue() const { return fShutterSpeedValue; }
    const TExifRational& ApertureValue() const { return fApertureValue; }
    const TExifRational& BrightnessValue() const { return fBrightnessValue; }
    const TExifRational& ExposureBiasValue() const { return fExposureBiasValue; }
    const TExifRational& MaxApertureValue() const { return fMaxApertureValue; }
    const TExifRational& FocalLength() const { return fFocalLength; }
    const TExifRational& FocalPlaneXResolution() const { return fFocalPlaneXResolution; }
    const TExifRational& FocalPlaneYResolution() const { return fFocalPlaneYResolution; }
    const TExifRational& XResolution() const { return fXResolution; }
    const TExifRational& YResolution() const { return fYResolution; }
    const TExifRational& ThumbnailXResolution() const { return fThumbnailXResolution; }
    const TExifRational& ThumbnailYResolution() const { return fThumbnailYResolution; }

    // Coded values with display texts
    const TExifStringValue& Compression() const { return fCompression; }
    const TExifStringValue& PhotometricInterpretation() const { return fPhotometricInterpretation; }
    const TExifStringValue& ResolutionUnit() const { return fResolutionUnit; }
    const TExifStringValue& ThumbnailResolutionUnit() const { return fThumbnailResolutionUnit; }
    const TExifStringValue& ExposureProgram() const { return fExposureProgram; }
    const TExifStringValue& MeteringMode() const { return fMeteringMode; }
    const TExifStringValue& LightSource() const { return fLightSource; }
    const TExifStringValue& Flash() const { return fFlash; }
    const TExifStringValue& ColorSpace() const { return fColorSpace; }
    const TExifStringValue& FocalPlaneResolutionUnit() const { return fFocalPlaneResolutionUnit; }
    const TExifStringValue& SensingMethod() const { return fSensingMethod; }

    // 32-bit integers
    int32_t ImageWidth() const { return fImageWidth; }
    int32_t ImageLength() const { return fImageLength; }
    int32_t PixelXDimension() const { return fPixelXDimension; }
    int32_t PixelYDimension() const { return fPixelYDimension; }
    int32_t JPEGInterchangeFormat() const { return fJPEGInterchangeFormat; }
    int32_t JPEGInterchangeFormatLength() const { return fJPEGInterchangeFormatLength; }
    int32_t SubjectDistance() const { return fSubjectDistance; }
    int32_t MakerNotePosition() const { return fMakerNotePosition; }

    // 16-bit integers (low 16 bits of what is stored)
    uint16_t ISOSpeedRatings() const { return fISOSpeedRatings; }
    uint16_t SamplesPerPixel() const { return fSamplesPerPixel; }
    uint16_t PlanarConfiguration() const { return fPlanarConfiguration; }

    // Orientation ordinals 0..8 (EXIF codes 3 and 4 trade places)
    uint8_t Orientation() const { return fOrientation; }
    uint8_t ThumbnailOrientation() const { return fThumbnailOrientation; }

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

    std::string fDateTime, fDateTimeOriginal, fDateTimeDigitized;
    std::string fSubsecTime, fSubsecTimeOriginal, fSubsecTimeDigitized;
    std::string fImageDescription, fMake, fModel, fSoftware, fRightsNotice;
    std::string fExifVersion, fFlashpixVersion, fUserComment, fRelatedSoundFile;

    TExifRational fExposureTime, fFNumber, fCompressedBitsPerPixel, fShutterSpeedValue;
    TExifRational fApertureValue, fBrightnessValue, fExposureBiasValue, fMaxApertureValue;
    TExifRational fFocalLength, fFocalPlaneXResolution, fFocalPlaneYResolution;
    TExifRational fXResolution, fYResolution, fThumbnailXResolution, fThumbnailYResolution;

    TExifStringValue fCompression, fPhotometricInterpretation, fResolutionUnit;
    TExifStringValue fThumbnailResolutionUnit, fExposureProgram, fMeteringMode;
    TExifStringValue fLightSource, fFlash, fColorSpace, fFocalPlaneResolutionUnit;
    TExifStringValue fSensingMethod;

    int32_t fImageWidth = 0, fImageLength = 0, fPixelXDimension = 0, fPixelYDimension = 0;
    int32_t fJPEGInterchangeFormat = 0, fJPEGInterchangeFormatLength = 0;
    int32_t fSubjectDistance = 0, fMakerNotePosition = 0;

    uint16_t fISOSpeedRatings = 0, fSamplesPerPixel = 0, fPlanarConfiguration = 0;
    uint8_t fOrientation = 0, fThumbnailOrientation = 0;

    // Working state of one read.
    static constexpr int kMaxDirectories = 13;
    bool Motorola = false;
    bool InteropTHM = false;
    uint64_t Directories[kMaxDirectories] = {};
    int fDirectoryCount = 0;
    uint64_t fTextBudget = 0;   // bytes of texts this walk may still decode
    TExifFile fFile;
};
