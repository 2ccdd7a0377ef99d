#pragma once
// The CHD image reader: CHD version 5 hard-disk images, read-only and without
// a parent, in the small set of calls the drive image uses. Hunks are
// decoded with the codecs none, zlib, lzma, huff and flac; hunks that copy
// another hunk of the file are followed. Every hunk whose map entry carries a
// CRC is checked. Versions 1 to 4, images that need a parent, and other
// codecs are refused with their own result code.

#include "chd/ChdError.h"
#include "chd/ChdHeader.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

namespace cvn {

class ChdFile;

struct ChdFileCloser
{
    void operator()(ChdFile* chd) const noexcept;
};
// An open image; closed when the handle is reset or destroyed.
using ChdHandle = std::unique_ptr<ChdFile, ChdFileCloser>;

enum class ChdOpenMode
{
    ReadOnly = 1,
};

// Opens the image at a UTF-8 path. On success `handle` holds it and the
// result is ChdError::None; on failure `handle` is left empty.
ChdError chd_open(std::string_view path, ChdOpenMode mode, ChdHandle& handle);

// The image's header, valid until the handle is closed.
const ChdHeader& chd_get_header(const ChdFile& chd);

// Fills `buffer` (at least one hunk long) with hunk `hunk`.
ChdError chd_read(ChdFile& chd, uint32_t hunk, std::span<uint8_t> buffer);

void chd_close(ChdHandle& handle);

} // namespace cvn
