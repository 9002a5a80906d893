#pragma once
// File and folder operations of the rename batch. Paths are used as given:
// "/" separates, doubled separators are accepted, nothing is normalised.
#include <chrono>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <memory>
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

// The extended attribute in which a temporary records its source while the
// move is not done.
inline constexpr const char* kMoveSourceAttribute = "user.kaltemor.source";

// Removes the temporaries of moves that a crash or kill cut short from the
// folder: only those made before `before` that no running move holds locked,
// and only while they are empty or the photo they copy is still in place.
// Anything else with such a name is left alone.
void RemoveStaleMoveTemporaries(const std::string& folder, std::chrono::system_clock::time_point before);

// Limits of one group of moves across file systems that is made durable at once.
inline constexpr size_t kMoveGroupFiles = 128;
inline constexpr long long kMoveGroupBytes = 256LL << 20;

class MoveGroup;

// The operations as one replaceable service, so tests can stage races.
class FileSystem {
public:
    FileSystem();
    virtual ~FileSystem();
    FileSystem(const FileSystem&) = delete;
    FileSystem& operator=(const FileSystem&) = delete;

    virtual bool FolderExists(const std::string& path);
    virtual bool FileExists(const std::string& path);
    virtual bool ForceDirectories(const std::string& path);
    // Removes a folder only while it is empty.
    virtual void RemoveEmptyFolder(const std::string& path);
    // Like MoveFileNoReplace, but between BeginMoves and FinishMoves a move to
    // another file system may be held back: its copy is made at once, beside
    // the target, and given its name when a group of them has been made
    // durable with one flush. False when the move failed, or when a held-back
    // one before it did (FinishMoves names that one).
    virtual bool MoveFile(const std::string& from, const std::string& to);
    virtual void BeginMoves();
    // Completes the held-back moves in the order they were asked for and ends
    // the holding back. False when one failed: `failed` is its source; it and
    // those after it stay where they were, with no copy left behind.
    virtual bool FinishMoves(std::string& failed);
    virtual bool ReadTakenNames(const std::string& folder, FolderId& id,
                                std::unordered_set<std::string>& names);
    virtual void RemoveStaleMoveTemporaries(const std::string& folder,
                                            std::chrono::system_clock::time_point before);

private:
    std::unique_ptr<MoveGroup> moves_;
};

FileSystem& RealFileSystem();
