/*
 * Converts the sound processor's float word to IEEE single precision by rebuilding its bits. The
 * exponent is rebiased and the sign moved to bit 31. The fraction is kept, or taken from the
 * negated word for negatives, and results below the normal range become denormals.
 */
#include "audio/TiFloat.h"

#include <bit>

namespace cvn {
namespace {

constexpr uint32_t kZeroExponent = 0x80;
constexpr uint32_t kSignBit = 0x800000;
constexpr uint32_t kFractionMask = 0x7FFFFF;
constexpr uint32_t kExponentBias = 127;
constexpr uint32_t kExponentMask = 0xFF;
constexpr int kExponentShift = 24;
constexpr int kIeeeExponentShift = 23;
constexpr int kIeeeSignShift = 31;
constexpr uint32_t kDenormalLeadingBit = 0x400000;
constexpr uint32_t kRoundBits = 3;

} // namespace

float TiFloatToFloat(uint32_t word)
{
    const uint32_t exponent = word >> kExponentShift;
    if (exponent == kZeroExponent) {
        return 0.0f;
    }
    const uint32_t sign = (word & kSignBit) != 0 ? 1 : 0;
    const uint32_t fraction = sign == 0 ? word & kFractionMask : (0u - word) & kFractionMask;
    uint32_t biased = (exponent + kExponentBias) & kExponentMask;
    // A negative with zero fraction is −2·2^e = −1·2^(e+1), so its exponent rises by one. For
    // example, 0x01800000 gives biased 129 and the value −4.
    if (sign == 1 && (word & kFractionMask) == 0) {
        ++biased;
    }
    uint32_t bits = sign << kIeeeSignShift;
    if (biased != 0) {
        bits |= (biased << kIeeeExponentShift) | fraction;
    } else {
        // Reached when e is −127. The hidden bit becomes bit 22 and the fraction is halved,
        // rounding up when both of its low bits are set.
        uint32_t mantissa = (fraction >> 1) | kDenormalLeadingBit;
        if ((fraction & kRoundBits) == kRoundBits) {
            ++mantissa;
        }
        bits |= mantissa;
    }
    return std::bit_cast<float>(bits);
}

} // namespace cvn
