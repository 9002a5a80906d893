#pragma once
// File and folder operations of the rename batch. Paths are used as given:
// "/" separates, doubled separators are accepted, nothing is normalised.
#include <chrono>
#include <compare>
#include <cstdint>
#include <string>
#include <unordered_set>

// True only for an existing folder; a trailing "/" is allowed and a link to a
// folder counts as a folder.
bool FolderExists(const std::string& path);

// True when the name is taken by anything that is not a folder: a file, a
// dangling link, a device or pipe.
bool FileExists(const std::string& path);

// Creates the folder with all missing parents, outermost first. True only
// when the folder exists afterwards.
bool ForceDirectories(const std::string& path);

// Renames or moves one file, also to another file system. Never replaces an
// existing target; on failure the source is left as it was and no temporary
// file remains.
bool MoveFileNoReplace(const std::string& from, const std::string& to);

// A folder as the file system knows it, whatever path reached it.
struct FolderId {
    std::uint64_t device = 0, inode = 0;
    auto operator<=>(const FolderId&) const = default;
};

// Reads the folder once: its identity and every name in it that FileExists
// would call taken. False when the folder cannot be opened or read through.
bool ReadTakenNames(const std::string& folder, FolderId& id, std::unordered_set<std::string>& names);

// Name prefix and suffix of the temporary file a move across file systems
// writes in the target folder before it gets its name.
inline constexpr const char* kMoveTempPrefix = ".kaltemor-move-";
inline constexpr const char* kMoveTempSuffix = ".tmp";

// Removes the temporaries of moves that a crash or kill cut short from the
// folder: only those made before `before` that no running move holds locked.
// Anything else with such a name is left alone.
void RemoveStaleMoveTemporaries(const std::string& folder, std::chrono::system_clock::time_point before);

// The operations as one replaceable service, so tests can stage races.
class FileSystem {
public:
    virtual ~FileSystem() = default;
    virtual bool FolderExists(const std::string& path);
    virtual bool FileExists(const std::string& path);
    virtual bool ForceDirectories(const std::string& path);
    virtual bool MoveFile(const std::string& from, const std::string& to);
    virtual bool ReadTakenNames(const std::string& folder, FolderId& id,
                                std::unordered_set<std::string>& names);
    virtual void RemoveStaleMoveTemporaries(const std::string& folder,
                                            std::chrono::system_clock::time_point before);
};

FileSystem& RealFileSystem();
