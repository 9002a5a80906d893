/*
 * Tests the version block parser and the ELF reader that finds the block's section. Blocks are
 * built by hand: the "KVER" bytes, a layout byte, a table count, then tables, each an
 * eight-character key, an entry count and length-prefixed name and value pairs. ElfFixture writes
 * a minimal ELF file in either class and byte order, with switches that break one thing at a time,
 * and ReadFrom stores it on disk for ReadElfSection. The last test reads the block of the running
 * test executable itself.
 */
#include <gtest/gtest.h>

#include "helpers/temp_dir.h"
#include "platform/paths.h"
#include "platform/version_block.h"

namespace {

// One length byte, then the text: Counted("9.9") is "\x03" followed by "9.9". char() wraps above
// 255, so the texts here stay short.
std::string Counted(const std::string& text) { return char(text.size()) + text; }

// "KVER", layout 1, then the tables as given.
std::string Block(int tableCount, const std::string& tables)
{
    // The table count is a single byte, written just after the layout byte.
    return std::string("KVER\x01", 5) + char(tableCount) + tables;
}

// Key, entry count 2, then two counted names, each followed by its counted value.
const std::string kJapaneseTable =
    "041103A4" + std::string(1, '\x02') + Counted("FileVersion") + Counted("1.0.1.0") +
    Counted("ProductName") + Counted("Kaltemor");
const std::string kEnglishTable = "040904B0" + std::string(1, '\x01') + Counted("FileVersion") + Counted("9.9");

TEST(VersionBlock, ReadsEveryTableAndEntry)
{
    const auto tables = ParseVersionBlock(Block(2, kJapaneseTable + kEnglishTable));
    ASSERT_TRUE(tables);
    const VersionTables expected = {
        {"041103A4", {{"FileVersion", "1.0.1.0"}, {"ProductName", "Kaltemor"}}},
        {"040904B0", {{"FileVersion", "9.9"}}},
    };
    EXPECT_EQ(*tables, expected);
}

TEST(VersionBlock, TrailingZerosAreAllowed)
{
    // Zero padding after the last table is accepted, unlike the single trailing 'x' that is
    // refused below.
    EXPECT_TRUE(ParseVersionBlock(Block(1, kJapaneseTable) + std::string(7, '\0')));
}

TEST(VersionBlock, EveryCutShortBlockIsRefused)
{
    const std::string whole = Block(2, kJapaneseTable + kEnglishTable);
    // Every prefix from zero bytes up to one byte short of the whole block, so each field is cut
    // at every position at least once.
    for (size_t length = 0; length < whole.size(); ++length)
        EXPECT_FALSE(ParseVersionBlock(std::string_view(whole).substr(0, length))) << "length " << length;
}

TEST(VersionBlock, ForeignBytesAreRefused)
{
    // Wrong magic: one letter differs from "KVER".
    EXPECT_FALSE(ParseVersionBlock("KVEX\x01\x01" + kJapaneseTable));
    // Right magic, but layout byte 2.
    EXPECT_FALSE(ParseVersionBlock(std::string("KVER\x02\x01", 6) + kJapaneseTable));
    // A valid block followed by one stray non-zero byte.
    EXPECT_FALSE(ParseVersionBlock(Block(1, kJapaneseTable) + "x"));
    // A value length running past the end.
    EXPECT_FALSE(ParseVersionBlock(Block(1, "041103A4\x01" + Counted("FileVersion") + "\x40" "1.0")));
}

// A minimal ELF file: section 0 (null), .shstrtab, and one section `name`
// holding `contents`; every field written in the file's own byte order.
struct ElfFixture {
    bool is64 = true;
    bool bigEndian = false;
    std::string name = ".kaltemor_version";
    std::string contents;
    uint32_t type = 1;  // PROGBITS
    // Added only to the offset recorded in the section header, so a large shift points past the
    // file's end while the bytes stay where they are.
    uint64_t contentsOffsetShift = 0;
    // Written as the header's section-name table index; 1 is .shstrtab, and an index beyond the
    // three sections tests refusal.
    uint16_t stringIndex = 1;

    // Lays out header, names, contents, then a three-entry section table at the end. Example,
    // 32-bit: 52-byte header, 29 bytes of names at 52, 11 bytes of "block bytes" at 81, table at
    // 92, file size 92 + 3 * 40 = 212.
    std::string Build() const
    {
        const size_t headerSize = is64 ? 64 : 52;
        const size_t entrySize = is64 ? 64 : 40;
        // Eleven leading bytes put ".shstrtab" at offset 1 and `name` at offset 11, the name
        // offsets used by the two section() calls below.
        const std::string names = std::string("\0.shstrtab\0", 11) + name + '\0';
        const size_t namesOffset = headerSize;
        const size_t contentsOffset = namesOffset + names.size();
        const size_t tableOffset = contentsOffset + contents.size();

        // Zero-filled, so every field not written below reads as 0, section 0 included.
        std::string file(tableOffset + 3 * entrySize, '\0');
        auto put = [&](size_t at, uint64_t value, size_t width) {
            for (size_t i = 0; i < width; ++i) {
                // Example, put(at, 0x0102, 2): little-endian writes 02 01, big-endian writes 01
                // 02.
                const size_t shift = bigEndian ? 8 * (width - 1 - i) : 8 * i;
                file[at + i] = char((value >> shift) & 0xFF);
            }
        };
        file.replace(0, 4, "\x7f" "ELF");
        // Standard ELF identification: class 2 for 64-bit, data 2 for big-endian, version 1.
        file[4] = is64 ? 2 : 1;
        file[5] = bigEndian ? 2 : 1;
        file[6] = 1;
        const size_t w = is64 ? 8 : 4;
        // The section table offset, entry size, entry count and name-table index sit at different
        // offsets in 32-bit and 64-bit headers.
        put(is64 ? 40 : 32, tableOffset, w);
        put(is64 ? 58 : 46, entrySize, 2);
        put(is64 ? 60 : 48, 3, 2);
        put(is64 ? 62 : 50, stringIndex, 2);
        file.replace(namesOffset, names.size(), names);
        file.replace(contentsOffset, contents.size(), contents);

        auto section = [&](int index, uint32_t nameAt, uint32_t sectionType, uint64_t offset, uint64_t size) {
            // Example, 32-bit layout above: section 2 starts at 92 + 2 * 40 = 172.
            const size_t at = tableOffset + index * entrySize;
            put(at, nameAt, 4);
            put(at + 4, sectionType, 4);
            // Offset and size fields; in 64-bit entries they follow the 8-byte flags and address
            // fields, hence 24 and 32.
            put(at + (is64 ? 24 : 16), offset, w);
            put(at + (is64 ? 32 : 20), size, w);
        };
        // Type 3 is the ELF string table type.
        section(1, 1, 3, namesOffset, names.size());
        section(2, 11, type, contentsOffset + contentsOffsetShift, contents.size());
        return file;
    }
};

// ReadElfSection takes a path, so each fixture's bytes are written to a file in a fresh temporary
// folder first.
class ElfSectionTest : public ::testing::Test {
protected:
    std::optional<std::string> ReadFrom(const std::string& bytes)
    {
        const std::string path = dir.dir() + "exe";
        WriteBytes(path, bytes);
        return ReadElfSection(path, ".kaltemor_version");
    }
    TempDir dir;
};

TEST_F(ElfSectionTest, FindsTheSectionInEveryClassAndByteOrder)
{
    for (bool is64 : {false, true}) {
        for (bool bigEndian : {false, true}) {
            ElfFixture elf;
            elf.is64 = is64;
            elf.bigEndian = bigEndian;
            elf.contents = "block bytes";
            EXPECT_EQ(ReadFrom(elf.Build()), "block bytes") << is64 << bigEndian;
        }
    }
}

TEST_F(ElfSectionTest, MissingOrBrokenSectionsGiveNothing)
{
    ElfFixture otherName;
    // One character short, so the lookup must match the whole name, not just a prefix of it.
    otherName.name = ".kaltemor_versio";
    otherName.contents = "x";
    EXPECT_FALSE(ReadFrom(otherName.Build()));

    ElfFixture noBits;
    // Type 8 is the ELF type for a section that occupies no bytes in the file.
    noBits.type = 8;
    noBits.contents = "x";
    EXPECT_FALSE(ReadFrom(noBits.Build()));

    ElfFixture pastTheEnd;
    pastTheEnd.contents = "x";
    // 1 MiB past the real contents, far beyond the few hundred bytes of the file.
    pastTheEnd.contentsOffsetShift = 1u << 20;
    EXPECT_FALSE(ReadFrom(pastTheEnd.Build()));

    ElfFixture badStringIndex;
    badStringIndex.contents = "x";
    // Points past the three sections the header declares.
    badStringIndex.stringIndex = 7;
    EXPECT_FALSE(ReadFrom(badStringIndex.Build()));

    ElfFixture whole;
    whole.contents = "x";
    const std::string bytes = whole.Build();
    // One byte short of the section table the header declares.
    EXPECT_FALSE(ReadFrom(bytes.substr(0, bytes.size() - 1)));
    EXPECT_FALSE(ReadFrom("not an executable"));
    // A path that names no file at all.
    EXPECT_FALSE(ReadElfSection(dir.dir() + "missing", ".kaltemor_version"));
}

TEST(VersionBlockOfThisExecutable, HoldsTheBuildVersion)
{
    const auto tables = ReadVersionBlock(ExePath());
    ASSERT_TRUE(tables);
    // at() throws when the table or the entry is absent, which fails the test.
    EXPECT_EQ(tables->at("041103A4").at("FileVersion"), "1.0.1.0");
}

} // namespace
