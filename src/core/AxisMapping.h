#pragma once
// One raw SDL axis shaped into a pedal value 0..1 or a steering value -1..1:
// two dead zones in raw units and a power-law response. All arithmetic is
// single precision except the half-travel step, which the arcade port did in
// double; the wheel's sign follows the raw value even when start and end are
// swapped, as it always did.

#include "core/InputAction.h"

#include <cstdint>

namespace cvn {

inline constexpr float kLinearityMin = 0.2f;
inline constexpr float kLinearityMax = 5.0f;
inline constexpr float kLinearityDefault = 1.0f;

enum class AxisRangeKind : int32_t
{
    None = -1,        // start < 0 and end <= 0: no pedal travel can be derived
    Rising = 0,       // start < 0, end > 0
    Falling = 1,      // start >= 0, end <= 0
    PositiveHalf = 2, // start >= 0, end > 0
};

[[nodiscard]] AxisRangeKind GetAxisRangeKind(int16_t start, int16_t end);

struct AxisMapping
{
    // Clamps the linearity to 0.2..5.0 (a NaN reads 1.0) and derives the range kind.
    AxisMapping(AxisInput input, int16_t start, int16_t end, float linearity, int32_t rest_deadzone,
                int32_t end_deadzone);

    // The steering curve, -1..1.
    [[nodiscard]] float MapCentred(int32_t raw) const;
    // The pedal curve, 0..1. A side whose extreme is 0, and a range without a
    // kind, read released.
    [[nodiscard]] float Map(int32_t raw) const;

    bool operator==(const AxisMapping&) const = default;

    AxisInput input;
    int16_t start; // at rest for a pedal or trigger, full left for a wheel or stick
    int16_t end;   // fully pressed, or full right
    float linearity;
    int32_t rest_deadzone;
    int32_t end_deadzone;
    AxisRangeKind range_kind;
};

} // namespace cvn
