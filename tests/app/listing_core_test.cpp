/*
 * Tests MaskMatches' wildcard rules, SortFileNames' ordering under a collation locale,
 * CollationLocaleFromEnvironment's choice among LC_ALL, LC_COLLATE and LANG, and ListFolder's
 * filtering of one folder. EnvironmentLocale saves and unsets the three variables before each test
 * and restores them afterwards, so each case sets exactly what it needs. ListFolderTest builds on
 * it with LANG set to Japanese and a folder of files, subfolders and symlinks.
 */
#include "app/listing.h"

#include "helpers/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>

namespace {

using Names = std::vector<std::string>;

TEST(MaskMatches, Table)
{
    // The cases expect "*" to match any run and "?" exactly one character, a whole UTF-8 character
    // or a single stray byte; dots, brackets and backslashes are literal. Case folds beyond ASCII,
    // and the whole name must match. The long "*a*" case lacks its final "c" and must return
    // false, so it tests heavy backtracking.
    const struct {
        const char* name;
        const char* mask;
        bool matches;
    } cases[] = {
        {"IMG_1.jpg", "*.jpg", true},
        {"IMG_1.JPG", "*.jpg", true},
        {"IMG_1.jpg", "*.JPG", true},
        {"IMG_1.jpeg", "*.jpg", false},
        {"IMG_1.jpg.txt", "*.jpg", false},
        {".jpg", "*.jpg", true},
        {"IMG_1.jpg", "IMG_?.jpg", true},
        {"IMG_10.jpg", "IMG_?.jpg", false},
        {"IMG_.jpg", "IMG_?.jpg", false},
        {"写.jpg", "?.jpg", true},          // "?" is one character, not one byte
        {"写真.jpg", "?.jpg", false},
        {"写真.jpg", "??.jpg", true},
        {"noext", "*.*", false},            // the dot is literal
        {"a.b", "*.*", true},
        {"anything", "*", true},
        {"", "*", true},
        {"a[1].jpg", "a[1].jpg", true},     // brackets are literal
        {"a1.jpg", "a[1].jpg", false},
        {"x\\y", "x\\y", true},             // so is the backslash
        {"xy", "x\\y", false},
        {"Äpfel.jpg", "äPFEL.JPG", true},   // case folding beyond ASCII
        {"ΣΟΦΙΑ.jpg", "σοφια.jpg", true},
        {"abcabcabd", "*abc*abd", true},
        {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaab", "*a*a*a*a*a*a*a*c", false},
        {"a\xff.jpg", "a?.jpg", true},      // a stray byte counts as one character
        {"a\xff.jpg", "a\xfe.jpg", false},
        {"a\xff.jpg", "A\xff.JPG", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MaskMatches(c.name, c.mask), c.matches) << c.name << " ~ " << c.mask;
}

TEST(SortFileNames, ByLocale)
{
    const Names input = {"b.jpg", "IMG_9.jpg", "写真.jpg", "a[1].jpg", "ア.jpg", "IMG_10.jpg", "A.jpg",
                         "あ.jpg", "a.jpg", "B.jpg", "Éclair.jpg", "eclair.jpg", ".hidden"};
    // Digits compare as characters, case is ignored, equal names go in byte order.
    const Names expected = {".hidden", "A.jpg", "a.jpg", "a[1].jpg", "B.jpg", "b.jpg", "eclair.jpg",
                            "Éclair.jpg", "IMG_10.jpg", "IMG_9.jpg", "あ.jpg", "ア.jpg", "写真.jpg"};
    // The same order is expected under all three locales.
    for (const char* locale : {"ja_JP", "root", "en_US"}) {
        Names names = input;
        SortFileNames(names, locale);
        EXPECT_EQ(names, expected) << locale;
    }
}

TEST(SortFileNames, TiesAndBrokenNamesHaveOneOrder)
{
    Names names = {"b\xff.jpg", "a.jpg", "b\xfe.jpg", "A.JPG", "a.JPG", "A.jpg", "b.jpg"};
    // Sorting first lets next_permutation visit all 5040 orders of the seven names.
    std::sort(names.begin(), names.end());
    std::optional<Names> first;
    do {
        Names sorted = names;
        SortFileNames(sorted, "root");
        if (!first)
            first = sorted;
        ASSERT_EQ(sorted, *first);
    } while (std::next_permutation(names.begin(), names.end()));
    // Ties fall back to byte order: "A" (0x41) comes before "a" (0x61), and "J" (0x4A) before "j"
    // (0x6A).
    EXPECT_EQ(Names(first->begin(), first->begin() + 4), (Names{"A.JPG", "A.jpg", "a.JPG", "a.jpg"}));
}

class EnvironmentLocale : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* variable : kVariables) {
            const char* value = std::getenv(variable);
            // An unset variable is saved as nullopt so that TearDown unsets it again rather than
            // setting it to an empty string.
            saved_.push_back(value ? std::optional<std::string>(value) : std::nullopt);
            unsetenv(variable);
        }
    }
    void TearDown() override
    {
        for (size_t i = 0; i < saved_.size(); ++i) {
            if (saved_[i])
                setenv(kVariables[i], saved_[i]->c_str(), 1);
            else
                unsetenv(kVariables[i]);
        }
    }
    // The three names, in order of precedence.
    static constexpr const char* kVariables[] = {"LC_ALL", "LC_COLLATE", "LANG"};
    std::vector<std::optional<std::string>> saved_;
};

TEST_F(EnvironmentLocale, PrecedenceAndForms)
{
    // The cases expect: nothing set gives "root"; encoding and modifier are cut off; LC_COLLATE
    // wins over LANG and LC_ALL over both; "C" and "POSIX" give "root"; an empty value is skipped.
    const struct {
        const char* lcAll;
        const char* lcCollate;
        const char* lang;
        const char* expected;
    } cases[] = {
        {nullptr, nullptr, nullptr, "root"},
        {nullptr, nullptr, "ja_JP.UTF-8", "ja_JP"},
        {nullptr, "de_DE.UTF-8@euro", "ja_JP.UTF-8", "de_DE"},
        {"C.UTF-8", "de_DE.UTF-8", "ja_JP.UTF-8", "root"},
        {"", "POSIX", "ja_JP.UTF-8", "root"},
        {"", "", "sv_SE", "sv_SE"},
    };
    for (const auto& c : cases) {
        const char* values[] = {c.lcAll, c.lcCollate, c.lang};
        for (int i = 0; i < 3; ++i) {
            if (values[i])
                setenv(kVariables[i], values[i], 1);
            else
                unsetenv(kVariables[i]);
        }
        EXPECT_EQ(CollationLocaleFromEnvironment(), c.expected) << c.expected;
    }
}

TEST_F(EnvironmentLocale, SortFollowsTheEnvironment)
{
    // Swedish puts "ö" after "z"; the root order puts it with "o".
    Names names = {"öl.jpg", "z.jpg", "o.jpg"};
    setenv("LANG", "sv_SE.UTF-8", 1);
    SortFileNames(names);
    EXPECT_EQ(names, (Names{"o.jpg", "z.jpg", "öl.jpg"}));
    // LC_ALL set to "C" overrides the Swedish LANG and brings back the root order.
    setenv("LC_ALL", "C", 1);
    SortFileNames(names);
    EXPECT_EQ(names, (Names{"o.jpg", "öl.jpg", "z.jpg"}));
}

class ListFolderTest : public EnvironmentLocale {
protected:
    void SetUp() override
    {
        EnvironmentLocale::SetUp();
        // Set after the base SetUp has cleared the variables, so each test here sorts under
        // Japanese.
        setenv("LANG", "ja_JP.UTF-8", 1);
        for (const char* name : {"IMG_9.jpg", "IMG_10.jpg", "img_2.JPG", "a.jpg", "A.jpg", ".hidden.jpg",
                                 "a[1].jpg", "a1.jpg", "x\\y", "noext", "写真.jpg", "notes.txt"})
            WriteBytes(dir.dir() + name, "x");
        namespace fs = std::filesystem;
        // A real folder, a hidden folder, a symlink to a folder, a symlink to a file and a
        // dangling symlink, all beside the plain files.
        fs::create_directory(dir.dir() + "sub.jpg");
        fs::create_directory(dir.dir() + ".git");
        fs::create_directory_symlink("sub.jpg", dir.dir() + "linkdir.jpg");
        fs::create_symlink("a.jpg", dir.dir() + "linkfile.jpg");
        fs::create_symlink("gone.jpg", dir.dir() + "dangling.jpg");
    }
    TempDir dir;
};

TEST_F(ListFolderTest, MasksAndEntryKinds)
{
    const struct {
        const char* mask;
        Names expected;
    } cases[] = {
        {"*.jpg", {".hidden.jpg", "A.jpg", "a.jpg", "a[1].jpg", "a1.jpg", "dangling.jpg", "IMG_10.jpg",
                   "img_2.JPG", "IMG_9.jpg", "linkfile.jpg", "写真.jpg"}},
        {"*.JPG", {".hidden.jpg", "A.jpg", "a.jpg", "a[1].jpg", "a1.jpg", "dangling.jpg", "IMG_10.jpg",
                   "img_2.JPG", "IMG_9.jpg", "linkfile.jpg", "写真.jpg"}},
        {"IMG_?.jpg", {"img_2.JPG", "IMG_9.jpg"}},
        {"*", {".hidden.jpg", "A.jpg", "a.jpg", "a[1].jpg", "a1.jpg", "dangling.jpg", "IMG_10.jpg",
               "img_2.JPG", "IMG_9.jpg", "linkfile.jpg", "noext", "notes.txt", "x\\y", "写真.jpg"}},
        {"*.*", {".hidden.jpg", "A.jpg", "a.jpg", "a[1].jpg", "a1.jpg", "dangling.jpg", "IMG_10.jpg",
                 "img_2.JPG", "IMG_9.jpg", "linkfile.jpg", "notes.txt", "写真.jpg"}},
        {"a[1].jpg", {"a[1].jpg"}},
        {"x\\y", {"x\\y"}},
        {"*.png", {}},
        {"sub.jpg", {}},
        {"写真.*", {"写真.jpg"}},
    };
    for (const auto& c : cases) {
        const FolderListing listing = ListFolder(dir.dir(), c.mask);
        EXPECT_EQ(listing.names, c.expected) << c.mask;
        EXPECT_FALSE(listing.error) << c.mask;
    }
}

TEST_F(ListFolderTest, DoubledSeparatorIsAccepted)
{
    // The extra separator makes the path end in "//".
    const FolderListing listing = ListFolder(dir.dir() + "/", "IMG_?.jpg");
    EXPECT_EQ(listing.names, (Names{"img_2.JPG", "IMG_9.jpg"}));
    EXPECT_FALSE(listing.error);
}

TEST_F(ListFolderTest, UnreadableFoldersGiveNothingSilently)
{
    // A missing folder, a file used as a folder and an empty path all give no names and no error.
    for (const std::string& folder : {dir.dir() + "missing/", dir.dir() + "a.jpg/", std::string("")}) {
        const FolderListing listing = ListFolder(folder, "*");
        EXPECT_TRUE(listing.names.empty()) << folder;
        EXPECT_FALSE(listing.error) << folder;
    }
}

TEST_F(ListFolderTest, EmptyFolder)
{
    // The real folder holds no entries.
    const FolderListing listing = ListFolder(dir.dir() + "sub.jpg/", "*");
    EXPECT_TRUE(listing.names.empty());
    EXPECT_FALSE(listing.error);
}

} // namespace
