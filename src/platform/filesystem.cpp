#include "platform/filesystem.h"

#include "platform/file_io.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <string_view>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#ifndef RENAME_NOREPLACE
#define RENAME_NOREPLACE (1 << 0)
#endif

namespace {

// A path the kernel would read shorter than the text we built is refused.
bool Usable(const std::string& path)
{
    return !path.empty() && path.find('\0') == std::string::npos;
}

int RenameNoReplace(int fromDir, const char* from, int toDir, const char* to)
{
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 28))
    return ::renameat2(fromDir, from, toDir, to, RENAME_NOREPLACE);
#else
    return static_cast<int>(::syscall(SYS_renameat2, fromDir, from, toDir, to, RENAME_NOREPLACE));
#endif
}

bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool CopyBytes(int from, int to)
{
    std::vector<char> buffer(256 * 1024);
    for (;;) {
        const ssize_t n = ::read(from, buffer.data(), buffer.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            return true;
        if (!WriteAll(to, {buffer.data(), static_cast<size_t>(n)}))
            return false;
    }
}

// The hidden temporary file in the target folder; removed unless it was handed
// over. It stays open and locked until its name is gone, so that a batch of
// another instance can tell a copy in progress from one a crash left behind.
class TempFile {
public:
    explicit TempFile(int dir) : dir_(dir) {}
    ~TempFile()
    {
        if (!name_.empty())
            ::unlinkat(dir_, name_.c_str(), 0);
        fd_.Close();
    }
    bool Create(mode_t mode)
    {
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::string name = std::string(kMoveTempPrefix) + RandomTag(6) + kMoveTempSuffix;
            const int fd = ::openat(dir_, name.c_str(),
                                    O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
            if (fd < 0) {
                if (errno != EEXIST)
                    return false;
                continue;
            }
            FileDescriptor file(fd);
            // Where the file system has no locks, no cleaner can take one either.
            while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
            }
            // A cleaner that got the lock first may have removed the name: start over.
            struct stat opened, named;
            if (::fstat(fd, &opened) == 0
                && ::fstatat(dir_, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0
                && SameFile(opened, named)) {
                name_ = std::move(name);
                fd_ = std::move(file);
                return true;
            }
        }
        return false;
    }
    int fd() const { return fd_.get(); }
    const std::string& name() const { return name_; }
    bool CloseFile() { return fd_.Close(); }
    bool Remove()
    {
        if (::unlinkat(dir_, name_.c_str(), 0) != 0)
            return false;
        name_.clear();
        return true;
    }
    void Forget() { name_.clear(); }

private:
    int dir_;
    std::string name_;
    FileDescriptor fd_;
};

// Gives a finished temporary file the target name without ever replacing one.
bool LinkNoReplace(TempFile& temp, int dir, const std::string& name)
{
    if (::linkat(dir, temp.name().c_str(), dir, name.c_str(), 0) == 0)
        return temp.Remove();
    // File systems without hard links (FAT and the like) still rename without replacing.
    if (errno == EPERM || errno == EOPNOTSUPP || errno == ENOTSUP || errno == EMLINK) {
        if (RenameNoReplace(dir, temp.name().c_str(), dir, name.c_str()) == 0) {
            temp.Forget();
            return true;
        }
    }
    return false;
}

// Removes the target again, but only while it is still the file we made.
void UndoTarget(int dir, const std::string& name, const struct stat& ours)
{
    struct stat now;
    if (::fstatat(dir, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(now, ours)) {
        ::unlinkat(dir, name.c_str(), 0);
        ::fsync(dir);
    }
}

// What tells a source that changed while it was copied: appended to,
// rewritten in place, or truncated.
bool Unchanged(const struct stat& before, const struct stat& now)
{
    return SameFile(before, now) && before.st_size == now.st_size
        && before.st_mtim.tv_sec == now.st_mtim.tv_sec && before.st_mtim.tv_nsec == now.st_mtim.tv_nsec
        && before.st_ctim.tv_sec == now.st_ctim.tv_sec && before.st_ctim.tv_nsec == now.st_ctim.tv_nsec;
}

// False while any process has the file open for writing, such as a camera
// tool still storing it, even one that writes nothing at this moment. A read
// lease is refused exactly then. Where leases are not to be had (another
// owner, a file system without them) only the times and size tell.
bool NoWriter(int fd)
{
    // Should a writer open the file in the instant the lease is held, the
    // kernel signals us: with SIGURG, whose default is to do nothing.
    if (::fcntl(fd, F_SETSIG, SIGURG) != 0)
        return true;
    if (::fcntl(fd, F_SETLEASE, F_RDLCK) != 0)
        return errno != EAGAIN;
    ::fcntl(fd, F_SETLEASE, F_UNLCK);
    return true;
}

// The source may go only while its name still holds the very file that was
// copied, unchanged and with no writer left.
bool StillTheCopiedFile(const std::string& from, int fd, const struct stat& copied)
{
    struct stat now, named;
    return ::fstat(fd, &now) == 0 && Unchanged(copied, now) && NoWriter(fd)
        && ::lstat(from.c_str(), &named) == 0 && SameFile(named, copied);
}

bool MoveAcrossFileSystems(const std::string& from, const std::string& to)
{
    const auto slash = to.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : to.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? to : to.substr(slash + 1);
    if (name.empty() || name == "." || name == "..")
        return false;

    FileDescriptor source(::open(from.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC));
    struct stat sourceStat;
    if (!source.ok() || ::fstat(source.get(), &sourceStat) != 0 || !S_ISREG(sourceStat.st_mode)
        || !NoWriter(source.get()))
        return false;
    FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir.ok())
        return false;
    // A taken name would refuse the link anyway; this only saves the copy.
    struct stat existing;
    if (::fstatat(dir.get(), name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0)
        return false;

    TempFile temp(dir.get());
    if (!temp.Create(0600) || !CopyBytes(source.get(), temp.fd()))
        return false;
    const struct timespec times[2] = {sourceStat.st_atim, sourceStat.st_mtim};
    struct stat copyStat, afterCopy;
    if (::fchmod(temp.fd(), sourceStat.st_mode & 07777) != 0 || ::futimens(temp.fd(), times) != 0
        || ::fsync(temp.fd()) != 0 || ::fstat(temp.fd(), &copyStat) != 0)
        return false;
    // A source that grew or changed under the copy is not what was copied.
    if (::fstat(source.get(), &afterCopy) != 0 || !Unchanged(sourceStat, afterCopy)
        || copyStat.st_size != sourceStat.st_size)
        return false;
    if (!LinkNoReplace(temp, dir.get(), name)) {
        UndoTarget(dir.get(), name, copyStat);
        return false;
    }
    // The new name must be on disk before the only other copy goes.
    if (!temp.CloseFile() || ::fsync(dir.get()) != 0 || !StillTheCopiedFile(from, source.get(), sourceStat)
        || ::unlink(from.c_str()) != 0) {
        UndoTarget(dir.get(), name, copyStat);
        return false;
    }
    return true;
}

bool LinkThenUnlink(const std::string& from, const std::string& to)
{
    if (::link(from.c_str(), to.c_str()) != 0)
        return errno == EXDEV && MoveAcrossFileSystems(from, to);
    struct stat linked, source;
    if (::lstat(to.c_str(), &linked) != 0)
        return false;
    // Only the file that was linked may lose its old name.
    if (::lstat(from.c_str(), &source) == 0 && SameFile(source, linked) && ::unlink(from.c_str()) == 0)
        return true;
    // Another program moved or replaced it meanwhile: the new name goes again,
    // unless it has become the file's last one.
    struct stat now;
    if (::lstat(to.c_str(), &now) == 0 && SameFile(now, linked) && now.st_nlink > 1)
        ::unlink(to.c_str());
    return false;
}

// The rule of FileExists for one entry of an open folder; the entry's type
// spares the stat for all but links and file systems that do not report it.
bool TakenAt(int dir, const char* name, unsigned char type)
{
    if (type == DT_DIR)
        return false;
    if (type != DT_LNK && type != DT_UNKNOWN)
        return true;
    struct stat st;
    if (::fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(st.st_mode))
        return false;
    if (!S_ISLNK(st.st_mode))
        return true;
    struct stat target;
    return ::fstatat(dir, name, &target, 0) != 0 || !S_ISDIR(target.st_mode);
}

} // namespace

bool ReadTakenNames(const std::string& folder, FolderId& id, std::unordered_set<std::string>& names)
{
    names.clear();
    if (!Usable(folder))
        return false;
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat st;
    if (fd < 0)
        return false;
    DIR* dir = ::fstat(fd, &st) == 0 ? ::fdopendir(fd) : nullptr;
    if (!dir) {
        ::close(fd);
        return false;
    }
    id = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
    bool complete = true;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (!entry) {
            complete = errno == 0;
            break;
        }
        const std::string_view name = entry->d_name;
        if (name != "." && name != ".." && TakenAt(fd, entry->d_name, entry->d_type))
            names.emplace(name);
    }
    ::closedir(dir);
    if (!complete)
        names.clear();
    return complete;
}

namespace {

bool IsMoveTemporaryName(std::string_view name)
{
    const std::string_view prefix = kMoveTempPrefix, suffix = kMoveTempSuffix;
    return name.size() > prefix.size() + suffix.size() && name.substr(0, prefix.size()) == prefix
        && name.substr(name.size() - suffix.size()) == suffix;
}

bool ChangedBefore(const struct stat& st, std::chrono::system_clock::time_point moment)
{
    using namespace std::chrono;
    const auto changed = seconds(st.st_ctim.tv_sec) + nanoseconds(st.st_ctim.tv_nsec);
    return changed < moment.time_since_epoch();
}

// Removes one temporary if its writer is gone: a move in progress keeps it
// locked from its creation until its name is removed.
void RemoveIfAbandoned(int dir, const char* name, std::chrono::system_clock::time_point before)
{
    FileDescriptor file(::openat(dir, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat opened, named;
    if (!file.ok() || ::fstat(file.get(), &opened) != 0 || !S_ISREG(opened.st_mode)
        || !ChangedBefore(opened, before) || ::flock(file.get(), LOCK_EX | LOCK_NB) != 0)
        return;
    // Holding the lock, the name is removed only while it still holds that file.
    if (::fstatat(dir, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(opened, named))
        ::unlinkat(dir, name, 0);
}

} // namespace

void RemoveStaleMoveTemporaries(const std::string& folder, std::chrono::system_clock::time_point before)
{
    if (!Usable(folder))
        return;
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return;
    }
    while (const dirent* entry = ::readdir(dir))
        if (IsMoveTemporaryName(entry->d_name))
            RemoveIfAbandoned(fd, entry->d_name, before);
    ::closedir(dir);
}

bool FolderExists(const std::string& path)
{
    struct stat st;
    return Usable(path) && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool FileExists(const std::string& path)
{
    struct stat st;
    if (!Usable(path) || ::lstat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode))
        return false;
    if (!S_ISLNK(st.st_mode))
        return true;
    struct stat target;
    return ::stat(path.c_str(), &target) != 0 || !S_ISDIR(target.st_mode);
}

bool ForceDirectories(const std::string& path)
{
    if (!Usable(path))
        return false;
    if (FolderExists(path))
        return true;
    for (size_t pos = path.find('/', 1); pos != std::string::npos; pos = path.find('/', pos + 1)) {
        const std::string parent = path.substr(0, pos);
        if (parent.back() == '/' || FolderExists(parent))
            continue;
        if (::mkdir(parent.c_str(), 0777) != 0 && errno != EEXIST)
            return false;
    }
    if (path.back() != '/')
        ::mkdir(path.c_str(), 0777);
    return FolderExists(path);
}

bool MoveFileNoReplace(const std::string& from, const std::string& to)
{
    if (!Usable(from) || !Usable(to))
        return false;
    if (RenameNoReplace(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str()) == 0)
        return true;
    switch (errno) {
    case EINVAL:
    case ENOSYS:
        // The file system refuses the flag.
        return LinkThenUnlink(from, to);
    case EXDEV:
        return MoveAcrossFileSystems(from, to);
    default:
        return false;
    }
}

bool FileSystem::FolderExists(const std::string& path) { return ::FolderExists(path); }
bool FileSystem::FileExists(const std::string& path) { return ::FileExists(path); }
bool FileSystem::ForceDirectories(const std::string& path) { return ::ForceDirectories(path); }
bool FileSystem::MoveFile(const std::string& from, const std::string& to)
{
    return MoveFileNoReplace(from, to);
}

bool FileSystem::ReadTakenNames(const std::string& folder, FolderId& id,
                                std::unordered_set<std::string>& names)
{
    return ::ReadTakenNames(folder, id, names);
}

void FileSystem::RemoveStaleMoveTemporaries(const std::string& folder,
                                            std::chrono::system_clock::time_point before)
{
    ::RemoveStaleMoveTemporaries(folder, before);
}

FileSystem& RealFileSystem()
{
    static FileSystem real;
    return real;
}
