// The batch keeps the names taken in each target folder instead of testing
// every counter on disk; the result must be what testing every counter gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <unordered_set>
#include <utility>
#include <string>
#include <vector>

#include "helpers/dialog_recorder.h"
#include "helpers/exif_fixture.h"
#include "helpers/saved_options.h"
#include "helpers/temp_dir.h"
#include "platform/filesystem.h"
#include "rename/rename_batch.h"
#include "settings/options.h"

namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

// The EXIF date of every dated source below; it produces the base name 20030619-222217.
const char* const kDate = "2003:06:19 22:22:17";
// A second date, so the listed folder holds two separate name series.
const char* const kOther = "2004:01:02 03:04:05";

// A file carries its first path after a "|"; without a date it has no EXIF at all.
void Put(const std::string& root, const std::string& path, const std::string& date)
{
    // Parents are made first, so a path may name a day folder that does not exist yet.
    fs::create_directories(fs::path(root + path).parent_path());
    // Files without a date start like a JPEG but carry no EXIF, so the batch skips them and they
    // stay where they are, holding their names.
    WriteBytes(root + path, (date.empty() ? std::string("\xFF\xD8no exif", 9) : ExifJpegWithDate(date))
                                + "|" + path);
}

void Link(const std::string& root, const std::string& path, const std::string& target)
{
    fs::create_directories(fs::path(root + path).parent_path());
    // The target is stored as written: relative targets resolve from the link's own folder, and
    // "nowhere" leaves a dangling link.
    fs::create_symlink(target, root + path);
}

// Folders as "path/", links as "path @ target", files as "path <- first path".
Strings Tree(const std::string& root)
{
    Strings tree;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        // Cutting the root's length assumes the iterator reports paths starting with exactly the
        // root string.
        const std::string path = entry.path().string().substr(root.size());
        // Tested before is_directory, which follows links: a link to a folder is listed as a link,
        // and the iterator does not descend into it.
        if (entry.is_symlink()) {
            tree.push_back(path + " @ " + fs::read_symlink(entry.path()).string());
        } else if (entry.is_directory()) {
            tree.push_back(path + "/");
        } else {
            const std::string bytes = ReadBytes(entry.path().string());
            // Takes the text after the last bar, which is the origin path appended by Put.
            tree.push_back(path + " <- " + bytes.substr(bytes.rfind('|') + 1));
        }
    }
    // Sorted, so two runs compare equal however the directory iteration orders entries.
    std::sort(tree.begin(), tree.end());
    return tree;
}

// Tests every candidate on disk, as if no folder could be read.
class EveryCandidateTested : public FileSystem {
public:
    bool ReadTakenNames(const std::string&, FolderId&, std::unordered_set<std::string>&) override
    {
        return false;
    }
};

struct Outcome {
    bool completes;
    Strings tree;
    Strings messages;  // the root folder stands as "{root}"
};

struct Scenario {
    const char* title;
    // Copied into gMove: 1 moves into moveDir, other values rename in place.
    int32_t move;
    const char* moveDir;  // under the root
    bool subFolder;
    // Lays out the files under the fresh root, after in/ and out/ exist.
    std::function<void(const std::string& root)> build;
    // Names handed to the batch, handled in this order.
    Strings entries;
};

// gtest prints each parameter by its title instead of dumping the struct's bytes.
void PrintTo(const Scenario& s, std::ostream* os) { *os << s.title; }

Outcome RunScenario(const Scenario& s, FileSystem& fileSystem)
{
    // A fresh TempDir per call, so the two runs of one scenario start from identical trees and
    // never see each other's files.
    TempDir dir;
    const std::string root = dir.dir();
    fs::create_directory(root + "in");
    fs::create_directory(root + "out");
    s.build(root);
    SavedOptions saved;
    DialogRecorder dialogs;
    gFolder = root + "in/";
    gMove = s.move;
    // The root ends in a separator, so "in/." names the listed folder itself.
    gMoveDir = root + s.moveDir;
    gSubFolder = s.subFolder;
    TExifInfo exif;
    // Braced initializers run left to right, so the tree is read only after the batch has
    // finished.
    Outcome outcome{RunRenameBatch(s.entries, exif, fileSystem), Tree(root), {}};
    for (const auto& m : dialogs.messages) {
        std::string text = m.text;
        // Every occurrence of the root is replaced; "{root}/" puts back the separator the root
        // ends with, and the loop ends because the replacement never contains the root.
        for (size_t pos; (pos = text.find(root)) != std::string::npos;)
            text.replace(pos, root.size(), "{root}/");
        outcome.messages.push_back(text);
    }
    return outcome;
}

// Numbered sources that move on and free their names, a gap in the numbers,
// an already named file, an upper-case extension, two dates.
void NumberedSources(const std::string& root, const std::string& folder)
{
    // Undated obstacles sit in `folder`, either in/ or a day folder, and hold the base name, (4)
    // and the upper-case .JPG name; dated sources always sit in in/.
    Put(root, folder + "20030619-222217.jpg", "");
    Put(root, "in/20030619-222217(1).jpg", kDate);
    Put(root, "in/20030619-222217(2).jpg", kDate);
    Put(root, folder + "20030619-222217(4).jpg", "");
    Put(root, folder + "20030619-222217.JPG", "");
    // E.JPG checks that its new name gets a lower-case extension, next to the upper-case obstacle.
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg", "d.jpg", "E.JPG"})
        Put(root, std::string("in/") + name, kDate);
    Put(root, "in/20040102-030405.jpg", kOther);
    Put(root, "in/f.jpg", kOther);
}

// Traced in place: (2) moves on to (3); a.jpg takes the freed (2); b.jpg passes (1), still held by
// its source, (2), (3) and the gap filler (4) to reach (5); (1) moves to (6) and frees (1) for
// c.jpg; 20040102-030405.jpg stays, so f.jpg becomes 20040102-030405(1); d.jpg and E.JPG take (7)
// and (8).
const Strings kNumberedEntries = {"20030619-222217(2).jpg", "a.jpg", "b.jpg", "20030619-222217(1).jpg",
                                  "c.jpg", "20040102-030405.jpg", "f.jpg", "d.jpg", "E.JPG"};

const Scenario kScenarios[] = {
    {"NumberedSourcesInPlace", 0, "out", false, [](const std::string& root) { NumberedSources(root, "in/"); },
     kNumberedEntries},
    // The same folder under a second path: names its sources free must count.
    {"DestinationIsTheListedFolderByAnotherPath", 1, "in/.", false,
     [](const std::string& root) { NumberedSources(root, "in/"); }, kNumberedEntries},
    {"NumberedSourcesIntoDayFoldersInPlace", 0, "out", true,
     [](const std::string& root) {
         // Here the obstacles sit in in/20030619/ with one more, (1), already taken there, while
         // the dated sources still come from in/.
         NumberedSources(root, "in/20030619/");
         Put(root, "in/20030619/20030619-222217(1).jpg", "");
     },
     kNumberedEntries},
    // Links count as taken unless they lead to a folder; a folder never does,
    // so its name is chosen and the move fails.
    {"LinksAndAFolderAmongTheNames", 1, "out", true,
     [](const std::string& root) {
         // Behind the base name, out/20030619/ holds a dangling link at (1), a link to a file at
         // (2) and a folder at (4).
         Put(root, "out/20030619/20030619-222217.jpg", "");
         Link(root, "out/20030619/20030619-222217(1).jpg", "nowhere");
         Put(root, "out/elsewhere", "");
         Link(root, "out/20030619/20030619-222217(2).jpg", "../elsewhere");
         fs::create_directory(root + "out/20030619/20030619-222217(4).jpg");
         for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
             Put(root, std::string("in/") + name, kDate);
     },
     {"a.jpg", "b.jpg", "c.jpg"}},
    {"LinkToAFolderAmongTheNames", 1, "out", false,
     [](const std::string& root) {
         Put(root, "out/20030619-222217.jpg", "");
         // Through "..", this link leads to the root folder.
         Link(root, "out/20030619-222217(1).jpg", "..");
         Put(root, "in/a.jpg", kDate);
     },
     {"a.jpg"}},
};

class FreeNameSearch : public ::testing::TestWithParam<Scenario> {};

TEST_P(FreeNameSearch, EndsAsTestingEveryCandidateDoes)
{
    // The reference run reports every folder read as failed.
    EveryCandidateTested everyCandidate;
    const Outcome expected = RunScenario(GetParam(), everyCandidate);
    // The second run keeps the names read from each real folder; the temporary RealFileSystem
    // lives until RunScenario returns.
    const Outcome kept = RunScenario(GetParam(), RealFileSystem());
    // All three must match: completion, final tree and dialog texts.
    EXPECT_EQ(kept.completes, expected.completes);
    EXPECT_EQ(kept.tree, expected.tree);
    EXPECT_EQ(kept.messages, expected.messages);
}

// Test names come from the titles, so each title must be unique and made only of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Batch, FreeNameSearch, ::testing::ValuesIn(kScenarios),
                         [](const auto& info) { return std::string(info.param.title); });

// What testing every candidate gives for the first scenario, written out, so
// that both searches going wrong the same way is seen too.
TEST(FreeNameSearchResult, NumberedSourcesInPlace)
{
    const Outcome outcome = RunScenario(kScenarios[0], RealFileSystem());
    EXPECT_TRUE(outcome.completes);
    EXPECT_EQ(outcome.tree, (Strings{"in/",
                                     "in/20030619-222217(1).jpg <- in/c.jpg",
                                     "in/20030619-222217(2).jpg <- in/a.jpg",
                                     "in/20030619-222217(3).jpg <- in/20030619-222217(2).jpg",
                                     "in/20030619-222217(4).jpg <- in/20030619-222217(4).jpg",
                                     "in/20030619-222217(5).jpg <- in/b.jpg",
                                     "in/20030619-222217(6).jpg <- in/20030619-222217(1).jpg",
                                     "in/20030619-222217(7).jpg <- in/d.jpg",
                                     "in/20030619-222217(8).jpg <- in/E.JPG",
                                     "in/20030619-222217.JPG <- in/20030619-222217.JPG",
                                     "in/20030619-222217.jpg <- in/20030619-222217.jpg",
                                     "in/20040102-030405(1).jpg <- in/f.jpg",
                                     "in/20040102-030405.jpg <- in/20040102-030405.jpg", "out/"}));
    // No dialog is shown, since every file found a free name.
    EXPECT_EQ(outcome.messages, Strings{});
}

// Another program takes names after the batch has read the folder.
class NamesTakenAfterTheRead : public FileSystem {
public:
    // folder_ must equal the folder string the batch passes, trailing separator included, as root
    // + "out/" below does.
    NamesTakenAfterTheRead(std::string folder, Strings names)
        : folder_(std::move(folder)), names_(std::move(names)) {}
    bool ReadTakenNames(const std::string& folder, FolderId& id,
                        std::unordered_set<std::string>& taken) override
    {
        // The real read comes first, so the names written next are on disk but absent from taken.
        const bool read = FileSystem::ReadTakenNames(folder, id, taken);
        if (folder == folder_)
            for (const std::string& name : names_)
                WriteBytes(folder + name, "arrived later|" + name);
        return read;
    }

private:
    std::string folder_;
    Strings names_;
};

TEST(FreeNameSearchResult, NameTakenAfterTheFolderWasReadIsNeverReplaced)
{
    TempDir dir;
    const std::string root = dir.dir();
    SavedOptions saved;
    DialogRecorder dialogs;
    Put(root, "out/20030619-222217.jpg", "");
    Put(root, "in/a.jpg", kDate);
    Put(root, "in/b.jpg", kDate);
    gFolder = root + "in/";
    gMove = 1;
    gMoveDir = root + "out";
    gSubFolder = false;
    // The batch reads out/ once, seeing only the base name; (1) and (3) are written right after
    // that read.
    NamesTakenAfterTheRead late(root + "out/", {"20030619-222217(1).jpg", "20030619-222217(3).jpg"});
    TExifInfo exif;

    // a.jpg's first choice, (1), is already on disk, so it lands on (2); b.jpg passes the late (3)
    // to (4), and neither late file is replaced.
    EXPECT_TRUE(RunRenameBatch({"a.jpg", "b.jpg"}, exif, late));
    EXPECT_EQ(Tree(root), (Strings{"in/", "out/",
                                   "out/20030619-222217(1).jpg <- 20030619-222217(1).jpg",
                                   "out/20030619-222217(2).jpg <- in/a.jpg",
                                   "out/20030619-222217(3).jpg <- 20030619-222217(3).jpg",
                                   "out/20030619-222217(4).jpg <- in/b.jpg",
                                   "out/20030619-222217.jpg <- out/20030619-222217.jpg"}));
    EXPECT_EQ(dialogs.messages, std::vector<RecordedMessage>{});
}

} // namespace
