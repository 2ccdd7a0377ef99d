#pragma once
// Clears a range of 16-bit values, for arrays that are reused rather than
// reallocated (the mesh builder's per-level tables, the road data reader).

#include <cstdint>

namespace cvn {

// Sets first..last (exclusive) to 0 and returns last.
std::uint16_t* ZeroFillRange(std::uint16_t* first, std::uint16_t* last);

} // namespace cvn
