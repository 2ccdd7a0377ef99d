#pragma once
// A drive image that is a byte-for-byte copy of the drive.

#include "setup/DriveImage.h"

#include <fstream>

namespace cvn {

class RawDriveImage final : public DriveImage
{
public:
    // Opens the file; failure throws std::ios_base::failure naming the file.
    explicit RawDriveImage(std::filesystem::path path);
    ~RawDriveImage() override;

    // A range past the end of the file, or a failed read, throws
    // std::ios_base::failure naming the file.
    void Read(std::span<uint8_t> target, uint64_t offset, uint64_t length) override;
    // The file's size when it was opened (a failure to learn it throws the
    // file-system error of "file_size" from the constructor).
    uint64_t Size() const override;

private:
    void Open() override;
    void Close() override;

    std::ifstream stream_;
    uint64_t size_ = 0;
};

} // namespace cvn
