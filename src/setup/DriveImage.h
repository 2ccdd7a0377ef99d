#pragma once
// A copy of the arcade machine's hard drive, read as one run of bytes
// whichever form the copy has (a CHD file or a raw copy). The concrete image
// opens in its constructor and closes in its destructor.

#include <cstdint>
#include <filesystem>
#include <span>

namespace cvn {

class DriveImage
{
public:
    virtual ~DriveImage() = default;
    DriveImage(const DriveImage&) = delete;
    DriveImage& operator=(const DriveImage&) = delete;

    // Copies `length` bytes of the drive from byte `offset` into `target`.
    // A range past the end of the drive throws; so does a target shorter than
    // `length` (std::invalid_argument). A length of 0 copies nothing.
    virtual void Read(std::span<uint8_t> target, uint64_t offset, uint64_t length) = 0;

    // The drive's size in bytes.
    virtual uint64_t Size() const = 0;

    const std::filesystem::path& Path() const { return path_; }

protected:
    explicit DriveImage(std::filesystem::path path) : path_(std::move(path)) {}

    virtual void Open() = 0;
    virtual void Close() = 0;

    // Throws std::invalid_argument when `target` cannot take `length` bytes.
    static void CheckTarget(std::span<uint8_t> target, uint64_t length);

private:
    std::filesystem::path path_;
};

} // namespace cvn
