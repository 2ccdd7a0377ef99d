/*
 * Tests that a Config object loads, checks, repairs and saves the game's TOML configuration file
 * in a temporary folder, and that it logs each outcome. Each test writes a file, or a FIFO, folder
 * or link, at the configuration path, builds a Config and lets it go out of scope. It then checks
 * the file, any copy set aside, the log and the parsed values. The constructor loads the file or
 * writes a first one, and destroying the object saves again. A bad file is moved aside under a
 * free copy name before a fresh file replaces it. When no copy can be made, the file is never
 * written in that run.
 */
#include "core/Config.h"
#include "core/DamagedFileCopy.h"
#include "core/GameShared.h"
#include "core/ProgramInfo.h"
#include "core/TomlDocument.h"

#include "support/FakeDisplays.h"
#include "support/FileCallFaults.h"
#include "support/FileSizeLimit.h"
#include "support/LinkLoops.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <sstream>

#include <sys/stat.h>

namespace cvn {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::WriteFile;

// The file a first start writes (reviewed by hand), with this build's title in
// place of its @PROGRAM_TITLE@.
std::string GoldenDefaultFile()
{
    // Reads the golden text relative to the source tree, so the test does not depend on the folder
    // it runs from.
    std::string text =
        ReadFile(fs::path(CVN_SOURCE_DIR) / "tests/core/golden/default-corvane.toml");
    const std::string token = "@PROGRAM_TITLE@";
    // Only the first occurrence is replaced; if the golden file lacked the token, find would
    // return npos and replace would throw std::out_of_range.
    text.replace(text.find(token), token.size(), kProgramTitle);
    return text;
}

// Each test gets its own temporary folder, one faked 1920×1080 display and a capture of every log
// line.
class ConfigTest : public testing::Test
{
protected:
    // Game-wide state such as gCarColour and gGameSettingsApplied is reset on both sides of each
    // test, because AnEarlySaveKeepsThePlayersCarColour changes it and a later Config would read
    // it.
    void SetUp() override { ResetGameShared(); }
    void TearDown() override { ResetGameShared(); }

    fs::path File() const { return temp / "corvane.toml"; }
    fs::path BadFile() const { return temp / "corvane.bad.toml"; }
    // Parses whatever is at the configuration path right now, so calling it after a scope ends
    // sees what the destructor's save wrote.
    TomlValue Parsed() const { return ParseTomlFile(File()); }
    // Where a save writes before it renames.
    fs::path TempFile() const { return File().string() + ".tmp"; }

    test::TempDir temp;
    test::FakeDisplays displays{test::OneHdDisplay()};
    test::LogCapture log;
};

// With no file present the constructor writes the golden file and logs a save, never a load.
TEST_F(ConfigTest, FirstStartWritesTheDefaultFile)
{
    {
        Config config(File());
        EXPECT_EQ(ReadFile(File()), GoldenDefaultFile());
        EXPECT_TRUE(
            log.Contains("[I] Saving new configuration file to \"" + File().string() + "\""));
        EXPECT_FALSE(log.Contains("Loading configuration file"));
        // The display check fixed the size in memory only.
        EXPECT_EQ(config.display.screen_width, 1920);
        EXPECT_EQ(config.display.screen_height, 1080);
        EXPECT_FALSE(config.setup_complete);
    }
    // After the scope the destructor's save has written the 1920×1080 found by the display check,
    // so the file now differs from the golden text.
    TomlValue saved = Parsed();
    EXPECT_EQ(toml::find<int>(saved, "display", "screen_width"), 1920);
    EXPECT_EQ(toml::find<int>(saved, "display", "screen_height"), 1080);
}

// Config::Get points at the one live instance and is null before the first and after the last.
TEST_F(ConfigTest, GetIsSetForTheInstanceLifetime)
{
    EXPECT_EQ(Config::Get(), nullptr);
    {
        Config config(File());
        EXPECT_EQ(Config::Get(), &config);
    }
    EXPECT_EQ(Config::Get(), nullptr);
    // A constructor that throws leaves no instance behind: the first save of a
    // file whose folder does not exist fails.
    EXPECT_ANY_THROW(Config(File().parent_path() / "no-such-folder" / kConfigFileName));
    EXPECT_EQ(Config::Get(), nullptr);
}

TEST_F(ConfigTest, BadFilesAreMovedAsideAndReplaced)
{
    // Each text fails in its own way: empty, not TOML, a missing key, a mode spelled with the
    // wrong case, values of the wrong type, a language spelled "English" and a track table without
    // laps.
    const char* cases[] = {
        "",
        "this is = = not toml",
        "[display]\nscreen_width = 800\nmode = \"windowed\"\n",
        "[display]\nscreen_width = 800\nscreen_height = 600\nmode = \"Windowed\"\n",
        "[display]\nscreen_width = 800\nscreen_height = 600\nmode = 3\n",
        "[display]\nscreen_width = \"800\"\nscreen_height = 600\nmode = \"windowed\"\n",
        "[assets]\nsetup_complete = 1\n",
        "[display]\nscreen_width = 800\nscreen_height = 600\nmode = \"windowed\"\n"
        "[gameplay]\nlanguage = \"English\"\nmetric = false\nshow_damage = true\n",
        "[display]\nscreen_width = 800\nscreen_height = 600\nmode = \"windowed\"\n"
        "[gameplay]\nmetric = \"no\"\nshow_damage = true\n",
        "[display]\nscreen_width = 800\nscreen_height = 600\nmode = \"windowed\"\n"
        "[gameplay]\nmetric = false\nshow_damage = true\n[gameplay.track-2]\ndifficulty = 1\n",
    };
    // Each bad file gets a copy of its own; none replaces an earlier one.
    WriteFile(BadFile(), "an older bad file");
    // The plain name corvane.bad.toml is taken, so the first case goes to corvane.bad.1.toml, the
    // third to corvane.bad.3.toml, and each later case gets the next free number.
    int copy = 0;
    for (const char* text : cases) {
        WriteFile(File(), text);
        log.Clear();
        ++copy;
        const std::string name = "corvane.bad." + std::to_string(copy) + ".toml";
        {
            Config config(File());
            EXPECT_TRUE(log.Contains("[W] Failed to parse game configuration file. Renaming bad "
                                     "configuration to \"" +
                                     name + "\". Error: "))
                << text << "\n"
                << log.Text();
        }
        // The copy holds the player's bytes exactly, even the empty file.
        EXPECT_EQ(ReadFile(temp / name), text);
        TomlValue fresh = Parsed();
        // Every replacement holds "english" and show_damage true, even the case whose bad file
        // spelled the language "English".
        EXPECT_EQ(toml::find<std::string>(fresh, "gameplay", "language"), "english") << text;
        EXPECT_TRUE(toml::find<bool>(fresh, "gameplay", "show_damage")) << text;
    }
    // The file already set aside under the plain name is never overwritten.
    EXPECT_EQ(ReadFile(BadFile()), "an older bad file");
}

// TOML is UTF-8; the parser reads past its buffer on the first file (a
// literal string holding one 0xFF byte). Each is a bad file like any other.
TEST_F(ConfigTest, FilesThatAreNotUtf8AreBadFiles)
{
    // The number is the zero-based offset of the first bad byte: in "# caf" the bytes #, space, c,
    // a and f take offsets 0 to 4, so the next byte is 5; in the third case "[assets]\n" takes 9
    // bytes and `path = "` 8 more, giving 17.
    const std::pair<std::string, int> cases[] = {
        {"'\xff'", 1},
        {"# caf\xe9\n", 5},
        {"[assets]\npath = \"\xed\xa0\x80\"\n", 17},
    };
    for (const auto& [text, bad] : cases) {
        WriteFile(File(), text);
        log.Clear();
        {
            Config config(File());
        }
        EXPECT_TRUE(log.Contains(
            "Renaming bad configuration to \"corvane.bad.toml\". Error: " + File().string() +
            ": byte " + std::to_string(bad) + " is not valid UTF-8"))
            << log.Text();
        EXPECT_EQ(ReadFile(BadFile()), text);
        // Removing the copy lets the next case be set aside under the plain name again.
        fs::remove(BadFile());
        EXPECT_TRUE(toml::find<bool>(Parsed(), "gameplay", "show_damage"));
    }
}

TEST_F(ConfigTest, FailureHalfWayKeepsWhatWasReadBefore)
{
    // show_damage is absent, so reading stops there. Values read before it (assets, display, car
    // colour, language, metric) stand and are written to the fresh file. default_name and track-1,
    // which come after it, keep their defaults: an empty name and difficulty 2.
    WriteFile(File(), "[assets]\npath = \"/games/tide\"\nsetup_complete = true\n"
                      "[display]\nscreen_width = 800\nscreen_height = 600\nmode = \"windowed\"\n"
                      "[gameplay]\ncar_color = \"blue\"\nlanguage = \"japanese\"\nmetric = true\n"
                      "default_name = \"ABC\"\n[gameplay.track-1]\ndifficulty = 5\nlaps = 9\n");
    Config config(File());
    EXPECT_EQ(config.assets_path, fs::path("/games/tide"));
    EXPECT_TRUE(config.setup_complete);
    EXPECT_EQ(config.display.screen_width, 800);
    EXPECT_EQ(config.display.mode, DisplayModeWindowed);
    EXPECT_EQ(config.car_color, CarColorBlue);
    EXPECT_EQ(config.language, LanguageJapanese);
    EXPECT_TRUE(config.metric);
    EXPECT_TRUE(config.show_damage) << "missing, so the default stays";
    EXPECT_EQ(config.default_name, "");
    EXPECT_EQ(config.tracks[0].difficulty, 2);

    TomlValue fresh = Parsed();
    EXPECT_EQ(toml::find<std::string>(fresh, "assets", "path"), "/games/tide");
    EXPECT_TRUE(toml::find<bool>(fresh, "assets", "setup_complete"));
    EXPECT_EQ(toml::find<std::string>(fresh, "display", "mode"), "windowed");
    EXPECT_EQ(toml::find<std::string>(fresh, "gameplay", "car_color"), "blue");
    EXPECT_EQ(toml::find<std::string>(fresh, "gameplay", "language"), "japanese");
    EXPECT_TRUE(toml::find<bool>(fresh, "gameplay", "metric"));
}

TEST_F(ConfigTest, TrackDifficultyReadBeforeAMissingLapCountStands)
{
    // The track table lacks laps, and the difficulty read before the gap is kept and saved.
    WriteFile(File(), "[display]\nscreen_width = 800\nscreen_height = 600\nmode = \"windowed\"\n"
                      "[gameplay]\nmetric = false\nshow_damage = false\n"
                      "[gameplay.track-2]\ndifficulty = 6\n");
    Config config(File());
    EXPECT_EQ(config.tracks[1].difficulty, 6);
    EXPECT_EQ(toml::find<int>(Parsed(), "gameplay", "track-2", "difficulty"), 6);
    // The missing lap count is saved as 3.
    EXPECT_EQ(toml::find<int>(Parsed(), "gameplay", "track-2", "laps"), 3);
}

// When no copy can be made the bad file stays as it is for the whole run. A
// syntax error no save could parse anyway; a valid file with one value of the
// wrong type would otherwise come back with every setting after it reset.
TEST_F(ConfigTest, ABadFileThatCannotBeMovedAsideIsNeverSavedOver)
{
    // The first text is no TOML at all. The second parses but has metric of the wrong type, with
    // more settings after it that a save would reset.
    const char* cases[] = {
        "broken = = =",
        "[display]\nscreen_width = 800\nscreen_height = 600\nmode = \"windowed\"\n"
        "[gameplay]\nmetric = \"yes\"\nshow_damage = false\nlanguage = \"japanese\"\n"
        "[gameplay.track-3]\ndifficulty = 7\nlaps = 9\n",
    };
    // Every name a copy could take is someone else's.
    for (int copy = 0; copy < kMaxDamagedFileCopies; ++copy) {
        // A folder holding a file sits at every copy name, so each attempt to set the file aside
        // under any number fails.
        WriteFile(DamagedFileCopyPath(File(), copy) / "blocker", "a folder, not a copy");
    }
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        WriteFile(File(), text);
        log.Clear();
        {
            Config config(File());
            EXPECT_TRUE(log.Contains("[E] Failed to move the bad configuration file. It has not "
                                     "been moved. Error: "));
            EXPECT_TRUE(log.Contains("[E] Failed to parse game configuration file. Error: "));
            EXPECT_FALSE(log.Contains("Renaming")) << "nothing was renamed";
            EXPECT_EQ(ReadFile(File()), text);
            // Save reports false without writing while the file is held back.
            EXPECT_FALSE(config.Save()); // as the setup wizard does at its end
            EXPECT_EQ(ReadFile(File()), text);
        }
        EXPECT_EQ(ReadFile(File()), text);
        EXPECT_TRUE(log.Contains("[E] The configuration file \"" + File().string() +
                                 "\" is left as it is and nothing is saved over it in this run"))
            << log.Text();
        // Holding the file back also means no temporary file is ever created.
        EXPECT_FALSE(fs::exists(TempFile()));
    }
}

TEST_F(ConfigTest, UserKeysTablesAndCommentsSurviveASave)
{
    // The file mixes the program's keys with a key and tables of the player's own, comments in
    // several places, and a table the program does not know.
    WriteFile(File(), "# my own note\n\n"
                      "[assets]\n# keep me\nsetup_complete = true\nmirror = \"x\"\n"
                      "[display]\n# old mode comment\nmode = \"windowed\"\n"
                      "# width note\nscreen_width = 800\nscreen_height = 600\n"
                      "[gameplay]\nmetric = false\nshow_damage = true\n"
                      "[gameplay.track-8]\ndifficulty = 1\nlaps = 4\n"
                      "[gameplay.track-3]\nsecret = 1\ndifficulty = 1\nlaps = 4\n"
                      "[extra]\nanswer = 42\n"
                      "[input.joysticks.wheel-1]\nbuttons = { 3 = \"start\" }\n");
    {
        Config config(File());
    }
    TomlValue saved = Parsed();
    const auto& assets = toml::find(saved, "assets");
    // A player's comment above a program key is kept and no program comment is added to it.
    EXPECT_EQ(assets.at("setup_complete").comments().size(), 1u);
    EXPECT_EQ(assets.at("setup_complete").comments()[0], " keep me");
    EXPECT_EQ(toml::find<std::string>(assets, "mirror"), "x");
    const auto& display = toml::find(saved, "display");
    // The mode key gets two comments, the program's description first.
    ASSERT_EQ(display.at("mode").comments().size(), 2u);
    EXPECT_EQ(display.at("mode").comments()[0],
              " Display mode for the game. Defaults to: \"full_screen_windowed\"");
    EXPECT_EQ(display.at("screen_width").comments()[0], " width note");
    EXPECT_EQ(toml::find<int>(saved, "gameplay", "track-8", "laps"), 4);
    EXPECT_EQ(toml::find<int>(saved, "gameplay", "track-3", "secret"), 1);
    EXPECT_EQ(toml::find<int>(saved, "extra", "answer"), 42);
    EXPECT_EQ(toml::find<std::string>(saved, "input", "joysticks", "wheel-1", "buttons", "3"),
              "start");
    // The save adds the gamepads table beside the player's joysticks table without touching it.
    EXPECT_TRUE(toml::find(saved, "input", "gamepads").is_table());
    // No version line existed, so the program title is inserted as the first top comment, above
    // the player's note.
    ASSERT_EQ(saved.comments().size(), 2u);
    EXPECT_EQ(saved.comments()[0], std::string(" ") + kProgramTitle);
    EXPECT_EQ(saved.comments()[1], " my own note");
}

// A player's comment survives every save wherever it stands: at the top,
// above a table, above a key, after a value on its line, and after the last
// value of all (the TOML library drops those; they go back at the end).
TEST_F(ConfigTest, EveryCommentSurvivesSaves)
{
    const std::string display = "[display]\nscreen_width = 800\nscreen_height = 600\n"
                                "mode = \"windowed\"\n";
    const std::string gameplay = "[gameplay]\nmetric = false\nshow_damage = true\n";
    const std::string body = display + gameplay;
    struct Case
    {
        const char* name;
        std::string text;
        std::vector<std::string> kept;
    };
    // Each case names the comment lines that must appear exactly once after a save, compared as
    // whole lines including leading spaces.
    const Case cases[] = {
        {"at the top", "# top note\n\n" + body, {"# top note"}},
        {"above a table", display + "# before gameplay\n" + gameplay, {"# before gameplay"}},
        {"above a key", "[assets]\n# above\nsetup_complete = true\n" + body, {"# above"}},
        {"after a value", "[assets]\nsetup_complete = true # inline\n" + body, {"# inline"}},
        {"at the end", body + "# end note\n", {"# end note"}},
        {"at the end without a newline", body + "# end note", {"# end note"}},
        {"several lines at the end",
         body + "\n# one\n\n  # two\n# three\r\n\n\n",
         {"# one", "  # two", "# three"}},
        {"after the last key of the last table",
         body + "[extra]\nanswer = 42\n# said\n",
         {"# said"}},
        {"a note with quotes at the end",
         body + "# say \"\"\"hi\"\"\"\n",
         {"# say \"\"\"hi\"\"\""}},
        {"a multi-line string's last line, then a note",
         body + "[extra]\ntext = \"\"\"\n# inside \"\"\"\n# a note\n",
         {"# a note"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(File(), c.text);
        {
            Config config(File());
        }
        const std::string once = ReadFile(File());
        std::vector<std::string> lines;
        std::istringstream in(once);
        for (std::string line; std::getline(in, line);) {
            lines.push_back(line);
        }
        for (const std::string& comment : c.kept) {
            // "# three\r" is found as "# three", so the save writes that line without its carriage
            // return; a count of 1 also rules out a comment written twice.
            EXPECT_EQ(std::count(lines.begin(), lines.end(), comment), 1) << comment << "\n"
                                                                          << once;
        }
        {
            Config config(File());
        }
        // A second load and save must reproduce the first save byte for byte.
        EXPECT_EQ(ReadFile(File()), once) << "a second save changes nothing";
        EXPECT_TRUE(toml::find<bool>(Parsed(), "gameplay", "show_damage"));
        EXPECT_FALSE(fs::exists(BadFile()));
    }
    // These checks run on the file left by the last case, whose multi-line string ends on the line
    // that starts with "# inside".
    EXPECT_EQ(toml::find<std::string>(Parsed(), "extra", "text"), "# inside ");
    EXPECT_EQ(ReadFile(File()).find("# inside \"\"\""), std::string::npos)
        << "a string's line is no comment";
}

// An old version line among the top comments is replaced in place, so the player's " first" stays
// above the new title.
TEST_F(ConfigTest, VersionLineIsReplacedOrInserted)
{
    const std::string body =
        "\n[display]\nscreen_width = 800\nscreen_height = 600\n"
        "mode = \"windowed\"\n[gameplay]\nmetric = false\nshow_damage = true\n";
    WriteFile(File(), "# first\n# Corvane 0.3.9-abcdef0\n" + body);
    {
        Config config(File());
    }
    std::vector<std::string> expected{" first", std::string(" ") + kProgramTitle};
    const TomlValue saved = Parsed();
    EXPECT_EQ(std::vector<std::string>(saved.comments().begin(), saved.comments().end()), expected);
}

TEST_F(ConfigTest, SavingTwiceGivesTheSameBytes)
{
    // An old version line, an extra display key, and a table unknown to the program all go through
    // two saves.
    WriteFile(File(), "# Corvane 0.1\n\n[display]\nhud_position_bias = 0.7\nscreen_width = 800\n"
                      "screen_height = 600\nmode = \"windowed\"\n"
                      "[gameplay]\nmetric = false\nshow_damage = true\n[z]\nq = [1, 2]\n");
    Config config(File());
    EXPECT_TRUE(config.Save());
    const std::string once = ReadFile(File());
    EXPECT_TRUE(config.Save());
    EXPECT_EQ(ReadFile(File()), once);
    // hud_position_bias is held as a float: 0.7 becomes 0.699999988079071044921875 as a double,
    // written to 17 significant digits as 0.69999998807907104, and that text parses back to the
    // same float, so the bytes do not drift.
    EXPECT_NE(once.find("hud_position_bias = 0.69999998807907104\n"), std::string::npos) << once;
}

// Save throws when the temporary file cannot be opened or written, and the file it would replace
// stays as it was.
TEST_F(ConfigTest, FailedSaveLeavesThePreviousFileWhole)
{
    Config config(File());
    const std::string before = ReadFile(File());
    config.display.screen_width = 1234;
    // Both hold for root as well: the temporary file's name taken by a folder
    // (the open fails), and a file size limit below the document (the write
    // fails).
    const fs::path tempFile = TempFile();
    struct Case
    {
        const char* name;
        std::function<void()> block;
        std::function<void()> unblock;
        const char* reason;
    };
    // Declared before the cases so the write case's lambdas can set and clear the limit by
    // reference; a 100-byte limit is below the document's size.
    std::optional<test::ScopedFileSizeLimit> limit;
    const Case cases[] = {
        {"open", [&] { fs::create_directories(tempFile); }, [&] { fs::remove_all(tempFile); },
         "Is a directory"},
        {"write", [&] { limit.emplace(100); }, [&] { limit.reset(); }, "File too large"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.block();
        try {
            // The result is discarded because only the exception matters here.
            static_cast<void>(config.Save());
            ADD_FAILURE() << "the save succeeded";
        } catch (const std::exception& e) {
            // The file and the system's reason, not the stream's own words.
            EXPECT_EQ(std::string(e.what()),
                      "Cannot write \"" + tempFile.string() + "\": " + c.reason);
        }
        c.unblock();
        // The rename never happened, so the old bytes remain and the temporary file is gone.
        EXPECT_EQ(ReadFile(File()), before);
        EXPECT_FALSE(fs::exists(tempFile));
    }
}

// The bad file is moved aside, but the fresh save fails because a folder has the temporary file's
// name. The failure is logged, the constructor returns, and the in-memory settings stand.
TEST_F(ConfigTest, AFreshFileThatCannotBeWrittenAfterTheMoveSaysSo)
{
    WriteFile(File(), "broken = = =");
    fs::create_directories(TempFile());
    {
        Config config(File());
        EXPECT_EQ(ReadFile(BadFile()), "broken = = =");
        EXPECT_FALSE(log.Contains("It has not been moved")) << log.Text();
        EXPECT_TRUE(log.Contains("[E] Failed to save configuration file \"" + File().string() +
                                 "\". Error: Cannot write \"" + TempFile().string() +
                                 "\": Is a directory"))
            << log.Text();
        EXPECT_EQ(config.display.screen_width, 1920) << "the program goes on";
        // Clearing the folder lets the destructor's save write the fresh file.
        fs::remove_all(TempFile());
    }
    EXPECT_TRUE(Parsed().is_table()) << "the closing save writes the fresh file";
}

// A file of several reads, its last track table past the first: a read that
// fails anywhere, at the load or at the exit save's read, must never count as
// the end of the file. The player's bytes stay whole, in place or aside.
TEST_F(ConfigTest, AFailedReadIsNeverTakenForTheEndOfTheFile)
{
    // The text is grown past 140 KiB with comment lines so that both the load and the save's read
    // need several reads, and the track table comes last.
    std::string text = "# my notes\n[display]\nscreen_width = 800\nscreen_height = 600\n"
                       "mode = \"windowed\"\n[gameplay]\nmetric = true\nshow_damage = false\n";
    while (text.size() < 140 * 1024) {
        text += "# a long note of the player's, kept by every save of the program's own\n";
    }
    text += "[gameplay.track-7]\ndifficulty = 5\nlaps = 7\n";
    // The first pass fails nothing and only counts the reads a full load and exit save make.
    test::FileCallFaults faults;
    WriteFile(File(), text);
    {
        Config config(File());
        EXPECT_EQ(config.tracks[6].laps, 7);
    }
    // Each later pass fails exactly one of those reads, in turn, with EIO.
    const int reads = faults.Reads();
    ASSERT_GE(reads, 6) << "several reads at the load and at the save";
    for (int failing = 1; failing <= reads; ++failing) {
        SCOPED_TRACE(failing);
        WriteFile(File(), text);
        // Removing the copy keeps the plain copy name free for the next pass.
        fs::remove(BadFile());
        log.Clear();
        faults.Reset();
        faults.FailRead(failing, EIO);
        {
            Config config(File());
        }
        // A failed read at the load sets the whole file aside with the read error logged. A failed
        // read at the exit save leaves the file untouched and logs a failed save.
        if (fs::exists(BadFile())) {
            EXPECT_EQ(ReadFile(BadFile()), text);
            EXPECT_TRUE(
                log.Contains("Error: Cannot read \"" + File().string() + "\": Input/output error"))
                << log.Text();
        } else {
            EXPECT_EQ(ReadFile(File()), text);
            EXPECT_TRUE(log.Contains("[E] Failed to save configuration file \"" + File().string() +
                                     "\". Error: Cannot read \"" + File().string() +
                                     "\": Input/output error"))
                << log.Text();
        }
    }
}

// What is no regular file, or far larger than any configuration, is a bad
// file: found at once (a FIFO would wait for a writer, /dev/zero never ends)
// and moved aside whole.
TEST_F(ConfigTest, WhatIsNoConfigurationFileIsFoundWithoutWaitingAndMovedAside)
{
    struct Case
    {
        const char* name;
        std::function<void()> make;
        std::function<bool(const fs::path&)> movedAside;
        const char* error;
    };
    // One byte over the limit, 4194304 bytes (4 × 1024 × 1024) as the expected message says.
    const std::string huge(kMaxTomlFileBytes + 1, '#');
    const Case cases[] = {
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(File().c_str(), 0600), 0); },
         [](const fs::path& p) { return fs::is_fifo(fs::symlink_status(p)); },
         "it is not a regular file"},
        {"a folder", [&] { fs::create_directory(File()); },
         [](const fs::path& p) { return fs::is_directory(p); }, "it is not a regular file"},
        {"a link to an endless device", [&] { fs::create_symlink("/dev/zero", File()); },
         [](const fs::path& p) { return fs::read_symlink(p) == "/dev/zero"; },
         "it is not a regular file"},
        {"a file of more than 4 MiB", [&] { WriteFile(File(), huge); },
         [&](const fs::path& p) { return fs::file_size(p) == huge.size(); },
         "it holds more than 4194304 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // remove_all, because a copy from the folder case is itself a folder.
        fs::remove_all(BadFile());
        log.Clear();
        c.make();
        {
            Config config(File());
        }
        // The checks use symlink_status or read_symlink so that the moved item is judged as a link
        // itself; the /dev/zero link is moved aside, not read.
        EXPECT_TRUE(c.movedAside(BadFile()));
        EXPECT_TRUE(log.Contains("[W] Failed to parse game configuration file. Renaming bad "
                                 "configuration to \"corvane.bad.toml\". Error: Cannot read \"" +
                                 File().string() + "\": " + c.error))
            << log.Text();
        // A regular file now stands at the path, not whatever was there before.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(File())));
        EXPECT_TRUE(toml::find<bool>(Parsed(), "gameplay", "show_damage"));
        fs::remove(File());
    }
}

// A link that leads round in a loop is a file that cannot be read: the game
// starts, the link goes aside whole and a fresh file takes its place, or,
// when no copy can be made, stays and nothing is saved over it. One that
// appears later fails that save and stays.
TEST_F(ConfigTest, ALinkLoopIsAFileThatCannotBeRead)
{
    const fs::path other = temp / "other.toml";
    const std::string reason = "Too many levels of symbolic links";
    for (const test::LinkLoop& loop : test::kLinkLoops) {
        SCOPED_TRACE(loop.name);
        fs::remove(BadFile());
        fs::remove(File());
        fs::remove(other);
        // Each loop is built from the configuration path and other.toml; its target is recorded to
        // check that the link itself is moved aside unchanged.
        loop.make(File(), other);
        const fs::path target = fs::read_symlink(File());
        log.Clear();
        {
            Config config(File());
            EXPECT_EQ(fs::read_symlink(BadFile()), target);
            EXPECT_TRUE(
                log.Contains("[W] Failed to parse game configuration file. Renaming bad "
                             "configuration to \"corvane.bad.toml\". Error: Cannot read \"" +
                             File().string() + "\": " + reason))
                << log.Text();
            EXPECT_TRUE(toml::find<bool>(Parsed(), "gameplay", "show_damage"));

            fs::remove(File());
            fs::create_symlink(target, File());
            // A loop put back at the path during the run makes TrySave return the reason instead
            // of throwing, and the link is left in place.
            const std::optional<std::string> failed = config.TrySave();
            ASSERT_TRUE(failed.has_value());
            EXPECT_NE(failed->find(reason), std::string::npos) << *failed;
            EXPECT_EQ(fs::read_symlink(File()), target);
            fs::remove(File());
        }
        // With the path cleared inside the scope, the destructor's save writes a regular file.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(File())));
    }

    fs::remove(BadFile());
    // Every copy name is blocked, so the first loop cannot be set aside, and it is held for the
    // whole run.
    for (int copy = 0; copy < kMaxDamagedFileCopies; ++copy) {
        WriteFile(DamagedFileCopyPath(File(), copy) / "blocker", "a folder, not a copy");
    }
    fs::remove(File());
    test::kLinkLoops[0].make(File(), other);
    log.Clear();
    {
        Config config(File());
        EXPECT_TRUE(log.Contains("[E] Failed to parse game configuration file. Error: Cannot read "
                                 "\"" +
                                 File().string() + "\": " + reason))
            << log.Text();
    }
    // The first loop is a link to its own name, still there after the run, and no temporary file
    // was left beside it.
    EXPECT_EQ(fs::read_symlink(File()), File().filename());
    EXPECT_FALSE(fs::exists(fs::symlink_status(TempFile())));
}

// A file the player made read-only is not replaced; every save of that run
// fails with the reason in the log.
TEST_F(ConfigTest, AReadOnlyFileStaysAsItIs)
{
    const std::string text =
        "[display]\nscreen_width = 800\nscreen_height = 600\n"
        "mode = \"windowed\"\n[gameplay]\nmetric = false\nshow_damage = true\n";
    WriteFile(File(), text);
    // Mode 0440: readable but not writable by its owner.
    const fs::perms readOnly = fs::perms::owner_read | fs::perms::group_read;
    fs::permissions(File(), readOnly);
    {
        Config config(File());
        config.display.screen_width = 1234;
    }
    EXPECT_EQ(ReadFile(File()), text);
    // Neither the content nor the mode changes; the save refuses with "Cannot replace".
    EXPECT_EQ(fs::status(File()).permissions() & fs::perms::mask, readOnly);
    EXPECT_TRUE(log.Contains("[E] Failed to save configuration file \"" + File().string() +
                             "\". Error: Cannot replace \"" + File().string() +
                             "\": Permission denied"))
        << log.Text();
    // Gives the owner full permissions again now that the checks are done.
    fs::permissions(File(), fs::perms::owner_all);
}

// A save keeps the file's mode, and a link at its name stays a link whose
// file takes the save; a link that points nowhere is where the first save
// writes.
TEST_F(ConfigTest, ASaveKeepsTheFilesModeAndALinkAtItsName)
{
    // A second folder stands in for a place the configuration link can point into.
    const fs::path synced = temp / "synced" / "settings.toml";
    fs::create_directories(synced.parent_path());
    const fs::perms mode = fs::perms::owner_read | fs::perms::owner_write;
    struct Case
    {
        const char* name;
        bool link;
        bool fileThere;
    };
    // The same checks run for a plain file, a link to an existing file and a link whose target
    // does not exist yet.
    for (const Case& c : {Case{"a plain file", false, true}, Case{"a link", true, true},
                          Case{"a link that points nowhere", true, false}}) {
        SCOPED_TRACE(c.name);
        fs::remove(File());
        fs::remove(synced);
        // The saved bytes are sought at the link's target when there is a link.
        const fs::path saved = c.link ? synced : File();
        if (c.link) {
            fs::create_symlink(synced, File());
        }
        if (c.fileThere) {
            WriteFile(saved, "[display]\nscreen_width = 800\nscreen_height = 600\n"
                             "mode = \"windowed\"\n[gameplay]\nmetric = false\n"
                             "show_damage = true\n");
            fs::permissions(saved, mode);
        }
        {
            Config config(File());
            config.display.screen_width = 1234;
        }
        // A link at the path stays a link after the save and is not replaced by a regular file.
        EXPECT_EQ(fs::is_symlink(fs::symlink_status(File())), c.link);
        EXPECT_EQ(toml::find<int>(ParseTomlFile(saved), "display", "screen_width"), 1234);
        if (c.fileThere) {
            // The 0600 mode set before the load is kept by the save.
            EXPECT_EQ(fs::status(saved).permissions() & fs::perms::mask, mode);
        }
    }
}

// A damaged file behind a link (into a synced folder, say) goes aside beside
// itself; the link stays and the fresh file is written through it. When no
// copy can be made there, the file stays as it is and nothing is saved over
// it in that run.
TEST_F(ConfigTest, ADamagedFileBehindALinkIsSetAsideBesideIt)
{
    // The copy is expected next to the target inside the synced folder, not next to the link.
    const fs::path synced = temp / "synced" / "corvane.toml";
    const fs::path copy = synced.parent_path() / "corvane.bad.toml";
    const std::string damaged = "broken = = =";
    fs::create_directories(synced.parent_path());
    fs::create_symlink(synced, File());
    WriteFile(synced, damaged);
    {
        Config config(File());
        EXPECT_TRUE(log.Contains("[W] Failed to parse game configuration file. Renaming bad "
                                 "configuration to \"" +
                                 copy.string() + "\". Error: "))
            << log.Text();
    }
    // The link still points at the same target, which now holds a fresh file.
    EXPECT_EQ(fs::read_symlink(File()), synced);
    EXPECT_EQ(ReadFile(copy), damaged);
    EXPECT_TRUE(toml::find<bool>(ParseTomlFile(synced), "gameplay", "show_damage"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(BadFile())));

    // Number 0, the plain copy name, is already taken by the first half's copy, so blocking 1 and
    // up leaves no free name.
    for (int number = 1; number < kMaxDamagedFileCopies; ++number) {
        WriteFile(DamagedFileCopyPath(synced, number) / "blocker", "a folder, not a copy");
    }
    WriteFile(synced, damaged);
    log.Clear();
    {
        Config config(File());
        EXPECT_FALSE(config.Save());
    }
    EXPECT_TRUE(log.Contains("[E] The configuration file \"" + File().string() +
                             "\" is left as it is and nothing is saved over it in this run"))
        << log.Text();
    EXPECT_EQ(fs::read_symlink(File()), synced);
    EXPECT_EQ(ReadFile(synced), damaged);
    EXPECT_EQ(ReadFile(copy), damaged);
    EXPECT_FALSE(fs::exists(fs::symlink_status(BadFile())));
}

// The car colour loaded from the file is saved as it is until gGameSettingsApplied is set; from
// then on the save writes gCarColour.
TEST_F(ConfigTest, AnEarlySaveKeepsThePlayersCarColour)
{
    WriteFile(File(), "[display]\nscreen_width = 800\nscreen_height = 600\nmode = \"windowed\"\n"
                      "[gameplay]\ncar_color = \"purple\"\nmetric = false\nshow_damage = true\n");
    Config config(File());
    EXPECT_TRUE(config.Save());
    EXPECT_EQ(toml::find<std::string>(Parsed(), "gameplay", "car_color"), "purple");

    gCarColour = CarColorTeal;
    gGameSettingsApplied = true;
    EXPECT_TRUE(config.Save());
    EXPECT_EQ(toml::find<std::string>(Parsed(), "gameplay", "car_color"), "teal");
}

TEST_F(ConfigTest, AssetsPathOfAnotherTypeIsLeftAlone)
{
    // A path that is an integer is not taken as an assets folder, and the save leaves the player's
    // value as it stands.
    WriteFile(File(), "[assets]\npath = 17\n[display]\nscreen_width = 800\nscreen_height = 600\n"
                      "mode = \"windowed\"\n[gameplay]\nmetric = false\nshow_damage = true\n");
    {
        Config config(File());
        EXPECT_TRUE(config.assets_path.empty());
    }
    EXPECT_EQ(toml::find<int>(Parsed(), "assets", "path"), 17);
}

} // namespace
} // namespace cvn
