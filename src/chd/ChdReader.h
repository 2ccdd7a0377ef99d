#pragma once
// The CHD image reader: one CHD version 5 hard-disk image, read-only and
// without a parent, with its header, its hunk map and a decoder for each codec
// the header names (none, zlib, lzma, huff, flac). Hunks that copy another hunk
// of the file are followed; every hunk whose map entry carries a CRC is checked.
// Versions 1 to 4, images that need a parent and other codecs are refused.
// Every failure throws ChdFailure, which carries its ChdError.

#include "chd/ChdCodec.h"
#include "chd/ChdError.h"
#include "chd/ChdHeader.h"
#include "chd/ChdMap.h"
#include "chd/ChdSourceFile.h"

#include <array>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace cvn {

class ChdReader
{
public:
    // Opens the image at a UTF-8 path.
    explicit ChdReader(const std::string& path);
    ChdReader(const ChdReader&) = delete;
    ChdReader& operator=(const ChdReader&) = delete;

    const ChdHeader& Header() const { return header_; }

    // Fills the first hunkBytes bytes of `hunk` with hunk `number`; a number at
    // or past the hunk count and a buffer shorter than a hunk are refused.
    void ReadHunk(uint32_t number, std::span<uint8_t> hunk);

private:
    ChdSourceFile file_;
    ChdHeader header_;
    std::array<std::unique_ptr<ChdCodec>, kChdCodecSlots> codecs_;
    std::vector<ChdMapEntry> map_;
    std::vector<uint8_t> stored_;
};

} // namespace cvn
