// The [input] tables: read from TOML text, written back, and through the
// configuration file as a whole.
#include "core/InputConfig.h"
#include "core/Config.h"
#include "core/ConfigErrors.h"
#include "core/TomlDocument.h"

#include "support/FakeDisplays.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <SDL.h>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>

namespace cvn {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::WriteFile;

// Display and gameplay settings placed before the input tables in every file a Config reads here,
// so that any failure comes from the input tables that follow.
const std::string kRequired = "[display]\nscreen_width = 800\nscreen_height = 600\n"
                              "mode = \"windowed\"\n[gameplay]\nmetric = false\n"
                              "show_damage = true\n";

// Parses TOML from a string, keeping comments so names can come from them; tables are std::map, so
// their keys iterate in sorted order, not file order.
TomlValue ParseText(const std::string& text)
{
    std::istringstream in(text);
    return toml::parse<toml::preserve_comments, std::map, std::vector>(in, "test.toml");
}

// Runs the loader over the "joysticks" table of the text into an empty map; toml::find throws
// std::out_of_range when that table is absent.
JoystickMappings LoadJoysticks(const std::string& text)
{
    JoystickMappings mappings;
    LoadJoystickMappings(mappings, toml::find(ParseText(text), "joysticks"));
    return mappings;
}

// Same as LoadJoysticks, for the "gamepads" table.
GamepadMappings LoadGamepads(const std::string& text)
{
    GamepadMappings mappings;
    LoadGamepadMappings(mappings, toml::find(ParseText(text), "gamepads"));
    return mappings;
}

// Each test gets a fresh temporary folder for corvane.toml and a log capture whose lines the tests
// search.
class InputConfigTest : public testing::Test
{
protected:
    fs::path File() const { return temp / "corvane.toml"; }

    test::TempDir temp;
    test::FakeDisplays displays{test::OneHdDisplay()};
    test::LogCapture log;
};

TEST_F(InputConfigTest, JoystickEntries)
{
    const JoystickMappings m = LoadJoysticks(
        "[joysticks]\n"
        "# Only Start \n"
        "[joysticks.AAAA-BBBB]\nbuttons = { 3 = \"start\" }\n"
        "[joysticks.keys.buttons]\n"
        "256 = \"abort\"\n\"07\" = \"view1\"\n7 = \"view2\"\n\" 5\" = \"radio\"\n"
        "\"-1\" = \"quit\"\n\"12abc\" = \"gear1\"\n\"300\" = \"none\"\n"
        "[joysticks.keys.hats]\n\"9\" = { right = \"gear2\" }\n\"1\" = \"not a table\"\n"
        "[joysticks.keys.hats.0]\nup = \"view2\"\nupleft = \"view1\"\nleft = \"none\"\n"
        "[joysticks.odd]\nbuttons = 3\naxes = \"x\"\nhats = []\n");

    const JoystickMapping& start = m.at("AAAA-BBBB");
    // The name is the comment above the entry's table, trimmed of the spaces around it.
    EXPECT_EQ(start.name, "Only Start");
    EXPECT_EQ(start.identifier, "AAAA-BBBB");
    EXPECT_EQ(start.buttons, (std::map<uint8_t, InputAction>{{3, InputActionStart}}));
    EXPECT_TRUE(start.axes.empty());
    EXPECT_TRUE(start.hats.empty());

    const JoystickMapping& keys = m.at("keys");
    EXPECT_EQ(keys.name, "");
    // Keys in document order: "07" comes before "7", so its binding stays.
    const std::map<uint8_t, InputAction> buttons{{0, InputActionAbort},  {7, InputActionView1},
                                                 {5, InputActionRadio},  {255, InputActionQuit},
                                                 {12, InputActionGear1}, {44, InputActionNone}};
    // Button keys are read as integers that may have leading spaces and trailing characters, then
    // kept modulo 256: 256 gives 0, -1 gives 255, 300 gives 44 and "12abc" gives 12.
    EXPECT_EQ(keys.buttons, buttons);
    const std::map<HatKey, InputAction> hats{{MakeHatKey(0, kHatUp), InputActionView2},
                                             {MakeHatKey(0, kHatLeft), InputActionNone},
                                             {MakeHatKey(9, kHatRight), InputActionGear2}};
    // Hat 9 comes from the inline table and hat 0 from its own table; upleft gives no key, and "1"
    // is dropped because it is not a table.
    EXPECT_EQ(keys.hats, hats);

    const JoystickMapping& odd = m.at("odd");
    // buttons, axes and hats of the wrong type are ignored, leaving the mapping empty rather than
    // failing.
    EXPECT_TRUE(odd.buttons.empty() && odd.axes.empty() && odd.hats.empty());

    // An identifier already held keeps its mapping.
    JoystickMappings held{{"AAAA-BBBB", JoystickMapping{"Mine", "AAAA-BBBB", {}, {}, {}}}};
    LoadJoystickMappings(held, toml::find(ParseText("[joysticks.AAAA-BBBB]\nbuttons = { 3 = "
                                                    "\"start\" }\n"),
                                          "joysticks"));
    EXPECT_EQ(held.at("AAAA-BBBB").name, "Mine");
    // The held mapping is not merged with the file's either: its empty buttons stay empty.
    EXPECT_TRUE(held.at("AAAA-BBBB").buttons.empty());
}

TEST_F(InputConfigTest, BadJoystickEntriesThrow)
{
    // Each case throws: a non-table entry, a non-numeric or overlong button key, an action of the
    // wrong case or type, an unknown hat action even on the skipped upleft, a non-numeric hat, and
    // an axis that is not a table, lacks input or end, names an unknown input or has a fractional
    // start.
    const char* cases[] = {
        "[joysticks]\nx = 5\n",
        "[joysticks.j]\nbuttons = { x1 = \"start\" }\n",
        "[joysticks.j]\nbuttons = { 99999999999 = \"start\" }\n",
        "[joysticks.j]\nbuttons = { 1 = \"Gear_up\" }\n",
        "[joysticks.j]\nbuttons = { 1 = 3 }\n",
        "[joysticks.j.hats.0]\nup = \"nonexistent\"\n",
        "[joysticks.j.hats.0]\nupleft = \"nonexistent\"\n",
        "[joysticks.j.hats.x]\nup = \"view1\"\n",
        "[joysticks.j.axes]\n0 = \"wheel\"\n",
        "[joysticks.j.axes.0]\nstart = 0\nend = 1\n",
        "[joysticks.j.axes.0]\ninput = \"steer\"\nstart = 0\nend = 1\n",
        "[joysticks.j.axes.0]\ninput = \"wheel\"\nstart = 0.5\nend = 1\n",
        "[joysticks.j.axes.0]\ninput = \"wheel\"\nstart = 0\n",
    };
    for (const char* text : cases) {
        EXPECT_ANY_THROW(LoadJoysticks(text)) << text;
    }
    // A key with no digits gives std::invalid_argument and one too large gives std::out_of_range,
    // while an action name the loader does not know gives config_parse_error.
    EXPECT_THROW(LoadJoysticks(cases[1]), std::invalid_argument);
    EXPECT_THROW(LoadJoysticks(cases[2]), std::out_of_range);
    EXPECT_THROW(LoadJoysticks(cases[3]), config_parse_error);
}

TEST_F(InputConfigTest, AxisTables)
{
    // Values out of range are folded or clamped, not refused: a start of 40000 wraps to 40000 -
    // 65536 = -25536, linearity 9 and 1e300 are held to 5.0, NaN or a string gives 1.0, and a
    // deadzones value that is not a table, or an entry that is not a number, reads as 0.
    const JoystickMappings m = LoadJoysticks(
        "[joysticks.j.axes.0]\ninput = \"wheel\"\nstart = 40000\nend = 32767\n"
        "[joysticks.j.axes.1]\ninput = \"brake\"\nstart = 0\nend = 100\nlinearity = 9\n"
        "deadzones = 5\n"
        "[joysticks.j.axes.2]\ninput = \"clutch\"\nstart = 0\nend = 100\nlinearity = 0.5\n"
        "deadzones = { rest = 12, end = \"x\" }\n"
        "[joysticks.j.axes.3]\ninput = \"accelerator\"\nstart = 0\nend = 100\n"
        "linearity = nan\n"
        "[joysticks.j.axes.4]\ninput = \"accelerator\"\nstart = 0\nend = 100\n"
        "linearity = 1e300\ndeadzones = { rest = 4294967297, end = -3 }\n"
        "[joysticks.j.axes.5]\ninput = \"accelerator\"\nstart = 0\nend = 100\n"
        "linearity = \"steep\"\n");
    const auto& axes = m.at("j").axes;
    EXPECT_EQ(axes.at(0), AxisMapping(AxisInputWheel, -25536, 32767, 1.0f, 0, 0));
    EXPECT_EQ(axes.at(1), AxisMapping(AxisInputBrake, 0, 100, 5.0f, 0, 0));
    EXPECT_EQ(axes.at(2), AxisMapping(AxisInputClutch, 0, 100, 0.5f, 12, 0));
    EXPECT_EQ(axes.at(3).linearity, 1.0f);
    // A rest of 4294967297 is 2^32 + 1 and reads as 1, while an end of -3 stays negative.
    EXPECT_EQ(axes.at(4), AxisMapping(AxisInputAccelerator, 0, 100, 5.0f, 1, -3));
    EXPECT_EQ(axes.at(5).linearity, 1.0f);
}

TEST_F(InputConfigTest, PedalAxisWithoutTravelIsLeftUnmapped)
{
    // The accelerator and wheel axes share a range from -32768 to 0; only the pedal, and the
    // gamepad brake from -5 to -1, are refused.
    const std::string text =
        kRequired + "[input.joysticks.1234-ABCD]\n"
                    "[input.joysticks.1234-ABCD.axes.2]\ninput = \"accelerator\"\n"
                    "start = -32768\nend = 0\n"
                    "[input.joysticks.1234-ABCD.axes.0]\ninput = \"wheel\"\nstart = -32768\n"
                    "end = 0\n"
                    "[input.gamepads.PAD]\n"
                    "[input.gamepads.PAD.axes.righttrigger]\ninput = \"brake\"\n"
                    "start = -5\nend = -1\n";
    WriteFile(File(), text);
    {
        Config config(File());
        const JoystickMapping& wheel = config.joysticks.at("1234-ABCD");
        EXPECT_FALSE(wheel.axes.contains(2));
        EXPECT_TRUE(wheel.axes.contains(0)) << "a wheel axis is evaluated whatever its range";
        EXPECT_TRUE(config.gamepads.at("PAD").axes.empty());
        EXPECT_TRUE(log.Contains("[W] Input mapping \"\" (1234-ABCD): axis 2 has no pedal travel "
                                 "from start -32768 to end 0; it is left unmapped."))
            << log.Text();
        EXPECT_TRUE(log.Contains("(PAD): axis righttrigger has no pedal travel"));
        // An unmapped axis only warns: the file is not treated as bad, so no corvane.bad.toml is
        // written.
        EXPECT_FALSE(fs::exists(temp / "corvane.bad.toml"));
    }
    // Once the Config is gone, the file still holds the refused axes as they were written.
    const TomlValue saved = ParseTomlFile(File());
    EXPECT_EQ(toml::find<int>(saved, "input", "joysticks", "1234-ABCD", "axes", "2", "start"),
              -32768);
    EXPECT_EQ(
        toml::find<std::string>(saved, "input", "gamepads", "PAD", "axes", "righttrigger", "input"),
        "brake");
}

TEST_F(InputConfigTest, GamepadEntriesUseSdlNames)
{
    // paddle9 and the axis named bogus are not SDL names and are dropped without error.
    const GamepadMappings m = LoadGamepads("[gamepads]\n# Pad One\n[gamepads.P1]\n"
                                           "[gamepads.P1.buttons]\na = \"start\"\nA = \"quit\"\n"
                                           "paddle9 = \"abort\"\ndpleft = \"view1\"\n"
                                           "[gamepads.P1.axes.leftx]\ninput = \"wheel\"\n"
                                           "start = -32768\nend = 32767\n"
                                           "[gamepads.P1.axes.bogus]\ninput = \"wheel\"\n"
                                           "start = -32768\nend = 32767\n");
    const GamepadMapping& pad = m.at("P1");
    EXPECT_EQ(pad.name, "Pad One");
    // "A" names button a too (SDL reads the names without case); the file's
    // first entry stays, though "A" sorts first.
    const std::map<int32_t, InputAction> buttons{
        {SDL_CONTROLLER_BUTTON_A, InputActionStart},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, InputActionView1}};
    EXPECT_EQ(pad.buttons, buttons);
    ASSERT_EQ(pad.axes.size(), 1u);
    EXPECT_EQ(pad.axes.begin()->first, SDL_CONTROLLER_AXIS_LEFTX);
    // Action names are matched exactly, so "Start" is refused.
    EXPECT_THROW(LoadGamepads("[gamepads.P.buttons]\na = \"Start\"\n"), config_parse_error);
}

// Two keys naming one number: the file's first entry stays, whatever their
// order as text.
TEST_F(InputConfigTest, OfTwoKeysForOneNumberTheFilesFirstStays)
{
    // Builds an inline axis table with full travel, so only the input differs between two entries
    // for one axis.
    const auto axis = [](const char* input) {
        return fmt::format("{{ input = \"{}\", start = -32768, end = 32767 }}", input);
    };
    struct Case
    {
        std::string entry;
        std::map<uint8_t, InputAction> buttons;
        std::map<uint8_t, AxisInput> axes;
        std::map<HatKey, InputAction> hats;
    };
    // Each case pairs two keys for one number in both orders: "07" and 7 for button 7, 256 and 0
    // for button 0, "01" and 1 for axis 1, "00" and 0 for hat 0.
    const Case cases[] = {
        {"[joysticks.j.buttons]\n7 = \"view2\"\n\"07\" = \"view1\"\n",
         {{7, InputActionView2}},
         {},
         {}},
        {"[joysticks.j.buttons]\n\"07\" = \"view1\"\n7 = \"view2\"\n",
         {{7, InputActionView1}},
         {},
         {}},
        {"[joysticks.j]\nbuttons = { 256 = \"abort\", 0 = \"start\" }\n",
         {{0, InputActionAbort}},
         {},
         {}},
        {"[joysticks.j.axes]\n1 = " + axis("wheel") + "\n\"01\" = " + axis("brake") + "\n",
         {},
         {{1, AxisInputWheel}},
         {}},
        {"[joysticks.j.hats.0]\nup = \"view2\"\n[joysticks.j.hats.\"00\"]\nup = \"view1\"\n",
         {},
         {},
         {{MakeHatKey(0, kHatUp), InputActionView2}}},
        {"[joysticks.j.hats.\"00\"]\nup = \"view1\"\n[joysticks.j.hats.0]\nup = \"view2\"\n",
         {},
         {},
         {{MakeHatKey(0, kHatUp), InputActionView1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        const JoystickMappings mappings = LoadJoysticks("[joysticks]\n" + c.entry);
        const JoystickMapping& j = mappings.at("j");
        EXPECT_EQ(j.buttons, c.buttons);
        // Only the input of each axis is compared, as the ranges are the same.
        std::map<uint8_t, AxisInput> axes;
        for (const auto& [number, mapping] : j.axes) {
            axes.emplace(number, mapping.input);
        }
        EXPECT_EQ(axes, c.axes);
        EXPECT_EQ(j.hats, c.hats);
    }
}

TEST_F(InputConfigTest, HatKeys)
{
    EXPECT_EQ(ParseHatKey("0", "up"), MakeHatKey(0, kHatUp));
    // 263 is 256 + 7, so the hat number is kept modulo 256 as button numbers are; a diagonal gives
    // nullopt, not a key.
    EXPECT_EQ(ParseHatKey("263", "left"), MakeHatKey(7, kHatLeft));
    EXPECT_EQ(ParseHatKey("1", "upleft"), std::nullopt);
    EXPECT_THROW(static_cast<void>(ParseHatKey("h", "up")), std::invalid_argument);
    EXPECT_EQ(HatKeyToString(MakeHatKey(3, kHatDown)),
              std::make_pair(std::string("3"), std::string("down")));
    // A direction value that names no direction writes as "invalid".
    EXPECT_EQ(HatKeyToString(MakeHatKey(3, 0x10)).second, "invalid");
}

TEST_F(InputConfigTest, AxisTableIsWrittenWithItsComments)
{
    // Writes and reads back one axis mapping; 1.3f goes out as the double nearest that float, so
    // the exact comparison with static_cast<double>(1.3f) holds.
    const TomlValue table =
        WriteAxisMapping(AxisMapping(AxisInputWheel, -32768, 32767, 1.3f, 800, 1000));
    EXPECT_EQ(toml::find<std::string>(table, "input"), "wheel");
    EXPECT_EQ(toml::find<double>(table, "linearity"), static_cast<double>(1.3f));
    EXPECT_EQ(toml::find<int>(table, "deadzones", "end"), 1000);
    EXPECT_EQ(table.at("input").comments()[0],
              " Input mapped to. Valid options are: \"wheel\", \"accelerator\", \"brake\", or "
              "\"clutch\".");
    EXPECT_EQ(table.at("linearity").comments()[0],
              " Valid linearity values are between 0.2 and 5.0 where 1.0 is perfectly linear.");
    EXPECT_EQ(toml::find(table, "deadzones").at("rest").comments().size(), 4u);
    EXPECT_EQ(toml::find(table, "deadzones").at("end").comments().size(), 3u);
    EXPECT_EQ(table.at("start").comments().size(), 1u);
    EXPECT_EQ(table.at("end").comments().size(), 1u);
    // Reading the written table gives back an equal mapping, comments aside.
    EXPECT_EQ(ReadAxisMapping(table), AxisMapping(AxisInputWheel, -32768, 32767, 1.3f, 800, 1000));
}

TEST_F(InputConfigTest, SavesKeepTheFilesKeysAndGiveTheSameBytesTwice)
{
    WriteFile(File(), kRequired + "[input.joysticks.1234-ABCD]\nmine = \"hand-added\"\n"
                                  "[input.joysticks.1234-ABCD.buttons]\n3 = \"start\"\n"
                                  "[input.joysticks.1234-ABCD.hats.0]\nup = \"view2\"\n"
                                  "upleft = \"view1\"\n"
                                  "[input.gamepads.PAD.buttons]\npaddle9 = \"abort\"\n"
                                  "# my start\nstart = \"quit\"\n");
    {
        // 1234-ABCD comes from the file; its button 3 is changed in place through the returned
        // reference.
        Config config(File());
        config.GetJoystickMapping("1234-ABCD", "Ignored", false).buttons[3] = InputActionAbort;
        // New identifiers are created with default mappings; GENERIC, asked for with true, ends up
        // with an empty buttons table.
        config.GetJoystickMapping("FFFF-0001", "New Wheel", false);
        config.GetJoystickMapping("GENERIC", "New Stick", true);
        config.GetGamepadMapping("5555-6666", "New Pad");
        // An existing mapping keeps its name; the name passed in is used only when the entry is
        // created.
        EXPECT_EQ(config.GetJoystickMapping("1234-ABCD", "Ignored", false).name, "");
        EXPECT_TRUE(config.Save());
        const std::string once = ReadFile(File());
        EXPECT_TRUE(config.Save());
        // A second save with nothing changed gives the same bytes, so saving is stable.
        EXPECT_EQ(ReadFile(File()), once);
        // A linearity of 1 is written with its decimal point.
        EXPECT_NE(once.find("linearity = 1.0\n"), std::string::npos) << once;
    }
    const TomlValue saved = ParseTomlFile(File());
    const TomlValue& old = toml::find(saved, "input", "joysticks", "1234-ABCD");
    // A key the loader does not read survives the save.
    EXPECT_EQ(toml::find<std::string>(old, "mine"), "hand-added");
    EXPECT_EQ(toml::find<std::string>(old, "buttons", "3"), "abort");
    // upleft is not loaded as a binding, yet it stays in the saved file.
    EXPECT_EQ(toml::find<std::string>(old, "hats", "0", "upleft"), "view1");
    // The name comment is written once, not added again by each save.
    EXPECT_EQ(old.comments().size(), 1u) << "the name comment, given once";

    const TomlValue& wheel = toml::find(saved, "input", "joysticks", "FFFF-0001");
    ASSERT_EQ(wheel.comments().size(), 1u);
    EXPECT_EQ(wheel.comments()[0], " New Wheel");
    EXPECT_EQ(toml::find<std::string>(wheel, "axes", "0", "input"), "wheel");
    EXPECT_EQ(toml::find<int>(wheel, "axes", "2", "start"), 32767);
    EXPECT_EQ(toml::find<std::string>(wheel, "hats", "0", "left"), "view1");
    EXPECT_EQ(toml::find<std::string>(wheel, "buttons", "18"), "gear_reverse");
    EXPECT_EQ(toml::find(wheel, "buttons").as_table().size(), 9u);

    const TomlValue& stick = toml::find(saved, "input", "joysticks", "GENERIC");
    EXPECT_TRUE(toml::find(stick, "buttons").as_table().empty());

    const TomlValue& pad = toml::find(saved, "input", "gamepads", "5555-6666");
    EXPECT_EQ(pad.comments()[0], " New Pad");
    EXPECT_EQ(toml::find(pad, "buttons").as_table().size(), 11u);
    EXPECT_EQ(toml::find<std::string>(pad, "buttons", "back"), "quit");
    EXPECT_EQ(toml::find<std::string>(pad, "buttons", "rightshoulder"), "abort");
    // 1.2999999523162842 is 1.3f as a double, written with all its digits.
    EXPECT_EQ(toml::find<double>(pad, "axes", "leftx", "linearity"), 1.2999999523162842);
    EXPECT_EQ(toml::find<int>(pad, "axes", "leftx", "deadzones", "rest"), 800);
    EXPECT_EQ(toml::find<std::string>(pad, "axes", "lefttrigger", "input"), "brake");
    EXPECT_EQ(toml::find<std::string>(pad, "axes", "righttrigger", "input"), "accelerator");

    const TomlValue& hand = toml::find(saved, "input", "gamepads", "PAD");
    // The file's own gamepad keeps paddle9, which the loader drops, and the comment above its
    // start button.
    EXPECT_EQ(toml::find<std::string>(hand, "buttons", "paddle9"), "abort");
    EXPECT_EQ(hand.at("buttons").at("start").comments()[0], " my start");
    const std::string text = ReadFile(File());
    EXPECT_NE(text.find("linearity = 1.2999999523162842\n"), std::string::npos);
}

TEST_F(InputConfigTest, BadInputTablesMakeTheFileBad)
{
    // Each input mistake throws while loading: an unknown action, a non-numeric key, an axis
    // without end, and an entry that is not a table.
    const char* cases[] = {
        "[input.joysticks.j.buttons]\n1 = \"gear_up!\"\n",
        "[input.joysticks.j.buttons]\nx1 = \"start\"\n",
        "[input.gamepads.p.axes.leftx]\ninput = \"wheel\"\nstart = -1\n",
        "[input.joysticks]\nj = 1\n",
    };
    for (const char* input : cases) {
        const std::string text = kRequired + input;
        WriteFile(File(), text);
        // Cleared so each case's warning is found on its own.
        log.Clear();
        {
            Config config(File());
            EXPECT_TRUE(config.joysticks.empty());
            EXPECT_TRUE(config.gamepads.empty());
        }
        EXPECT_TRUE(log.Contains("[W] Failed to parse game configuration file.")) << input;
        // The bad file is copied byte for byte to corvane.bad.toml, then removed so the next case
        // starts without one.
        EXPECT_EQ(ReadFile(temp / "corvane.bad.toml"), text);
        fs::remove(temp / "corvane.bad.toml");
        // The file is rewritten fresh, with empty joystick and gamepad tables.
        const TomlValue fresh = ParseTomlFile(File());
        EXPECT_TRUE(toml::find(fresh, "input", "joysticks").as_table().empty()) << input;
        EXPECT_TRUE(toml::find(fresh, "input", "gamepads").as_table().empty()) << input;
    }
}

TEST_F(InputConfigTest, InputTablesOfAnotherTypeAreIgnored)
{
    // Non-table values for joysticks and gamepads are skipped rather than making the file bad, and
    // the save writes tables in their place.
    WriteFile(File(), kRequired + "[input]\njoysticks = 3\ngamepads = \"none\"\n");
    {
        Config config(File());
        EXPECT_TRUE(config.joysticks.empty());
        EXPECT_FALSE(fs::exists(temp / "corvane.bad.toml"));
    }
    const TomlValue saved = ParseTomlFile(File());
    EXPECT_TRUE(toml::find(saved, "input", "joysticks").is_table());
    EXPECT_TRUE(toml::find(saved, "input", "gamepads").is_table());
}

} // namespace
} // namespace cvn
