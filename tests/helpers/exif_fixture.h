#pragma once
// Byte-level builder of TIFF/EXIF data in either byte order, and of small
// JPEG-like files that carry it in an APP1 "Exif" segment.
#include <cstdint>
#include <string>
#include <vector>

#include "exif/tiff_type.h"

namespace exif_fixture {

// TIFF field types, as the reader names them.
using tiff::Type;
using enum tiff::Type;

// Integers in a chosen byte order.
std::string U16(uint16_t v, bool motorola);
std::string U32(uint32_t v, bool motorola);

class TiffBuilder {
public:
    explicit TiffBuilder(bool motorola = false) : motorola_(motorola) {}

    bool motorola() const { return motorola_; }
    std::string U16(uint16_t v) const { return exif_fixture::U16(v, motorola_); }
    std::string U32(uint32_t v) const { return exif_fixture::U32(v, motorola_); }

    // A new directory; returns its index. Directories are laid out in the
    // order they are added, directory 0 first, right after the header.
    int AddIfd();

    // An entry with raw value bytes (already in the builder's byte order).
    // Values longer than 4 bytes go after the directory, their offset is
    // computed; shorter ones are padded with zeros in the value field.
    void Add(int ifd, uint16_t tag, uint16_t type, uint32_t count, const std::string& value);
    // An entry whose 4-byte value field is written exactly as given, whatever
    // count and type say (offsets pointing anywhere, cut values ...).
    void AddRawField(int ifd, uint16_t tag, uint16_t type, uint32_t count, uint32_t field);

    void AddAscii(int ifd, uint16_t tag, const std::string& text);   // text + one zero byte
    void AddByte(int ifd, uint16_t tag, uint8_t v);
    void AddShort(int ifd, uint16_t tag, uint16_t v);
    void AddSShort(int ifd, uint16_t tag, int16_t v);
    void AddLong(int ifd, uint16_t tag, uint32_t v);
    void AddSLong(int ifd, uint16_t tag, int32_t v);
    void AddRational(int ifd, uint16_t tag, uint32_t num, uint32_t den);
    void AddSRational(int ifd, uint16_t tag, int32_t num, int32_t den);
    void AddUndefined(int ifd, uint16_t tag, const std::string& bytes);

    // A LONG entry (Exif IFD pointer 0x8769, interop pointer 0xA005 ...)
    // whose value is the offset of directory `target`.
    void AddPointer(int ifd, uint16_t tag, int target);
    // The next-directory link of `from` points at directory `to`.
    void Link(int from, int to);
    // The next-directory link of `from` is this raw offset.
    void LinkRaw(int from, uint32_t offset);
    // The header's first-directory offset is this raw value instead of
    // the offset of directory 0.
    void SetFirstIfdOffset(uint32_t offset);
    // Pads the TIFF block with zero bytes to at least this size.
    void PadTo(size_t size) { padTo_ = size; }
    // Puts bytes at a fixed offset (past everything else, growing the block).
    void PutAt(size_t offset, const std::string& bytes);

    // Offset of a directory in the built block.
    uint32_t IfdOffset(int ifd) const;
    std::string Build() const;

private:
    struct Entry {
        uint16_t tag = 0, type = 0;
        uint32_t count = 0;
        std::string value;       // value bytes (not raw field)
        bool raw = false;        // value field written as `field`
        uint32_t field = 0;
        int pointerTo = -1;      // value field = offset of that directory
    };
    struct Ifd {
        std::vector<Entry> entries;
        int linkTo = -1;
        bool rawLink = false;
        uint32_t link = 0;
    };
    std::vector<uint32_t> Layout() const;   // directory offsets
    size_t IfdSize(const Ifd& ifd) const;

    bool motorola_;
    std::vector<Ifd> ifds_;
    bool rawFirst_ = false;
    uint32_t firstOffset_ = 0;
    size_t padTo_ = 0;
    std::vector<std::pair<size_t, std::string>> putAt_;
};

// JPEG bytes: FF D8, FF E1, length, "Exif\0\0", the TIFF block, then body.
std::string WrapJpeg(const std::string& tiff, const std::string& body = std::string("\xFF\xD9", 2));
// An APP1 Exif segment (FF E1, length, identifier, TIFF block).
std::string ExifSegment(const std::string& tiff);

// A TIFF block: IFD0 -> Exif IFD -> DateTimeOriginal (ASCII, text + zero byte).
std::string TiffWithDate(const std::string& date, bool motorola = false);
// A tiny JPEG-like file: FF D8, APP1 Exif with TiffWithDate, then FF D9.
std::string ExifJpegWithDate(const std::string& dateTimeOriginal, bool motorola = false);
// Puts an APP1 Exif segment carrying tiffBytes right after the SOI of a JPEG.
std::string InsertExifSegment(const std::string& jpegBytes, const std::string& tiffBytes);

}  // namespace exif_fixture

using exif_fixture::ExifJpegWithDate;
using exif_fixture::InsertExifSegment;
using exif_fixture::TiffWithDate;
