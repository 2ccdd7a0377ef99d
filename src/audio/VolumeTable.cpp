/*
 * Builds the 256-entry volume table once, on first call. Rows 0..127 follow a monotone cubic
 * Hermite curve through the known points. Rows 128..253 add stepped bases to sampled lower rows,
 * and rows 254 and 255 are fixed values. Every upper run reads only rows below 128, which are
 * filled first.
 */
#include "audio/VolumeTable.h"

#include <cmath>

namespace cvn {
namespace {

struct Knot
{
    int index;
    double value;
};

// The sound board's known points of the lower half.
constexpr Knot kKnots[] = {
    {0, 0.0},        {1, 0.001412},   {2, 0.002829},  {7, 0.01},      {8, 0.011451},
    {16, 0.023277},  {30, 0.044955},  {32, 0.048161}, {64, 0.103759}, {96, 0.169518},
    {120, 0.228134}, {127, 0.247193}, {128, 0.25},
};
constexpr std::size_t kKnotCount = std::size(kKnots);
constexpr std::size_t kLowerHalf = 128;
// The Fritsch-Carlson bound that keeps each piece of the cubic monotone.
constexpr double kMonotoneLimit = 9.0;

// A monotone cubic Hermite curve (Fritsch-Carlson) through the knots.
std::array<double, kKnotCount> MonotoneSlopes()
{
    std::array<double, kKnotCount - 1> secants{};
    for (std::size_t k = 0; k + 1 < kKnotCount; ++k) {
        secants[k] = (kKnots[k + 1].value - kKnots[k].value) /
                     static_cast<double>(kKnots[k + 1].index - kKnots[k].index);
    }
    std::array<double, kKnotCount> slopes{};
    // End slopes are the one-sided secants, and interior slopes average their two neighbouring
    // secants. The knot values rise strictly, so no secant is 0 and the divisions below are
    // defined.
    slopes[0] = secants[0];
    slopes[kKnotCount - 1] = secants[kKnotCount - 2];
    for (std::size_t k = 1; k + 1 < kKnotCount; ++k) {
        slopes[k] = (secants[k - 1] + secants[k]) / 2.0;
    }
    for (std::size_t k = 0; k + 1 < kKnotCount; ++k) {
        const double alpha = slopes[k] / secants[k];
        const double beta = slopes[k + 1] / secants[k];
        const double length = alpha * alpha + beta * beta;
        // When (alpha, beta) lies outside the circle of radius 3, both slopes are scaled by
        // 3/√(alpha² + beta²) back onto it, which keeps that piece from overshooting.
        if (length > kMonotoneLimit) {
            const double tau = 3.0 / std::sqrt(length);
            slopes[k] = tau * alpha * secants[k];
            slopes[k + 1] = tau * beta * secants[k];
        }
    }
    return slopes;
}

double Interpolate(const std::array<double, kKnotCount>& slopes, std::size_t k, int index)
{
    const double h = static_cast<double>(kKnots[k + 1].index - kKnots[k].index);
    const double t = static_cast<double>(index - kKnots[k].index) / h;
    const double t2 = t * t;
    const double t3 = t2 * t;
    return (2.0 * t3 - 3.0 * t2 + 1.0) * kKnots[k].value + (t3 - 2.0 * t2 + t) * h * slopes[k] +
           (-2.0 * t3 + 3.0 * t2) * kKnots[k + 1].value + (t3 - t2) * h * slopes[k + 1];
}

// Rows 128.. : base + v(step * (i - first)).
struct UpperRun
{
    std::size_t first;
    std::size_t last;
    float base;
    std::size_t step;
};

constexpr UpperRun kUpperRuns[] = {
    {128, 191, 0.25f, 2}, {192, 223, 0.5f, 4},   {224, 239, 0.75f, 8},
    {240, 247, 1.0f, 16}, {248, 251, 1.25f, 32}, {252, 253, 1.5f, 64},
};
constexpr std::size_t kRow254 = 254;
constexpr std::size_t kRow255 = 255;

std::array<float, kVolumeTableSize> BuildVolumeTable()
{
    std::array<float, kVolumeTableSize> table{};
    const std::array<double, kKnotCount> slopes = MonotoneSlopes();
    std::size_t k = 0;
    for (std::size_t i = 0; i < kLowerHalf; ++i) {
        const int index = static_cast<int>(i);
        // Advances to the segment whose end knot is at or past i. At a knot index t = 1, so the
        // row equals that knot's value; for example, row 64 is 0.103759.
        while (kKnots[k + 1].index < index) {
            ++k;
        }
        table[i] = static_cast<float>(Interpolate(slopes, k, index));
    }
    for (const UpperRun& run : kUpperRuns) {
        for (std::size_t i = run.first; i <= run.last; ++i) {
            // For example, row 130 is 0.25 + table[4] and row 253 is 1.5 + table[64]. The largest
            // row read is 2·63 = 126, which stays in the lower half.
            table[i] = run.base + table[run.step * (i - run.first)];
        }
    }
    table[kRow254] = 1.75f;
    table[kRow255] = 2.0f;
    return table;
}

} // namespace

const std::array<float, kVolumeTableSize>& VolumeTable()
{
    static const std::array<float, kVolumeTableSize> table = BuildVolumeTable();
    return table;
}

} // namespace cvn
