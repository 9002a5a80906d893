#pragma once
// The tag table of TExifInfo (internal to src/exif).
#include <span>
#include <string_view>

#include "exif/exif_info.h"

struct ExifCodeText {
    uint32_t code;
    const char* text;
};

enum class ExifStore : uint8_t {
    Text,            // Text
    Rational,        // Text and RealValue
    Coded,           // UnsignedValue and the display text of the code
    Unsigned,        // UnsignedValue into a 32-bit integer
    Signed,          // SignedValue into a 32-bit integer
    Unsigned16,      // UnsignedValue, low 16 bits
    Orientation,     // orientation ordinal
    HexText,         // HexToText of Text
    UserComment,     // DecodeUserComment of Text
    InteropIndex,    // sets InteropTHM
    RelatedSize,     // integer (with THM) or other (without), only while 0
    MakerNote,       // base + value field
    ExposureIndex,   // RealValue rounded half to even, low 16 bits
    Pointer,         // appends a directory
};

struct TExifInfo::TagRow {
    uint16_t tag;
    Where where;
    ExifStore store;
    std::string TExifProperties::*text = nullptr;
    TExifRational TExifProperties::*rational = nullptr;
    TExifStringValue TExifProperties::*coded = nullptr;
    int32_t TExifProperties::*integer = nullptr;
    int32_t TExifProperties::*other = nullptr;
    uint16_t TExifProperties::*word = nullptr;
    uint8_t TExifProperties::*byte = nullptr;
    std::span<const ExifCodeText> codes = {};
    bool keepTextOfUnknownCode = false;

    bool TakesText() const
    {
        return store == ExifStore::Text || store == ExifStore::Rational || store == ExifStore::HexText
            || store == ExifStore::UserComment || store == ExifStore::InteropIndex;
    }
    // Whether the hexadecimal text of an UNDEFINED value would only be
    // turned back into its bytes.
    bool TakesBytes() const { return store == ExifStore::HexText || store == ExifStore::UserComment; }
};

// One hexadecimal pair or four-digit unit; throws Exception "'$..' は整数ではありません".
uint8_t HexPairValue(std::string_view pair);
uint16_t HexUnitValue(std::string_view unit);
// Appends the bytes without their zero bytes.
void AppendWithoutZeros(std::string& text, std::string_view bytes);
