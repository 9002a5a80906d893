/*
 * Turns the entries that TiffBuilder records into a TIFF block, and wraps such blocks in APP1 Exif
 * segments and minimal JPEG files. The Add methods only record entries. Layout works out every
 * directory offset up front from IfdSize, so Build can write pointers and next-directory links to
 * directories that come later in the block. Build writes the 8-byte header, then each directory
 * followed directly by its out-of-line values, then applies the PutAt overlays and the PadTo
 * padding. IfdSize and Build must agree on which values go out of line, or every later offset
 * drifts.
 */
#include "helpers/exif_fixture.h"

#include <stdexcept>

namespace exif_fixture {

// Motorola puts the high byte first: 0x1234 gives 12 34, and Intel gives 34 12.
std::string U16(uint16_t v, bool motorola)
{
    std::string s(2, '\0');
    s[motorola ? 0 : 1] = static_cast<char>(v >> 8);
    s[motorola ? 1 : 0] = static_cast<char>(v & 0xFF);
    return s;
}

std::string U32(uint32_t v, bool motorola)
{
    std::string s(4, '\0');
    // Byte i is the i-th lowest byte. Intel stores it at i and Motorola at 3 - i, so 0x01020304
    // gives 04 03 02 01 or 01 02 03 04.
    for (int i = 0; i < 4; ++i) {
        char byte = static_cast<char>((v >> (8 * i)) & 0xFF);
        s[motorola ? 3 - i : i] = byte;
    }
    return s;
}

int TiffBuilder::AddIfd()
{
    // The index is the position in ifds_, which is also the order in which the directories are
    // laid out.
    ifds_.emplace_back();
    return static_cast<int>(ifds_.size()) - 1;
}

void TiffBuilder::Add(int ifd, uint16_t tag, uint16_t type, uint32_t count, const std::string& value)
{
    Entry e;
    e.tag = tag;
    e.type = type;
    e.count = count;
    e.value = value;
    // at() throws std::out_of_range for an index that AddIfd never returned.
    ifds_.at(ifd).entries.push_back(e);
}

void TiffBuilder::AddRawField(int ifd, uint16_t tag, uint16_t type, uint32_t count, uint32_t field)
{
    Entry e;
    e.tag = tag;
    e.type = type;
    e.count = count;
    e.raw = true;
    e.field = field;
    ifds_.at(ifd).entries.push_back(e);
}

void TiffBuilder::AddAscii(int ifd, uint16_t tag, const std::string& text)
{
    // The count includes the zero byte. "abc" gives count 4 and fits in the value field; "abcd"
    // gives 5 and goes out of line.
    std::string bytes = text + std::string(1, '\0');
    Add(ifd, tag, kAscii, static_cast<uint32_t>(bytes.size()), bytes);
}

void TiffBuilder::AddByte(int ifd, uint16_t tag, uint8_t v)
{
    Add(ifd, tag, kByte, 1, std::string(1, static_cast<char>(v)));
}

void TiffBuilder::AddShort(int ifd, uint16_t tag, uint16_t v) { Add(ifd, tag, kShort, 1, U16(v)); }

void TiffBuilder::AddSShort(int ifd, uint16_t tag, int16_t v)
{
    Add(ifd, tag, kSShort, 1, U16(static_cast<uint16_t>(v)));
}

void TiffBuilder::AddLong(int ifd, uint16_t tag, uint32_t v) { Add(ifd, tag, kLong, 1, U32(v)); }

void TiffBuilder::AddSLong(int ifd, uint16_t tag, int32_t v)
{
    Add(ifd, tag, kSLong, 1, U32(static_cast<uint32_t>(v)));
}

void TiffBuilder::AddRational(int ifd, uint16_t tag, uint32_t num, uint32_t den)
{
    // Eight bytes, so a rational value always goes out of line.
    Add(ifd, tag, kRational, 1, U32(num) + U32(den));
}

void TiffBuilder::AddSRational(int ifd, uint16_t tag, int32_t num, int32_t den)
{
    Add(ifd, tag, kSRational, 1, U32(static_cast<uint32_t>(num)) + U32(static_cast<uint32_t>(den)));
}

void TiffBuilder::AddUndefined(int ifd, uint16_t tag, const std::string& bytes)
{
    Add(ifd, tag, kUndefined, static_cast<uint32_t>(bytes.size()), bytes);
}

void TiffBuilder::AddPointer(int ifd, uint16_t tag, int target)
{
    Entry e;
    e.tag = tag;
    e.type = kLong;
    e.count = 1;
    // Only the target index is stored; its offset is looked up in Build, so the target directory
    // may be added after this call.
    e.pointerTo = target;
    ifds_.at(ifd).entries.push_back(e);
}

void TiffBuilder::Link(int from, int to)
{
    ifds_.at(from).linkTo = to;
    // Clearing rawLink lets a later Link override an earlier LinkRaw; LinkRaw resets linkTo for
    // the same reason.
    ifds_.at(from).rawLink = false;
}

void TiffBuilder::LinkRaw(int from, uint32_t offset)
{
    ifds_.at(from).rawLink = true;
    ifds_.at(from).link = offset;
    ifds_.at(from).linkTo = -1;
}

void TiffBuilder::SetFirstIfdOffset(uint32_t offset)
{
    rawFirst_ = true;
    firstOffset_ = offset;
}

void TiffBuilder::PutAt(size_t offset, const std::string& bytes) { putAt_.emplace_back(offset, bytes); }

// Checks in the same order as Build: raw fields and pointers never take value space, whatever
// value holds.
static bool OutOfLine(const std::string& value, bool raw, int pointerTo)
{
    return !raw && pointerTo < 0 && value.size() > 4;
}

size_t TiffBuilder::IfdSize(const Ifd& ifd) const
{
    // Count (2), 12 bytes per entry and the link (4), plus out-of-line values padded to an even
    // length. One entry with a 5-byte value gives 2 + 12 + 4 + 5 + 1 = 24.
    size_t size = 2 + 12 * ifd.entries.size() + 4;
    for (const Entry& e : ifd.entries)
        if (OutOfLine(e.value, e.raw, e.pointerTo))
            size += e.value.size() + (e.value.size() & 1);
    return size;
}

std::vector<uint32_t> TiffBuilder::Layout() const
{
    std::vector<uint32_t> offsets;
    // Directories start after the 8-byte header (byte order, 42, first offset). For two
    // directories where the first has one inline entry (18 bytes), the offsets are 8 and 26.
    size_t pos = 8;
    for (const Ifd& ifd : ifds_) {
        offsets.push_back(static_cast<uint32_t>(pos));
        pos += IfdSize(ifd);
    }
    return offsets;
}

uint32_t TiffBuilder::IfdOffset(int ifd) const { return Layout().at(ifd); }

std::string TiffBuilder::Build() const
{
    const std::vector<uint32_t> offsets = Layout();
    std::string out = motorola_ ? "MM" : "II";
    out += U16(42);
    // With no directory and no raw offset, the header points at 0.
    uint32_t first = rawFirst_ ? firstOffset_ : (offsets.empty() ? 0 : offsets[0]);
    out += U32(first);

    for (size_t i = 0; i < ifds_.size(); ++i) {
        const Ifd& ifd = ifds_[i];
        // Start of this directory's value area. Values are appended in entry order, so each offset
        // is valuePos plus the bytes already queued.
        size_t valuePos = offsets[i] + 2 + 12 * ifd.entries.size() + 4;
        std::string values;
        out += U16(static_cast<uint16_t>(ifd.entries.size()));
        for (const Entry& e : ifd.entries) {
            out += U16(e.tag) + U16(e.type) + U32(e.count);
            if (e.raw) {
                out += U32(e.field);
            } else if (e.pointerTo >= 0) {
                out += U32(offsets.at(e.pointerTo));
            } else if (e.value.size() > 4) {
                out += U32(static_cast<uint32_t>(valuePos + values.size()));
                values += e.value;
                if (e.value.size() & 1)
                    values += '\0';
            } else {
                // Short values are left-justified and padded with zeros to 4 bytes.
                out += e.value + std::string(4 - e.value.size(), '\0');
            }
        }
        uint32_t link = 0;
        if (ifd.rawLink)
            link = ifd.link;
        else if (ifd.linkTo >= 0)
            link = offsets.at(ifd.linkTo);
        // A link of 0 ends the directory chain.
        out += U32(link);
        out += values;
    }
    // Overlays are applied in the order they were added, after everything else is built. A later
    // overlay wins where two overlap, and an overlay may overwrite built bytes or extend the block
    // with zeros.
    for (const auto& [offset, bytes] : putAt_) {
        if (out.size() < offset + bytes.size())
            out.resize(offset + bytes.size(), '\0');
        out.replace(offset, bytes.size(), bytes);
    }
    // Padding only ever grows the block; it never truncates it.
    if (out.size() < padTo_)
        out.resize(padTo_, '\0');
    return out;
}

std::string ExifSegment(const std::string& tiff)
{
    // The length counts its own 2 bytes and the 6-byte identifier, so a 100-byte block gives 108
    // (00 6C).
    size_t length = 2 + 6 + tiff.size();
    if (length > 0xFFFF)
        length = 0xFFFF;  // the reader never looks at it
    std::string seg("\xFF\xE1", 2);
    seg += static_cast<char>(length >> 8);
    seg += static_cast<char>(length & 0xFF);
    seg += std::string("Exif\0\0", 6);
    seg += tiff;
    return seg;
}

std::string WrapJpeg(const std::string& tiff, const std::string& body)
{
    return std::string("\xFF\xD8", 2) + ExifSegment(tiff) + body;
}

std::string TiffWithDate(const std::string& date, bool motorola)
{
    TiffBuilder b(motorola);
    int ifd0 = b.AddIfd();
    int exif = b.AddIfd();
    // IFD0 holds only this pointer entry (2 + 12 + 4 = 18 bytes), so the Exif IFD lands at 8 + 18
    // = 26.
    b.AddPointer(ifd0, 0x8769, exif);
    b.AddAscii(exif, 0x9003, date);
    return b.Build();
}

std::string ExifJpegWithDate(const std::string& dateTimeOriginal, bool motorola)
{
    return WrapJpeg(TiffWithDate(dateTimeOriginal, motorola));
}

std::string InsertExifSegment(const std::string& jpegBytes, const std::string& tiffBytes)
{
    if (jpegBytes.size() < 2)
        throw std::invalid_argument("InsertExifSegment: not a JPEG");
    // Keeps the 2-byte SOI and leaves everything after it untouched.
    return jpegBytes.substr(0, 2) + ExifSegment(tiffBytes) + jpegBytes.substr(2);
}

}  // namespace exif_fixture
