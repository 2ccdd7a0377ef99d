#pragma once
// The sound processor's own 32-bit floating-point format: bits 31..24 the
// exponent e (two's complement), bit 23 the sign s, bits 22..0 the fraction f;
// the value is (1 + f/2^23)·2^e for s = 0 and (-2 + f/2^23)·2^e for s = 1;
// e = -128 means 0.

#include <cstdint>

namespace cvn {

// Bit for bit as the sound board's converter: negatives take the fraction of
// the negated word, the small values round into IEEE denormals, and
// 0x7F800000 gives minus infinity.
[[nodiscard]] float TiFloatToFloat(uint32_t word);

} // namespace cvn
