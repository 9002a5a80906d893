/*
 * Matches file names against wildcard masks on case-folded code point sequences, and sorts names
 * with an ICU collator. FoldedUnits produces the units that both WildcardMatches and
 * EqualIgnoringCase compare. SortFileNames builds one sort key per name and sorts indices by key,
 * with byte order as the tie-break. ListFolder reads the folder, filters the names, then sorts
 * them.
 */
#include "app/listing.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <numeric>

#include <unicode/ucol.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf8.h>

#include "platform/folder_reader.h"

namespace {

// Bytes that are not UTF-8 become units above the code point range, so they
// match only themselves.
constexpr UChar32 kRawByteBase = 0x110000;

std::vector<UChar32> FoldedUnits(std::string_view text)
{
    std::vector<UChar32> units;
    units.reserve(text.size());
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int64_t>(text.size());
    int64_t i = 0;
    while (i < length) {
        const int64_t start = i;
        UChar32 c;
        U8_NEXT(bytes, i, length, c);
        // On a malformed sequence U8_NEXT gives a negative code point. The lead byte alone becomes
        // a raw unit and the scan resumes one byte later, so one bad byte never swallows the valid
        // text after it.
        if (c < 0) {
            units.push_back(kRawByteBase + bytes[start]);
            i = start + 1;
        } else {
            units.push_back(u_foldCase(c, U_FOLD_CASE_DEFAULT));
        }
    }
    return units;
}

// Greedy match in which only the most recent "*" is retried. With name "abcd" and mask "a*d", the
// "*" first takes nothing; "d" fails against "b" and then "c", so starName moves to 3, where "d"
// matches.
bool WildcardMatches(const std::vector<UChar32>& name, const std::vector<UChar32>& mask)
{
    constexpr size_t kNone = static_cast<size_t>(-1);
    size_t n = 0, m = 0;
    size_t starMask = kNone, starName = 0;
    while (n < name.size()) {
        if (m < mask.size() && mask[m] == '*') {
            starMask = m++;
            starName = n;
        } else if (m < mask.size() && (mask[m] == '?' || mask[m] == name[n])) {
            ++n;
            ++m;
        } else if (starMask != kNone) {
            // Let the last "*" swallow one more character and try again.
            m = starMask + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    // Trailing stars match the empty rest, so "abc" matches "abc*".
    while (m < mask.size() && mask[m] == '*')
        ++m;
    return m == mask.size();
}

std::string SortKey(const UCollator* collator, const std::string& name, std::vector<UChar>& utf16)
{
    UErrorCode err = U_ZERO_ERROR;
    int32_t length = 0;
    // UTF-16 never needs more units than the UTF-8 input has bytes; the extra unit leaves room for
    // a terminator.
    utf16.resize(name.size() + 1);
    u_strFromUTF8WithSub(utf16.data(), static_cast<int32_t>(utf16.size()), &length, name.data(),
                         static_cast<int32_t>(name.size()), 0xFFFD, nullptr, &err);
    if (U_FAILURE(err))
        return {};
    // This size is a first guess. If ucol_getSortKey reports that it needs more, the buffer grows
    // to that size and the key is computed again.
    std::string key(length * 4 + 16, '\0');
    auto* keyBytes = reinterpret_cast<uint8_t*>(key.data());
    int32_t needed = ucol_getSortKey(collator, utf16.data(), length, keyBytes, static_cast<int32_t>(key.size()));
    if (needed > static_cast<int32_t>(key.size())) {
        key.resize(static_cast<size_t>(needed));
        keyBytes = reinterpret_cast<uint8_t*>(key.data());
        needed = ucol_getSortKey(collator, utf16.data(), length, keyBytes, needed);
    }
    // The key ends in a NUL that takes no part in comparing.
    key.resize(needed > 0 ? static_cast<size_t>(needed - 1) : 0);
    return key;
}

} // namespace

bool MaskMatches(const std::string& name, const std::string& mask)
{
    return WildcardMatches(FoldedUnits(name), FoldedUnits(mask));
}

bool EqualIgnoringCase(std::string_view a, std::string_view b)
{
    return a == b || FoldedUnits(a) == FoldedUnits(b);
}

std::string CollationLocaleFromEnvironment()
{
    std::string value;
    for (const char* variable : {"LC_ALL", "LC_COLLATE", "LANG"}) {
        const char* setting = std::getenv(variable);
        if (setting && *setting) {
            value = setting;
            break;
        }
    }
    // The codeset and modifier are cut off, so "de_DE@euro" becomes "de_DE".
    value = value.substr(0, value.find_first_of(".@"));
    // ICU's C locale (en_US_POSIX) orders capitals before all small letters.
    if (value.empty() || value == "C" || value == "POSIX")
        return "root";
    return value;
}

void SortFileNames(std::vector<std::string>& names)
{
    SortFileNames(names, CollationLocaleFromEnvironment().c_str());
}

void SortFileNames(std::vector<std::string>& names, const char* icuLocale)
{
    UErrorCode err = U_ZERO_ERROR;
    UCollator* collator = ucol_open(icuLocale, &err);
    if (U_FAILURE(err)) {
        std::sort(names.begin(), names.end());
        return;
    }
    // Secondary strength ignores letter case, which is a tertiary difference, but still tells
    // accents apart.
    ucol_setStrength(collator, UCOL_SECONDARY);

    std::vector<std::string> keys;
    keys.reserve(names.size());
    std::vector<UChar> utf16;
    for (const std::string& name : names)
        keys.push_back(SortKey(collator, name, utf16));
    ucol_close(collator);

    std::vector<size_t> order(names.size());
    std::iota(order.begin(), order.end(), size_t{0});
    // Sorting indices keeps each key next to its name. Names with equal keys, such as "a.jpg" and
    // "A.jpg", fall back to byte order, which puts "A.jpg" first.
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        const int byKey = keys[a].compare(keys[b]);
        if (byKey != 0)
            return byKey < 0;
        return names[a] < names[b];
    });
    std::vector<std::string> sorted;
    sorted.reserve(names.size());
    for (const size_t i : order)
        sorted.push_back(std::move(names[i]));
    names = std::move(sorted);
}

FolderListing ListFolder(const std::string& folderWithSlash, const std::string& mask)
{
    FolderListing listing;
    FolderReader folder(folderWithSlash);
    if (!folder.IsOpen())
        return listing;
    const std::vector<UChar32> foldedMask = FoldedUnits(mask);
    while (const char* entry = folder.Next()) {
        const std::string_view name = entry;
        if (!WildcardMatches(FoldedUnits(name), foldedMask) || folder.IsFolder())
            continue;
        listing.names.emplace_back(name);
    }
    // A read error is kept, and the names found before it are still sorted and returned.
    listing.error = folder.Error();
    SortFileNames(listing.names);
    return listing;
}
