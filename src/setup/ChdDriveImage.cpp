#include "setup/ChdDriveImage.h"

#include <algorithm>
#include <cerrno>
#include <new>
#include <string>
#include <system_error>

namespace cvn {

ChdDriveImage::ChdDriveImage(std::filesystem::path path) : DriveImage(std::move(path))
{
    Open();
}

ChdDriveImage::~ChdDriveImage()
{
    Close();
}

void ChdDriveImage::Fail(ChdError error) const
{
    throw std::filesystem::filesystem_error(std::string(ChdErrorText(error)), Path(),
                                            std::error_code(EIO, std::generic_category()));
}

template <typename Action> void ChdDriveImage::Guarded(Action&& action) const
{
    try {
        action();
    } catch (const ChdFailure& failure) {
        Fail(failure.Code());
    } catch (const std::bad_alloc&) {
        Fail(ChdError::OutOfMemory);
    }
}

void ChdDriveImage::Open()
{
    // The native narrow form of a path is UTF-8 on this platform.
    Guarded([&] { chd_.emplace(Path().string()); });
    header_ = &chd_->Header();
    hunk_.resize(header_->hunkBytes);
}

void ChdDriveImage::Close()
{
    chd_.reset();
    header_ = nullptr;
    bufferedHunk_.reset();
}

uint64_t ChdDriveImage::Size() const
{
    return header_->logicalBytes;
}

void ChdDriveImage::LoadHunk(uint32_t hunk)
{
    // The file system reads a block at a time, mostly from the hunk it read
    // last, so that hunk stays decoded: a 16 MiB hunk is decoded once, not
    // once per 512-byte block.
    if (bufferedHunk_ == hunk) {
        return;
    }
    bufferedHunk_.reset(); // a failed decode leaves the buffer undefined
    Guarded([&] { chd_->ReadHunk(hunk, hunk_); });
    bufferedHunk_ = hunk;
}

void ChdDriveImage::Read(std::span<uint8_t> target, uint64_t offset, uint64_t length)
{
    CheckTarget(target, length);
    if (length == 0) {
        return;
    }
    // Checked before anything is copied. The last hunk may run past the
    // logical size; its tail holds whatever the image's maker left there and
    // is not part of the drive.
    if (offset > Size() || length > Size() - offset) {
        Fail(ChdError::HunkOutOfRange);
    }
    const uint64_t hunkBytes = header_->hunkBytes;
    const uint64_t end = offset + length;
    auto out = target.begin();
    for (uint64_t hunk = offset / hunkBytes; hunk <= (end - 1) / hunkBytes; ++hunk) {
        LoadHunk(static_cast<uint32_t>(hunk));
        uint64_t hunkStart = hunk * hunkBytes;
        uint64_t from = std::max(offset, hunkStart) - hunkStart;
        uint64_t to = std::min(end, hunkStart + hunkBytes) - hunkStart;
        out = std::copy(hunk_.begin() + static_cast<std::ptrdiff_t>(from),
                        hunk_.begin() + static_cast<std::ptrdiff_t>(to), out);
    }
}

} // namespace cvn
