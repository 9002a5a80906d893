#pragma once
// Photos that carry their own identity, and a census of every copy of them
// found afterwards, for tests that kill, starve or race the rename batch.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include "helpers/exif_fixture.h"
#include "helpers/saved_options.h"
#include "helpers/temp_dir.h"
#include "platform/filesystem.h"
#include "rename/rename_batch.h"
#include "settings/options.h"

namespace safety {

using Strings = std::vector<std::string>;

struct Photo {
    int id = 0;
    std::string name;   // bare name in the listed folder
    std::string date;   // EXIF DateTimeOriginal
    std::string bytes;
};

// The options of a batch that moves the photos of `listed` into `moveDir`.
inline void SetMoveOptions(const std::string& listed, const std::string& moveDir, bool subFolder)
{
    gFolder = listed;
    gMove = 1;
    gMoveDir = moveDir;
    gSubFolder = subFolder;
}

inline const std::string kPhotoTag = "<<photo ";

// A JPEG with the date in its EXIF segment, then "<<photo id>>" and a pattern
// of that photo's own up to `size` bytes, so every copy tells whose it is.
inline std::string PhotoBytes(int id, const std::string& date, size_t size)
{
    const std::string tiff = TiffWithDate(date);
    std::string body = kPhotoTag + std::to_string(id) + ">>";
    const size_t head = exif_fixture::WrapJpeg(tiff, "").size() + 2;
    for (size_t i = 0; head + body.size() < size; ++i)
        body += static_cast<char>(id * 131 + i * 7 + i / 253);
    body += "\xFF\xD9";
    return exif_fixture::WrapJpeg(tiff, body);
}

inline Photo MakePhoto(int id, const std::string& name, const std::string& date, size_t size)
{
    return {id, name, date, PhotoBytes(id, date, size)};
}

// The photo number a file's bytes claim, or -1.
inline int PhotoId(const std::string& bytes)
{
    const auto at = bytes.find(kPhotoTag);
    if (at == std::string::npos)
        return -1;
    const auto end = bytes.find(">>", at);
    if (end == std::string::npos || end == at + kPhotoTag.size() || end - at > 20)
        return -1;
    int id = 0;
    for (size_t i = at + kPhotoTag.size(); i < end; ++i) {
        if (bytes[i] < '0' || bytes[i] > '9')
            return -1;
        id = id * 10 + (bytes[i] - '0');
    }
    return id;
}

inline bool IsMoveTemporary(const std::string& fileName)
{
    const std::string prefix = kMoveTempPrefix, suffix = kMoveTempSuffix;
    return fileName.size() > prefix.size() + suffix.size() && fileName.rfind(prefix, 0) == 0
        && fileName.compare(fileName.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Every file under some folders, sorted into intact photo copies, the move's
// hidden temporaries, and everything else (damaged copies, other files).
struct Census {
    std::map<int, Strings> copies;                // photo id -> paths of intact copies
    Strings temporaries;
    std::map<std::string, std::string> others;    // path -> bytes
};

inline Census TakeCensus(const std::vector<Photo>& photos, const Strings& roots)
{
    Census census;
    for (const std::string& root : roots) {
        std::error_code ec;
        for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            if (it->is_directory())
                continue;
            const std::string path = it->path().string();
            if (IsMoveTemporary(it->path().filename().string())) {
                census.temporaries.push_back(path);
                continue;
            }
            const std::string bytes = ReadBytes(path);
            const int id = PhotoId(bytes);
            if (id >= 0 && id < static_cast<int>(photos.size()) && photos[id].bytes == bytes)
                census.copies[id].push_back(path);
            else
                census.others[path] = bytes;
        }
    }
    return census;
}

// stem.jpg, stem(1).jpg, stem(2).jpg ... and nothing else.
inline bool IsCandidateOf(const std::string& fileName, const std::string& stem)
{
    if (fileName == stem + ".jpg")
        return true;
    const std::string open = stem + "(";
    if (fileName.rfind(open, 0) != 0 || fileName.size() < open.size() + 6)
        return false;
    const std::string number = fileName.substr(open.size(), fileName.size() - open.size() - 5);
    return fileName.compare(fileName.size() - 5, 5, ").jpg") == 0 && !number.empty()
        && number[0] != '0' && number.find_first_not_of("0123456789") == std::string::npos;
}

// Folders as the batch sees them: the listed one and where renamed files go.
struct Folders {
    std::string listed;        // gFolder, with its "/"
    std::string destination;   // with its "/"
    bool subFolder = false;
};

inline bool UnderOldName(const std::string& path, const Photo& photo, const Folders& f)
{
    return path == f.listed + photo.name;
}

inline bool UnderNewName(const std::string& path, const Photo& photo, const Folders& f)
{
    const std::string stem = NameStem(photo.date);
    const std::string folder = f.destination + (f.subFolder ? stem.substr(0, 8) + "/" : "");
    return path.rfind(folder, 0) == 0 && path.find('/', folder.size()) == std::string::npos
        && IsCandidateOf(path.substr(folder.size()), stem);
}

inline bool SameFile(const std::string& a, const std::string& b)
{
    struct stat sa {}, sb {};
    return ::lstat(a.c_str(), &sa) == 0 && ::lstat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev
        && sa.st_ino == sb.st_ino;
}

// False where renames cannot refuse to replace (some network and FUSE file
// systems): moves there fall back to a hard link and an unlink.
inline bool RenameRefusesToReplace(const std::string& folder)
{
    const std::string from = folder + "/.probe-from", to = folder + "/.probe-to";
    WriteBytes(from, "");
    const bool works = ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0;
    ::unlink(from.c_str());
    ::unlink(to.c_str());
    return works;
}

// Empties a folder but keeps it.
inline void Empty(const std::string& folder)
{
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        std::filesystem::remove_all(entry.path(), ec);
}

inline void PutPhotos(const std::string& folder, const std::vector<Photo>& photos)
{
    for (const Photo& p : photos)
        WriteBytes(folder + p.name, p.bytes);
}

// Plain file names of a folder, sorted: what a new listing would give.
inline Strings FileNames(const std::string& folder)
{
    Strings names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        if (entry.is_regular_file())
            names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace safety
