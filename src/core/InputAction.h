#pragma once
// The input vocabulary: the actions a button or hat direction can mean, with
// their configuration names and their bits in the control word the game reads,
// and the four things an axis can drive.

#include <cstdint>
#include <string_view>

namespace cvn {

enum InputAction : int32_t
{
    InputActionNone = -1,
    InputActionGearReverse = 0,
    InputActionGear1 = 1,
    InputActionGear2 = 2,
    InputActionGear3 = 3,
    InputActionGear4 = 4,
    InputActionView1 = 5,
    InputActionView2 = 6,
    InputActionView3 = 7,
    InputActionAbort = 8,
    InputActionRadio = 9,
    InputActionStart = 10,
    InputActionQuit = 11,
    InputActionGearUp = 12,
    InputActionGearDown = 13,
    InputActionAccelerator = 14,
    InputActionBrake = 15,
    InputActionClutch = 16,
};

// Bit n is InputAction n; the steering wheel has no bit, it is an axis only.
using ControlBits = uint32_t;

inline constexpr ControlBits kControlGearReverse = 0x1;
inline constexpr ControlBits kControlGear1 = 0x2;
inline constexpr ControlBits kControlGear2 = 0x4;
inline constexpr ControlBits kControlGear3 = 0x8;
inline constexpr ControlBits kControlGear4 = 0x10;
inline constexpr ControlBits kControlView1 = 0x20;
inline constexpr ControlBits kControlView2 = 0x40;
inline constexpr ControlBits kControlView3 = 0x80;
inline constexpr ControlBits kControlAbort = 0x100;
inline constexpr ControlBits kControlRadio = 0x200;
inline constexpr ControlBits kControlStart = 0x400;
inline constexpr ControlBits kControlQuit = 0x800;
inline constexpr ControlBits kControlGearUp = 0x1000;
inline constexpr ControlBits kControlGearDown = 0x2000;
inline constexpr ControlBits kControlAccelerator = 0x4000;
inline constexpr ControlBits kControlBrake = 0x8000;
inline constexpr ControlBits kControlClutch = 0x10000;

enum AxisInput : int32_t
{
    AxisInputAccelerator = 0,
    AxisInputBrake = 1,
    AxisInputClutch = 2,
    AxisInputWheel = 3,
};

// 1 << action for the actions 0..16; 0 for none and anything else.
[[nodiscard]] ControlBits GetActionMask(InputAction action);
// The configuration name; config_parse_error for a value outside the set.
[[nodiscard]] std::string_view GetActionName(InputAction action);
// Exact, case-sensitive names only; config_parse_error otherwise.
[[nodiscard]] InputAction ParseInputAction(std::string_view name);
[[nodiscard]] std::string_view GetAxisInputName(AxisInput input);
[[nodiscard]] AxisInput ParseAxisInput(std::string_view name);

} // namespace cvn
