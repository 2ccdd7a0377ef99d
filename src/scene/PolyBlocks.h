#pragma once
// The uniform blocks of the polygon instances: the corners with their texture
// coordinates and the colour with its alpha. A changed record is written into
// the buffers of both frame slots, so neither slot draws an old block.

#include "render/ShaderBlocks.h"
#include "scene/BlockSpan.h"
#include "scene/PolyInstances.h"

#include <cstdint>
#include <span>

namespace cvn {

[[nodiscard]] PolyUbo MakePolyUbo(const PolyInstance& record);

// Writes every changed record of the span into each slot's blocks
// and clears its changed byte; returns whether anything was written.
bool WritePolyBlocks(std::span<PolyInstance> records, std::span<BlockSpan> slots);

// Vertices drawn for a record: two windings of each triangle (6 for a
// triangle, 12 for a quad); 0 for anything else.
[[nodiscard]] std::uint32_t PolyDrawVertexCount(std::int16_t vertexCount);

} // namespace cvn
