/*
 * Implements plain file access over POSIX calls: a move-only descriptor owner, reads that retry on
 * EINTR and stop at end of file, writes that loop until every byte is out, and whole-file
 * replacement. ReplaceFileContent resolves a link and checks that an existing target is a regular
 * file it can open for writing. It then fills a hidden temporary from CreateTempBeside, carries
 * over mode and owner, flushes, renames it over the target and flushes the folder.
 * OverwriteInPlace is the fallback when the folder refuses new names. errno carries the reason for
 * each failure back to callers.
 */
#include "platform/file_io.h"

#include <cerrno>
#include <cstdlib>
#include <random>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept
{
    // Without this check, self-assignment would close the descriptor and then take back -1, losing
    // it.
    if (this != &other) {
        Close();
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

void FileDescriptor::Reset(int fd)
{
    Close();
    fd_ = fd;
}

int FileDescriptor::Release()
{
    return std::exchange(fd_, -1);
}

bool FileDescriptor::Close()
{
    // A released, moved-from or never-opened descriptor (-1) counts as closed successfully, so the
    // destructor then does nothing.
    if (fd_ < 0)
        return true;
    const int rc = ::close(fd_);
    // Cleared whether or not close succeeded, so the destructor never calls close a second time on
    // this number.
    fd_ = -1;
    return rc == 0;
}

FileDescriptor OpenForReading(const std::string& path)
{
    // c_str() would end at the embedded NUL and open a shorter path; ENOENT makes this look like a
    // missing file to callers that check errno.
    if (path.find('\0') != std::string::npos) {
        errno = ENOENT;
        return FileDescriptor();
    }
    return FileDescriptor(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
}

std::optional<uint64_t> RegularFileSize(int fd)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return static_cast<uint64_t>(st.st_size);
}

bool PathExists(const std::string& path)
{
    struct stat st {};
    return path.find('\0') == std::string::npos && ::stat(path.c_str(), &st) == 0;
}

std::optional<std::string> ReadRegularFile(const std::string& path, uint64_t limit)
{
    const FileDescriptor file = OpenForReading(path);
    if (!file.ok())
        return std::nullopt;
    const std::optional<uint64_t> size = RegularFileSize(file.get());
    // errno tells the refusals apart: EFBIG for a regular file over the limit, EINVAL for a failed
    // fstat or a file that is not regular.
    if (!size || *size > limit) {
        errno = size ? EFBIG : EINVAL;
        return std::nullopt;
    }
    std::string content;
    // The fstat size is only a hint; the loop still reads to end of file, because the file can
    // change size meanwhile.
    content.reserve(static_cast<size_t>(*size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(file.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            return content;
        // content never exceeds limit, so the subtraction cannot wrap; e.g. limit 100 with 90
        // bytes held refuses a 20-byte read.
        if (static_cast<uint64_t>(n) > limit - content.size()) {
            errno = EFBIG;
            return std::nullopt;   // grew past the limit while being read
        }
        content.append(buffer, static_cast<size_t>(n));
    }
}

size_t ReadAt(int fd, void* out, size_t len, uint64_t pos)
{
    auto* bytes = static_cast<char*>(out);
    size_t done = 0;
    while (done < len) {
        // pread leaves the descriptor's file offset untouched and takes the position from pos +
        // done.
        const ssize_t n = ::pread(fd, bytes + done, len - done, static_cast<off_t>(pos + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
        // A short read of a regular file is its end: no second call to learn that.
        if (done < len)
            break;
    }
    return done;
}

bool WriteAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;   // ENOSPC, EIO, EDQUOT ...
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

std::string RandomTag(size_t length)
{
    static const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    // Seeded once from random_device; every later call shares this generator.
    static std::mt19937 generator{std::random_device{}()};
    // sizeof kChars counts the terminating NUL, so the 62 characters take indices 0 to sizeof - 2.
    std::uniform_int_distribution<int> pick(0, static_cast<int>(sizeof kChars) - 2);
    std::string tag(length, 'x');
    for (char& c : tag)
        c = kChars[pick(generator)];
    return tag;
}

namespace {

std::string FolderOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    // E.g. "/a" gives "/", "a/b/c" gives "a/b", and "c" (the earlier branch) gives ".".
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string BaseNameOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

FileDescriptor CreateTempBeside(const std::string& target, std::string& tempPath)
{
    const std::string stem = FolderOf(target) + "/." + BaseNameOf(target) + ".tmp-";
    // O_EXCL refuses an existing name; only EEXIST tries another tag, at most 100 times, and any
    // other error returns the failed descriptor with errno set.
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempPath = stem + RandomTag(9);
        const int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return FileDescriptor(fd);
    }
    return FileDescriptor();
}

namespace {

// Not atomic: only for a file whose folder refuses the temporary file.
bool OverwriteInPlace(const std::string& target, std::string_view bytes)
{
    FileDescriptor file(::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK));
    if (!file.ok())
        return false;
    // The size lookup doubles as a check that the target is still a regular file.
    bool ok = RegularFileSize(file.get()).has_value();
    ok = ok && ::ftruncate(file.get(), 0) == 0 && WriteAll(file.get(), bytes) && ::fsync(file.get()) == 0;
    // Close runs even after a failed step, so the descriptor always goes, and its own result
    // counts.
    ok = file.Close() && ok;
    return ok;
}

} // namespace

bool ReplaceFileContent(const std::string& path, std::string_view bytes)
{
    std::string target = path;
    struct stat st {};
    // If realpath fails, target stays the link path, so the rename replaces the link itself.
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        if (char* resolved = ::realpath(path.c_str(), nullptr)) {
            target = resolved;
            std::free(resolved);
        }
    }
    const bool exists = ::stat(target.c_str(), &st) == 0;
    if (exists) {
        if (S_ISDIR(st.st_mode)) {
            errno = EISDIR;
            return false;
        }
        if (!S_ISREG(st.st_mode)) {
            errno = EINVAL;
            return false;
        }
        // A read-only file stays unwritten even though its folder would let us replace it.
        const int probe = ::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK);
        if (probe < 0)
            return false;
        ::close(probe);
    }

    std::string tempPath;
    FileDescriptor temp = CreateTempBeside(target, tempPath);
    if (!temp.ok()) {
        // A folder that takes no new names may still hold a file that takes writes.
        if (exists && (errno == EACCES || errno == EPERM))
            return OverwriteInPlace(target, bytes);
        return false;
    }
    bool ok = WriteAll(temp.get(), bytes);
    if (ok && exists) {
        // st still holds the target's stat from the existence check.
        ok = ::fchmod(temp.get(), st.st_mode & 07777) == 0;
        if (ok && (st.st_uid != ::geteuid() || st.st_gid != ::getegid()))
            (void)!::fchown(temp.get(), st.st_uid, st.st_gid); // only root may; others keep their own
    }
    ok = ok && ::fsync(temp.get()) == 0;
    ok = temp.Close() && ok;
    ok = ok && ::rename(tempPath.c_str(), target.c_str()) == 0;
    if (!ok) {
        // Saved because unlink may overwrite errno from the step that failed.
        const int saved = errno;
        ::unlink(tempPath.c_str());
        errno = saved;
        return false;
    }
    // The folder flush makes the rename durable; its outcome does not change the result, as the
    // new content is already in place.
    const FileDescriptor folder(::open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.ok())
        ::fsync(folder.get());
    return true;
}
