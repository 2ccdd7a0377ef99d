#pragma once
// The uniform blocks of the polygon instances: the corners with their texture
// coordinates and the colour with its alpha. A changed record is owed to every
// frame slot, and written into a slot's buffer only while that slot's frame is
// recorded: the other slot's buffer may still be read by its frame.

#include "render/ShaderBlocks.h"
#include "render/SwapChainChoices.h"
#include "scene/BlockSpan.h"
#include "scene/PolyInstances.h"

#include <array>
#include <bitset>
#include <cstdint>
#include <span>

namespace cvn {

[[nodiscard]] PolyUbo MakePolyUbo(const PolyInstance& record);

// The records each frame slot's buffer has not had since they changed.
using PolyOwed = std::array<std::bitset<kPolyRecords>, MaxFramesInFlight>;

// Owes every changed record of the span to all slots and clears its changed
// byte, then writes the records owed to slot into its blocks; returns whether
// anything was written.
bool WritePolyBlocks(std::span<PolyInstance> records, PolyOwed& owed, std::uint32_t slot,
                     BlockSpan blocks);

// Vertices drawn for a record: two windings of each triangle (6 for a
// triangle, 12 for a quad); 0 for anything else.
[[nodiscard]] std::uint32_t PolyDrawVertexCount(std::int16_t vertexCount);

} // namespace cvn
