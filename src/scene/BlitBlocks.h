#pragma once
// The uniform blocks of the blits: each shown blit's corners in normalised
// device coordinates (top left, top right, bottom left, bottom right as seen
// on screen) and their texture coordinates, at the blit's list position.

#include "render/ShaderBlocks.h"
#include "scene/Blits.h"
#include "scene/BlockSpan.h"

#include <cstdint>
#include <list>

namespace cvn {

// One buffer holds this many blits; later ones are neither written nor drawn.
inline constexpr std::uint32_t kMaxDrawnBlits = 1000;

// texture: the blit's own, or the missing texture's when it has none.
[[nodiscard]] BlitUbo MakeBlitUbo(const BlitSprite& sprite, const BlitTextureSize& texture);

// Writes the block of every blit not hidden in its render copy among the first kMaxDrawnBlits at
// its list position; missing: the size of the texture drawn for a blit without one.
void WriteBlitBlocks(const std::list<BlitPtr>& blits, BlockSpan blocks,
                     const BlitTextureSize& missing);

} // namespace cvn
