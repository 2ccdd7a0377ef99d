#pragma once
// One open CHD hard-disk image: its header, its hunk map and a decoder for
// each codec the header names. Failures throw ChdFailure.

#include "chd/ChdCodec.h"
#include "chd/ChdHeader.h"
#include "chd/ChdMap.h"
#include "chd/ChdSourceFile.h"

#include <array>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace cvn {

class ChdFile
{
public:
    explicit ChdFile(const std::string& path);

    const ChdHeader& Header() const { return header_; }

    // Fills the first hunkBytes bytes of `hunk` with hunk `number`.
    void ReadHunk(uint32_t number, std::span<uint8_t> hunk);

private:
    ChdSourceFile file_;
    ChdHeader header_;
    std::array<std::unique_ptr<ChdCodec>, kChdCodecSlots> codecs_;
    std::vector<ChdMapEntry> map_;
    std::vector<uint8_t> stored_;
};

} // namespace cvn
