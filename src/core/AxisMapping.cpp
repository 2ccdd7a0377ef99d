/*
 * Turns a raw axis reading into a float. Map gives 0 to 1 across the range from start to end, and
 * MapCentred gives -1 to 1 around zero. The constructor fixes range_kind once. Deadzones are raw
 * units taken as fractions of the side in use, and Shape curves what lies between them.
 */
#include "core/AxisMapping.h"

#include <algorithm>
#include <cmath>

namespace cvn {
namespace {

// (x - r) / (e - r), raised to the exponent unless it is exactly linear.
float Shape(float x, float r, float e, float exponent, bool linear)
{
    if (linear) {
        return (x - r) / (e - r);
    }
    return std::pow(x - r, exponent) / std::pow(e - r, exponent);
}

} // namespace

// For example, -32768 to 32767 is Rising, 0 to 32767 is PositiveHalf, 32767 to -32768 is Falling,
// and -100 to 0 is None.
AxisRangeKind GetAxisRangeKind(int16_t start, int16_t end)
{
    if (start < 0) {
        return end > 0 ? AxisRangeKind::Rising : AxisRangeKind::None;
    }
    return end <= 0 ? AxisRangeKind::Falling : AxisRangeKind::PositiveHalf;
}

AxisMapping::AxisMapping(AxisInput input_, int16_t start_, int16_t end_, float linearity_,
                         int32_t rest_deadzone_, int32_t end_deadzone_)
    : input(input_), start(start_), end(end_),
      linearity(std::isnan(linearity_) ? kLinearityDefault
                                       : std::clamp(linearity_, kLinearityMin, kLinearityMax)),
      rest_deadzone(rest_deadzone_), end_deadzone(end_deadzone_),
      range_kind(GetAxisRangeKind(start_, end_))
{
}

float AxisMapping::MapCentred(int32_t raw) const
{
    const float a = static_cast<float>(raw);
    const float b = static_cast<float>(raw >= 0 ? end : start);
    if (b == 0.0f) {
        return 0.0f;
    }
    // With end 32767, a rest deadzone of 3277 and raw 16384, r is about 0.1 and x about 0.5, so at
    // linearity 1 the result is (0.5 - 0.1) / 0.9, about 0.44.
    const float r = std::fabs(static_cast<float>(rest_deadzone) / b);
    const float x = std::fabs(a / b);
    if (r >= x) {
        return 0.0f;
    }
    const float e = 1.0f - std::fabs(static_cast<float>(end_deadzone) / b);
    if (a / b >= e) {
        return raw >= 0 ? 1.0f : -1.0f;
    }
    const float f = Shape(x, r, e, linearity, linearity == 1.0f);
    return raw >= 0 ? f : -f;
}

float AxisMapping::Map(int32_t raw) const
{
    float m = 0.0f;
    switch (range_kind) {
    case AxisRangeKind::PositiveHalf:
        m = static_cast<float>(end);
        break;
    case AxisRangeKind::Falling:
        m = raw > 0 ? -static_cast<float>(start) : static_cast<float>(end);
        break;
    case AxisRangeKind::Rising:
        m = raw >= 0 ? static_cast<float>(end) : -static_cast<float>(start);
        break;
    case AxisRangeKind::None:
        return 0.0f;
    }
    if (m == 0.0f) {
        return 0.0f;
    }
    const float q = static_cast<float>(raw) / m;
    // A range that crosses zero maps its whole travel onto 0 to 1: for Rising from -32768 to
    // 32767, raw -32768 gives 0 and raw 0 gives 0.5.
    const float f = range_kind == AxisRangeKind::PositiveHalf
                        ? std::fabs(q)
                        : static_cast<float>((static_cast<double>(q) + 1.0) * 0.5);
    const float r = std::fabs(static_cast<float>(rest_deadzone) / m);
    if (r >= f) {
        return 0.0f;
    }
    const float e = 1.0f - std::fabs(static_cast<float>(end_deadzone) / m);
    if (f >= e) {
        return 1.0f;
    }
    return Shape(f, r, e, 1.0f / linearity, linearity == 1.0f);
}

} // namespace cvn
