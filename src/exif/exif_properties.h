/*
 * Pairs each TExifInfo property's display name with a pointer to its const getter, so a caller can
 * walk kExifProperties in order and print every value without naming each accessor. The getters
 * return six different types, so each pointer is held in ExifGetter, a variant with one
 * alternative per return type. A caller visits the variant, invokes the held member pointer on a
 * TExifInfo object and formats the result by its type. The row order of the table is the order
 * callers list the properties in.
 */
#pragma once
// Every property of TExifInfo by name, in catalogue order, for code that
// lists them all (the kaltemor-exif tool, tests).
#include <variant>

#include "exif/exif_info.h"

using ExifStringGetter = const std::string& (TExifInfo::*)() const;
using ExifRationalGetter = const TExifRational& (TExifInfo::*)() const;
using ExifCodedGetter = const TExifStringValue& (TExifInfo::*)() const;
using ExifIntegerGetter = int32_t (TExifInfo::*)() const;
using ExifWordGetter = uint16_t (TExifInfo::*)() const;
using ExifByteGetter = uint8_t (TExifInfo::*)() const;
using ExifGetter = std::variant<ExifStringGetter, ExifRationalGetter, ExifCodedGetter, ExifIntegerGetter,
                                ExifWordGetter, ExifByteGetter>;

// One row of the table. name points at a string literal with static storage, so rows own nothing.
// The variant alternative for get is picked from the member pointer's exact type at compile time,
// so a getter whose signature matches no alternative will not compile.
struct ExifProperty {
    const char* name;
    ExifGetter get;
};

// Inline, so every translation unit that includes the header shares this one array. Its length
// comes from the initialiser, so a new row needs no count kept elsewhere. Nothing checks that
// names are unique or that a name matches its getter.
inline const ExifProperty kExifProperties[] = {
    {"DateTime", &TExifInfo::DateTime},
    {"DateTimeOriginal", &TExifInfo::DateTimeOriginal},
    {"DateTimeDigitized", &TExifInfo::DateTimeDigitized},
    {"SubsecTime", &TExifInfo::SubsecTime},
    {"SubsecTimeOriginal", &TExifInfo::SubsecTimeOriginal},
    {"SubsecTimeDigitized", &TExifInfo::SubsecTimeDigitized},
    {"ImageDescription", &TExifInfo::ImageDescription},
    {"Make", &TExifInfo::Make},
    {"Model", &TExifInfo::Model},
    {"Software", &TExifInfo::Software},
    {"RightsNotice", &TExifInfo::RightsNotice},
    {"ExifVersion", &TExifInfo::ExifVersion},
    {"FlashpixVersion", &TExifInfo::FlashpixVersion},
    {"UserComment", &TExifInfo::UserComment},
    {"RelatedSoundFile", &TExifInfo::RelatedSoundFile},
    {"ExposureTime", &TExifInfo::ExposureTime},
    {"FNumber", &TExifInfo::FNumber},
    {"CompressedBitsPerPixel", &TExifInfo::CompressedBitsPerPixel},
    {"ShutterSpeedValue", &TExifInfo::ShutterSpeedValue},
    {"ApertureValue", &TExifInfo::ApertureValue},
    {"BrightnessValue", &TExifInfo::BrightnessValue},
    {"ExposureBiasValue", &TExifInfo::ExposureBiasValue},
    {"MaxApertureValue", &TExifInfo::MaxApertureValue},
    {"FocalLength", &TExifInfo::FocalLength},
    {"FocalPlaneXResolution", &TExifInfo::FocalPlaneXResolution},
    {"FocalPlaneYResolution", &TExifInfo::FocalPlaneYResolution},
    {"XResolution", &TExifInfo::XResolution},
    {"YResolution", &TExifInfo::YResolution},
    {"ThumbnailXResolution", &TExifInfo::ThumbnailXResolution},
    {"ThumbnailYResolution", &TExifInfo::ThumbnailYResolution},
    {"Compression", &TExifInfo::Compression},
    {"PhotometricInterpretation", &TExifInfo::PhotometricInterpretation},
    {"ResolutionUnit", &TExifInfo::ResolutionUnit},
    {"ThumbnailResolutionUnit", &TExifInfo::ThumbnailResolutionUnit},
    {"ExposureProgram", &TExifInfo::ExposureProgram},
    {"MeteringMode", &TExifInfo::MeteringMode},
    {"LightSource", &TExifInfo::LightSource},
    {"Flash", &TExifInfo::Flash},
    {"ColorSpace", &TExifInfo::ColorSpace},
    {"FocalPlaneResolutionUnit", &TExifInfo::FocalPlaneResolutionUnit},
    {"SensingMethod", &TExifInfo::SensingMethod},
    {"ImageWidth", &TExifInfo::ImageWidth},
    {"ImageLength", &TExifInfo::ImageLength},
    {"PixelXDimension", &TExifInfo::PixelXDimension},
    {"PixelYDimension", &TExifInfo::PixelYDimension},
    {"JPEGInterchangeFormat", &TExifInfo::JPEGInterchangeFormat},
    {"JPEGInterchangeFormatLength", &TExifInfo::JPEGInterchangeFormatLength},
    {"SubjectDistance", &TExifInfo::SubjectDistance},
    {"MakerNotePosition", &TExifInfo::MakerNotePosition},
    {"ISOSpeedRatings", &TExifInfo::ISOSpeedRatings},
    {"SamplesPerPixel", &TExifInfo::SamplesPerPixel},
    {"PlanarConfiguration", &TExifInfo::PlanarConfiguration},
    {"Orientation", &TExifInfo::Orientation},
    {"ThumbnailOrientation", &TExifInfo::ThumbnailOrientation},
};
