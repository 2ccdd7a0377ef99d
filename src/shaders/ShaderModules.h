#pragma once
// The embedded SPIR-V modules of the three shader programs, built from the
// GLSL sources beside this header.

#include <span>

namespace cvn {

extern const std::span<const unsigned char> kBlitVertexSpirv;
extern const std::span<const unsigned char> kBlitFragmentSpirv;
extern const std::span<const unsigned char> kWorldQuadVertexSpirv;
extern const std::span<const unsigned char> kWorldQuadFragmentSpirv;
extern const std::span<const unsigned char> kModelVertexSpirv;
extern const std::span<const unsigned char> kModelFragmentSpirv;

} // namespace cvn
