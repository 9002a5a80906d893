#pragma once
// Plain file access through the operating system, in one place: the owner of
// an open descriptor, whole-file and positional reads, complete writes, and
// replacing a file's bytes in one step.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Owns an open file descriptor and closes it once.
class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() { Close(); }
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return fd_; }
    bool ok() const { return fd_ >= 0; }
    void Reset(int fd = -1);
    // Gives the descriptor up without closing it.
    int Release();
    // close() can report a failed write-back (NFS, quota), so its result counts.
    bool Close();

private:
    int fd_ = -1;
};

// Opens a file for reading. A FIFO or device does not block the open, and a
// path with a NUL inside (which the kernel would read shorter) is refused.
FileDescriptor OpenForReading(const std::string& path);

// The size of the open file when it is a regular file.
std::optional<uint64_t> RegularFileSize(int fd);

// Whether anything has this name (a dangling link counts).
bool PathExists(const std::string& path);

// The whole of a regular file of at most `limit` bytes. Nothing when it is
// missing (errno ENOENT), no regular file, larger, or unreadable.
std::optional<std::string> ReadRegularFile(const std::string& path, uint64_t limit = UINT64_MAX);

// Up to `len` bytes at `pos` into `out`; fewer only at the end of the file or
// on an error. A short read of a regular file is its end, so it stops there.
size_t ReadAt(int fd, void* out, size_t len, uint64_t pos);

// Writes every byte, going on after interrupted or partial writes.
bool WriteAll(int fd, std::string_view bytes);

// Random letters and digits for a temporary name.
std::string RandomTag(size_t length);

// A fresh hidden file beside `target` ("." + its name + ".tmp-" + tag), open
// for writing; its path goes to tempPath.
FileDescriptor CreateTempBeside(const std::string& target, std::string& tempPath);

// Replaces the file at path with bytes so that a crash never leaves it half
// written: a temporary file in the same folder, flushed, renamed over it. The
// existing file must be writable itself; its permissions carry over. A link
// is followed, so the file it names is replaced. When the folder refuses the
// temporary file but the file itself takes writes, the file is rewritten in
// place (truncated, written, flushed). False (errno set) on failure; a failed
// replacement leaves the old file and no temporary behind.
bool ReplaceFileContent(const std::string& path, std::string_view bytes);
