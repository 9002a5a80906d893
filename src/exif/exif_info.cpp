/*
 * Reads the EXIF data of one JPEG file in two steps that share the open handle in fFile.
 * FindExifSegment checks the start-of-image marker, scans for an APP1 marker and its identifier,
 * and returns the position of the TIFF header. ReadExifData then takes the byte order and first
 * directory offset from that header and reads directories from fWalk.Directories in list order.
 * Each ReadDirectory decodes its entries through ReadEntryValue, hands entries whose tag FindTag
 * knows to Dispatch, and appends the next-directory link. All offsets in the data are relative to
 * the TIFF header; the hexadecimal helpers at the end serve the catalogue and HexToText.
 */
#include "exif/exif_info.h"

#include <charconv>
#include <cstring>

#include "exif/exif_catalogue.h"
#include "exif/tiff_type.h"
#include "platform/ascii.h"
#include "platform/byte_order.h"
#include "platform/exception.h"

namespace {

const char* const kReadError = "ストリームからの読み込みエラー";
const char* const kNotInteger = "'%s' は整数ではありません";

// The most an APP1 segment holds after its length and identifier: a longer
// value cannot belong to the EXIF data and ends the walk as a short read.
constexpr uint32_t kMaxValueBytes = 0xFFFF - 8;
// Bytes of texts decoded in one walk. A real file decodes each of its values
// once, all within one segment; a directory that is read again and again
// with thousands of entries pointing at the same text would otherwise decode
// it millions of times. Past the budget the walk ends as at a short read.
constexpr uint64_t kTextBudget = uint64_t(4) << 20;

// Closes the file when the walk ends, also when an error passes.
struct CloseOnExit {
    TExifFile& file;
    ~CloseOnExit() { file.Close(); }
};

// Returns -1 for any character that is not a hexadecimal digit; the callers turn that into the
// kNotInteger exception.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// The four letters match in any case, so "EXIF" and "Exif" both pass; only the fifth byte must be
// zero, and the sixth is not examined.
bool IsExifIdentifier(const uint8_t* id)
{
    return EqualsIgnoringAsciiCase({reinterpret_cast<const char*>(id), 4}, "exif") && id[4] == 0;
}

// The default of 8 covers RATIONAL, SRATIONAL, DOUBLE and any unknown type, so such a value is
// always read through its offset.
uint32_t UnitSize(uint8_t type)
{
    switch (type) {
    case tiff::kByte: case tiff::kAscii: case tiff::kSByte: case tiff::kUndefined:
        return 1;
    case tiff::kShort: case tiff::kSShort:
        return 2;
    case tiff::kLong: case tiff::kSLong: case tiff::kFloat:
        return 4;
    default:
        return 8;
    }
}

// Grows the string once, then writes two uppercase digits per byte: 0x0A becomes "0A".
void AppendHex(std::string& text, const uint8_t* bytes, size_t count)
{
    static const char kDigits[] = "0123456789ABCDEF";
    size_t at = text.size();
    text.resize(at + 2 * count);
    char* out = text.data() + at;
    for (size_t i = 0; i < count; ++i) {
        out[2 * i] = kDigits[bytes[i] >> 4];
        out[2 * i + 1] = kDigits[bytes[i] & 0x0F];
    }
}

// Writes "numerator/denominator" and returns its length.
template <typename Int>
size_t FormatFraction(char (&buf)[32], Int numerator, Int denominator)
{
    // The numerator may use at most 15 characters; a 32-bit value needs at most 11
    // ("-2147483648"), so '/' and the denominator always fit in 32.
    char* end = std::to_chars(buf, buf + 15, numerator).ptr;
    *end++ = '/';
    end = std::to_chars(end, buf + 32, denominator).ptr;
    return static_cast<size_t>(end - buf);
}

}  // namespace

// The caller must pass at least two characters; "4A" gives 0x4A.
uint8_t HexPairValue(std::string_view pair)
{
    int hi = HexDigit(pair[0]);
    int lo = HexDigit(pair[1]);
    if (hi < 0 || lo < 0)
        throw Exception(FormatMessage(kNotInteger, "$" + std::string(pair.substr(0, 2))));
    return static_cast<uint8_t>(hi << 4 | lo);
}

// Digits are taken most significant first: "00FF" gives 255.
uint16_t HexUnitValue(std::string_view unit)
{
    uint16_t value = 0;
    for (size_t i = 0; i < 4; ++i) {
        int digit = HexDigit(unit[i]);
        if (digit < 0)
            throw Exception(FormatMessage(kNotInteger, "$" + std::string(unit.substr(0, 4))));
        value = static_cast<uint16_t>(value << 4 | digit);
    }
    return value;
}

// Copies each run up to a zero byte, then skips all consecutive zeros: "A\0\0B" gives "AB".
void AppendWithoutZeros(std::string& text, std::string_view bytes)
{
    while (!bytes.empty()) {
        const void* zero = std::memchr(bytes.data(), 0, bytes.size());
        const size_t run = zero ? static_cast<size_t>(static_cast<const char*>(zero) - bytes.data()) : bytes.size();
        text.append(bytes.data(), run);
        bytes.remove_prefix(run);
        while (!bytes.empty() && bytes.front() == '\0')
            bytes.remove_prefix(1);
    }
}

TExifInfo::TExifInfo()
{
    ClearProperties();
}

// The name is stored and the properties cleared before the read, so a file without EXIF data still
// reports its name with empty properties.
void TExifInfo::SetImageFileName(const std::string& name)
{
    fImageFileName = name;
    ClearProperties();
    int64_t base = FindExifSegment(name);
    if (base < 0)
        DoReadError();
    else
        ReadExifData(static_cast<uint64_t>(base));
}

void TExifInfo::DoReadError()
{
    if (OnReadError)
        OnReadError(*this);
}

int64_t TExifInfo::FindExifSegment(const std::string& name)
{
    if (name.empty() || !fFile.Open(name))
        return -1;
    const uint8_t* p = fFile.Bytes(0, 2);
    // A file must start with the start-of-image marker FF D8.
    if (!p || p[0] != 0xFF || p[1] != 0xD8) {
        fFile.Close();
        return -1;
    }
    // Every pair from offset 2 on is looked at, also inside another segment;
    // the scan ends once the pair examined reaches past SearchRange.
    uint64_t at = 2;
    // With the default range of 32 the pairs starting at 2 through 31 are examined; a range below
    // 4 stops after the pair at 2.
    for (;;) {
        p = fFile.Bytes(at, 2);
        if (!p) {
            fFile.Close();
            return -1;
        }
        if (p[0] == 0xFF && p[1] == 0xE1)
            break;
        if (static_cast<int64_t>(at + 2) > fSearchRange) {
            fFile.Close();
            return -1;
        }
        ++at;
    }
    // The two length bytes after the marker are not looked at.
    const uint8_t* id = fFile.Bytes(at + 4, 6);
    if (!id || !IsExifIdentifier(id)) {
        fFile.Close();
        return -1;
    }
    // The marker is at `at`, its length at at+2, the six identifier bytes at at+4..at+9, so the
    // TIFF header starts at at+10.
    return static_cast<int64_t>(at + 10);
}

void TExifInfo::ReadExifData(uint64_t base)
{
    // The walk goes on through the handle the search opened, so the file it
    // reads is the one whose segment was found.
    CloseOnExit closer{fFile};
    // Only a missing byte-order field throws; every later short read just ends the walk and keeps
    // what was read. Anything other than "MM" is taken as little-endian.
    const uint8_t* p = fFile.Bytes(base, 2);
    if (!p)
        throw Exception(kReadError);
    fWalk = Walk{};
    fWalk.Motorola = p[0] == 'M' && p[1] == 'M';

    // The two bytes after the byte order are skipped; the first directory offset is at base+4.
    p = fFile.Bytes(base + 4, 4);
    if (!p)
        return;
    fWalk.TextBudget = kTextBudget;
    AddDirectory(base + GetUnsigned(p, 4));
    fProps.MakerNotePosition = 0;

    // DirectoryCount grows while this loop runs, as directories append their links and Dispatch
    // may append pointers, so each is read in the order found; only the first is read with first
    // set.
    for (int i = 0; i < fWalk.DirectoryCount; ++i)
        if (!ReadDirectory(base, fWalk.Directories[i], i == 0))
            return;
}

// With loops or long chains the list fills at kMaxDirectories, which ends the walk.
void TExifInfo::AddDirectory(uint64_t position)
{
    // Further positions (long chains, loops) are ignored.
    if (fWalk.DirectoryCount < kMaxDirectories)
        fWalk.Directories[fWalk.DirectoryCount++] = position;
}

bool TExifInfo::ReadDirectory(uint64_t base, uint64_t position, bool first)
{
    // A directory is a two-byte entry count, 12-byte entries, then a four-byte link to the next
    // directory.
    const uint8_t* p = fFile.Bytes(position, 2);
    if (!p)
        return false;
    const uint32_t count = GetUnsigned(p, 2);
    uint64_t entryPos = position + 2;
    TDatas datas;
    for (uint32_t k = 0; k < count; ++k, entryPos += 12) {
        p = fFile.Bytes(entryPos, 12);
        if (!p)
            return false;
        uint8_t entry[12];
        // The entry is copied because the pointer from Bytes is valid only until the next read,
        // and ReadEntryValue reads again.
        std::memcpy(entry, p, sizeof entry);
        const TagRow* row = FindTag(static_cast<uint16_t>(GetUnsigned(entry, 2)), first);
        // Each entry starts from zero values; clearing Text keeps its capacity for the next entry.
        datas.RealValue = 0;
        datas.SignedValue = 0;
        datas.Text.clear();
        datas.UnsignedValue = 0;
        datas.Raw = false;
        if (!ReadEntryValue(base, entryPos + 8, entry, row, datas))
            return false;
        if (row)
            Dispatch(*row, entry, base, datas);
    }
    p = fFile.Bytes(entryPos, 4);
    if (!p)
        return false;
    // A link of zero means no further directory.
    if (uint32_t link = GetUnsigned(p, 4))
        AddDirectory(base + link);
    return true;
}

bool TExifInfo::ReadEntryValue(uint64_t base, uint64_t fieldPos, const uint8_t* entry,
                               const TagRow* row, TDatas& datas)
{
    const bool wantText = row && row->TakesText();
    // Only the low byte of the 16-bit type field selects the type.
    const uint8_t type = static_cast<uint8_t>(GetUnsigned(entry + 2, 2) & 0xFF);
    const uint32_t count = GetUnsigned(entry + 4, 4);
    const uint32_t length = count * UnitSize(type);
    // Values of up to four bytes sit in the entry's own field; longer ones are at base plus the
    // offset. ASCII with count 20 gives length 20, so it is read at base + offset.
    const uint64_t pos = length <= 4 ? fieldPos : base + GetUnsigned(entry + 8, 4);
    const uint8_t* p = nullptr;
    char buf[32];

    // Numeric types read only their first unit, whatever the count.
    switch (type) {
    case tiff::kByte:
    case tiff::kSByte:
        if (!(p = fFile.Bytes(pos, 1)))
            return false;
        if (type == tiff::kByte)
            datas.UnsignedValue = p[0];
        else
            datas.SignedValue = static_cast<int8_t>(p[0]);
        break;
    case tiff::kAscii:
    case tiff::kUndefined:
        // Counts from 0x80000000 up leave the value empty without ending the walk.
        if (count >= 0x80000000u)
            break;
        if (count > kMaxValueBytes)
            return false;
        // For a tag that takes no text only the presence of the bytes is checked, so its value
        // still ends the walk when it runs past the file.
        if (!wantText)
            return fFile.Holds(pos, count);
        // Every decoded text draws on the budget, including repeats of the same value.
        if (count > fWalk.TextBudget)
            return false;
        fWalk.TextBudget -= count;
        if (!(p = fFile.Bytes(pos, count)))
            return false;
        if (type == tiff::kAscii) {
            AppendWithoutZeros(datas.Text, {reinterpret_cast<const char*>(p), count});
        } else if (row->TakesBytes()) {
            datas.Text.assign(reinterpret_cast<const char*>(p), count);
            datas.Raw = true;
        } else {
            AppendHex(datas.Text, p, count);
        }
        break;
    case tiff::kShort:
    case tiff::kSShort:
        if (!(p = fFile.Bytes(pos, 2)))
            return false;
        if (type == tiff::kShort)
            datas.UnsignedValue = GetUnsigned(p, 2);
        else
            datas.SignedValue = GetSigned(p, 2);
        break;
    case tiff::kLong:
    case tiff::kSLong:
        if (!(p = fFile.Bytes(pos, 4)))
            return false;
        if (type == tiff::kLong)
            datas.UnsignedValue = GetUnsigned(p, 4);
        else
            datas.SignedValue = GetSigned(p, 4);
        break;
    case tiff::kRational: {
        if (!(p = fFile.Bytes(pos, 8)))
            return false;
        const uint32_t num = GetUnsigned(p, 4), den = GetUnsigned(p + 4, 4);
        // A zero denominator still gives the text (e.g. "3/0") but leaves RealValue at 0.
        if (wantText)
            datas.Text.assign(buf, FormatFraction(buf, num, den));
        if (den != 0)
            datas.RealValue = static_cast<double>(num) / static_cast<double>(den);
        break;
    }
    case tiff::kSRational: {
        if (!(p = fFile.Bytes(pos, 8)))
            return false;
        const int32_t num = GetSigned(p, 4), den = GetSigned(p + 4, 4);
        if (wantText)
            datas.Text.assign(buf, FormatFraction(buf, num, den));
        if (den != 0)
            datas.RealValue = static_cast<double>(num) / static_cast<double>(den);
        break;
    }
    case tiff::kFloat: {
        if (!(p = fFile.Bytes(pos, 4)))
            return false;
        const uint32_t bits = GetUnsigned(p, 4);
        float value;
        // The 32 bits, already in host order, are reinterpreted as an IEEE single.
        std::memcpy(&value, &bits, sizeof value);
        datas.RealValue = value;
        break;
    }
    case tiff::kDouble: {
        if (!(p = fFile.Bytes(pos, 8)))
            return false;
        // Each four-byte half is converted by byte order; big-endian data holds the high half
        // first, little-endian data the low half first.
        const uint64_t hi = GetUnsigned(p + (fWalk.Motorola ? 0 : 4), 4);
        const uint64_t lo = GetUnsigned(p + (fWalk.Motorola ? 4 : 0), 4);
        const uint64_t bits = hi << 32 | lo;
        double value;
        std::memcpy(&value, &bits, sizeof value);
        datas.RealValue = value;
        break;
    }
    // Unknown types leave every value at zero and the walk goes on.
    default:
        break;
    }
    return true;
}

uint32_t TExifInfo::GetUnsigned(const uint8_t* p, int size) const
{
    // Any size other than 2 reads four bytes.
    return static_cast<uint32_t>(
        ReadUnsigned(p, size == 2 ? 2 : 4, fWalk.Motorola ? ByteOrder::BigEndian : ByteOrder::LittleEndian));
}

int32_t TExifInfo::GetSigned(const uint8_t* p, int size) const
{
    const uint32_t u = GetUnsigned(p, size);
    // Two-byte values are sign-extended: 0xFFFF gives -1.
    if (size == 2)
        return static_cast<int16_t>(static_cast<uint16_t>(u));
    return static_cast<int32_t>(u);
}

std::string TExifInfo::HexToText(std::string_view hex)
{
    std::string text;
    text.reserve(hex.size() / 2);
    // A trailing odd character is ignored: "41004" gives "A", as the pair "00" is dropped.
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        if (uint8_t b = HexPairValue(hex.substr(i, 2)))
            text += static_cast<char>(b);
    return text;
}
