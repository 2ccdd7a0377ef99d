/*
 * Places a sound with fixed tables and bit arithmetic: a 65-point attenuation curve indexed by
 * distance times the inverse radius, a 129-entry quarter sine for the cosine, and decoding of
 * positions and priorities from raw words. The sine table is the only shared state. It is built
 * once on first use, so the functions may be called in any order.
 */
#include "audio/SoundPlacement.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace cvn {
namespace {

constexpr std::size_t kDistancePoints = 65;
constexpr float kLastInterpolatedPoint = 64.0f;

// The values fall from 1.5 at point 0 to near zero at point 64. Point 64 is read only as the upper
// end of an interpolation.
constexpr std::array<float, kDistancePoints> kDistanceTable = {
    1.5f,       1.25f,      1.0f,       0.8310797f, 0.6219962f, 0.496247f,  0.4121655f, 0.3518949f,
    0.3065069f, 0.2710413f, 0.2425221f, 0.2190557f, 0.1993797f, 0.1826201f, 0.1681527f, 0.15552f,
    0.1443787f, 0.1344665f, 0.1255793f, 0.117556f,  0.1102679f, 0.1036108f, 0.0974995f, 0.0918634f,
    0.0866442f, 0.0817924f, 0.0772666f, 0.0730313f, 0.0690562f, 0.0653151f, 0.0617855f, 0.0584477f,
    0.0552844f, 0.0522806f, 0.049423f,  0.0466998f, 0.0441006f, 0.0416162f, 0.0392381f, 0.036959f,
    0.0347721f, 0.0326716f, 0.0306519f, 0.0287082f, 0.0268359f, 0.0250311f, 0.02329f,   0.0216093f,
    0.0199859f, 0.018417f,  0.0169f,    0.0154325f, 0.0140124f, 0.0126376f, 0.0113063f, 0.0100167f,
    0.0087672f, 0.0075564f, 0.0063829f, 0.0052454f, 0.0041427f, 0.0030737f, 0.0020374f, 0.0010328f,
    0.000059f,
};

// The minor axis' share of the octagonal distance estimate.
constexpr float kMinorAxisWeight = 0.375f;
// Half a table point per radius.
constexpr float kRadiusToPoints = 0.5f;

constexpr int32_t kQuarterTurn = 128;
constexpr uint32_t kTurnMask = 0x1FF;
constexpr std::size_t kQuarterWaveEntries = kQuarterTurn + 1;
// atan2 in radians to angle steps, turned so that 0 is straight ahead.
constexpr float kRadiansToSteps = -81.4873276f;

// The table is built once, on first call, as a function-local static, whose initialisation the
// language runs once even with several threads. Entry k is sin(k·π/256), so entry 128 is 1.
const std::array<float, kQuarterWaveEntries>& QuarterWave()
{
    static const std::array<float, kQuarterWaveEntries> table = [] {
        std::array<float, kQuarterWaveEntries> sines{};
        for (std::size_t k = 0; k < kQuarterWaveEntries; ++k) {
            sines[k] = static_cast<float>(
                std::sin(static_cast<double>(k) * std::numbers::pi / (2.0 * kQuarterTurn)));
        }
        return sines;
    }();
    return table;
}

} // namespace

Attenuation DistanceAttenuation(float dx, float dz, float inverseRadius)
{
    const float ax = std::fabs(dx);
    const float az = std::fabs(dz);
    // Worked example with dx = 6, dz = -4 and inverseRadius 1: distance = 6 + 0.375·4 = 7.5 and e
    // = 3.75, so i = 3. The level is 0.8310797 + 0.75·(0.6219962 − 0.8310797) ≈ 0.6743.
    const float distance = std::max(ax, az) + kMinorAxisWeight * std::min(ax, az);
    const float e = inverseRadius * distance * kRadiusToPoints;
    // Tested as a float first: a radius of 0 gives e = infinity.
    if (!(e >= 0.0f && e < kLastInterpolatedPoint)) {
        return {};
    }
    // Here e is below 64, so i is at most 63 and i + 1 stays inside the 65 entries. A negative
    // scale or NaN was already turned away by the test above.
    const auto i = static_cast<std::size_t>(e);
    const float fraction = e - static_cast<float>(i);
    return {kDistanceTable[i] + fraction * (kDistanceTable[i + 1] - kDistanceTable[i]), distance};
}

float CosineStep(int32_t angle)
{
    const auto& sine = QuarterWave();
    // The unsigned cast and the mask wrap any angle, negative ones included, into 0..511; for
    // example -1 becomes 511.
    const auto a = static_cast<int32_t>(static_cast<uint32_t>(angle) & kTurnMask);
    // Each quadrant reads the quarter table from one end; in this first quadrant cos(a) = sin(128
    // − a). a = 64 gives sine[64] ≈ 0.7071, and a = 300 falls into the third branch and reads
    // −sine[84].
    if (a <= kQuarterTurn) {
        return sine[static_cast<std::size_t>(kQuarterTurn - a)];
    }
    if (a <= 2 * kQuarterTurn) {
        return -sine[static_cast<std::size_t>(a - kQuarterTurn)];
    }
    if (a <= 3 * kQuarterTurn) {
        return -sine[static_cast<std::size_t>(3 * kQuarterTurn - a)];
    }
    return sine[static_cast<std::size_t>(a - 3 * kQuarterTurn)];
}

int32_t PanAngle(float dx, float dz)
{
    // The factor is −512/(2π) and 128 is added, so (dx, dz) = (1, 0) gives 128 and (0, 1) gives 0.
    // The range is −128..384, and negative results are returned as they are.
    const float steps = std::atan2(dz, dx) * kRadiansToSteps + static_cast<float>(kQuarterTurn);
    // atan2 stays within a half turn either side, so only NaN needs care.
    return std::isnan(steps) ? 0 : static_cast<int32_t>(steps);
}

float DecodeSoundPosition(uint16_t highWord, uint32_t lowBits)
{
    constexpr uint32_t kHighMask = 0x7FFF;
    constexpr uint32_t kHighSign = 0x4000;
    constexpr uint32_t kLowMask = 0x7F;
    constexpr int kLowBits = 7;
    constexpr float kUnit = 128.0f;
    // XOR then subtract sign-extends bit 14 in unsigned arithmetic: 0x7FFF gives 0x3FFF − 0x4000 =
    // 0xFFFFFFFF, that is −1. Bit 15 of the word is dropped by the mask.
    const uint32_t high = ((highWord & kHighMask) ^ kHighSign) - kHighSign;
    // Worked example with highWord 0x7FFF and lowBits 0x40: the word is 0xFFFFFFC0 = −64, which
    // becomes −0.5 after the division.
    const auto fixed = static_cast<int32_t>((high << kLowBits) | (lowBits & kLowMask));
    return static_cast<float>(fixed) / kUnit;
}

uint32_t ToPriority(float value)
{
    // This is the largest float below 2^32, so the cast stays in range; infinity gives 4294967040.
    // NaN fails the > 0 test and gives 0.
    constexpr float kLargest = 4294967040.0f;
    return value > 0.0f ? static_cast<uint32_t>(std::min(value, kLargest)) : 0;
}

} // namespace cvn
