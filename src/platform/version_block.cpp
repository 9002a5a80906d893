/*
 * Pulls a version block out of an executable's ELF file and decodes it. ElfFile parses the ELF
 * header and section header table of either class and byte order, finds a section by name and
 * returns its bytes. ParseVersionBlock decodes those bytes as a "KVER" block of keyed tables of
 * counted strings. File reads go through FileReader, which refuses ranges outside the file or
 * above 16 MiB, and block reads go through BlockCursor, which refuses anything past the end.
 * Malformed input therefore yields nothing rather than a partial result.
 */
#include "platform/version_block.h"

#include "platform/byte_order.h"
#include "platform/file_io.h"

#include <cstdint>

namespace {

// Nothing in a sane executable's section headers or version block comes near this.
constexpr uint64_t kMaxTableBytes = 16u * 1024 * 1024;

class FileReader {
public:
    // When RegularFileSize gives no size, the size stays 0, so every later Read fails.
    explicit FileReader(const std::string& path) : file_(OpenForReading(path))
    {
        if (file_.ok())
            size_ = RegularFileSize(file_.get()).value_or(0);
    }
    uint64_t size() const { return size_; }

    // Exactly `count` bytes at `offset`, or nothing when they are not all in the file.
    std::optional<std::string> Read(uint64_t offset, uint64_t count)
    {
        // Compares count with size_ - offset instead of adding offset + count; once offset is at
        // most size_, this cannot overflow.
        if (!file_.ok() || offset > size_ || count > size_ - offset || count > kMaxTableBytes)
            return std::nullopt;
        std::string bytes(static_cast<size_t>(count), '\0');
        // A short read counts as failure, so callers never see a partly filled string.
        if (ReadAt(file_.get(), bytes.data(), bytes.size(), offset) != bytes.size())
            return std::nullopt;
        return bytes;
    }

private:
    FileDescriptor file_;
    uint64_t size_ = 0;
};

// Unsigned integer of `width` bytes at `offset`; the caller has checked the bounds.
uint64_t Unsigned(std::string_view bytes, size_t offset, size_t width, bool bigEndian)
{
    return ReadUnsigned(reinterpret_cast<const uint8_t*>(bytes.data()) + offset, static_cast<unsigned>(width),
                        bigEndian ? ByteOrder::BigEndian : ByteOrder::LittleEndian);
}

// Where the fields of the ELF header and of a section header sit, per class.
struct ElfLayout {
    // Offsets in the ELF header of the section table offset, entry size, entry count and
    // name-table index, plus the byte width of address-sized fields.
    size_t headerSize, shoff, shentsize, shnum, shstrndx, addrWidth;
    // Size of one section header and the offsets in it of its name, type, offset, size and link
    // fields.
    size_t sectionHeaderSize, shName, shType, shOffset, shSize, shLink;
};

// The 32-bit class keeps the table offset at 32 with 4-byte addresses; the 64-bit class keeps it
// at 40 with 8-byte ones.
constexpr ElfLayout kElf32{52, 32, 46, 48, 50, 4, 40, 0, 4, 16, 20, 24};
constexpr ElfLayout kElf64{64, 40, 58, 60, 62, 8, 64, 0, 4, 24, 32, 40};

// A section of this type occupies no bytes in the file, so its offset and size describe nothing
// readable.
constexpr uint32_t kSectionNoBits = 8;
// A name-table index of 0xFFFF means the real index sits in section 0's link field.
constexpr uint64_t kSectionIndexEscape = 0xFFFF;

struct SectionHeader {
    uint64_t name, type, offset, size, link;
};

class ElfFile {
public:
    explicit ElfFile(const std::string& path) : file_(path) {}

    std::optional<std::string> Section(const std::string& wanted)
    {
        if (!ReadHeader() || !ReadSectionHeaders())
            return std::nullopt;
        const auto names = Contents(Header(stringIndex_));
        if (!names)
            return std::nullopt;
        for (uint64_t i = 0; i < count_; ++i) {
            const SectionHeader header = Header(i);
            // The first readable section with a matching name wins; a no-bits section of that name
            // is passed over and the search continues.
            if (NameAt(*names, header.name) == wanted && header.type != kSectionNoBits)
                return Contents(header);
        }
        return std::nullopt;
    }

private:
    bool ReadHeader()
    {
        const auto ident = file_.Read(0, 16);
        // After the four magic bytes come the class (1 for 32-bit, 2 for 64-bit) and the data
        // encoding (1 for little endian, 2 for big endian).
        if (!ident || ident->compare(0, 4, "\x7f" "ELF") != 0)
            return false;
        const int elfClass = (*ident)[4];
        const int encoding = (*ident)[5];
        if ((elfClass != 1 && elfClass != 2) || (encoding != 1 && encoding != 2))
            return false;
        layout_ = elfClass == 1 ? &kElf32 : &kElf64;
        bigEndian_ = encoding == 2;
        // The full header is read only once the class has fixed its size.
        const auto header = file_.Read(0, layout_->headerSize);
        if (!header)
            return false;
        const size_t w = layout_->addrWidth;
        tableOffset_ = Unsigned(*header, layout_->shoff, w, bigEndian_);
        entrySize_ = Unsigned(*header, layout_->shentsize, 2, bigEndian_);
        count_ = Unsigned(*header, layout_->shnum, 2, bigEndian_);
        stringIndex_ = Unsigned(*header, layout_->shstrndx, 2, bigEndian_);
        // A zero table offset means there is no section table. Entries smaller than a section
        // header would let Header read into the next entry.
        return tableOffset_ != 0 && entrySize_ >= layout_->sectionHeaderSize;
    }

    bool ReadSectionHeaders()
    {
        // Files with very many sections keep the real count and string index in section 0.
        if (count_ == 0 || stringIndex_ == kSectionIndexEscape) {
            const auto first = file_.Read(tableOffset_, entrySize_);
            if (!first)
                return false;
            // Header() decodes from table_, so section 0 is put there before the full table is
            // read.
            table_ = *first;
            const SectionHeader zero = Header(0);
            if (count_ == 0)
                count_ = zero.size;
            if (stringIndex_ == kSectionIndexEscape)
                stringIndex_ = zero.link;
        }
        // Dividing the limit by the entry size keeps count_ * entrySize_ from overflowing and
        // within 16 MiB; entrySize_ cannot be zero here because ReadHeader required a minimum.
        if (count_ == 0 || stringIndex_ >= count_ || count_ > kMaxTableBytes / entrySize_)
            return false;
        const auto table = file_.Read(tableOffset_, count_ * entrySize_);
        if (!table)
            return false;
        table_ = *table;
        return true;
    }

    SectionHeader Header(uint64_t index) const
    {
        // Callers pass an index below count_, and each entry is at least one section header long,
        // so every field read stays inside table_.
        const size_t at = static_cast<size_t>(index * entrySize_);
        const size_t w = layout_->addrWidth;
        // Name, type and link are 4 bytes in both classes; offset and size take the address width.
        return {Unsigned(table_, at + layout_->shName, 4, bigEndian_),
                Unsigned(table_, at + layout_->shType, 4, bigEndian_),
                Unsigned(table_, at + layout_->shOffset, w, bigEndian_),
                Unsigned(table_, at + layout_->shSize, w, bigEndian_),
                Unsigned(table_, at + layout_->shLink, 4, bigEndian_)};
    }

    std::optional<std::string> Contents(const SectionHeader& header)
    {
        if (header.type == kSectionNoBits)
            return std::nullopt;
        // A range outside the file or above the limit is refused by FileReader, so a bad header
        // yields nothing.
        return file_.Read(header.offset, header.size);
    }

    static std::string_view NameAt(std::string_view names, uint64_t offset)
    {
        // An offset past the table, or a name with no terminating zero, yields an empty name.
        if (offset >= names.size())
            return {};
        const std::string_view rest = names.substr(static_cast<size_t>(offset));
        const size_t end = rest.find('\0');
        return end == std::string_view::npos ? std::string_view{} : rest.substr(0, end);
    }

    FileReader file_;
    const ElfLayout* layout_ = nullptr;
    bool bigEndian_ = false;
    // Table position, entry size, entry count and name-table index, taken from the header or from
    // section 0.
    uint64_t tableOffset_ = 0, entrySize_ = 0, count_ = 0, stringIndex_ = 0;
    std::string table_;
};

// Reads the version block's fields in order, refusing anything past its end.
class BlockCursor {
public:
    // Holds only a view, so the bytes must outlive the cursor.
    explicit BlockCursor(std::string_view bytes) : bytes_(bytes) {}

    std::optional<unsigned> Byte()
    {
        if (at_ >= bytes_.size())
            return std::nullopt;
        return static_cast<unsigned char>(bytes_[at_++]);
    }
    std::optional<std::string> Text(size_t length)
    {
        // bytes_.size() - at_ cannot underflow because at_ never passes the end.
        if (length > bytes_.size() - at_)
            return std::nullopt;
        std::string text(bytes_.substr(at_, length));
        at_ += length;
        return text;
    }
    std::optional<std::string> CountedText()
    {
        const auto length = Byte();
        // One length byte limits each text to 255 bytes; a missing length byte fails the read.
        return length ? Text(*length) : std::nullopt;
    }
    bool OnlyZerosLeft() const
    {
        return bytes_.substr(at_).find_first_not_of('\0') == std::string_view::npos;
    }

private:
    std::string_view bytes_;
    size_t at_ = 0;
};

std::optional<VersionTable> ParseTable(BlockCursor& cursor)
{
    // A single count byte allows at most 255 name/value pairs.
    const auto entries = cursor.Byte();
    if (!entries)
        return std::nullopt;
    VersionTable table;
    for (unsigned i = 0; i < *entries; ++i) {
        auto name = cursor.CountedText();
        auto value = name ? cursor.CountedText() : std::nullopt;
        if (!value)
            return std::nullopt;
        // A repeated name keeps its last value.
        table[*name] = *value;
    }
    return table;
}

} // namespace

std::optional<std::string> ReadElfSection(const std::string& path, const std::string& sectionName)
{
    return ElfFile(path).Section(sectionName);
}

std::optional<VersionTables> ParseVersionBlock(std::string_view bytes)
{
    BlockCursor cursor(bytes);
    // Layout: a 4-byte magic, one layout-version byte (only 1 is accepted), one table-count byte,
    // then an 8-byte key and its table for each table.
    const auto magic = cursor.Text(4);
    const auto layoutVersion = cursor.Byte();
    // An empty optional compares unequal to 1u, so a block too short to hold the version byte is
    // refused as well.
    if (!magic || *magic != "KVER" || layoutVersion != 1u)
        return std::nullopt;
    const auto tableCount = cursor.Byte();
    if (!tableCount)
        return std::nullopt;
    VersionTables tables;
    for (unsigned i = 0; i < *tableCount; ++i) {
        auto key = cursor.Text(8);
        auto table = key ? ParseTable(cursor) : std::nullopt;
        if (!table)
            return std::nullopt;
        // A repeated key replaces the earlier table.
        tables[*key] = std::move(*table);
    }
    // Zero bytes after the last table are accepted; any other leftover byte rejects the whole
    // block.
    if (!cursor.OnlyZerosLeft())
        return std::nullopt;
    return tables;
}

std::optional<VersionTables> ReadVersionBlock(const std::string& exePath)
{
    // A missing or unreadable section and a malformed block both come back as nothing.
    const auto bytes = ReadElfSection(exePath, kVersionSectionName);
    return bytes ? ParseVersionBlock(*bytes) : std::nullopt;
}
