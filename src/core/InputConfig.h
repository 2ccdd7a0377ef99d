#pragma once
// The [input] tables of corvane.toml: for every joystick, wheel and game
// controller ever connected, keyed by its identifier, which button, axis and hat
// direction means which action and how each axis is shaped. A device copies its
// entry when it connects and writes it back when it goes. A save starts from
// the file's own tables, so keys added by hand survive it.

#include "core/AxisMapping.h"
#include "core/InputAction.h"
#include "core/TomlValue.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace cvn {

// Low byte: the hat number; high byte: one direction bit.
using HatKey = uint16_t;

inline constexpr uint8_t kHatUp = 0x1;
inline constexpr uint8_t kHatRight = 0x2;
inline constexpr uint8_t kHatDown = 0x4;
inline constexpr uint8_t kHatLeft = 0x8;

[[nodiscard]] constexpr HatKey MakeHatKey(uint8_t hat, uint8_t direction)
{
    return static_cast<HatKey>(hat | (direction << 8));
}

// A wheel-and-pedal set or another joystick; keys are SDL's joystick numbers.
struct JoystickMapping
{
    std::string name; // kept as the entry's comment
    std::string identifier;
    std::map<uint8_t, InputAction> buttons;
    std::map<uint8_t, AxisMapping> axes;
    std::map<HatKey, InputAction> hats;
};

// A game controller; keys are SDL's game-controller button and axis numbers,
// written in the file under SDL's names for them.
struct GamepadMapping
{
    std::string name;
    std::string identifier;
    std::map<int32_t, InputAction> buttons;
    std::map<int32_t, AxisMapping> axes;
};

using JoystickMappings = std::unordered_map<std::string, JoystickMapping>;
using GamepadMappings = std::unordered_map<std::string, GamepadMapping>;

// Enter one mapping per entry of the "joysticks" or "gamepads" table (an
// identifier already held keeps its mapping). Throw the TOML library's type
// errors, std::stoi's errors for a key that is not a number and
// config_parse_error for an unknown action or axis name. A pedal axis whose
// start and end give no travel is left out with a warning; its entry stays in
// the file.
void LoadJoystickMappings(JoystickMappings& mappings, const TomlValue& table);
void LoadGamepadMappings(GamepadMappings& mappings, const TomlValue& table);
// Write every mapping into the document's table, keeping what the file holds
// beyond it.
void SaveJoystickMappings(const JoystickMappings& mappings, TomlValue& table);
void SaveGamepadMappings(const GamepadMappings& mappings, TomlValue& table);

[[nodiscard]] AxisMapping ReadAxisMapping(const TomlValue& value);
// A new table with the explanatory comment on every key.
[[nodiscard]] TomlValue WriteAxisMapping(const AxisMapping& mapping);

// The hat number read as std::stoi does (its errors for no digits), low 8 bits;
// nothing for a direction other than "up", "right", "down" and "left".
[[nodiscard]] std::optional<HatKey> ParseHatKey(const std::string& hat, std::string_view direction);
// (hat number, direction name); "invalid" for a direction bit outside the four.
[[nodiscard]] std::pair<std::string, std::string> HatKeyToString(HatKey key);

// A new wheel-and-pedal set's bindings.
[[nodiscard]] JoystickMapping MakeDefaultJoystickMapping(std::string name, std::string identifier);
// A new game controller's bindings.
[[nodiscard]] GamepadMapping MakeDefaultGamepadMapping(std::string name, std::string identifier);

} // namespace cvn
