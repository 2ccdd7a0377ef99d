/*
 * Converts input actions and axis inputs to and from their configuration names, and maps each
 * action to its bit in the control word.
 */
#include "core/InputAction.h"

#include "core/ConfigErrors.h"
#include "core/SettingWords.h"

namespace cvn {
namespace {

// Clutch is the highest action, so the name table holds 18 words: "none" plus the 17 actions.
constexpr int32_t kLastAction = InputActionClutch;

// Index action + 1, so "none" comes first.
constexpr SettingWords<kLastAction + 2> kActionNames{
    "none",  "gear_reverse", "gear1",     "gear2",       "gear3", "gear4",
    "view1", "view2",        "view3",     "abort",       "radio", "start",
    "quit",  "gear_up",      "gear_down", "accelerator", "brake", "clutch"};

constexpr SettingWords<4> kAxisInputNames{"accelerator", "brake", "clutch", "wheel"};

} // namespace

ControlBits GetActionMask(InputAction action)
{
    // None (-1) and anything above Clutch give 0, so the shift stays within bits 0..16; Brake (15)
    // gives 0x8000.
    if (action < InputActionGearReverse || action > kLastAction) {
        return 0;
    }
    return ControlBits{1} << static_cast<uint32_t>(action);
}

std::string_view GetActionName(InputAction action)
{
    // The table is offset by one, so None (-1) looks up index 0, "none", and Clutch (16) looks up
    // index 17, "clutch".
    if (const auto name = SettingWordOf(kActionNames, static_cast<int64_t>(action) + 1)) {
        return *name;
    }
    throw config_parse_error(kInvalidConfigValue);
}

InputAction ParseInputAction(std::string_view name)
{
    // The index comes back shifted by one: "none" at 0 yields InputActionNone (-1), and "gear1" at
    // 2 yields InputActionGear1 (1).
    if (const auto index = FindSettingWord<int32_t>(kActionNames, name)) {
        return static_cast<InputAction>(*index - 1);
    }
    throw config_parse_error(kInvalidConfigValue);
}

std::string_view GetAxisInputName(AxisInput input)
{
    if (const auto name = SettingWordOf(kAxisInputNames, input)) {
        return *name;
    }
    throw config_parse_error(kInvalidConfigValue);
}

AxisInput ParseAxisInput(std::string_view name)
{
    if (const auto input = FindSettingWord<AxisInput>(kAxisInputNames, name)) {
        return *input;
    }
    throw config_parse_error(kInvalidConfigValue);
}

} // namespace cvn
