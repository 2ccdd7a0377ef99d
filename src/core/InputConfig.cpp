/*
 * Reads the joystick and game-controller tables of the configuration document into mappings and
 * writes them back. Loading walks each device entry, takes its first comment line as the device
 * name, and fills button, axis and, for joysticks, hat bindings, keeping the first of two keys
 * that name one number in file order. Saving starts from each entry the document already holds,
 * replaces the key of every binding and keeps all others, then restores the name comment if the
 * entry has none. Joystick keys are decimal numbers; game-controller keys are SDL's button and
 * axis names. Config's getters give devices seen for the first time their default bindings.
 */
#include "core/InputConfig.h"

#include "core/Config.h"
#include "core/TomlDocument.h"

#include <SDL.h>
#include <boost/algorithm/string/trim.hpp>
#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <vector>

namespace cvn {
namespace {

// Pairs each hat direction bit with the word the file uses for it; ParseHatKey and HatKeyToString
// both search this table.
constexpr std::array<std::pair<uint8_t, std::string_view>, 4> kHatDirections{
    {{kHatUp, "up"}, {kHatRight, "right"}, {kHatDown, "down"}, {kHatLeft, "left"}}};
constexpr std::string_view kInvalidHatDirection = "invalid";

// The full signed 16-bit range of a raw SDL axis value, used as the ends of the default wheel,
// pedal and trigger travel.
constexpr int16_t kRawMin = -32768;
constexpr int16_t kRawMax = 32767;
// Shape of a game controller's default left-stick steering; default joystick axes use
// kLinearityDefault and no deadzones instead.
constexpr int32_t kStickRestDeadzone = 800;
constexpr int32_t kStickEndDeadzone = 1000;
constexpr float kStickLinearity = 1.3f;

// Built during static initialisation, so the axis names come from GetAxisInputName before any
// configuration is read.
const std::vector<std::string> kInputComments{
    fmt::format(" Input mapped to. Valid options are: \"{}\", \"{}\", \"{}\", or \"{}\".",
                GetAxisInputName(AxisInputWheel), GetAxisInputName(AxisInputAccelerator),
                GetAxisInputName(AxisInputBrake), GetAxisInputName(AxisInputClutch))};
const std::vector<std::string> kStartComments{
    " The \"start\" value indicates either the released value for a trigger or pedal or the "
    "\"turn left\" value for a wheel or analog stick."};
const std::vector<std::string> kEndComments{
    " The \"end\" value indicates either the fully depressed value for a trigger or pedal or the "
    "\"turn right\" value for a wheel or analog stick."};
const std::vector<std::string> kLinearityComments{
    fmt::format(" Valid linearity values are between {:.1f} and {:.1f} where 1.0 is perfectly "
                "linear.",
                kLinearityMin, kLinearityMax)};
const std::vector<std::string> kRestDeadzoneComments{
    " The \"rest\" deadzone value indicates the amount of input range to ignore at the start of "
    "input.",
    " For a pedal or trigger, this deadzone starts from fully released and ends when the input is "
    "slightly pressed.",
    " For a steering wheel, this deadzone starts when the steering is centered until turned "
    "slightly left or right.",
    " For an analog stick, this would start when untouched until moved slightly in a given "
    "direction."};
const std::vector<std::string> kEndDeadzoneComments{
    " The \"end\" deadzone value indicates the amount of the input range to ignore towards the "
    "end of input.",
    " For a pedal or trigger, this deadzone would start when the input is almost fully depressed.",
    " For a steering wheel or analog stick, this deadzone would start when almost fully turning "
    "left or fully turning right."};

// A button, axis or hat number key, read the way std::stoi reads it; its low
// 8 bits count.
uint8_t ReadNumberKey(const std::string& key)
{
    // std::stoi skips leading space, stops at the first non-digit and throws for no digits or an
    // int overflow. The cast keeps the low byte, so "300" reads as 44 and "-1" as 255.
    return static_cast<uint8_t>(static_cast<uint32_t>(std::stoi(key)));
}

// The entries of a table in the file's order (the parsed table is sorted by
// key, and of two keys naming one number the file's first must win): by the
// line and column where each value starts.
std::vector<const TomlTable::value_type*> InFileOrder(const TomlValue& table)
{
    // Pointers into the caller's table, valid only while that table lives.
    std::vector<const TomlTable::value_type*> entries;
    for (const TomlTable::value_type& entry : table.as_table()) {
        entries.push_back(&entry);
    }
    const auto place = [](const TomlValue& value) {
        const toml::source_location at = value.location();
        return std::pair(at.line(), at.column());
    };
    // Stable, so entries at the same place keep the table's key order.
    std::stable_sort(entries.begin(), entries.end(), [&](const auto* a, const auto* b) {
        return place(a->second) < place(b->second);
    });
    return entries;
}

// Raises the TOML library's type error for a value that is not a table.
void RequireTable(const TomlValue& value)
{
    static_cast<void>(value.as_table());
}

InputAction ReadAction(const TomlValue& value)
{
    // as_string raises the library's type error for a non-string, and an unknown word throws
    // config_parse_error.
    return ParseInputAction(value.as_string().str);
}

std::string EntryName(const TomlValue& entry)
{
    const toml::preserve_comments& comments = entry.comments();
    // Only the first comment line counts, trimmed: the comment " My wheel" reads back as "My
    // wheel", and FinishEntry's added leading space keeps the name unchanged across a save and
    // load.
    return comments.empty() ? std::string() : boost::algorithm::trim_copy(comments.front());
}

float ReadLinearity(const TomlValue& table)
{
    const TomlValue* value = FindValue(table, "linearity");
    double linearity = kLinearityDefault;
    // An integer such as 2 is taken as 2.0; a missing key or any other type keeps the default
    // without an error.
    if (value != nullptr && value->is_integer()) {
        linearity = static_cast<double>(value->as_integer());
    } else if (value != nullptr && value->is_floating()) {
        linearity = value->as_floating();
    }
    // NaN compares false both ways, so std::clamp would pass it through unchanged; it is replaced
    // with the default first.
    if (std::isnan(linearity)) {
        return kLinearityDefault;
    }
    // Clamped before narrowing, so a huge number cannot overflow the float.
    return static_cast<float>(std::clamp(linearity, static_cast<double>(kLinearityMin),
                                         static_cast<double>(kLinearityMax)));
}

// The axis table, or nothing (with a warning) for a pedal axis whose start and
// end give no travel: such an axis cannot be evaluated, so it stays unmapped.
std::optional<AxisMapping> ReadUsableAxis(const std::string& identifier, const std::string& name,
                                          const std::string& key, const TomlValue& value)
{
    AxisMapping axis = ReadAxisMapping(value);
    // A wheel axis is kept whatever its range; only accelerator, brake and clutch axes are
    // dropped.
    if (axis.input != AxisInputWheel && axis.range_kind == AxisRangeKind::None) {
        spdlog::warn("Input mapping \"{}\" ({}): axis {} has no pedal travel from start {:d} to "
                     "end {:d}; it is left unmapped.",
                     name, identifier, key, axis.start, axis.end);
        return std::nullopt;
    }
    return axis;
}

// Reads the table under name of a device entry into bindings; readKey gives
// nothing for a key to skip, readValue nothing for a value to leave out. The
// first entry of a key stays.
template <typename Key, typename Value, typename ReadKey, typename ReadValue>
void LoadBindings(const TomlValue& entry, const std::string& name, std::map<Key, Value>& bindings,
                  ReadKey readKey, ReadValue readValue)
{
    const TomlValue* table = FindValue(entry, name);
    if (table == nullptr || !table->is_table()) {
        return;
    }
    // File order lets emplace keep the first written of two keys that name one number, such as "1"
    // then "01"; emplace never overwrites.
    for (const auto* entry : InFileOrder(*table)) {
        const auto& [key, value] = *entry;
        const std::optional<Key> number = readKey(key);
        if (!number) {
            continue;
        }
        // Called only for keys that read as a number, so a skipped key's value is never parsed and
        // cannot throw.
        std::optional<Value> binding = readValue(key, value);
        if (binding) {
            bindings.emplace(*number, std::move(*binding));
        }
    }
}

void LoadHats(const TomlValue& entry, std::map<HatKey, InputAction>& hats)
{
    const TomlValue* table = FindValue(entry, "hats");
    if (table == nullptr || !table->is_table()) {
        return;
    }
    for (const auto* entry : InFileOrder(*table)) {
        const auto& [hat, directions] = *entry;
        // A hat whose value is not a table is ignored rather than raising a type error.
        if (!directions.is_table()) {
            continue;
        }
        for (const auto& [direction, value] : directions.as_table()) {
            const std::optional<HatKey> key = ParseHatKey(hat, direction);
            // The action is read before the direction is checked, so an unknown direction is
            // skipped only when its action word parses.
            const InputAction action = ReadAction(value);
            if (key) {
                // emplace keeps the first key met, so for hat keys "0" and "00" the earlier one in
                // the file wins.
                hats.emplace(*key, action);
            }
        }
    }
}

// Writes bindings into the table under name of a device entry, replacing the
// values of their keys and keeping every other key.
template <typename Key, typename Value, typename KeyText, typename ToToml>
void SaveBindings(TomlValue& entry, const std::string& name, const std::map<Key, Value>& bindings,
                  KeyText keyText, ToToml toToml)
{
    // Starting from the file's table means keys the map lacks stay as the file has them; a binding
    // dropped from the map is not removed from the file.
    TomlValue table = TableOrEmpty(entry, name);
    for (const auto& [key, value] : bindings) {
        if (const std::optional<std::string> text = keyText(key)) {
            SetKeepingComments(table, *text, toToml(value));
        }
    }
    SetKeepingComments(entry, name, std::move(table));
}

void SaveHats(TomlValue& entry, const std::map<HatKey, InputAction>& hats)
{
    TomlValue table = TableOrEmpty(entry, "hats");
    for (const auto& [key, action] : hats) {
        const auto [hat, direction] = HatKeyToString(key);
        // Fetched from the table being built, so several directions of one hat gather in one
        // sub-table before it is put back.
        TomlValue directions = TableOrEmpty(table, hat);
        SetKeepingComments(directions, direction, TomlValue(std::string(GetActionName(action))));
        SetKeepingComments(table, hat, std::move(directions));
    }
    SetKeepingComments(entry, "hats", std::move(table));
}

TomlValue ActionValue(InputAction action)
{
    return TomlValue(std::string(GetActionName(action)));
}

std::optional<std::string> NumberText(uint8_t number)
{
    // Always a value, so every joystick binding is written under its decimal number, such as "12".
    return std::to_string(number);
}

// Stores the entry; an entry without a comment gets the device's name as one.
void FinishEntry(TomlValue& table, const std::string& identifier, const std::string& name,
                 TomlValue entry)
{
    // The name is added only when the entry has no comment, so a hand-edited comment wins over the
    // stored name.
    if (entry.comments().empty()) {
        entry.comments().push_back(" " + name);
    }
    // Replaces the document's entry under this identifier with the updated copy.
    table.as_table().insert_or_assign(identifier, std::move(entry));
}

std::optional<int32_t> GamepadButtonFromName(const std::string& name)
{
    const SDL_GameControllerButton button = SDL_GameControllerGetButtonFromString(name.c_str());
    // An unknown name causes its binding to be skipped rather than raising an error.
    if (button == SDL_CONTROLLER_BUTTON_INVALID) {
        return std::nullopt;
    }
    return static_cast<int32_t>(button);
}

std::optional<int32_t> GamepadAxisFromName(const std::string& name)
{
    const SDL_GameControllerAxis axis = SDL_GameControllerGetAxisFromString(name.c_str());
    if (axis == SDL_CONTROLLER_AXIS_INVALID) {
        return std::nullopt;
    }
    return static_cast<int32_t>(axis);
}

std::optional<std::string> GamepadButtonName(int32_t button)
{
    const char* name =
        SDL_GameControllerGetStringForButton(static_cast<SDL_GameControllerButton>(button));
    // SDL gives null for a number outside its list, and SaveBindings then leaves that binding
    // unwritten.
    return name != nullptr ? std::optional<std::string>(name) : std::nullopt;
}

std::optional<std::string> GamepadAxisName(int32_t axis)
{
    const char* name =
        SDL_GameControllerGetStringForAxis(static_cast<SDL_GameControllerAxis>(axis));
    return name != nullptr ? std::optional<std::string>(name) : std::nullopt;
}

AxisMapping PedalAxis(AxisInput input)
{
    // Start is the released value and end the pressed one, so a pedal rests at 32767 and is fully
    // pressed at -32768.
    return AxisMapping(input, kRawMax, kRawMin, kLinearityDefault, 0, 0);
}

AxisMapping TriggerAxis(AxisInput input)
{
    // A trigger rests at 0 and is fully pressed at 32767, covering half the raw range.
    return AxisMapping(input, 0, kRawMax, kLinearityDefault, 0, 0);
}

std::optional<uint8_t> NumberKey(const std::string& key)
{
    // Every key reads as a number or throws; none is skipped.
    return ReadNumberKey(key);
}

// Reads every device entry of a "joysticks" or "gamepads" table: its name, its
// buttons and axes (buttonKey and axisKey turn their keys into numbers, nothing
// for a key to skip), then what loadMore reads.
template <typename Mappings, typename ButtonKey, typename AxisKey, typename LoadMore>
void LoadEntries(Mappings& mappings, const TomlValue& table, ButtonKey buttonKey, AxisKey axisKey,
                 LoadMore loadMore)
{
    for (const auto& [identifier, entry] : table.as_table()) {
        // A device entry that is not a table throws before anything in it is read.
        RequireTable(entry);
        // Value-initialised, so bindings start empty and hold only what the entry lists, not
        // defaults.
        typename Mappings::mapped_type mapping{};
        mapping.name = EntryName(entry);
        mapping.identifier = identifier;
        LoadBindings(entry, "buttons", mapping.buttons, buttonKey,
                     [](const std::string&, const TomlValue& value) {
                         return std::optional<InputAction>(ReadAction(value));
                     });
        // Named apart: clang 14 cannot capture a structured binding.
        const std::string& device = identifier;
        LoadBindings(entry, "axes", mapping.axes, axisKey,
                     [&](const std::string& key, const TomlValue& value) {
                         return ReadUsableAxis(device, mapping.name, key, value);
                     });
        // Runs after buttons and axes, on the same mapping, before it is stored.
        loadMore(entry, mapping);
        // An identifier already in mappings keeps its mapping and the one just read is dropped;
        // the entry was still read in full, so its errors still throw.
        mappings.try_emplace(identifier, std::move(mapping));
    }
}

// Writes every mapping into its entry of the document's table, starting from
// the entry the file holds; saveMore writes what the kind of device adds.
template <typename Mappings, typename ButtonText, typename AxisText, typename SaveMore>
void SaveEntries(const Mappings& mappings, TomlValue& table, ButtonText buttonText,
                 AxisText axisText, SaveMore saveMore)
{
    for (const auto& [identifier, mapping] : mappings) {
        // Starting from the file's entry keeps hand-added keys and the existing comment.
        TomlValue entry = TableOrEmpty(table, identifier);
        SaveBindings(entry, "buttons", mapping.buttons, buttonText, ActionValue);
        SaveBindings(entry, "axes", mapping.axes, axisText, WriteAxisMapping);
        saveMore(entry, mapping);
        FinishEntry(table, identifier, mapping.name, std::move(entry));
    }
}

} // namespace

void LoadJoystickMappings(JoystickMappings& mappings, const TomlValue& table)
{
    // Joystick buttons and axes use decimal keys, and hats come from the entry's "hats" table.
    LoadEntries(
        mappings, table, NumberKey, NumberKey,
        [](const TomlValue& entry, JoystickMapping& mapping) { LoadHats(entry, mapping.hats); });
}

void LoadGamepadMappings(GamepadMappings& mappings, const TomlValue& table)
{
    // Game controllers have no hats, so nothing further is read.
    LoadEntries(mappings, table, GamepadButtonFromName, GamepadAxisFromName,
                [](const TomlValue&, GamepadMapping&) {});
}

void SaveJoystickMappings(const JoystickMappings& mappings, TomlValue& table)
{
    SaveEntries(
        mappings, table, NumberText, NumberText,
        [](TomlValue& entry, const JoystickMapping& mapping) { SaveHats(entry, mapping.hats); });
}

void SaveGamepadMappings(const GamepadMappings& mappings, TomlValue& table)
{
    SaveEntries(mappings, table, GamepadButtonName, GamepadAxisName,
                [](TomlValue&, const GamepadMapping&) {});
}

AxisMapping ReadAxisMapping(const TomlValue& value)
{
    RequireTable(value);
    // toml::find throws for a missing or non-string "input", and ParseAxisInput throws
    // config_parse_error for an unknown word.
    const AxisInput input = ParseAxisInput(toml::find<std::string>(value, "input"));
    const auto low16 = [&](const char* key) {
        // Keeps the low 16 bits as signed, so values above 32767 wrap rather than clamp: 40000
        // becomes -25536 and 65535 becomes -1.
        return static_cast<int16_t>(static_cast<uint16_t>(RequiredInt32(value, key)));
    };
    const int16_t start = low16("start");
    const int16_t end = low16("end");
    const float linearity = ReadLinearity(value);
    // With no deadzones table, both deadzones default to 0, as does either key when it is missing.
    const TomlValue deadzones = TableOrEmpty(value, "deadzones");
    return AxisMapping(input, start, end, linearity, OptionalInt32(deadzones, "rest").value_or(0),
                       OptionalInt32(deadzones, "end").value_or(0));
}

TomlValue WriteAxisMapping(const AxisMapping& mapping)
{
    // Built fresh rather than from the file's axis table, so the written axis holds exactly these
    // keys with these comments.
    TomlValue table(TomlTable{});
    SetWithComments(table, "input", TomlValue(std::string(GetAxisInputName(mapping.input))),
                    kInputComments);
    SetWithComments(table, "start", TomlValue(mapping.start), kStartComments);
    SetWithComments(table, "end", TomlValue(mapping.end), kEndComments);
    SetWithComments(table, "linearity", TomlValue(static_cast<double>(mapping.linearity)),
                    kLinearityComments);
    TomlValue deadzones(TomlTable{});
    SetWithComments(deadzones, "rest", TomlValue(mapping.rest_deadzone), kRestDeadzoneComments);
    SetWithComments(deadzones, "end", TomlValue(mapping.end_deadzone), kEndDeadzoneComments);
    // Set without a comment of its own; the explanations sit on its two keys.
    table.as_table().insert_or_assign("deadzones", std::move(deadzones));
    return table;
}

std::optional<HatKey> ParseHatKey(const std::string& hat, std::string_view direction)
{
    // The number is read first, so a hat key without digits throws from std::stoi even when the
    // direction is unknown.
    const uint8_t number = ReadNumberKey(hat);
    for (const auto& [bit, name] : kHatDirections) {
        if (name == direction) {
            return MakeHatKey(number, bit);
        }
    }
    return std::nullopt;
}

std::pair<std::string, std::string> HatKeyToString(HatKey key)
{
    // For example, MakeHatKey(0, kHatLeft) is 0x0800, giving number 0 and bit 0x08, so ("0",
    // "left"); a bit of 0x03 matches no direction and gives "invalid".
    const auto number = static_cast<uint8_t>(key & 0xFF);
    const auto bit = static_cast<uint8_t>(key >> 8);
    std::string_view direction = kInvalidHatDirection;
    for (const auto& [value, name] : kHatDirections) {
        if (value == bit) {
            direction = name;
        }
    }
    return {std::to_string(number), std::string(direction)};
}

JoystickMapping MakeDefaultJoystickMapping(std::string name, std::string identifier)
{
    // Starts empty, then gets a wheel-and-pedal layout: steering on axis 0, pedals on axes 1 to 3,
    // gears and radio on buttons, and views on hat 0.
    JoystickMapping mapping{std::move(name), std::move(identifier), {}, {}, {}};
    // The wheel turns left at -32768 and right at 32767, with no deadzones.
    mapping.axes.emplace(0, AxisMapping(AxisInputWheel, kRawMin, kRawMax, kLinearityDefault, 0, 0));
    mapping.axes.emplace(1, PedalAxis(AxisInputClutch));
    mapping.axes.emplace(2, PedalAxis(AxisInputAccelerator));
    mapping.axes.emplace(3, PedalAxis(AxisInputBrake));
    // Buttons 2 and 18 both mean reverse gear.
    mapping.buttons = {
        {2, InputActionGearReverse}, {4, InputActionGearUp}, {5, InputActionGearDown},
        {10, InputActionRadio},      {12, InputActionGear1}, {13, InputActionGear2},
        {14, InputActionGear3},      {15, InputActionGear4}, {18, InputActionGearReverse}};
    mapping.hats = {{MakeHatKey(0, kHatLeft), InputActionView1},
                    {MakeHatKey(0, kHatUp), InputActionView2},
                    {MakeHatKey(0, kHatRight), InputActionView3}};
    return mapping;
}

GamepadMapping MakeDefaultGamepadMapping(std::string name, std::string identifier)
{
    GamepadMapping mapping{std::move(name), std::move(identifier), {}, {}};
    // The left stick steers with linearity 1.3 and deadzones of 800 at rest and 1000 at full turn;
    // the triggers brake and accelerate.
    mapping.axes.emplace(SDL_CONTROLLER_AXIS_LEFTX,
                         AxisMapping(AxisInputWheel, kRawMin, kRawMax, kStickLinearity,
                                     kStickRestDeadzone, kStickEndDeadzone));
    mapping.axes.emplace(SDL_CONTROLLER_AXIS_TRIGGERLEFT, TriggerAxis(AxisInputBrake));
    mapping.axes.emplace(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, TriggerAxis(AxisInputAccelerator));
    // Y and the right shoulder both abort, and the d-pad's down direction stays unbound.
    mapping.buttons = {{SDL_CONTROLLER_BUTTON_A, InputActionGearUp},
                       {SDL_CONTROLLER_BUTTON_B, InputActionGearReverse},
                       {SDL_CONTROLLER_BUTTON_X, InputActionGearDown},
                       {SDL_CONTROLLER_BUTTON_Y, InputActionAbort},
                       {SDL_CONTROLLER_BUTTON_BACK, InputActionQuit},
                       {SDL_CONTROLLER_BUTTON_START, InputActionStart},
                       {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, InputActionRadio},
                       {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, InputActionAbort},
                       {SDL_CONTROLLER_BUTTON_DPAD_UP, InputActionView2},
                       {SDL_CONTROLLER_BUTTON_DPAD_LEFT, InputActionView1},
                       {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, InputActionView3}};
    return mapping;
}

JoystickMapping& Config::GetJoystickMapping(const std::string& identifier, const std::string& name,
                                            bool generic)
{
    auto it = joysticks.find(identifier);
    if (it == joysticks.end()) {
        // Created only on first request: a generic device gets no bindings, any other the
        // wheel-and-pedal defaults. A found mapping is returned as stored, and its name is not
        // updated.
        it = joysticks
                 .emplace(identifier, generic ? JoystickMapping{name, identifier, {}, {}, {}}
                                              : MakeDefaultJoystickMapping(name, identifier))
                 .first;
    }
    return it->second;
}

GamepadMapping& Config::GetGamepadMapping(const std::string& identifier, const std::string& name)
{
    auto it = gamepads.find(identifier);
    if (it == gamepads.end()) {
        // Every new game controller starts from the default layout; there is no generic case.
        it = gamepads.emplace(identifier, MakeDefaultGamepadMapping(name, identifier)).first;
    }
    return it->second;
}

} // namespace cvn
