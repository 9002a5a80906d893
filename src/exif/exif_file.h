#pragma once
// Read-only access to one image file through a block buffer: the few places
// the EXIF reader looks at are served from one or two reads, the picture
// data is never touched.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/file_io.h"

class TExifFile {
public:
    TExifFile() = default;
    ~TExifFile() { Close(); }
    TExifFile(const TExifFile&) = delete;
    TExifFile& operator=(const TExifFile&) = delete;

    bool Open(const std::string& path);
    void Close();
    bool IsOpen() const { return fd_.ok(); }

    // `len` bytes at `pos`, or nullptr when the file ends before pos + len
    // (or cannot be read). The pointer is valid until the next call.
    const uint8_t* Bytes(uint64_t pos, size_t len)
    {
        if (pos < headLen_ && len <= headLen_ - pos)
            return head_.data() + pos;
        return FetchBytes(pos, len);
    }
    // Whether the file holds `len` bytes at `pos`, without reading them
    // when the file size tells.
    bool Holds(uint64_t pos, uint64_t len);

private:
    const uint8_t* FetchBytes(uint64_t pos, size_t len);
    void ReadHead();
    // Where a block holding `len` bytes at `pos` starts.
    static uint64_t BlockStart(uint64_t pos, uint64_t len);
    bool Fill(uint64_t pos, size_t size);
    bool KnowSize();
    bool InBlock(uint64_t pos, uint64_t len) const
    {
        return pos >= blockPos_ && pos - blockPos_ <= blockLen_ && len <= blockLen_ - (pos - blockPos_);
    }

    // The first read is small: the segment search and, in most files, the
    // whole walk fit in it. It stays for the whole walk, as directories
    // further on often point back to values near the start; later reads
    // fetch larger blocks.
    static constexpr size_t kFirstRead = 4 * 1024;
    static constexpr size_t kBlock = 16 * 1024;
    FileDescriptor fd_;
    std::vector<uint8_t> head_;       // kFirstRead bytes once used
    size_t headLen_ = 0;
    bool headRead_ = false;
    std::vector<uint8_t> block_;      // kBlock bytes once used
    uint64_t blockPos_ = 0;
    size_t blockLen_ = 0;
    int64_t size_ = -1;              // file size once known
    std::vector<uint8_t> large_;     // a value longer than a block (bounded by the file size)
};
