#include "core/InputAction.h"

#include "core/ConfigErrors.h"

#include <array>

namespace cvn {
namespace {

constexpr int32_t kLastAction = InputActionClutch;

// Index action + 1, so "none" comes first.
constexpr std::array<std::string_view, kLastAction + 2> kActionNames{
    "none",  "gear_reverse", "gear1",     "gear2",       "gear3", "gear4",
    "view1", "view2",        "view3",     "abort",       "radio", "start",
    "quit",  "gear_up",      "gear_down", "accelerator", "brake", "clutch"};

constexpr std::array<std::string_view, 4> kAxisInputNames{"accelerator", "brake", "clutch",
                                                          "wheel"};

// The index of word in the table; config_parse_error when it is not there.
template <size_t N>
size_t IndexOfWord(const std::array<std::string_view, N>& words, std::string_view word)
{
    for (size_t i = 0; i < N; ++i) {
        if (words[i] == word) {
            return i;
        }
    }
    throw config_parse_error(kInvalidConfigValue);
}

} // namespace

ControlBits GetActionMask(InputAction action)
{
    if (action < InputActionGearReverse || action > kLastAction) {
        return 0;
    }
    return ControlBits{1} << static_cast<uint32_t>(action);
}

std::string_view GetActionName(InputAction action)
{
    if (action < InputActionNone || action > kLastAction) {
        throw config_parse_error(kInvalidConfigValue);
    }
    return kActionNames[static_cast<size_t>(action + 1)];
}

InputAction ParseInputAction(std::string_view name)
{
    return static_cast<InputAction>(static_cast<int32_t>(IndexOfWord(kActionNames, name)) - 1);
}

std::string_view GetAxisInputName(AxisInput input)
{
    if (input < AxisInputAccelerator || input > AxisInputWheel) {
        throw config_parse_error(kInvalidConfigValue);
    }
    return kAxisInputNames[static_cast<size_t>(input)];
}

AxisInput ParseAxisInput(std::string_view name)
{
    return static_cast<AxisInput>(IndexOfWord(kAxisInputNames, name));
}

} // namespace cvn
