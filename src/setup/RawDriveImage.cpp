#include "setup/RawDriveImage.h"

#include <fmt/format.h>
#include <fmt/std.h>

#include <limits>

namespace cvn {

RawDriveImage::RawDriveImage(std::filesystem::path path) : DriveImage(std::move(path))
{
    Open();
}

RawDriveImage::~RawDriveImage()
{
    Close();
}

void RawDriveImage::Open()
{
    std::ifstream stream(Path(), std::ios::binary);
    if (!stream.is_open()) {
        throw std::ios_base::failure(fmt::format("Cannot open the drive image {}", Path()));
    }
    stream_ = std::move(stream);
    stream_.exceptions(std::ios::failbit | std::ios::badbit);
    // Taken once: the image is read block by block, and a copy of a drive
    // does not change size while it is read.
    size_ = std::filesystem::file_size(Path());
}

void RawDriveImage::Close()
{
    // Closing a stream that reads only cannot lose data; a failure here has
    // nothing left to report.
    stream_.exceptions(std::ios::goodbit);
    stream_.close();
}

uint64_t RawDriveImage::Size() const
{
    return size_;
}

void RawDriveImage::Read(std::span<uint8_t> target, uint64_t offset, uint64_t length)
{
    CheckTarget(target, length);
    if (length == 0) {
        return;
    }
    if (offset > size_ || length > size_ - offset ||
        length > uint64_t{std::numeric_limits<std::streamsize>::max()}) {
        throw std::ios_base::failure(
            fmt::format("Reading {} bytes at byte {} runs past the end of the drive image {} "
                        "({} bytes)",
                        length, offset, Path(), size_));
    }
    try {
        stream_.seekg(static_cast<std::streamoff>(offset));
        stream_.read(reinterpret_cast<char*>(target.data()), static_cast<std::streamsize>(length));
    } catch (const std::ios_base::failure& failure) {
        // Keep the stream usable for the next read.
        stream_.clear();
        throw std::ios_base::failure(
            fmt::format("Cannot read the drive image {}: {}", Path(), failure.what()),
            failure.code());
    }
}

} // namespace cvn
