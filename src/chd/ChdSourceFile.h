#pragma once
// The CHD file itself: an open file descriptor read at 64-bit offsets.

#include <cstdint>
#include <span>
#include <string>

namespace cvn {

class ChdSourceFile
{
public:
    // Opens read-only; throws ChdFailure (FileNotFound, ReadError).
    explicit ChdSourceFile(const std::string& path);
    ~ChdSourceFile();
    ChdSourceFile(const ChdSourceFile&) = delete;
    ChdSourceFile& operator=(const ChdSourceFile&) = delete;

    uint64_t Size() const { return size_; }

    // True when [offset, offset + length) lies inside the file.
    bool Holds(uint64_t offset, uint64_t length) const
    {
        return offset <= size_ && length <= size_ - offset;
    }

    // Fills `target` from `offset`; throws ChdFailure (Truncated when the
    // range runs past the end, ReadError when the system read fails).
    void ReadAt(uint64_t offset, std::span<uint8_t> target) const;

private:
    int fd_ = -1;
    uint64_t size_ = 0;
};

} // namespace cvn
