/*
 * Drives RunRenameBatch through a table of scenarios built in a temporary root with in/ and out/
 * folders, comparing the tree left behind and the recorded dialogs. Each file carries its origin
 * after a "|", so Layout can tell where a file ended up and whether its bytes changed. Later
 * fixtures pass FileSystem subclasses that record and refuse every change or take a name just
 * before the move, and cover moves across file systems, a read-only destination and a read error
 * that escapes as an exception. The globals gFolder, gMove, gMoveDir and gSubFolder are set before
 * each run.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "helpers/dialog_recorder.h"
#include "helpers/exif_fixture.h"
#include "helpers/saved_options.h"
#include "helpers/temp_dir.h"
#include "platform/exception.h"
#include "platform/filesystem.h"
#include "helpers/fs_test_support.h"
#include "helpers/permission_guard.h"
#include "rename/rename_batch.h"
#include "settings/options.h"

namespace {

using Strings = std::vector<std::string>;

// The EXIF date most cases use; it yields the name kNamed.
const char* const kDate = "2003:06:19 22:22:17";
const char* const kNamed = "20030619-222217.jpg";

// Every file carries its first path after a "|", so the tree shows where each
// one came from; a file without a date text has no EXIF segment at all.
std::string FileBytes(const std::string& origin, const std::string& date)
{
    // Image bytes, a bar, then the origin path; Layout compares files against exactly these bytes
    // to mark changes.
    return (date.empty() ? std::string("\xFF\xD8no exif", 9) : ExifJpegWithDate(date)) + "|" + origin;
}

// Lays out files under a root folder and describes the tree afterwards:
// folders as "path/", files as "path <- origin", "(changed)" when a file's
// bytes are not exactly those it was made with.
class Layout {
public:
    explicit Layout(const std::string& root) : root_(root) {}

    // The exact bytes are stored under the path, which is also the origin after the bar, so Tree
    // can find them again by origin.
    void Put(const std::string& path, const std::string& date)
    {
        std::filesystem::create_directories(std::filesystem::path(root_ + path).parent_path());
        originals_[path] = FileBytes(path, date);
        WriteBytes(root_ + path, originals_[path]);
    }

    Strings Tree() const { return Tree(root_); }
    // Another root's tree, told against the files laid out here.
    Strings Tree(const std::string& root) const
    {
        Strings tree;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
            // Paths are relative to the root passed in, so another root's tree reads like this
            // one's.
            const std::string path = entry.path().string().substr(root.size());
            if (entry.is_directory()) {
                tree.push_back(path + "/");
                continue;
            }
            const std::string bytes = ReadBytes(entry.path().string());
            const auto bar = bytes.rfind('|');
            // A file without a bar, such as "already there" written by a test, shows "?" and,
            // having no entry in originals_, also "(changed)".
            const std::string origin = bar == std::string::npos ? "?" : bytes.substr(bar + 1);
            const auto original = originals_.find(origin);
            // The whole content must match, so a moved file whose bytes were altered is marked
            // even though its origin is known.
            const bool same = original != originals_.end() && original->second == bytes;
            tree.push_back(path + " <- " + origin + (same ? "" : " (changed)"));
        }
        std::sort(tree.begin(), tree.end());
        return tree;
    }

private:
    std::string root_;
    std::map<std::string, std::string> originals_;
};

// Puts the real root in place of each "{root}" in the expected texts, which supply the "/" after
// it themselves.
std::vector<RecordedMessage> WithRoot(std::vector<RecordedMessage> messages, const std::string& root)
{
    for (auto& m : messages)
        for (size_t pos; (pos = m.text.find("{root}")) != std::string::npos;)
            m.text.replace(pos, 6, root);
    return messages;
}

struct Scenario {
    const char* title;
    int32_t move = 0;          // 1 moves into {root}/out
    bool subFolder = false;
    bool noIn = false;         // the listed folder {root}/in/ is missing
    bool noOut = false;        // the destination {root}/out is missing
    // Parents are created as needed, so a path like in/20030619-222217.jpg/inside turns that name
    // into a folder.
    std::vector<std::pair<std::string, std::string>> files = {};  // path under the root, date text
    // Names handed to the batch in order; they need not exist on disk, as in
    // FileGoneAfterListingIsSkipped.
    Strings entries = {};
    // The value RunRenameBatch must return.
    bool completes = true;
    Strings tree = {};         // after the batch
    std::vector<RecordedMessage> messages = {};  // "{root}" stands for the root folder
};

void PrintTo(const Scenario& s, std::ostream* os) { *os << s.title; }

class RenameScenario : public ::testing::TestWithParam<Scenario> {};

TEST_P(RenameScenario, LeavesTheExpectedTree)
{
    const Scenario& s = GetParam();
    TempDir dir;
    const std::string root = dir.dir();
    SavedOptions saved;
    DialogRecorder dialogs;
    Layout layout(root);
    // Without in/, gFolder below still names it, which the missing-folder cases rely on.
    if (!s.noIn)
        std::filesystem::create_directory(root + "in");
    if (!s.noOut)
        std::filesystem::create_directory(root + "out");
    for (const auto& [path, date] : s.files)
        layout.Put(path, date);
    // gFolder ends with a separator while gMoveDir does not; both forms appear in the expected
    // messages.
    gFolder = root + "in/";
    gMoveDir = root + "out";
    gMove = s.move;
    gSubFolder = s.subFolder;

    TExifInfo exif;
    // EXPECT keeps going after a failure, so a wrong result still reports the tree and the dialogs
    // too.
    EXPECT_EQ(RunRenameBatch(s.entries, exif), s.completes);
    EXPECT_EQ(layout.Tree(), s.tree);
    EXPECT_EQ(dialogs.messages, WithRoot(s.messages, dir.path()));
}

// Worked cases: in EqualDatesTakeTheNextFreeNumbers the base name and (2) hold undated files, so
// a.jpg gets (1), b.jpg skips (2) to (3) and c.jpg takes (4). In FirstFailureEndsTheBatch a.jpg is
// renamed, b.jpg's target is a folder so its rename fails, and c.jpg stays as listed. In
// LeadingDotDateIsNoHiddenDayFolder the colons drop out and eight characters remain, giving
// ".2003061".
const Scenario kScenarios[] = {
    {.title = "EmptyListOnlyWarns",
     .move = 1, .noOut = true,
     .files = {{"in/a.jpg", kDate}},
     .entries = {},
     .completes = false,
     .tree = {"in/", "in/a.jpg <- in/a.jpg"},
     .messages = {{MsgKind::Warning, "\nファイルリストが取得出来ていません"}}},
    {.title = "BothFoldersMissingOnlyNamesTheDestination",
     .move = 1, .noIn = true, .noOut = true,
     .entries = {"a.jpg"},
     .completes = false,
     .tree = {},
     .messages = {{MsgKind::Warning, "\n出力先 {root}/out/ が、ありません。"}}},
    {.title = "MissingListedFolder",
     .move = 1, .noIn = true,
     .entries = {"a.jpg"},
     .completes = false,
     .tree = {"out/"},
     .messages = {{MsgKind::Warning, "\n入力先 {root}/in/ が、ありません。"}}},
    {.title = "MissingListedFolderIsTheDestinationInPlace",
     .noIn = true,
     .entries = {"a.jpg"},
     .completes = false,
     .tree = {"out/"},
     .messages = {{MsgKind::Warning, "\n出力先 {root}/in/ が、ありません。"}}},
    {.title = "RenamesInPlaceWithLowerCaseExtension",
     .files = {{"in/IMG_0001.JPG", kDate}, {"in/IMG_0002.JPG", "2004:01:02 03:04:05"}},
     .entries = {"IMG_0001.JPG", "IMG_0002.JPG"},
     .tree = {"in/", "in/20030619-222217.jpg <- in/IMG_0001.JPG",
              "in/20040102-030405.jpg <- in/IMG_0002.JPG", "out/"}},
    {.title = "AlreadyNamedFileIsSkipped",
     .files = {{"in/20030619-222217.jpg", kDate}},
     .entries = {kNamed},
     .tree = {"in/", "in/20030619-222217.jpg <- in/20030619-222217.jpg", "out/"}},
    {.title = "EqualDatesTakeTheNextFreeNumbers",
     .files = {{"in/20030619-222217.jpg", ""}, {"in/20030619-222217(2).jpg", ""},
               {"in/a.jpg", kDate}, {"in/b.jpg", kDate}, {"in/c.jpg", kDate}},
     .entries = {"a.jpg", "b.jpg", "c.jpg"},
     .tree = {"in/", "in/20030619-222217(1).jpg <- in/a.jpg",
              "in/20030619-222217(2).jpg <- in/20030619-222217(2).jpg",
              "in/20030619-222217(3).jpg <- in/b.jpg", "in/20030619-222217(4).jpg <- in/c.jpg",
              "in/20030619-222217.jpg <- in/20030619-222217.jpg", "out/"}},
    {.title = "NumberedNameMovesOnWhenRunAgain",
     .files = {{"in/20030619-222217(1).jpg", kDate}, {"in/20030619-222217.jpg", kDate}},
     .entries = {"20030619-222217(1).jpg", "20030619-222217.jpg"},
     .tree = {"in/", "in/20030619-222217(2).jpg <- in/20030619-222217(1).jpg",
              "in/20030619-222217.jpg <- in/20030619-222217.jpg", "out/"}},
    {.title = "FileGoneAfterListingIsSkipped",
     .files = {{"in/a.jpg", kDate}},
     .entries = {"gone.jpg", "a.jpg"},
     .tree = {"in/", "in/20030619-222217.jpg <- in/a.jpg", "out/"}},
    {.title = "FileWithoutExifIsSkippedSilently",
     .files = {{"in/a.jpg", ""}, {"in/b.jpg", kDate}},
     .entries = {"a.jpg", "b.jpg"},
     .tree = {"in/", "in/20030619-222217.jpg <- in/b.jpg", "in/a.jpg <- in/a.jpg", "out/"}},
    {.title = "ShortDateGivesShortDayFolder",
     .subFolder = true,
     .files = {{"in/a.jpg", "2003:1"}},
     .entries = {"a.jpg"},
     .tree = {"in/", "in/20031/", "in/20031/20031.jpg <- in/a.jpg", "out/"}},
    // Full-width digits are three bytes each: the day folder takes eight characters.
    {.title = "DayFolderIsEightCharactersNotBytes",
     .subFolder = true,
     .files = {{"in/a.jpg", "２００３:０６:１９ 22:22:17"}},
     .entries = {"a.jpg"},
     .tree = {"in/", "in/２００３０６１９/", "in/２００３０６１９/２００３０６１９-222217.jpg <- in/a.jpg", "out/"}},
    {.title = "BlanksAndColonsGiveHyphensOnly",
     .subFolder = true,
     .files = {{"in/a.jpg", "  : "}},
     .entries = {"a.jpg"},
     .tree = {"in/", "in/---/", "in/---/---.jpg <- in/a.jpg", "out/"}},
    {.title = "DayFoldersInsideTheListedFolder",
     .subFolder = true,
     .files = {{"in/a.jpg", kDate}, {"in/b.jpg", "2003:06:20 08:00:00"}, {"in/c.jpg", kDate}},
     .entries = {"a.jpg", "b.jpg", "c.jpg"},
     .tree = {"in/", "in/20030619/", "in/20030619/20030619-222217(1).jpg <- in/c.jpg",
              "in/20030619/20030619-222217.jpg <- in/a.jpg", "in/20030620/",
              "in/20030620/20030620-080000.jpg <- in/b.jpg", "out/"}},
    {.title = "MoveOtherThanOneRenamesInPlace",
     .move = 2,
     .files = {{"in/a.jpg", kDate}},
     .entries = {"a.jpg"},
     .tree = {"in/", "in/20030619-222217.jpg <- in/a.jpg", "out/"}},
    {.title = "MovesIntoDayFoldersOfTheDestination",
     .move = 1, .subFolder = true,
     .files = {{"in/a.jpg", kDate}, {"out/20030619/20030619-222217.jpg", ""}},
     .entries = {"a.jpg"},
     .tree = {"in/", "out/", "out/20030619/", "out/20030619/20030619-222217(1).jpg <- in/a.jpg",
              "out/20030619/20030619-222217.jpg <- out/20030619/20030619-222217.jpg"}},
    {.title = "MovesIntoTheDestination",
     .move = 1,
     .files = {{"in/a.jpg", kDate}, {"in/b.jpg", ""}},
     .entries = {"a.jpg", "b.jpg"},
     .tree = {"in/", "in/b.jpg <- in/b.jpg", "out/", "out/20030619-222217.jpg <- in/a.jpg"}},
    {.title = "FirstFailureEndsTheBatch",
     .files = {{"in/a.jpg", "2004:01:01 00:00:00"}, {"in/b.jpg", kDate},
               {"in/c.jpg", "2005:01:01 00:00:00"}, {"in/20030619-222217.jpg/inside", ""}},
     .entries = {"a.jpg", "b.jpg", "c.jpg"},
     .completes = false,
     .tree = {"in/", "in/20030619-222217.jpg/",
              "in/20030619-222217.jpg/inside <- in/20030619-222217.jpg/inside",
              "in/20040101-000000.jpg <- in/a.jpg", "in/b.jpg <- in/b.jpg", "in/c.jpg <- in/c.jpg",
              "out/"},
     .messages = {{MsgKind::Error, "\n{root}/in/b.jpg がリネームできませんでした。"}}},
    {.title = "DayFolderNameTakenByAFile",
     .move = 1, .subFolder = true,
     .files = {{"in/a.jpg", kDate}, {"in/b.jpg", "2005:01:01 00:00:00"}, {"out/20030619", ""}},
     .entries = {"a.jpg", "b.jpg"},
     .completes = false,
     .tree = {"in/", "in/a.jpg <- in/a.jpg", "in/b.jpg <- in/b.jpg", "out/",
              "out/20030619 <- out/20030619"},
     .messages = {{MsgKind::Error, "\n出力先 {root}/out/20030619/ を作成できません。"}}},
    // Date texts are not validated; whatever they hold must not reach outside.
    {.title = "SlashInDateIsNoDayFolder",
     .move = 1, .subFolder = true,
     .files = {{"in/a.jpg", "2003/06/19 22:22:17"}},
     .entries = {"a.jpg"},
     .completes = false,
     .tree = {"in/", "in/a.jpg <- in/a.jpg", "out/"},
     .messages = {{MsgKind::Error, "\n出力先 {root}/out/2003/06// を作成できません。"}}},
    {.title = "SlashInDateIsNoName",
     .files = {{"in/a.jpg", "2003/06/19 22:22:17"}, {"in/2003/06/keep", ""}},
     .entries = {"a.jpg"},
     .completes = false,
     .tree = {"in/", "in/2003/", "in/2003/06/", "in/2003/06/keep <- in/2003/06/keep",
              "in/a.jpg <- in/a.jpg", "out/"},
     .messages = {{MsgKind::Error, "\n{root}/in/a.jpg がリネームできませんでした。"}}},
    {.title = "DotDotDateIsNoDayFolder",
     .move = 1, .subFolder = true,
     .files = {{"in/a.jpg", ".."}},
     .entries = {"a.jpg"},
     .completes = false,
     .tree = {"in/", "in/a.jpg <- in/a.jpg", "out/"},
     .messages = {{MsgKind::Error, "\n出力先 {root}/out/../ を作成できません。"}}},
    {.title = "DotDateIsNoDayFolder",
     .move = 1, .subFolder = true,
     .files = {{"in/a.jpg", "."}},
     .entries = {"a.jpg"},
     .completes = false,
     .tree = {"in/", "in/a.jpg <- in/a.jpg", "out/"},
     .messages = {{MsgKind::Error, "\n出力先 {root}/out/./ を作成できません。"}}},
    {.title = "DotDotDateIsNoName",
     .move = 1,
     .files = {{"in/a.jpg", ".."}},
     .entries = {"a.jpg"},
     .completes = false,
     .tree = {"in/", "in/a.jpg <- in/a.jpg", "out/"},
     .messages = {{MsgKind::Error, "\n{root}/in/a.jpg がリネームできませんでした。"}}},
    // A leading "." would hide the file or the day folder.
    {.title = "ColonDateIsNoHiddenName",
     .files = {{"in/a.jpg", ":"}},
     .entries = {"a.jpg"},
     .completes = false,
     .tree = {"in/", "in/a.jpg <- in/a.jpg", "out/"},
     .messages = {{MsgKind::Error, "\n{root}/in/a.jpg がリネームできませんでした。"}}},
    {.title = "LeadingDotDateIsNoHiddenName",
     .move = 1,
     .files = {{"in/a.jpg", ".2003:06:19 22:22:17"}},
     .entries = {"a.jpg"},
     .completes = false,
     .tree = {"in/", "in/a.jpg <- in/a.jpg", "out/"},
     .messages = {{MsgKind::Error, "\n{root}/in/a.jpg がリネームできませんでした。"}}},
    {.title = "LeadingDotDateIsNoHiddenDayFolder",
     .move = 1, .subFolder = true,
     .files = {{"in/a.jpg", ".2003:06:19 22:22:17"}},
     .entries = {"a.jpg"},
     .completes = false,
     .tree = {"in/", "in/a.jpg <- in/a.jpg", "out/"},
     .messages = {{MsgKind::Error, "\n出力先 {root}/out/.2003061/ を作成できません。"}}},
    {.title = "ParentStepsAfterTheDayKeepTheDayFolder",
     .move = 1, .subFolder = true,
     .files = {{"in/a.jpg", "20030619/../../x"}, {"in/b.jpg", kDate}},
     .entries = {"a.jpg", "b.jpg"},
     .completes = false,
     .tree = {"in/", "in/a.jpg <- in/a.jpg", "in/b.jpg <- in/b.jpg", "out/", "out/20030619/"},
     .messages = {{MsgKind::Error, "\n{root}/in/a.jpg がリネームできませんでした。"}}},
};

// Each case is named by its title in test output.
INSTANTIATE_TEST_SUITE_P(Batch, RenameScenario, ::testing::ValuesIn(kScenarios),
                         [](const auto& info) { return std::string(info.param.title); });

// Stands in for a file system whose root may not be written: records what the
// batch asks and refuses every change.
class RecordingFileSystem : public FileSystem {
public:
    // listed is the listed folder; folder queries under it reach the real disk, so the batch finds
    // the listed folder.
    RecordingFileSystem(std::string listed, bool rootExists)
        : listed_(std::move(listed)), rootExists_(rootExists) {}
    bool FolderExists(const std::string& path) override
    {
        calls.push_back("folder? " + path);
        // rfind at position 0 only matches at the start, so this is a prefix test.
        if (path.rfind(listed_, 0) == 0)
            return FileSystem::FolderExists(path);
        // Anything else exists only when it is "/" and rootExists is set; day folders such as
        // /20030619/ never do.
        return rootExists_ && path == "/";
    }
    bool FileExists(const std::string& path) override
    {
        calls.push_back("file? " + path);
        // Only the base name in "/" is reported taken, so the search settles on (1).
        return path == std::string("/") + kNamed;
    }
    bool ForceDirectories(const std::string& path) override
    {
        calls.push_back("create " + path);
        // Every creation is refused after being recorded.
        return false;
    }
    bool MoveFile(const std::string& from, const std::string& to) override
    {
        calls.push_back("move " + from + " -> " + to);
        // Every move is refused too, so nothing on disk ever changes.
        return false;
    }
    Strings calls;

private:
    std::string listed_;
    bool rootExists_;
};

class RenameBatch : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Only in/ is made; out/ is left to each test.
        std::filesystem::create_directory(root + "in");
        gFolder = root + "in/";
        gMove = 0;
        // Empty, so the destination becomes the root folder "/", as the next test shows.
        gMoveDir.clear();
        gSubFolder = false;
    }
    // Declared before root and in, which are initialized from it in declaration order; moving
    // these members would read a TempDir not yet built.
    TempDir dir;
    const std::string root = dir.dir();
    const std::string in = root + "in/";
    SavedOptions saved;
    DialogRecorder dialogs;
    // Built after root, from which it takes its folder.
    Layout layout{root};
    TExifInfo exif;
};

TEST_F(RenameBatch, EmptyMoveDirMeansTheRootFolder)
{
    layout.Put("in/a.jpg", kDate);
    gMove = 1;
    struct Case {
        bool rootExists, subFolder;
        Strings calls;
        std::vector<RecordedMessage> messages;
    };
    // Without "/" the batch only asks for it and warns. With it, the listed folder is checked, the
    // base name is taken, (1) is free and the refused move ends in an error. With day folders the
    // missing /20030619/ must be created, which is refused.
    const Case cases[] = {
        {false, false, {"folder? /"}, {{MsgKind::Warning, "\n出力先 / が、ありません。"}}},
        {true, false,
         {"folder? /", "folder? " + in, "file? /20030619-222217.jpg", "file? /20030619-222217(1).jpg",
          "move " + in + "a.jpg -> /20030619-222217(1).jpg"},
         {{MsgKind::Error, "\n" + in + "a.jpg がリネームできませんでした。"}}},
        {true, true, {"folder? /", "folder? " + in, "folder? /20030619/", "create /20030619/"},
         {{MsgKind::Error, "\n出力先 /20030619/ を作成できません。"}}},
    };
    for (const Case& c : cases) {
        // Cleared per case, so each case compares only its own messages.
        dialogs.messages.clear();
        gSubFolder = c.subFolder;
        // A fresh recorder per case keeps each case's calls apart.
        RecordingFileSystem fs(in, c.rootExists);
        EXPECT_FALSE(RunRenameBatch({"a.jpg"}, exif, fs));
        EXPECT_EQ(fs.calls, c.calls);
        EXPECT_EQ(dialogs.messages, c.messages);
        // The files never change in any case, since every change goes through the refusing
        // recorder.
        EXPECT_EQ(layout.Tree(), (Strings{"in/", "in/a.jpg <- in/a.jpg"}));
    }
}

// Another program takes the target name between the test and the move.
class TargetTakenBeforeMove : public FileSystem {
public:
    // Writes the target first, then calls the real move, which then finds the name taken.
    bool MoveFile(const std::string& from, const std::string& to) override
    {
        WriteBytes(to, "arrived first");
        return FileSystem::MoveFile(from, to);
    }
};

class RenameRace : public RenameBatch, public ::testing::WithParamInterface<bool> {};

TEST_P(RenameRace, NameTakenJustBeforeTheMoveIsAFailedRename)
{
    const bool acrossFileSystems = GetParam();
    // ram lies under kRamBase; out is placed there only when acrossFileSystems is set, and beside
    // in/ otherwise.
    TempDir ram{kRamBase};
    // The cross-file-system case is skipped when both folders sit on the same file system.
    if (acrossFileSystems && !OnDifferentFileSystems(root, ram.path()))
        GTEST_SKIP() << root << " and " << ram.path() << " are not two file systems";
    const std::string out = acrossFileSystems ? ram.path() : root + "out";
    std::filesystem::create_directory(out);
    layout.Put("in/a.jpg", kDate);
    layout.Put("in/b.jpg", "2004:01:02 03:04:05");
    gMove = 1;
    gMoveDir = out;

    TargetTakenBeforeMove fs;
    // a.jpg's move fails, so b.jpg is never tried: the first failure ends the batch.
    EXPECT_FALSE(RunRenameBatch({"a.jpg", "b.jpg"}, exif, fs));
    EXPECT_EQ(dialogs.messages,
              (std::vector<RecordedMessage>{{MsgKind::Error, "\n" + in + "a.jpg がリネームできませんでした。"}}));
    // The file that arrived first keeps its bytes; the move did not replace it.
    EXPECT_EQ(ReadBytes(out + "/" + kNamed), "arrived first");
    EXPECT_EQ(Names(out), (Strings{kNamed}));
    EXPECT_EQ(Names(in), (Strings{"a.jpg", "b.jpg"}));
    // a.jpg is still whole at its old path.
    EXPECT_EQ(ReadBytes(in + "a.jpg"), FileBytes("in/a.jpg", kDate));
}

INSTANTIATE_TEST_SUITE_P(Batch, RenameRace, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "AcrossFileSystems" : "SameFileSystem"; });

TEST_F(RenameBatch, MovesAcrossFileSystemsIntoDayFolders)
{
    // Needs two distinct file systems, DiskBase() and kRamBase.
    if (!FolderExists(kRamBase) || !OnDifferentFileSystems(DiskBase(), kRamBase))
        GTEST_SKIP() << DiskBase() << " and " << kRamBase << " are not two file systems";
    TempDir diskDir{DiskBase()};
    TempDir ram{kRamBase};
    Layout disk(diskDir.dir());
    std::filesystem::create_directory(diskDir.dir() + "in");
    disk.Put("in/a.jpg", kDate);
    disk.Put("in/b.jpg", kDate);
    disk.Put("in/c.jpg", "2004:01:02 03:04:05");
    ::chmod((diskDir.dir() + "in/a.jpg").c_str(), 0604);
    SetTimes(diskDir.dir() + "in/a.jpg", 1056054137, 500);
    std::filesystem::create_directory(ram.dir() + "20030619");
    // Occupies the base name in the day folder, so a.jpg and b.jpg take (1) and (2).
    WriteBytes(ram.dir() + "20030619/" + kNamed, "already there");
    gFolder = diskDir.dir() + "in/";
    gMove = 1;
    gMoveDir = ram.path();
    gSubFolder = true;

    EXPECT_TRUE(RunRenameBatch({"a.jpg", "b.jpg", "c.jpg"}, exif));
    EXPECT_EQ(dialogs.messages, std::vector<RecordedMessage>{});
    // in/ is left empty because every file moved.
    EXPECT_EQ(disk.Tree(), (Strings{"in/"}));
    EXPECT_EQ(disk.Tree(ram.dir()),
              (Strings{"20030619/", "20030619/20030619-222217(1).jpg <- in/a.jpg",
                       "20030619/20030619-222217(2).jpg <- in/b.jpg",
                       "20030619/20030619-222217.jpg <- ? (changed)", "20040102/",
                       "20040102/20040102-030405.jpg <- in/c.jpg"}));
    // The occupying file is untouched by the two moves beside it.
    EXPECT_EQ(ReadBytes(ram.dir() + "20030619/" + kNamed), "already there");
    const struct stat moved = StatOf(ram.dir() + "20030619/20030619-222217(1).jpg");
    EXPECT_EQ(moved.st_mode & 07777, 0604u);
    EXPECT_EQ(moved.st_mtim.tv_sec, 1056054137);
    EXPECT_EQ(moved.st_mtim.tv_nsec, 500);
}

TEST_F(RenameBatch, ReadOnlyDestinationEndsTheBatch)
{
    struct Case {
        bool subFolder;
        std::string message;
    };
    const Case cases[] = {
        {false, "\n" + in + "a.jpg がリネームできませんでした。"},
        {true, "\n出力先 " + root + "out/20030619/ を作成できません。"},
    };
    layout.Put("in/a.jpg", kDate);
    layout.Put("in/b.jpg", "2004:01:02 03:04:05");
    std::filesystem::create_directory(root + "out");
    gMove = 1;
    gMoveDir = root + "out";
    // The guard comes first, then chmod 0555 makes out/ read-only; the skip covers a process that
    // can still write there.
    WithoutPermissionOverride guard;
    ::chmod((root + "out").c_str(), 0555);
    if (!WithoutPermissionOverride::ReadOnlyFolderRefuses(root + "out"))
        GTEST_SKIP() << "this process writes into read-only folders";
    // Without day folders the move of a.jpg fails; with them, creating out/20030619/ fails. Either
    // way nothing changes and b.jpg is never reached.
    for (const Case& c : cases) {
        dialogs.messages.clear();
        gSubFolder = c.subFolder;
        EXPECT_FALSE(RunRenameBatch({"a.jpg", "b.jpg"}, exif));
        EXPECT_EQ(dialogs.messages, (std::vector<RecordedMessage>{{MsgKind::Error, c.message}}));
        EXPECT_EQ(layout.Tree(), (Strings{"in/", "in/a.jpg <- in/a.jpg", "in/b.jpg <- in/b.jpg", "out/"}));
    }
}

TEST_F(RenameBatch, ReadErrorPassesThroughAndStopsAtThatFile)
{
    layout.Put("in/a.jpg", kDate);
    // APP1 "Exif" identifier with nothing after it: no byte-order mark to read.
    WriteBytes(in + "b.jpg", std::string("\xFF\xD8\xFF\xE1\x00\x08" "Exif\0\0", 12));
    layout.Put("in/c.jpg", "2004:01:02 03:04:05");
    std::string error;
    // The exception leaves RunRenameBatch: a.jpg is already renamed, b.jpg stays, c.jpg is never
    // touched, and no dialog is shown.
    try {
        RunRenameBatch({"a.jpg", "b.jpg", "c.jpg"}, exif);
    } catch (const Exception& e) {
        error = e.what();
    }
    EXPECT_EQ(error, "ストリームからの読み込みエラー");
    EXPECT_EQ(Names(in), (Strings{"20030619-222217.jpg", "b.jpg", "c.jpg"}));
    EXPECT_EQ(ReadBytes(in + "c.jpg"), FileBytes("in/c.jpg", "2004:01:02 03:04:05"));
    EXPECT_EQ(dialogs.messages, std::vector<RecordedMessage>{});
}

} // namespace
