#include "platform/filesystem.h"

#include "platform/file_io.h"

#include <cerrno>
#include <climits>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/xattr.h>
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

// What a temporary records of its source, so that a later batch can tell a
// leftover copy of a photo that is still in place from one that may be the
// only copy left: device, inode, size, modification time, then the path.
std::string SourceRecord(const std::string& from, const struct stat& st)
{
    char head[128];
    std::snprintf(head, sizeof head, "%llu %llu %lld %lld %ld\n", static_cast<unsigned long long>(st.st_dev),
                  static_cast<unsigned long long>(st.st_ino), static_cast<long long>(st.st_size),
                  static_cast<long long>(st.st_mtim.tv_sec), static_cast<long>(st.st_mtim.tv_nsec));
    return head + from;
}

// True when the record names a file that is still in place, unchanged.
bool RecordedSourceInPlace(const std::string& record)
{
    const auto newline = record.find('\n');
    if (newline == std::string::npos)
        return false;
    unsigned long long dev = 0, ino = 0;
    long long size = 0, seconds = 0;
    long nanoseconds = 0;
    if (std::sscanf(record.substr(0, newline).c_str(), "%llu %llu %lld %lld %ld", &dev, &ino, &size, &seconds,
                    &nanoseconds) != 5)
        return false;
    struct stat st;
    const std::string path = record.substr(newline + 1);
    return Usable(path) && ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)
        && static_cast<unsigned long long>(st.st_dev) == dev && static_cast<unsigned long long>(st.st_ino) == ino
        && st.st_size == size && st.st_mtim.tv_sec == seconds && st.st_mtim.tv_nsec == nanoseconds;
}

bool IsOutOfRoom(int error)
{
    return error == ENOSPC || error == EDQUOT || error == EMFILE || error == ENFILE || error == EMLINK;
}

// A target folder, opened once for the moves into it.
struct Folder {
    FileDescriptor fd;
    struct stat st {};
};

// A move across file systems whose copy is whole beside its target but not
// yet durable: the source as it was when the copy began, and the locked
// temporary that will take the target name.
struct CopyAside {
    std::string from, to, name;
    FileDescriptor source;
    struct stat sourceStat {};
    std::shared_ptr<Folder> folder;
    std::unique_ptr<TempFile> temp;   // declared after the folder it lives in
    struct stat copyStat {};
    int error = 0;                    // errno of a failed copy
};

enum class Copied { Aside, OnOneFileSystem, Failed };

std::shared_ptr<Folder> OpenFolder(const std::string& path)
{
    auto folder = std::make_shared<Folder>();
    folder->fd.Reset(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder->fd.ok() || ::fstat(folder->fd.get(), &folder->st) != 0)
        return nullptr;
    return folder;
}

// Copies the source into a hidden temporary in the target folder, with the
// source's mode and times. OnOneFileSystem (nothing done) when the source is
// no plain file or shares its device with the target folder and
// `evenOnOneDevice` is false.
Copied CopyBeside(const std::string& from, const std::string& to, const std::shared_ptr<Folder>& known,
                  bool evenOnOneDevice, CopyAside& m)
{
    const auto failed = [&m] {
        m.error = errno;
        return Copied::Failed;
    };
    const auto slash = to.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : to.substr(0, slash + 1);
    m.from = from;
    m.to = to;
    m.name = slash == std::string::npos ? to : to.substr(slash + 1);
    if (m.name.empty() || m.name == "." || m.name == "..") {
        errno = EINVAL;
        return failed();
    }
    struct stat named;
    if (::lstat(from.c_str(), &named) != 0)
        return failed();
    if (!S_ISREG(named.st_mode) && !evenOnOneDevice)
        return Copied::OnOneFileSystem;
    m.folder = known ? known : OpenFolder(folder);
    if (!m.folder)
        return failed();
    if (m.folder->st.st_dev == named.st_dev && !evenOnOneDevice)
        return Copied::OnOneFileSystem;

    m.source.Reset(::open(from.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC));
    if (!m.source.ok() || ::fstat(m.source.get(), &m.sourceStat) != 0)
        return failed();
    if (!S_ISREG(m.sourceStat.st_mode) || !NoWriter(m.source.get())) {
        errno = EBUSY;
        return failed();
    }
    // A taken name would refuse the link anyway; this only saves the copy.
    struct stat existing;
    if (::fstatat(m.folder->fd.get(), m.name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0) {
        errno = EEXIST;
        return failed();
    }
    m.temp = std::make_unique<TempFile>(m.folder->fd.get());
    if (!m.temp->Create(0600))
        return failed();
    const std::string record = SourceRecord(from, m.sourceStat);
    // File systems without extended attributes keep their leftovers.
    ::fsetxattr(m.temp->fd(), kMoveSourceAttribute, record.data(), record.size(), 0);
    if (!CopyBytes(m.source.get(), m.temp->fd()))
        return failed();
    const struct timespec times[2] = {m.sourceStat.st_atim, m.sourceStat.st_mtim};
    if (::fchmod(m.temp->fd(), m.sourceStat.st_mode & 07777) != 0 || ::futimens(m.temp->fd(), times) != 0
        || ::fstat(m.temp->fd(), &m.copyStat) != 0)
        return failed();
    // The device starts writing while the next files are copied; the flush
    // that makes the copy durable comes later and checks the outcome.
    ::sync_file_range(m.temp->fd(), 0, 0, SYNC_FILE_RANGE_WRITE);
    // A source that grew or changed under the copy is not what was copied.
    struct stat afterCopy;
    if (::fstat(m.source.get(), &afterCopy) != 0 || !Unchanged(m.sourceStat, afterCopy)
        || m.copyStat.st_size != m.sourceStat.st_size) {
        errno = EBUSY;
        return failed();
    }
    return Copied::Aside;
}

// Gives a durable copy its target name and removes the source, if that is
// still the very file that was copied. `syncName`: the new name is made
// durable before the source goes. False with the copy taken back.
bool GiveName(CopyAside& m, bool syncName)
{
    const int dir = m.folder->fd.get();
    struct stat now;
    if (::fstat(m.source.get(), &now) != 0 || !Unchanged(m.sourceStat, now)) {
        m.error = EBUSY;
        return false;
    }
    // The copy's record of its source is no part of the photo. It goes only
    // once the name is given, so that a temporary cut short before is still
    // known; where the record takes the room the name needs (tmpfs counts
    // both against its inode space), it goes first.
    bool named = LinkNoReplace(*m.temp, dir, m.name);
    if (!named && IsOutOfRoom(errno) && ::fremovexattr(m.temp->fd(), kMoveSourceAttribute) == 0)
        named = LinkNoReplace(*m.temp, dir, m.name);
    if (!named) {
        m.error = errno;
        UndoTarget(dir, m.name, m.copyStat);
        return false;
    }
    ::fremovexattr(m.temp->fd(), kMoveSourceAttribute);
    if (!m.temp->CloseFile() || (syncName && ::fsync(dir) != 0)
        || !StillTheCopiedFile(m.from, m.source.get(), m.sourceStat) || ::unlink(m.from.c_str()) != 0) {
        m.error = errno;
        UndoTarget(dir, m.name, m.copyStat);
        return false;
    }
    return true;
}

bool MoveAcrossFileSystems(const std::string& from, const std::string& to)
{
    CopyAside m;
    if (CopyBeside(from, to, nullptr, true, m) != Copied::Aside || ::fsync(m.temp->fd()) != 0)
        return false;
    // The new name must be on disk before the only other copy goes.
    return GiveName(m, true);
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

std::string RecordOf(int fd)
{
    char buffer[PATH_MAX + 128];
    const ssize_t n = ::fgetxattr(fd, kMoveSourceAttribute, buffer, sizeof buffer);
    return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

// Removes one temporary if its writer is gone (a move in progress keeps it
// locked from its creation until its name is removed) and it holds nothing
// yet or is a copy of a photo that is still in place. A whole copy whose
// source is gone may be the only one left after a power cut, so it stays.
void RemoveIfAbandoned(int dir, const char* name, std::chrono::system_clock::time_point before)
{
    FileDescriptor file(::openat(dir, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat opened, named;
    if (!file.ok() || ::fstat(file.get(), &opened) != 0 || !S_ISREG(opened.st_mode)
        || !ChangedBefore(opened, before) || ::flock(file.get(), LOCK_EX | LOCK_NB) != 0
        || (opened.st_size != 0 && !RecordedSourceInPlace(RecordOf(file.get()))))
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

// Moves across file systems, made durable a group at a time instead of one
// flush per photo. Each copy is written beside its target as a locked hidden
// temporary; a flush makes a group of them durable, names and all; then, in
// list order, each gets its target name and its source is removed. A kill
// leaves at most the one photo in flight both moved and not yet removed; a
// power cut leaves every photo whole under its own name, its new one or its
// temporary's. Groups start with one file and double up to the limits, so the
// first photo is done at once and a short batch waits for no large group.
class MoveGroup {
public:
    void Begin()
    {
        Reset();
        grouping_ = true;
        limit_ = 1;
    }

    bool Move(const std::string& from, const std::string& to)
    {
        if (!grouping_)
            return MoveFileNoReplace(from, to);
        if (failed_ || !Usable(from) || !Usable(to))
            return false;
        auto m = std::make_unique<CopyAside>();
        switch (CopyBeside(from, to, FolderOf(to), false, *m)) {
        case Copied::Aside:
            bytes_ += m->copyStat.st_size;
            held_.push_back(std::move(m));
            return held_.size() < limit_ && bytes_ < kMoveGroupBytes ? true : Commit();
        case Copied::OnOneFileSystem:
            // Done now, so after the held-back ones before it.
            return Commit() && MoveFileNoReplace(from, to);
        case Copied::Failed:
            break;
        }
        const int error = m->error;
        m.reset();
        // The held-back copies may be what fills the disk: once they are
        // done, this one is tried again the way a single move is.
        if (!IsOutOfRoom(error) || held_.empty())
            return false;
        return Commit() && MoveAcrossFileSystems(from, to);
    }

    // True for the target of a move still held back: the name is as good as taken.
    bool Holds(const std::string& to) const
    {
        for (const auto& m : held_)
            if (m->to == to)
                return true;
        return false;
    }

    bool Finish(std::string& failed)
    {
        Commit();
        // Every photo is already whole under a durable name, its new one or its
        // temporary's: this flush only makes the new names last, and a failure
        // of it leaves nothing to take back.
        for (Folder* folder : Distinct(named_))
            ::fsync(folder->fd.get());
        const bool ok = !failed_;
        if (!ok)
            failed = failedSource_;
        Reset();
        grouping_ = false;
        return ok;
    }

private:
    void Reset()
    {
        held_.clear();
        named_.clear();
        folders_.clear();
        bytes_ = 0;
        failed_ = false;
        failedSource_.clear();
    }

    std::shared_ptr<Folder> FolderOf(const std::string& to)
    {
        const auto slash = to.rfind('/');
        const std::string path = slash == std::string::npos ? "." : to.substr(0, slash + 1);
        auto& folder = folders_[path];
        if (!folder)
            folder = OpenFolder(path);
        return folder;
    }

    static std::vector<Folder*> Distinct(const std::vector<std::shared_ptr<Folder>>& folders)
    {
        std::vector<Folder*> distinct;
        std::set<std::pair<dev_t, ino_t>> seen;
        for (const auto& folder : folders)
            if (seen.insert({folder->st.st_dev, folder->st.st_ino}).second)
                distinct.push_back(folder.get());
        return distinct;
    }

    // Makes the held copies and their names durable, together with the names
    // given since the last flush.
    bool Flush()
    {
        std::vector<std::shared_ptr<Folder>> folders = named_;
        for (const auto& m : held_)
            folders.push_back(m->folder);
        if (held_.size() >= kOneFlushFrom) {
            std::set<dev_t> flushed;
            for (Folder* folder : Distinct(folders))
                if (flushed.insert(folder->st.st_dev).second && ::syncfs(folder->fd.get()) != 0)
                    return false;
        } else {
            for (const auto& m : held_)
                if (::fsync(m->temp->fd()) != 0)
                    return false;
            for (Folder* folder : Distinct(folders))
                if (::fsync(folder->fd.get()) != 0)
                    return false;
        }
        named_.clear();
        return true;
    }

    void Fail(const std::string& source)
    {
        failed_ = true;
        failedSource_ = source;
    }

    // Makes the held copies durable and gives them their names in order.
    bool Commit()
    {
        if (failed_)
            return false;
        if (held_.empty())
            return true;
        if (!Flush()) {
            Fail(held_.front()->from);
            held_.clear();
            bytes_ = 0;
            return false;
        }
        for (size_t i = 0; i < held_.size(); ++i) {
            CopyAside& m = *held_[i];
            if (GiveName(m, false)) {
                named_.push_back(m.folder);
                continue;
            }
            if (IsOutOfRoom(m.error))
                OneByOne(i);
            else
                Fail(m.from);
            break;
        }
        held_.clear();
        bytes_ = 0;
        limit_ = std::min(limit_ * 2, kMoveGroupFiles);
        return !failed_;
    }

    // Out of room at a name: the copies after it go, and the rest move one
    // at a time, as far as they can.
    void OneByOne(size_t first)
    {
        std::vector<std::pair<std::string, std::string>> rest;
        for (size_t i = first; i < held_.size(); ++i)
            rest.emplace_back(held_[i]->from, held_[i]->to);
        held_.clear();
        for (const auto& [from, to] : rest)
            if (!MoveAcrossFileSystems(from, to)) {
                Fail(from);
                return;
            }
    }

    // Below this many held copies, a flush of each and of their folders
    // costs less than one of the whole file system.
    static constexpr size_t kOneFlushFrom = 4;

    std::vector<std::unique_ptr<CopyAside>> held_;
    std::vector<std::shared_ptr<Folder>> named_;   // folders with names not yet flushed
    std::map<std::string, std::shared_ptr<Folder>> folders_;
    bool grouping_ = false;
    size_t limit_ = 1;
    long long bytes_ = 0;
    bool failed_ = false;
    std::string failedSource_;
};

FileSystem::FileSystem() : moves_(std::make_unique<MoveGroup>()) {}
FileSystem::~FileSystem() = default;

bool FileSystem::FolderExists(const std::string& path) { return ::FolderExists(path); }
bool FileSystem::FileExists(const std::string& path) { return moves_->Holds(path) || ::FileExists(path); }
bool FileSystem::ForceDirectories(const std::string& path) { return ::ForceDirectories(path); }
void FileSystem::RemoveEmptyFolder(const std::string& path)
{
    if (Usable(path))
        ::rmdir(path.c_str());
}
bool FileSystem::MoveFile(const std::string& from, const std::string& to)
{
    return moves_->Move(from, to);
}

void FileSystem::BeginMoves() { moves_->Begin(); }
bool FileSystem::FinishMoves(std::string& failed) { return moves_->Finish(failed); }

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
