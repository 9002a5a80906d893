// The tags TExifInfo knows: which property each fills, and how.
#include "exif/exif_catalogue.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "exif/user_comment.h"
#include "platform/ascii.h"
#include "platform/byte_order.h"

namespace {

// Each table pairs a tag's stored code with the text shown for it. How a code missing from its
// table is handled is decided in the Coded case of Dispatch.
constexpr ExifCodeText kCompression[] = {{1, "非圧縮"}, {6, "JPEG"}};
constexpr ExifCodeText kPhotometric[] = {{2, "RGB"}, {6, "YCbCr"}};
constexpr ExifCodeText kResolutionUnit[] = {{2, "inch"}, {3, "cm"}};
constexpr ExifCodeText kColorSpace[] = {{1, "sRGB"}, {65535, "Uncalibrated"}};
constexpr ExifCodeText kExposureProgram[] = {
    {1, "マニュアル設定"}, {2, "プログラムAE"}, {3, "絞り優先"},
    {4, "シャッター速度優先"}, {5, "低速プログラム"}, {6, "高速プログラム"},
    {7, "ポートレートモード"}, {8, "風景モード"},
};
constexpr ExifCodeText kMeteringMode[] = {
    {0, "不明"}, {1, "平均測光"}, {2, "中央重点"}, {3, "スポット"},
    {4, "多点スポット"}, {5, "マルチセグメント"}, {6, "部分測光"}, {255, "その他"},
};
constexpr ExifCodeText kLightSource[] = {
    {0, "不明"}, {1, "昼光"}, {2, "蛍光灯"}, {3, "白熱電球"}, {10, "フラッシュ"},
    {17, "標準ライトA"}, {18, "標準ライトB"}, {19, "標準ライトC"},
    {20, "D55"}, {21, "D65"}, {22, "D75"}, {255, "その他"},
};
constexpr ExifCodeText kFlash[] = {
    {0, "非発光"}, {1, "発光(反射検出機構なし)"}, {5, "発光(反射光未検出)"}, {7, "発光(反射光検出)"},
};
constexpr ExifCodeText kSensingMethod[] = {
    {2, "1チップカラーエリアセンサ"}, {3, "2チップカラーエリアセンサ"},
    {4, "3チップカラーエリアセンサ"}, {5, "カラーシークエンシャルエリアセンサ"},
    {7, "トリリニアセンサ"}, {8, "カラーシークエンシャルリニアセンサ"},
};

// EXIF orientation codes 0..8 to the stored ordinals (3 and 4 trade places).
constexpr uint8_t kOrientationOrdinal[] = {0, 1, 2, 4, 3, 5, 6, 7, 8};

// Rounds half to even and keeps the low 16 bits of the integer.
uint16_t RoundedLow16(double value)
{
    // A value that is not finite has no integer to keep, so it yields 0.
    if (!std::isfinite(value))
        return 0;
    double rounded = std::nearbyint(value);  // default rounding: to nearest, ties to even
    // fmod keeps the sign of its input, so a negative remainder is moved into 0..65535. For
    // example, -1 gives 65535, and 65537.4 rounds to 65537 and keeps 1.
    double low = std::fmod(rounded, 65536.0);
    if (low < 0)
        low += 65536.0;
    return static_cast<uint16_t>(low);
}

}  // namespace

// Returns the function-local table and sets size to its row count. The static array is built on
// the first call and lasts for the whole program, so the pointer stays valid. Members a row does
// not name keep their defaults. A row added out of tag order would break FindTag.
const TExifInfo::TagRow* TExifInfo::Catalogue(size_t& size)
{
    using S = ExifStore;
    using P = TExifProperties;
    // Sorted by tag; a tag with a first/later split has its first row first.
    static const TagRow kRows[] = {
        {.tag = 0x0001, .where = Where::Any, .store = S::InteropIndex},
        {.tag = 0x0100, .where = Where::Any, .store = S::Unsigned, .integer = &P::ImageWidth},
        {.tag = 0x0101, .where = Where::Any, .store = S::Unsigned, .integer = &P::ImageLength},
        {.tag = 0x0103, .where = Where::Any, .store = S::Coded, .coded = &P::Compression, .codes = kCompression},
        {.tag = 0x0106, .where = Where::Any, .store = S::Coded, .coded = &P::PhotometricInterpretation, .codes = kPhotometric},
        {.tag = 0x010E, .where = Where::Any, .store = S::Text, .text = &P::ImageDescription},
        {.tag = 0x010F, .where = Where::Any, .store = S::Text, .text = &P::Make},
        {.tag = 0x0110, .where = Where::Any, .store = S::Text, .text = &P::Model},
        {.tag = 0x0112, .where = Where::First, .store = S::Orientation, .byte = &P::Orientation},
        {.tag = 0x0112, .where = Where::Later, .store = S::Orientation, .byte = &P::ThumbnailOrientation},
        {.tag = 0x0115, .where = Where::Any, .store = S::Unsigned16, .word = &P::SamplesPerPixel},
        {.tag = 0x011A, .where = Where::First, .store = S::Rational, .rational = &P::XResolution},
        {.tag = 0x011A, .where = Where::Later, .store = S::Rational, .rational = &P::ThumbnailXResolution},
        {.tag = 0x011B, .where = Where::First, .store = S::Rational, .rational = &P::YResolution},
        {.tag = 0x011B, .where = Where::Later, .store = S::Rational, .rational = &P::ThumbnailYResolution},
        {.tag = 0x011C, .where = Where::Any, .store = S::Unsigned16, .word = &P::PlanarConfiguration},
        {.tag = 0x0128, .where = Where::First, .store = S::Coded, .coded = &P::ResolutionUnit, .codes = kResolutionUnit, .keepTextOfUnknownCode = true},
        {.tag = 0x0128, .where = Where::Later, .store = S::Coded, .coded = &P::ThumbnailResolutionUnit, .codes = kResolutionUnit, .keepTextOfUnknownCode = true},
        {.tag = 0x0131, .where = Where::Any, .store = S::Text, .text = &P::Software},
        {.tag = 0x0132, .where = Where::Any, .store = S::Text, .text = &P::DateTime},
        {.tag = 0x0201, .where = Where::Any, .store = S::Unsigned, .integer = &P::JPEGInterchangeFormat},
        {.tag = 0x0202, .where = Where::Any, .store = S::Unsigned, .integer = &P::JPEGInterchangeFormatLength},
        {.tag = 0x1001, .where = Where::Any, .store = S::RelatedSize, .integer = &P::ImageWidth, .other = &P::PixelXDimension},
        {.tag = 0x1002, .where = Where::Any, .store = S::RelatedSize, .integer = &P::ImageLength, .other = &P::PixelYDimension},
        {.tag = 0x8298, .where = Where::Any, .store = S::Text, .text = &P::RightsNotice},
        {.tag = 0x829A, .where = Where::Any, .store = S::Rational, .rational = &P::ExposureTime},
        {.tag = 0x829D, .where = Where::Any, .store = S::Rational, .rational = &P::FNumber},
        {.tag = 0x8769, .where = Where::Any, .store = S::Pointer},
        {.tag = 0x8822, .where = Where::Any, .store = S::Coded, .coded = &P::ExposureProgram, .codes = kExposureProgram},
        {.tag = 0x8827, .where = Where::Any, .store = S::Unsigned16, .word = &P::ISOSpeedRatings},
        {.tag = 0x9000, .where = Where::Any, .store = S::HexText, .text = &P::ExifVersion},
        {.tag = 0x9003, .where = Where::Any, .store = S::Text, .text = &P::DateTimeOriginal},
        {.tag = 0x9004, .where = Where::Any, .store = S::Text, .text = &P::DateTimeDigitized},
        {.tag = 0x9102, .where = Where::Any, .store = S::Rational, .rational = &P::CompressedBitsPerPixel},
        {.tag = 0x9201, .where = Where::Any, .store = S::Rational, .rational = &P::ShutterSpeedValue},
        {.tag = 0x9202, .where = Where::Any, .store = S::Rational, .rational = &P::ApertureValue},
        {.tag = 0x9203, .where = Where::Any, .store = S::Rational, .rational = &P::BrightnessValue},
        {.tag = 0x9204, .where = Where::Any, .store = S::Rational, .rational = &P::ExposureBiasValue},
        {.tag = 0x9205, .where = Where::Any, .store = S::Rational, .rational = &P::MaxApertureValue},
        {.tag = 0x9206, .where = Where::Any, .store = S::Signed, .integer = &P::SubjectDistance},
        {.tag = 0x9207, .where = Where::Any, .store = S::Coded, .coded = &P::MeteringMode, .codes = kMeteringMode},
        {.tag = 0x9208, .where = Where::Any, .store = S::Coded, .coded = &P::LightSource, .codes = kLightSource},
        {.tag = 0x9209, .where = Where::Any, .store = S::Coded, .coded = &P::Flash, .codes = kFlash},
        {.tag = 0x920A, .where = Where::Any, .store = S::Rational, .rational = &P::FocalLength},
        {.tag = 0x927C, .where = Where::Any, .store = S::MakerNote, .integer = &P::MakerNotePosition},
        {.tag = 0x9286, .where = Where::Any, .store = S::UserComment, .text = &P::UserComment},
        {.tag = 0x9290, .where = Where::Any, .store = S::Text, .text = &P::SubsecTime},
        {.tag = 0x9291, .where = Where::Any, .store = S::Text, .text = &P::SubsecTimeOriginal},
        {.tag = 0x9292, .where = Where::Any, .store = S::Text, .text = &P::SubsecTimeDigitized},
        {.tag = 0xA000, .where = Where::Any, .store = S::HexText, .text = &P::FlashpixVersion},
        {.tag = 0xA001, .where = Where::Any, .store = S::Coded, .coded = &P::ColorSpace, .codes = kColorSpace},
        {.tag = 0xA002, .where = Where::Any, .store = S::Unsigned, .integer = &P::PixelXDimension},
        {.tag = 0xA003, .where = Where::Any, .store = S::Unsigned, .integer = &P::PixelYDimension},
        {.tag = 0xA004, .where = Where::Any, .store = S::Text, .text = &P::RelatedSoundFile},
        {.tag = 0xA005, .where = Where::Any, .store = S::Pointer},
        {.tag = 0xA20E, .where = Where::Any, .store = S::Rational, .rational = &P::FocalPlaneXResolution},
        {.tag = 0xA20F, .where = Where::Any, .store = S::Rational, .rational = &P::FocalPlaneYResolution},
        {.tag = 0xA210, .where = Where::Any, .store = S::Coded, .coded = &P::FocalPlaneResolutionUnit, .codes = kResolutionUnit},
        {.tag = 0xA215, .where = Where::Any, .store = S::ExposureIndex, .word = &P::ISOSpeedRatings},
        {.tag = 0xA217, .where = Where::Any, .store = S::Coded, .coded = &P::SensingMethod, .codes = kSensingMethod},
    };
    // The count comes from the array itself, so it always matches the table.
    size = std::size(kRows);
    return kRows;
}

// The rows are sorted by tag: a binary search finds the first row of a tag.
const TExifInfo::TagRow* TExifInfo::FindTag(uint16_t tag, bool first)
{
    size_t size;
    const TagRow* rows = Catalogue(size);
    const TagRow* end = rows + size;
    // lower_bound lands on the first row of this tag, and the loop checks that tag's rows in
    // order. An Any row fits both values of first; a First row fits only when first is true, a
    // Later row only when it is false. So 0x0112 fills Orientation or ThumbnailOrientation.
    const TagRow* row = std::lower_bound(rows, end, tag, [](const TagRow& r, uint16_t t) { return r.tag < t; });
    for (; row != end && row->tag == tag; ++row)
        if (row->where == Where::Any || (row->where == Where::First) == first)
            return row;
    // An unknown tag, or one whose rows are all for the other value of first, gives nullptr.
    return nullptr;
}

void TExifInfo::ClearProperties()
{
    // Resets every property by assigning a fresh default object; fWalk is left as it is.
    fProps = TExifProperties{};
}

// Stores one decoded entry in the property that the row's member pointer names, converting it as
// the row's store kind says. base is added to offsets taken from the entry. Text is swapped out of
// datas rather than copied, so afterwards datas.Text holds the property's previous text.
void TExifInfo::Dispatch(const TagRow& row, const uint8_t* entry, uint64_t base, TDatas& datas)
{
    switch (row.store) {
    case ExifStore::Text:
        (fProps.*row.text).swap(datas.Text);
        break;
    case ExifStore::Rational:
        (fProps.*row.rational).Text.swap(datas.Text);
        (fProps.*row.rational).Value = datas.RealValue;
        break;
    case ExifStore::Coded: {
        TExifStringValue& value = fProps.*row.coded;
        // The code is stored even when it is unknown; the cast keeps 65535 as 65535 in the int32.
        value.Value = static_cast<int32_t>(datas.UnsignedValue);
        auto known = std::find_if(row.codes.begin(), row.codes.end(),
                                  [&](const ExifCodeText& c) { return c.code == datas.UnsignedValue; });
        // A known code sets its table text. An unknown code clears the text, unless the row sets
        // keepTextOfUnknownCode, as both ResolutionUnit rows do.
        if (known != row.codes.end())
            value.Text = known->text;
        else if (!row.keepTextOfUnknownCode)
            value.Text.clear();
        break;
    }
    case ExifStore::Unsigned:
        fProps.*row.integer = static_cast<int32_t>(datas.UnsignedValue);
        break;
    case ExifStore::Signed:
        fProps.*row.integer = datas.SignedValue;
        break;
    case ExifStore::Unsigned16:
        // Only the low 16 bits are kept.
        fProps.*row.word = static_cast<uint16_t>(datas.UnsignedValue);
        break;
    case ExifStore::Orientation:
        // Codes outside 0..8 leave the property as it was.
        if (datas.UnsignedValue < std::size(kOrientationOrdinal))
            fProps.*row.byte = kOrientationOrdinal[datas.UnsignedValue];
        break;
    case ExifStore::HexText:
        // Raw data is taken byte for byte without its zero bytes; text data goes through
        // HexToText.
        if (datas.Raw) {
            std::string& text = fProps.*row.text;
            text.clear();
            AppendWithoutZeros(text, datas.Text);
        } else {
            fProps.*row.text = HexToText(datas.Text);
        }
        break;
    case ExifStore::UserComment:
        // Raw bytes are decoded directly. Otherwise datas.Text is hexadecimal and first becomes
        // bytes in DecodeUserComment.
        fProps.*row.text = datas.Raw ? DecodeUserCommentBytes(datas.Text) : DecodeUserComment(datas.Text);
        break;
    case ExifStore::InteropIndex:
        // Only records whether the index reads "THM", with ASCII case ignored. The RelatedSize
        // rows read this flag when they are dispatched, so the index affects them only if it is
        // seen before tags 0x1001 and 0x1002.
        fWalk.InteropTHM = EqualsIgnoringAsciiCase(datas.Text, "THM");
        break;
    case ExifStore::RelatedSize: {
        // With the THM flag set, the size goes to ImageWidth or ImageLength; without it, to
        // PixelXDimension or PixelYDimension. A value already set is kept, so the first nonzero
        // value wins.
        int32_t& size = fWalk.InteropTHM ? fProps.*row.integer : fProps.*row.other;
        if (size == 0)
            size = static_cast<int32_t>(datas.UnsignedValue);
        break;
    }
    case ExifStore::MakerNote:
        // The position is base, cut to 32 bits, plus the four-byte value at entry offset 8. For
        // example, base 12 and value 0x200 give 524.
        fProps.*row.integer = static_cast<int32_t>(static_cast<uint32_t>(base) + GetUnsigned(entry + 8, 4));
        break;
    case ExifStore::ExposureIndex:
        // This fills the same ISOSpeedRatings as tag 0x8827, so whichever of the two is dispatched
        // later wins.
        fProps.*row.word = RoundedLow16(datas.RealValue);
        break;
    case ExifStore::Pointer:
        // A pointer tag stores nothing. It adds the directory at base plus its value to the walk.
        AddDirectory(base + datas.UnsignedValue);
        break;
    }
}

namespace {

// The bytes a user comment given in hexadecimal stands for, read the way its
// character code says: the code and ASCII or JIS text in pairs of digits,
// Unicode text in units of four. A group that is not hexadecimal throws the
// error text of that group; text of an unknown code is not read at all.
std::string UserCommentBytesFromHex(std::string_view hex)
{
    std::string bytes;
    // The first 16 digits are the 8-byte code. They go into bytes as well, so bytes holds the code
    // followed by the data, just as a raw comment does.
    const std::string_view codeHex = hex.substr(0, std::min<size_t>(16, hex.size()));
    for (size_t i = 0; i + 1 < codeHex.size(); i += 2)
        bytes += static_cast<char>(HexPairValue(codeHex.substr(i, 2)));
    std::string code;
    // Zero bytes are dropped so that a code padded with NULs compares equal to its name.
    AppendWithoutZeros(code, bytes);
    const std::string_view data = hex.size() > 16 ? hex.substr(16) : std::string_view();

    if (EqualsIgnoringAsciiCase(code, "Unicode")) {
        // Each group of four digits becomes one UTF-16 unit, high byte first; a last group shorter
        // than four is ignored.
        for (size_t i = 0; i + 3 < data.size(); i += 4) {
            const uint16_t unit = HexUnitValue(data.substr(i, 4));
            bytes += static_cast<char>(unit >> 8);
            bytes += static_cast<char>(unit & 0xFF);
        }
    } else if (EqualsIgnoringAsciiCase(code, "ASCII") || EqualsIgnoringAsciiCase(code, "JIS")) {
        // Each pair of digits becomes one byte; an odd last digit is dropped.
        for (size_t i = 0; i + 1 < data.size(); i += 2)
            bytes += static_cast<char>(HexPairValue(data.substr(i, 2)));
    }
    return bytes;
}

}  // namespace

std::string TExifInfo::DecodeUserComment(std::string_view hex) const
{
    // The hex text is turned into bytes first and then decoded like a raw comment.
    return DecodeUserCommentBytes(UserCommentBytesFromHex(hex));
}

// The comment's character code (8 bytes) and its text in that code.
std::string TExifInfo::DecodeUserCommentBytes(std::string_view bytes) const
{
    std::string code;
    // The code field is at most 8 bytes; a shorter input gives a shorter code and no data.
    AppendWithoutZeros(code, bytes.substr(0, std::min<size_t>(8, bytes.size())));
    const std::string_view data = bytes.size() > 8 ? bytes.substr(8) : std::string_view();

    std::string text;
    if (EqualsIgnoringAsciiCase(code, "ASCII")) {
        AppendWithoutZeros(text, data);
    } else if (EqualsIgnoringAsciiCase(code, "Unicode")) {
        text.reserve(data.size() * 3 / 2);
        const auto* units = reinterpret_cast<const uint8_t*>(data.data());
        // The unit order follows the byte order recorded during the walk.
        const ByteOrder order = fWalk.Motorola ? ByteOrder::BigEndian : ByteOrder::LittleEndian;
        // Units are read two bytes at a time and an odd last byte is ignored, so 12 data bytes
        // give 6 units.
        for (size_t i = 0; i + 1 < data.size(); i += 2)
            AppendUtf16Unit(text, static_cast<uint16_t>(ReadUnsigned(units + i, 2, order)));
    } else if (EqualsIgnoringAsciiCase(code, "JIS")) {
        // JIS text goes through Shift JIS to UTF-8; a code that is none of the three leaves the
        // text empty.
        text = ShiftJisToUtf8(JisToShiftJis(data));
    }
    return text;
}
