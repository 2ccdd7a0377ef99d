/*
 * Fixed-point trigonometry: sine and cosine of 16-bit angles scaled to 16384, and an arctangent
 * from a 257-entry table filled on first use, which Atan2Octant reduces to the first octant and
 * Atan2Fixed16 unfolds to the whole turn; plus integer and reciprocal square roots.
 */
#include "core/FixedAngles.h"

#include "core/GameVector.h"

#include <cmath>
#include <numbers>

namespace cvn {
namespace {

constexpr std::uint32_t kAtanSteps = 256;
constexpr std::uint32_t kAtanOne = 32768;
constexpr std::uint32_t kAtanInterpolationSteps = 128;
constexpr std::uint16_t kEighthTurn = 8192;
constexpr std::uint16_t kQuarterTurn = 0x4000;
constexpr std::uint16_t kHalfTurn = 0x8000;
constexpr double kRecipSqrtFloor = 0.0001;

double AngleRadians(std::int32_t angle)
{
    // Only the low 16 bits count, read as signed: 0xC000 becomes -16384, a quarter turn backwards.
    return static_cast<std::int16_t>(angle) * kAngleUnitRadians;
}

std::array<std::uint16_t, 257> BuildAtanTable()
{
    std::array<std::uint16_t, 257> table{};
    for (std::uint32_t i = 0; i < table.size(); ++i) {
        // atan(i/256) over pi, times 32768: entry 256 is atan(1) = pi/4, giving 8192, an eighth
        // turn.
        table[i] = static_cast<std::uint16_t>(std::lround(
            std::atan(static_cast<double>(i) / kAtanSteps) * kAtanOne / std::numbers::pi));
    }
    return table;
}

} // namespace

std::int32_t FixedSin(std::int32_t angle)
{
    return static_cast<std::int32_t>(std::sin(AngleRadians(angle)) * kFixedOne);
}

std::int32_t FixedCos(std::int32_t angle)
{
    return static_cast<std::int32_t>(std::cos(AngleRadians(angle)) * kFixedOne);
}

const std::array<std::uint16_t, 257>& AtanTable()
{
    static const std::array<std::uint16_t, 257> table = BuildAtanTable();
    return table;
}

std::uint16_t AtanLookup(std::uint32_t r)
{
    // Ratios of one and above clamp to the eighth turn, so below this r/128 is at most 255 and the
    // last entry is only read as q.
    if (r >= kAtanOne) {
        return kEighthTurn;
    }
    const auto& table = AtanTable();
    // r/128 picks the entry pair and r%128 the place between them; r = 200 gives entries 1 and 2
    // at 72/128, so 41 + 40*72/128 = 41 + 22 = 63.
    const std::int32_t p = table[r / kAtanInterpolationSteps];
    const std::int32_t q = table[r / kAtanInterpolationSteps + 1];
    const auto fraction = static_cast<std::int32_t>(r % kAtanInterpolationSteps);
    return static_cast<std::uint16_t>(p + (q - p) * fraction /
                                              static_cast<std::int32_t>(kAtanInterpolationSteps));
}

std::uint16_t Atan2Octant(std::uint16_t a, std::uint16_t b)
{
    if (a == 0 && b == 0) {
        return 0;
    }
    // With b below a, b/a is under one and gives the angle directly; otherwise a/b is looked up
    // and taken from a quarter turn, so equal magnitudes give 8192 and a = 0 gives 16384.
    if (b < a) {
        return AtanLookup(static_cast<std::uint32_t>(b) * kAtanOne / a);
    }
    return static_cast<std::uint16_t>(kQuarterTurn -
                                      AtanLookup(static_cast<std::uint32_t>(a) * kAtanOne / b));
}

std::uint16_t Atan2Fixed16(std::int16_t x, std::int16_t y)
{
    // Magnitudes as unsigned 16-bit, so -32768 stays 32768.
    const auto ax = static_cast<std::uint16_t>(x < 0 ? -static_cast<std::int32_t>(x) : x);
    const auto ay = static_cast<std::uint16_t>(y < 0 ? -static_cast<std::int32_t>(y) : y);
    if (x >= 0) {
        const std::uint16_t angle = Atan2Octant(ax, ay);
        // Below the x axis the angle is negated modulo 65536: (1, -1) gives 0 - 8192 = 57344.
        return y >= 0 ? angle : static_cast<std::uint16_t>(0u - angle);
    }
    const std::uint16_t angle = Atan2Octant(ax, ay);
    // Left half: (-1, 1) gives 32768 - 8192 = 24576; (-1, -1) gives 8192 + 32768 = 40960.
    return y >= 0 ? static_cast<std::uint16_t>(kHalfTurn - angle)
                  : static_cast<std::uint16_t>(angle + kHalfTurn);
}

std::int32_t IntSqrt(std::uint32_t n)
{
    return static_cast<std::int32_t>(static_cast<float>(std::sqrt(static_cast<double>(n))));
}

float RecipSqrt(float x)
{
    double value = x;
    if (std::fabs(value) < kRecipSqrtFloor) {
        value = value >= 0.0 ? kRecipSqrtFloor : -kRecipSqrtFloor;
    }
    return static_cast<float>(1.0 / std::sqrt(value));
}

} // namespace cvn
