#pragma once
// A drive image in a CHD file. Each read decodes every hunk it touches into
// the one hunk buffer, unless the buffer already holds that hunk; nothing
// else is cached and nothing is read ahead.

#include "chd/ChdReader.h"
#include "setup/DriveImage.h"

#include <optional>
#include <vector>

namespace cvn {

class ChdDriveImage final : public DriveImage
{
public:
    // Opens the image; a file that is not a readable CHD throws
    // std::filesystem::filesystem_error with the reader's text, the path and
    // the input/output error code.
    explicit ChdDriveImage(std::filesystem::path path);
    ~ChdDriveImage() override;

    void Read(std::span<uint8_t> target, uint64_t offset, uint64_t length) override;
    // The logical size the header gives (as an extracted raw image would be),
    // not the hunks' bytes: a range past it is refused.
    uint64_t Size() const override;

private:
    void Open() override;
    void Close() override;
    // The reader's refusals leave the drive image as file-system errors.
    [[noreturn]] void Fail(ChdError error) const;
    template <typename Action> void Guarded(Action&& action) const;
    // Hunk `hunk` into the hunk buffer.
    void LoadHunk(uint32_t hunk);

    std::optional<ChdReader> chd_;
    const ChdHeader* header_ = nullptr;
    std::vector<uint8_t> hunk_;
    // The hunk the buffer holds, if any.
    std::optional<uint32_t> bufferedHunk_;
};

} // namespace cvn
