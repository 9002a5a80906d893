#include "rename/rename_batch.h"

#include <chrono>
#include <map>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/messages.h"
#include "settings/options.h"

namespace {

const char* const kNoList = "\nファイルリストが取得出来ていません";

// The date text comes from the file. A name built from it must stay one plain,
// visible entry of its folder: no separator, no NUL cutting the path short, and
// no leading "." that would hide it or make it the folder itself or its parent.
bool IsPlainName(const std::string& name)
{
    return !name.empty() && name[0] != '.' && name.find('/') == std::string::npos
        && name.find('\0') == std::string::npos;
}

// The hidden copy of a move across file systems that a crash or power loss cut
// short: perhaps only the first part of a photo, so it never gets a photo's name.
bool IsMoveTemporary(const std::string& name)
{
    const std::string prefix = kMoveTempPrefix, suffix = kMoveTempSuffix;
    return name.size() >= prefix.size() + suffix.size() && name.compare(0, prefix.size(), prefix) == 0
        && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The first count characters of a UTF-8 text (all of it when shorter). A byte
// that continues a character stays with it, so the cut never splits one.
std::string FirstCharacters(const std::string& text, size_t count)
{
    size_t end = 0, seen = 0;
    while (end < text.size()) {
        const bool starts = (static_cast<unsigned char>(text[end]) & 0xC0) != 0x80;
        if (starts && seen++ == count)
            break;
        ++end;
    }
    return text.substr(0, end);
}

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to)
{
    for (size_t pos = text.find(from); pos != std::string::npos; pos = text.find(from, pos + to.size()))
        text.replace(pos, from.size(), to);
    return text;
}

// Names known to be taken in each folder the batch targets: read once, then
// kept up to date with the batch's own moves, so that a run of equal dates
// costs one real file test per file instead of one per counter. Each name the
// set calls free is still tested on disk, so a name another program took
// meanwhile is seen, and the search goes on with real tests from there.
class TakenNames {
public:
    explicit TakenNames(FileSystem& fs) : fs_(fs) {}

    // The first candidate path that is free, as testing every candidate finds it.
    std::string FreeTarget(const std::string& folder, const std::string& stem)
    {
        unsigned long long n = 0;
        if (const Names* taken = Find(folder))
            while (taken->count(CandidateName(stem, n)) != 0)
                ++n;
        std::string target = folder + CandidateName(stem, n);
        while (fs_.FileExists(target))
            target = folder + CandidateName(stem, ++n);
        return target;
    }

    void Moved(const std::string& from, const std::string& to)
    {
        // The source folder may be a target folder reached by another path.
        if (Names* source = Find(FolderOf(from)))
            source->erase(NameOf(from));
        else
            trusted_ = false;  // a name it frees could stay marked taken elsewhere
        if (Names* target = Find(FolderOf(to)))
            target->insert(NameOf(to));
    }

private:
    using Names = std::unordered_set<std::string>;

    static std::string FolderOf(const std::string& path) { return path.substr(0, path.rfind('/') + 1); }
    static std::string NameOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

    // Null when the folder cannot be read; its candidates are then all tested.
    Names* Find(const std::string& folder)
    {
        if (!trusted_)
            return nullptr;
        const auto known = byPath_.find(folder);
        if (known != byPath_.end())
            return known->second;
        FolderId id;
        Names names;
        Names* found = nullptr;
        if (fs_.ReadTakenNames(folder, id, names)) {
            // A folder already read under another path keeps the set the moves updated.
            const auto [entry, fresh] = byId_.try_emplace(id, std::move(names));
            found = &entry->second;
        }
        byPath_.emplace(folder, found);
        return found;
    }

    FileSystem& fs_;
    bool trusted_ = true;
    std::unordered_map<std::string, Names*> byPath_;
    std::map<FolderId, Names> byId_;
};

// Each target folder loses the leftovers of cut-short moves when the batch
// first puts a file there.
class StaleTemporaries {
public:
    explicit StaleTemporaries(FileSystem& fs) : fs_(fs), started_(std::chrono::system_clock::now()) {}
    void Clear(const std::string& folder)
    {
        if (cleared_.insert(folder).second)
            fs_.RemoveStaleMoveTemporaries(folder, started_);
    }

private:
    FileSystem& fs_;
    std::chrono::system_clock::time_point started_;
    std::unordered_set<std::string> cleared_;
};

// One press of the button. Moves to another file system may be held back by
// the file system and done as a group, so every report of a failure first
// completes those before it: the first failure in list order is the one
// reported, and the batch ends with the files before it fully moved.
class Batch {
public:
    Batch(const std::string& destination, TExifInfo& exif, FileSystem& fs)
        : destination_(destination), exif_(exif), fs_(fs), taken_(fs), stale_(fs) {}

    bool Run(const std::vector<std::string>& entries)
    {
        fs_.BeginMoves();
        try {
            for (index_ = 0; index_ < entries.size(); ++index_) {
                const std::string& entry = entries[index_];
                if (!IsMoveTemporary(entry) && !RenameOne(gFolder + entry))
                    return false;
            }
        } catch (...) {
            // A move before the file that could not be read failed first.
            if (!EarlierMovesDone())
                return false;
            throw;
        }
        return EarlierMovesDone();
    }

private:
    bool RenameOne(const std::string& source)
    {
        sources_.emplace(source, index_);
        exif_.SetImageFileName(source);
        const std::string dateText = exif_.DateTimeOriginal();
        if (dateText.empty())
            return true;

        const std::string stem = NameStem(dateText);
        std::string targetFolder;
        if (!PrepareTargetFolder(stem, targetFolder)) {
            if (EarlierMovesDone())
                ShowMessage(MsgKind::Error, "\n出力先 " + targetFolder + " を作成できません。");
            return false;
        }
        if (!IsPlainName(stem))
            return RenameFailed(source);

        if (targetFolder + CandidateName(stem, 0) == source)
            return true;
        stale_.Clear(targetFolder);
        const std::string target = taken_.FreeTarget(targetFolder, stem);
        if (!fs_.MoveFile(source, target))
            return RenameFailed(source);
        taken_.Moved(source, target);
        return true;
    }

    // The folder that takes the renamed file, made when needed.
    bool PrepareTargetFolder(const std::string& stem, std::string& targetFolder)
    {
        if (!gSubFolder) {
            targetFolder = destination_;
            return true;
        }
        const std::string day = FirstCharacters(stem, 8);
        targetFolder = destination_ + day + "/";
        if (!IsPlainName(day))
            return false;
        if (fs_.FolderExists(targetFolder))
            return true;
        if (!fs_.ForceDirectories(targetFolder))
            return false;
        made_.emplace_back(index_, targetFolder);
        return true;
    }

    // Reports the failed rename of `source`, unless a held-back move before it failed.
    bool RenameFailed(const std::string& source)
    {
        if (EarlierMovesDone())
            ShowMessage(MsgKind::Error, "\n" + source + " がリネームできませんでした。");
        return false;
    }

    // Completes the held-back moves; when one of them failed, reports it and
    // takes back the day folders made for files after it, which a batch
    // ending there would never have reached.
    bool EarlierMovesDone()
    {
        std::string failed;
        if (fs_.FinishMoves(failed))
            return true;
        const auto at = sources_.find(failed);
        const size_t failedIndex = at == sources_.end() ? 0 : at->second;
        for (auto made = made_.rbegin(); made != made_.rend() && made->first > failedIndex; ++made)
            fs_.RemoveEmptyFolder(made->second);
        ShowMessage(MsgKind::Error, "\n" + failed + " がリネームできませんでした。");
        return false;
    }

    const std::string destination_;
    TExifInfo& exif_;
    FileSystem& fs_;
    TakenNames taken_;
    StaleTemporaries stale_;
    size_t index_ = 0;
    std::unordered_map<std::string, size_t> sources_;        // source path -> list index
    std::vector<std::pair<size_t, std::string>> made_;        // day folders made, by list index
};

} // namespace

std::string NameStem(const std::string& dateText)
{
    return ReplaceAll(ReplaceAll(dateText, " ", "-"), ":", "");
}

std::string CandidateName(const std::string& stem, unsigned long long n)
{
    if (n == 0)
        return stem + ".jpg";
    return stem + "(" + std::to_string(n) + ").jpg";
}

bool RunRenameBatch(const std::vector<std::string>& entries, TExifInfo& exif, FileSystem& fs)
{
    if (entries.empty()) {
        ShowMessage(MsgKind::Warning, kNoList);
        return false;
    }
    const std::string destination = gMove == 1 ? gMoveDir + "/" : gFolder;
    if (!fs.FolderExists(destination)) {
        ShowMessage(MsgKind::Warning, "\n出力先 " + destination + " が、ありません。");
        return false;
    }
    if (!fs.FolderExists(gFolder)) {
        ShowMessage(MsgKind::Warning, "\n入力先 " + gFolder + " が、ありません。");
        return false;
    }
    return Batch(destination, exif, fs).Run(entries);
}
