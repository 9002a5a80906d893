#include "exif/exif_file.h"

#include "platform/file_io.h"

bool TExifFile::Open(const std::string& path)
{
    Close();
    fd_ = OpenForReading(path);
    if (!fd_.ok())
        return false;
    if (head_.size() != kFirstRead)
        head_.resize(kFirstRead);
    if (block_.size() != kBlock)
        block_.resize(kBlock);
    headLen_ = 0;
    headRead_ = false;
    blockPos_ = 0;
    blockLen_ = 0;
    size_ = -1;
    return true;
}

void TExifFile::Close()
{
    fd_.Close();
    headLen_ = 0;
    headRead_ = false;
    blockLen_ = 0;
    size_ = -1;
    std::vector<uint8_t>().swap(large_);
}

void TExifFile::ReadHead()
{
    headRead_ = true;
    headLen_ = ReadAt(fd_.get(), head_.data(), kFirstRead, 0);
    if (headLen_ > 0 && headLen_ < kFirstRead)
        size_ = static_cast<int64_t>(headLen_);
}

uint64_t TExifFile::BlockStart(uint64_t pos, uint64_t len)
{
    // From the page the bytes start in, so values just before a directory
    // come from the same block.
    const uint64_t start = pos & ~static_cast<uint64_t>(kFirstRead - 1);
    return pos - start + len > kBlock ? pos : start;
}

bool TExifFile::Fill(uint64_t pos, size_t size)
{
    blockPos_ = pos;
    blockLen_ = ReadAt(fd_.get(), block_.data(), size, pos);
    if (blockLen_ > 0 && blockLen_ < size) {
        // A short read of a regular file is its end; anything else (a read
        // error, a pipe) is treated the same way: nothing more is there.
        size_ = static_cast<int64_t>(pos + blockLen_);
    }
    return blockLen_ > 0;
}

bool TExifFile::KnowSize()
{
    if (size_ >= 0)
        return true;
    const std::optional<uint64_t> size = RegularFileSize(fd_.get());
    if (!size)
        return false;
    size_ = static_cast<int64_t>(*size);
    return true;
}

bool TExifFile::Holds(uint64_t pos, uint64_t len)
{
    if (!fd_.ok())
        return false;
    if ((pos <= headLen_ && len <= headLen_ - pos) || InBlock(pos, len))
        return true;
    if (size_ < 0 && headRead_ && blockLen_ == 0 && len <= kBlock) {
        // While the block is unused, reading it answers for a system call
        // as asking for the size would, and the walk mostly goes on there.
        Fill(BlockStart(pos, len), kBlock);
        if (InBlock(pos, len))
            return true;
    }
    if (KnowSize())
        return pos <= static_cast<uint64_t>(size_) && len <= static_cast<uint64_t>(size_) - pos;
    if (len == 0)
        return true;
    uint8_t last;
    return ReadAt(fd_.get(), &last, 1, pos + len - 1) == 1;
}

const uint8_t* TExifFile::FetchBytes(uint64_t pos, size_t len)
{
    if (!fd_.ok())
        return nullptr;
    if (!headRead_) {
        ReadHead();
        if (pos < headLen_ && len <= headLen_ - pos)
            return head_.data() + pos;
    }
    if (InBlock(pos, len))
        return block_.data() + (pos - blockPos_);
    if (size_ >= 0 && (pos > static_cast<uint64_t>(size_) || len > static_cast<uint64_t>(size_) - pos))
        return nullptr;
    if (len <= kBlock) {
        Fill(BlockStart(pos, len), kBlock);
        return InBlock(pos, len) ? block_.data() + (pos - blockPos_) : nullptr;
    }
    // Longer than a block: allocate only what the file really holds.
    if (!Holds(pos, len))
        return nullptr;
    large_.resize(len);
    if (ReadAt(fd_.get(), large_.data(), len, pos) != len)
        return nullptr;
    return large_.data();
}
