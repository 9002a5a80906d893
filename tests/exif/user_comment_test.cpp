// The user comment: ASCII, Unicode (in the file's byte order), JIS, and other codes.
#include "exif/user_comment.h"
#include "exif_test_support.h"

namespace {

std::string Bytes(std::initializer_list<int> bytes)
{
    std::string s;
    for (int b : bytes)
        s += static_cast<char>(b);
    return s;
}

std::string Code(const char* name)
{
    std::string field(name);
    field.resize(8, '\0');
    return field;
}

}  // namespace

class UserCommentTest : public ExifTest {
protected:
    // Reads a file whose Exif IFD holds this comment as an UNDEFINED entry.
    std::string Comment(const std::string& value, bool motorola = false)
    {
        TiffBuilder b(motorola);
        int ifd0 = b.AddIfd(), exifIfd = b.AddIfd();
        b.AddPointer(ifd0, 0x8769, exifIfd);
        b.AddUndefined(exifIfd, 0x9286, value);
        ReadTiff(b.Build());
        return exif.UserComment();
    }
};

TEST_F(UserCommentTest, AsciiDropsZeroBytesAndKeepsSpaces)
{
    EXPECT_EQ(Comment(Code("ASCII") + "Hello" + std::string(10, '\0')), "Hello");
    EXPECT_EQ(Comment(Code("ascii") + "Hi  "), "Hi  ");
}

TEST_F(UserCommentTest, UnicodeUnitsFollowTheByteOrderOfTheFile)
{
    // あ (U+3042), A, a zero unit, B; a lone last byte is ignored.
    const std::string intel = Bytes({0x42, 0x30, 'A', 0, 0, 0, 'B', 0, 'C'});
    const std::string motorola = Bytes({0x30, 0x42, 0, 'A', 0, 0, 0, 'B', 'C'});
    const std::string expected = std::string("あA") + '\0' + "B";
    EXPECT_EQ(Comment(Code("UNICODE") + intel, false), expected);
    EXPECT_EQ(Comment(Code("Unicode") + motorola, true), expected);
    // A lone surrogate has no character of its own.
    EXPECT_EQ(Comment(Code("UNICODE") + Bytes({0x3D, 0xD8})), "\xEF\xBF\xBD");
}

TEST_F(UserCommentTest, OtherCodesGiveNothing)
{
    EXPECT_EQ(Comment(std::string(8, '\0') + "text"), "");
    EXPECT_EQ(Comment(Code("SJIS") + "text"), "");
    EXPECT_EQ(Comment("ASC"), "");
}

TEST_F(UserCommentTest, JisBecomesShiftJisThenUtf8)
{
    const std::string jis = Bytes({0x1B, 0x24, 0x42, 0x30, 0x21, 0x24, 0x22, 0x1B, 0x28, 0x42, 0x41});
    EXPECT_EQ(JisToShiftJis(jis), Bytes({0x88, 0x9F, 0x82, 0xA0, 0x41}));
    EXPECT_EQ(Comment(Code("JIS") + jis), "亜あA");
    // Zero padding after the text stays as zero characters.
    EXPECT_EQ(Comment(Code("jis") + jis + std::string(3, '\0')), "亜あA" + std::string(3, '\0'));
}

TEST(JisToShiftJis, PairsEscapesAndCutOffs)
{
    const struct {
        std::string jis, sjis;
    } cases[] = {
        {Bytes({0x1B, 0x24, 0x42, 0x25, 0x21}), Bytes({0x83, 0x40})},              // ァ
        {Bytes({0x1B, 0x24, 0x42, 0x25, 0x60}), Bytes({0x83, 0x80})},              // ム: trail raised past 7F
        {Bytes({0x1B, 0x24, 0x40, 0x30, 0x21}), Bytes({0x88, 0x9F})},              // ESC $ @
        {Bytes({0x1B, 0x24, 0x28, 0x44, 0x30, 0x21}), Bytes({0x88, 0x9F})},        // ESC $ ( D
        {Bytes({0x1B, 0x26, 0x40, 0x1B, 0x24, 0x42, 0x30, 0x21}), Bytes({0x88, 0x9F})},
        {Bytes({0x1B, 0x24, 0x42, 0x30, 0x21, 0x1B, 0x28, 0x4A, 0x41}), Bytes({0x88, 0x9F, 0x41})},
        {Bytes({0x1B, 0x41, 0x42}), "AB"},                                         // unknown escape: ESC dropped
        {Bytes({0x1B, 0x24, 0x42, 0x30, 0x21, 0x30}), Bytes({0x88, 0x9F})},        // half a pair
        {Bytes({0x41, 0x1B}), "A"},
        {Bytes({0x41, 0x1B, 0x24}), "A"},
        {Bytes({0x41, 0x1B, 0x24, 0x28}), "A"},
        {Bytes({0x41, 0x1B, 0x24, 0x42}), "A"},
        {Bytes({0x41, 0x1B, 0x26, 0x40, 0x1B}), "A"},
        {Bytes({0x41, 0x1B, 0x28}), "A"},
        {Bytes({0x41, 0x00, 0x42}), Bytes({0x41, 0x00, 0x42})},
        // SO shifts to single-byte katakana until SI; neither byte is kept.
        {Bytes({0x0E, 0x31, 0x32, 0x0F, 0x31}), Bytes({0xB1, 0xB2, 0x31})},
        // SO and SI also end two-byte mode.
        {Bytes({0x1B, 0x24, 0x42, 0x30, 0x21, 0x0F, 0x41}), Bytes({0x88, 0x9F, 0x41})},
    };
    for (const auto& c : cases)
        EXPECT_EQ(JisToShiftJis(c.jis), c.sjis) << ::testing::PrintToString(c.jis);
}

TEST(ShiftJisToUtf8, KeepsZerosAndReplacesInvalidBytes)
{
    EXPECT_EQ(ShiftJisToUtf8(Bytes({0x83, 0x40, 0x83, 0x80, 0x00, 0xB1})), std::string("ァム") + '\0' + "ｱ");
    EXPECT_EQ(ShiftJisToUtf8(Bytes({0x41, 0xFF, 0x42})), "A\xEF\xBF\xBD" "B");
    EXPECT_EQ(ShiftJisToUtf8(Bytes({0x41, 0x88})), "A\xEF\xBF\xBD");
}

TEST_F(UserCommentTest, ACommentThatIsNotHexadecimalIsAnError)
{
    TiffBuilder b;
    int ifd0 = b.AddIfd();
    b.AddAscii(ifd0, 0x9286, "ASCII   Hello");
    EXPECT_EQ(ReadError(WrapJpeg(b.Build())), "'$AS' は整数ではありません");
}

// A comment stored as text is read as hexadecimal: the character code and
// ASCII or JIS text two digits at a time, Unicode text four at a time; the
// text of an unknown code is not looked at.
TEST_F(UserCommentTest, HexadecimalTextIsReadInTheGroupsOfItsCode)
{
    const struct {
        const char* hex;
        const char* error;
        const char* comment;
    } cases[] = {
        {"556E69636F646500" "004100G1", "'$00G1' は整数ではありません", ""},
        {"4A49530000000000" "411G", "'$1G' は整数ではありません", ""},
        {"4153434949000000" "41Z0", "'$Z0' は整数ではありません", ""},
        {"41534349490000Q0" "4142", "'$Q0' は整数ではありません", ""},
        {"58595A0000000000" "ZZZZ", "", ""},
        {"556E69636F646500" "41004200", "", "AB"},   // units in the file's (Intel) byte order
        {"4153434949000000" "410042", "", "AB"},
    };
    for (const auto& c : cases) {
        TiffBuilder b;
        int ifd0 = b.AddIfd();
        b.AddAscii(ifd0, 0x9286, c.hex);
        EXPECT_EQ(ReadError(WrapJpeg(b.Build())), c.error) << c.hex;
        EXPECT_EQ(exif.UserComment(), c.comment) << c.hex;
    }
}
