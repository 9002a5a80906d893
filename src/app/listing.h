#pragma once
// Listing the files of one folder that match a mask, sorted for people.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// "*" matches any run of characters, "?" one character (one UTF-8 code
// point); every other character stands for itself, letter case ignored
// (Unicode simple case folding). Bytes that are not UTF-8 match only themselves.
bool MaskMatches(const std::string& name, const std::string& mask);

// Whole-text equality with letter case ignored, under the same folding.
bool EqualIgnoringCase(std::string_view a, std::string_view b);

// Sorts by the collation of the user's locale (LC_ALL, LC_COLLATE, LANG),
// letter case ignored, digits as characters; equal names in byte order.
void SortFileNames(std::vector<std::string>& names);
// The same with an ICU locale name ("ja_JP", "root", ...).
void SortFileNames(std::vector<std::string>& names, const char* icuLocale);

// The ICU locale for collation taken from the environment ("ja_JP.UTF-8" ->
// "ja_JP"; "C" and "POSIX" -> "root").
std::string CollationLocaleFromEnvironment();

struct FolderListing {
    std::vector<std::string> names;
    std::optional<std::string> error; // the system's text when reading the folder failed midway
};

// Names of the folder's entries that match the mask and are no folders (a
// link to a folder counts as one; a dangling link does not), hidden names
// included, sorted. A folder that cannot be opened gives an empty listing.
FolderListing ListFolder(const std::string& folderWithSlash, const std::string& mask);
