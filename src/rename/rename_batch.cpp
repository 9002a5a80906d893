#include "rename/rename_batch.h"

#include "platform/messages.h"
#include "settings/options.h"

namespace {

const char* const kNoList = "\nファイルリストが取得出来ていません";

// The date text comes from the file. A name built from it must stay one plain
// entry of its folder: no separator, no NUL cutting the path short, and not a
// name that stands for the folder itself or its parent.
bool IsPlainName(const std::string& name)
{
    return name != "." && name != ".." && name.find('/') == std::string::npos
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

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to)
{
    for (size_t pos = text.find(from); pos != std::string::npos; pos = text.find(from, pos + to.size()))
        text.replace(pos, from.size(), to);
    return text;
}

// The folder that takes the renamed file, made when needed; false after the
// error box for a folder that cannot be made.
bool PrepareTargetFolder(const std::string& destination, const std::string& stem,
                         FileSystem& fs, std::string& targetFolder)
{
    if (!gSubFolder) {
        targetFolder = destination;
        return true;
    }
    const std::string day = stem.substr(0, 8);
    targetFolder = destination + day + "/";
    if (IsPlainName(day) && (fs.FolderExists(targetFolder) || fs.ForceDirectories(targetFolder)))
        return true;
    ShowMessage(MsgKind::Error, "\n出力先 " + targetFolder + " を作成できません。");
    return false;
}

bool RenameOne(const std::string& source, const std::string& destination, TExifInfo& exif,
               FileSystem& fs)
{
    exif.SetImageFileName(source);
    const std::string dateText = exif.DateTimeOriginal();
    if (dateText.empty())
        return true;

    const std::string stem = NameStem(dateText);
    std::string targetFolder;
    if (!PrepareTargetFolder(destination, stem, fs, targetFolder))
        return false;
    const auto failed = [&] {
        ShowMessage(MsgKind::Error, "\n" + source + " がリネームできませんでした。");
        return false;
    };
    if (!IsPlainName(stem))
        return failed();

    std::string target = targetFolder + CandidateName(stem, 0);
    if (target == source)
        return true;
    for (unsigned long long n = 1; fs.FileExists(target); ++n)
        target = targetFolder + CandidateName(stem, n);
    if (!fs.MoveFile(source, target))
        return failed();
    return true;
}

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
    for (const std::string& entry : entries)
        if (!IsMoveTemporary(entry) && !RenameOne(gFolder + entry, destination, exif, fs))
            return false;
    return true;
}
