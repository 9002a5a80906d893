/*
 * Tests TIniFile, which reads and writes a file of [section] headings and key=value lines. Each
 * test writes the exact bytes of a file into its own TempDir, constructs a new TIniFile for every
 * read or write, and compares either the value returned or the file's bytes afterwards. The read
 * tests cover how names match, how values are trimmed and unquoted, integer and boolean parsing,
 * and damaged content. The write tests cover where an updated or added line goes, which values are
 * refused, and how folders, links and file permissions change the result.
 */
#include "settings/inifile.h"

#include "helpers/permission_guard.h"
#include "helpers/temp_dir.h"
#include "platform/exception.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

struct ReadCase {
    const char* file;
    const char* section;
    const char* key;
    const char* expected; // with default "DEF"
};

TEST(IniFileRead, StringValues)
{
    // Together these cases show the lookup rules: section and key names match in any case; blanks
    // around names and values are trimmed, tabs included; one matching pair of quotes is removed.
    // The first of two equal keys wins, and a later repeat of the section is still searched, which
    // is why the [Option]/[Wind]/[Option] file gives "o". A leading byte-order mark and a missing
    // final line end do not hide a key.
    const ReadCase cases[] = {
        {"[Option]\r\ngMask=*.png\r\n", "Option", "gMask", "*.png"},
        {"[Option]\r\ngMask=\r\n", "Option", "gMask", ""},                // empty, not the default
        {"[Option]\r\ngMask=*.png\r\n", "Option", "gMove", "DEF"},        // missing key
        {"[Wind]\r\ngMask=*.png\r\n", "Option", "gMask", "DEF"},          // missing section
        {"gMask=*.png\r\n", "Option", "gMask", "DEF"},                    // key before any section
        {"[option]\r\nGMASK=*.png\r\n", "Option", "gMask", "*.png"},      // names in other case
        {"  [ Option ]  \r\n  gMask  =  a b  \r\n", "Option", "gMask", "a b"},
        {"[Option]\ngMask=\"*.png\"\n", "Option", "gMask", "*.png"},      // LF line ends, quotes
        {"[Option]\r\ngMask='*.png'\r\n", "Option", "gMask", "*.png"},
        {"[Option]\r\ngMask=\" x \"\r\n", "Option", "gMask", " x "},      // blanks inside quotes stay
        {"[Option]\r\ngMask=\"*.png'\r\n", "Option", "gMask", "\"*.png'"}, // unmatched quotes stay
        {"[Option]\r\ngMask=\"\"x\"\"\r\n", "Option", "gMask", "\"x\""},  // one pair only
        {"[Option]\r\ngMask=a=b\r\n", "Option", "gMask", "a=b"},
        {"[Option]\r\n;gMask=c\r\ngMask=d\r\n", "Option", "gMask", "d"},  // comment line
        {"[Option]\r\ngMask=first\r\ngMask=second\r\n", "Option", "gMask", "first"},
        {"[Option]\r\n[Wind]\r\ngMask=w\r\n[Option]\r\ngMask=o\r\n", "Option", "gMask", "o"},
        {"\xEF\xBB\xBF[Option]\r\ngMask=bom\r\n", "Option", "gMask", "bom"},
        {"[Option]\r\ngMask=\xE5\x86\x99\xE7\x9C\x9F", "Option", "gMask", "\xE5\x86\x99\xE7\x9C\x9F"}, // no final line end
        {"[Option]\r\ngMask=a\tb\t\r\n", "Option", "gMask", "a\tb"},
    };
    TempDir dir;
    const std::string path = dir.dir() + "t.ini";
    // The same file is rewritten for each case, and streaming c.file on a failure shows which case
    // broke.
    for (const ReadCase& c : cases) {
        WriteBytes(path, c.file);
        EXPECT_EQ(TIniFile(path).ReadString(c.section, c.key, "DEF"), c.expected) << c.file;
    }
}

// With no file at all, each Read* call returns the default it was given.
TEST(IniFileRead, MissingFileGivesDefaults)
{
    TempDir dir;
    const TIniFile ini(dir.dir() + "none.ini");
    EXPECT_EQ(ini.ReadString("Option", "gMask", "*.jpg"), "*.jpg");
    EXPECT_EQ(ini.ReadInteger("Wind", "Top", 50), 50);
    EXPECT_TRUE(ini.ReadBool("Option", "gSubFolder", true));
}

// A 5000-byte value comes back as its first 2047 bytes. The second file holds 2049 bytes between =
// and the line end, quotes included, yet all 2047 bytes come back, so the quotes do not count
// toward the limit.
TEST(IniFileRead, ValueCutTo2047Bytes)
{
    TempDir dir;
    const std::string path = dir.dir() + "t.ini";
    WriteBytes(path, "[S]\r\nk=" + std::string(5000, 'v') + "\r\n");
    EXPECT_EQ(TIniFile(path).ReadString("S", "k", ""), std::string(2047, 'v'));
    WriteBytes(path, "[S]\r\nk=\"" + std::string(2047, 'q') + "\"\r\n");
    EXPECT_EQ(TIniFile(path).ReadString("S", "k", ""), std::string(2047, 'q'));
}

// Decimal text within the int32 range reads as written, with an optional sign and with blanks or
// quotes around it. A $, 0x or bare x prefix, also after a minus, reads up to eight significant
// hex digits as a 32-bit pattern, so 0xFFFFFFFF gives -1 and X1a gives 26. Overflow, a ninth
// significant digit, a prefix with no digits, or any other text gives the default 77.
TEST(IniFileRead, IntegerForms)
{
    const struct {
        const char* text;
        int32_t expected; // default 77
    } cases[] = {
        {"0", 0},
        {"2", 2},
        {"2147483647", 2147483647},
        {"2147483648", 77},
        {"-2147483648", INT32_MIN},
        {"-2147483649", 77},
        {"99999999999999999999", 77},
        {"007", 7},
        {"+5", 5},
        {"-12", -12},
        {" 7", 7},
        {"7 ", 7},
        {"\"8\"", 8},
        {"$7FFFFFFF", 2147483647},
        {"0xFFFFFFFF", -1},
        {"0XffffFFFF", -1},
        {"x1", 1},
        {"X1a", 26},
        {"0x1", 1},
        {"$1", 1},
        {"-$1", -1},
        {"0x000000001", 1},          // leading zeros are not significant
        {"0x100000000", 77},         // nine significant digits
        {"$80000000", INT32_MIN},
        {"0x", 77},
        {"$", 77},
        {"0x1g", 77},
        {"abc", 77},
        {"", 77},
        {"-", 77},
        {"+-1", 77},
        {"1 2", 77},
        {"1.0", 77},
        {"12abc", 77},
    };
    TempDir dir;
    const std::string path = dir.dir() + "t.ini";
    for (const auto& c : cases) {
        WriteBytes(path, std::string("[Option]\r\ngMove=") + c.text + "\r\n");
        EXPECT_EQ(TIniFile(path).ReadInteger("Option", "gMove", 77), c.expected) << '"' << c.text << '"';
    }
}

// Any integer other than zero is true and zero is false, whatever form it takes ("0x0" is false).
// Text that is not an integer, and an empty value, give the default, so "yes" follows def.
TEST(IniFileRead, Booleans)
{
    const struct {
        const char* text;
        bool def;
        bool expected;
    } cases[] = {
        {"1", false, true},  {"0", true, false}, {"2", false, true}, {"-1", false, true},
        {"yes", false, false}, {"yes", true, true}, {"", true, true}, {"0x0", true, false},
    };
    TempDir dir;
    const std::string path = dir.dir() + "t.ini";
    for (const auto& c : cases) {
        WriteBytes(path, std::string("[Option]\r\ngSubFolder=") + c.text + "\r\n");
        EXPECT_EQ(TIniFile(path).ReadBool("Option", "gSubFolder", c.def), c.expected) << c.text << " def " << c.def;
    }
}

// About 70000 bytes that cycle through every byte value come before a real [S] section, a line
// holding an embedded NUL, 300000 '[' characters and stray "=", "[" and "]" lines. Reading must
// still find k, and a write followed by a read must round-trip through the same damaged file.
TEST(IniFileRead, HostileContentDoesNotCrash)
{
    TempDir dir;
    const std::string path = dir.dir() + "t.ini";
    std::string junk;
    for (int i = 0; i < 70000; ++i)
        junk.push_back(static_cast<char>((i * 131 + 7) % 256));
    // The length 10 keeps the NUL inside "k=a\0b" in the file.
    WriteBytes(path, junk + std::string("\n[S]\nk=a\0b\n", 10) + std::string(300000, '[') + "\n=\n[\n]\n");
    const TIniFile ini(path);
    EXPECT_EQ(ini.ReadString("S", "k", "d"), "a"); // a NUL ends the value
    EXPECT_EQ(ini.ReadInteger("S", "missing", 3), 3);
    EXPECT_NO_THROW(TIniFile(path).WriteString("S", "k", "b"));
    EXPECT_EQ(TIniFile(path).ReadString("S", "k", "d"), "b");
}

// One write and the exact bytes expected afterwards. An empty before means the file does not exist
// when the write starts.
struct WriteCase {
    const char* name;
    std::string before;
    const char* section;
    const char* key;
    const char* value;
    std::string after;
};

TEST(IniFileWrite, InPlaceUpdates)
{
    // Lines the write adds end in CRLF, while untouched lines keep their own line ends. An
    // existing key keeps the spelling it was found with, and the blanks around its "=" and value
    // are dropped. A missing key goes after the last non-blank line of the first matching section.
    // A missing section goes at the end, after a CRLF is added if the file lacked one. Key lines
    // before any heading, even one right after a byte-order mark, belong to no section.
    const WriteCase cases[] = {
        {"new section in empty file", "", "Option", "gMask", "*.jpg", "[Option]\r\ngMask=*.jpg\r\n"},
        {"existing key keeps its spelling and neighbours",
         "; mine\n[Option]\ngMoveDir=/a\nGMASK = old \nfoo=bar\n", "option", "gMask", "*.png",
         "; mine\n[Option]\ngMoveDir=/a\nGMASK=*.png\r\nfoo=bar\n"},
        {"missing key goes to the end of its section, before the next",
         "[Option]\r\ngMask=x\r\n\r\n[Wind]\r\nTop=1\r\n", "Option", "gMove", "2",
         "[Option]\r\ngMask=x\r\ngMove=2\r\n\r\n[Wind]\r\nTop=1\r\n"},
        {"missing section goes to the end", "[Mine]\nk=v\n", "Wind", "Top", "-5",
         "[Mine]\nk=v\n[Wind]\r\nTop=-5\r\n"},
        {"file without a final line end", "[Mine]\nk=v", "Wind", "Top", "1",
         "[Mine]\nk=v\r\n[Wind]\r\nTop=1\r\n"},
        {"section ending without a final line end", "[Wind]\nLeft=3", "Wind", "Top", "1",
         "[Wind]\nLeft=3\r\nTop=1\r\n"},
        {"last key without a line end", "[Wind]\nTop=3", "Wind", "Top", "4", "[Wind]\nTop=4\r\n"},
        {"empty value", "[Option]\r\ngMoveDir=/x\r\n", "Option", "gMoveDir", "", "[Option]\r\ngMoveDir=\r\n"},
        {"byte-order mark kept", "\xEF\xBB\xBFTop=1\r\n[Wind]\r\n", "Wind", "Top", "2",
         "\xEF\xBB\xBFTop=1\r\n[Wind]\r\nTop=2\r\n"},
        {"byte-order mark before the key line kept", "\xEF\xBB\xBF k=1\r\n", "S", "k", "2",
         "\xEF\xBB\xBF k=1\r\n[S]\r\nk=2\r\n"},
        {"first of duplicate sections gets the key", "[S]\r\na=1\r\n[T]\r\n[s]\r\nb=2\r\n", "S", "c", "3",
         "[S]\r\na=1\r\nc=3\r\n[T]\r\n[s]\r\nb=2\r\n"},
        {"key found in a later duplicate section", "[S]\r\na=1\r\n[s]\r\nb=2\r\n", "S", "b", "9",
         "[S]\r\na=1\r\n[s]\r\nb=9\r\n"},
    };
    TempDir dir;
    const std::string path = dir.dir() + "t.ini";
    for (const WriteCase& c : cases) {
        // Removing the file first lets the cases with an empty before test creating the file.
        unlink(path.c_str());
        if (!c.before.empty())
            WriteBytes(path, c.before);
        TIniFile(path).WriteString(c.section, c.key, c.value);
        EXPECT_EQ(ReadBytes(path), c.after) << c.name;
    }
}

// One TIniFile object serves four writes, and the lines appear in call order. INT32_MIN is written
// in full, and booleans are written as 1 and 0.
TEST(IniFileWrite, IntegersAndBooleans)
{
    TempDir dir;
    const std::string path = dir.dir() + "t.ini";
    TIniFile ini(path);
    ini.WriteInteger("W", "a", -2147483647 - 1);
    ini.WriteInteger("W", "b", 0);
    ini.WriteBool("W", "c", true);
    ini.WriteBool("W", "d", false);
    EXPECT_EQ(ReadBytes(path), "[W]\r\na=-2147483648\r\nb=0\r\nc=1\r\nd=0\r\n");
}

TEST(IniFileWrite, ValueWithLineBreakIsRefused)
{
    TempDir dir;
    const std::string path = dir.dir() + "t.ini";
    WriteBytes(path, "[Option]\r\ngMoveDir=/a\r\n");
    // Each value holds LF, CR or an embedded NUL (the length 3 keeps the NUL). The first would add
    // a [Wind] section if it were written as is. Every one must throw the fixed message after the
    // path and leave the file byte for byte as it was.
    for (const std::string& value : {std::string("x\n[Wind]\nTop=1"), std::string("x\ry"), std::string("x\0y", 3)}) {
        try {
            TIniFile(path).WriteString("Option", "gMoveDir", value);
            ADD_FAILURE() << "no failure";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), path + " に書き込めません");
        }
    }
    EXPECT_EQ(ReadBytes(path), "[Option]\r\ngMoveDir=/a\r\n");
}

// The write fails with the same message, and the missing Env folder is not created to make room
// for the file.
TEST(IniFileWrite, MissingFolderIsNotCreated)
{
    TempDir dir;
    const std::string path = dir.dir() + "Env/t.ini";
    try {
        TIniFile(path).WriteString("S", "k", "v");
        ADD_FAILURE() << "no failure";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), path + " に書き込めません");
    }
    EXPECT_FALSE(std::filesystem::exists(dir.dir() + "Env"));
}

// A folder sitting at the file's path makes the write fail. The folder stays empty, and the count
// of 1 shows that no temporary is left beside it.
TEST(IniFileWrite, FolderInPlaceOfFileFails)
{
    TempDir dir;
    const std::string path = dir.dir() + "t.ini";
    std::filesystem::create_directory(path);
    try {
        TIniFile(path).WriteString("S", "k", "v");
        ADD_FAILURE() << "no failure";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), path + " に書き込めません");
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir.path() + "/t.ini"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

// First part: a 0444 file must refuse the write and keep its bytes. The skip covers a process that
// can open it for writing anyway.
TEST(IniFileWrite, ReadOnlyFileFailsWritableFileInReadOnlyFolderIsWrittenInPlace)
{
    TempDir dir;
    const std::string path = dir.dir() + "t.ini";
    WriteBytes(path, "[S]\r\nk=old\r\nother=keep\r\n");
    chmod(path.c_str(), 0444);
    WithoutPermissionOverride guard;
    if (WithoutPermissionOverride::Opens(path, O_WRONLY))
        GTEST_SKIP() << "this process writes read-only files";
    EXPECT_THROW(TIniFile(path).WriteString("S", "k", "new"), Exception);
    EXPECT_EQ(ReadBytes(path), "[S]\r\nk=old\r\nother=keep\r\n");

    chmod(path.c_str(), 0640);
    // Second part: the file is writable again, but its folder is read-only, so nothing can be
    // created or renamed inside it. The write must still succeed.
    chmod(dir.path().c_str(), 0555);
    if (!WithoutPermissionOverride::ReadOnlyFolderRefuses(dir.path())) {
        chmod(dir.path().c_str(), 0755);
        GTEST_SKIP() << "this process writes into read-only folders";
    }
    struct stat before {};
    ASSERT_EQ(stat(path.c_str(), &before), 0);
    EXPECT_NO_THROW(TIniFile(path).WriteString("S", "k", "n"));
    chmod(dir.path().c_str(), 0755);
    EXPECT_EQ(ReadBytes(path), "[S]\r\nk=n\r\nother=keep\r\n");
    struct stat after {};
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    // An unchanged inode and mode show that the existing file was rewritten, not replaced by a new
    // file.
    EXPECT_EQ(after.st_ino, before.st_ino); // the same file, written where it is
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(IniFileWrite, SeveralValuesInOneWrite)
{
    TempDir dir;
    const std::string path = dir.dir() + "t.ini";
    WriteBytes(path, "[B]\r\nx=1\r\n");
    // The three values are applied in one write and in list order: B's x is updated in place, and
    // a new [A] section at the end gets k and then an empty l.
    TIniFile(path).WriteStrings({{"A", "k", "v"}, {"B", "x", "2"}, {"A", "l", ""}});
    EXPECT_EQ(ReadBytes(path), "[B]\r\nx=2\r\n[A]\r\nk=v\r\nl=\r\n");
    // One value that a line cannot hold refuses the whole write.
    EXPECT_THROW(TIniFile(path).WriteStrings({{"A", "k", "w"}, {"A", "l", "a\nb"}}), Exception);
    EXPECT_EQ(ReadBytes(path), "[B]\r\nx=2\r\n[A]\r\nk=v\r\nl=\r\n");
}

// A 0200 file cannot be read, so its other lines are unknown. The write must throw rather than
// leave a file holding only the new key, which would lose other=keep. The mode is restored so the
// final read can check the bytes.
TEST(IniFileWrite, WriteOnlyFileIsNotWiped)
{
    TempDir dir;
    const std::string path = dir.dir() + "t.ini";
    WriteBytes(path, "[S]\r\nother=keep\r\n");
    chmod(path.c_str(), 0200);
    WithoutPermissionOverride guard;
    if (WithoutPermissionOverride::Opens(path, O_RDONLY)) {
        chmod(path.c_str(), 0644);
        GTEST_SKIP() << "this process reads unreadable files";
    }
    EXPECT_THROW(TIniFile(path).WriteString("S", "k", "new"), Exception);
    chmod(path.c_str(), 0644);
    EXPECT_EQ(ReadBytes(path), "[S]\r\nother=keep\r\n");
}

// After an ordinary replacement the file keeps its 0640 mode, and the folder lists only t.ini,
// with no temporary left behind.
TEST(IniFileWrite, ReplacementKeepsModeAndLeavesNoTemporary)
{
    TempDir dir;
    const std::string path = dir.dir() + "t.ini";
    WriteBytes(path, "[S]\r\nk=old\r\n");
    chmod(path.c_str(), 0640);
    TIniFile(path).WriteString("S", "k", "new");
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"t.ini"});
}

TEST(IniFileWrite, LinkedFileIsWrittenThroughTheLink)
{
    TempDir dir;
    std::filesystem::create_directory(dir.dir() + "real");
    const std::string target = dir.dir() + "real/k.ini";
    const std::string link = dir.dir() + "k.ini";
    WriteBytes(target, "[S]\r\nk=old\r\n");
    // The relative link target is resolved from the link's own folder. The write must go to
    // real/k.ini and leave k.ini a link.
    std::filesystem::create_symlink("real/k.ini", link);
    TIniFile(link).WriteString("S", "k", "new");
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ReadBytes(target), "[S]\r\nk=new\r\n");
}

} // namespace
