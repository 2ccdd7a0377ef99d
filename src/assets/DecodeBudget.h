#pragma once
// How many bytes of its file a loader has read to decode. Records may point
// at the same bytes (texture records at one run of texels, object levels at
// one array), so without a bound a small file could be decoded again and
// again into gigabytes. Undamaged data is read about once; a loader may read
// its file a few times over and is refused past that. What it decodes is
// bounded with it: at most four bytes of RGBA per texel byte, and records of
// their own size for object arrays.

#include "assets/AssetFile.h"

#include <cstdint>
#include <string_view>

namespace cvn {

class DecodeBudget
{
public:
    // How many times over a loader may read its file to decode.
    static constexpr std::uint64_t kReadsOfTheFile = 4;

    // Counts `bytes` more read from `file` for `what`; past the bound it
    // raises std::runtime_error "<path>: <what> ...", counting nothing.
    void Spend(const AssetFile& file, std::uint64_t bytes, std::string_view what);

private:
    std::uint64_t spent_ = 0;
};

} // namespace cvn
