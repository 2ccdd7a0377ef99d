#pragma once
// A run of fixed-stride uniform blocks: a mapped per-frame buffer, or plain
// memory in tests. Writes past its end are dropped, never made.

#include <cstddef>
#include <cstring>
#include <span>

namespace cvn {

struct BlockSpan
{
    std::span<std::byte> bytes;
    std::size_t stride = 0;

    [[nodiscard]] std::size_t Count() const { return stride == 0 ? 0 : bytes.size() / stride; }

    // False (nothing written) for an index past the end.
    template <typename Block> bool Write(std::size_t index, const Block& block)
    {
        if (index >= Count() || sizeof(Block) > stride) {
            return false;
        }
        std::memcpy(bytes.data() + index * stride, &block, sizeof(Block));
        return true;
    }

    template <typename Block> [[nodiscard]] Block Read(std::size_t index) const
    {
        Block block{};
        if (index < Count() && sizeof(Block) <= stride) {
            std::memcpy(&block, bytes.data() + index * stride, sizeof(Block));
        }
        return block;
    }
};

} // namespace cvn
