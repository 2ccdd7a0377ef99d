#include "core/Config.h"
#include "core/DamagedFileCopy.h"
#include "core/GameShared.h"
#include "core/ProgramInfo.h"
#include "core/TomlDocument.h"

#include "support/FakeDisplays.h"
#include "support/FileSizeLimit.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include <unistd.h>

namespace cvn {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::WriteFile;

// The file a first start writes (reviewed by hand), with this build's title in
// place of its @PROGRAM_TITLE@.
std::string GoldenDefaultFile()
{
    std::string text =
        ReadFile(fs::path(CVN_SOURCE_DIR) / "tests/core/golden/default-corvane.toml");
    const std::string token = "@PROGRAM_TITLE@";
    text.replace(text.find(token), token.size(), kProgramTitle);
    return text;
}

class ConfigTest : public testing::Test
{
protected:
    void SetUp() override { ResetGameShared(); }
    void TearDown() override { ResetGameShared(); }

    fs::path File() const { return temp / "corvane.toml"; }
    fs::path BadFile() const { return temp / "corvane.bad.toml"; }
    TomlValue Parsed() const { return ParseTomlFile(File()); }
    // Where a save writes before it renames.
    fs::path TempFile() const { return File().string() + "." + std::to_string(getpid()) + ".tmp"; }

    test::TempDir temp;
    test::FakeDisplays displays{test::OneHdDisplay()};
    test::LogCapture log;
};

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
    TomlValue saved = Parsed();
    EXPECT_EQ(toml::find<int>(saved, "display", "screen_width"), 1920);
    EXPECT_EQ(toml::find<int>(saved, "display", "screen_height"), 1080);
}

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
        EXPECT_EQ(ReadFile(temp / name), text);
        TomlValue fresh = Parsed();
        EXPECT_EQ(toml::find<std::string>(fresh, "gameplay", "language"), "english") << text;
        EXPECT_TRUE(toml::find<bool>(fresh, "gameplay", "show_damage")) << text;
    }
    EXPECT_EQ(ReadFile(BadFile()), "an older bad file");
}

// TOML is UTF-8; the parser reads past its buffer on the first file (a
// literal string holding one 0xFF byte). Each is a bad file like any other.
TEST_F(ConfigTest, FilesThatAreNotUtf8AreBadFiles)
{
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
        fs::remove(BadFile());
        EXPECT_TRUE(toml::find<bool>(Parsed(), "gameplay", "show_damage"));
    }
}

TEST_F(ConfigTest, FailureHalfWayKeepsWhatWasReadBefore)
{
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
    WriteFile(File(), "[display]\nscreen_width = 800\nscreen_height = 600\nmode = \"windowed\"\n"
                      "[gameplay]\nmetric = false\nshow_damage = false\n"
                      "[gameplay.track-2]\ndifficulty = 6\n");
    Config config(File());
    EXPECT_EQ(config.tracks[1].difficulty, 6);
    EXPECT_EQ(toml::find<int>(Parsed(), "gameplay", "track-2", "difficulty"), 6);
    EXPECT_EQ(toml::find<int>(Parsed(), "gameplay", "track-2", "laps"), 3);
}

// When no copy can be made the bad file stays as it is for the whole run. A
// syntax error no save could parse anyway; a valid file with one value of the
// wrong type would otherwise come back with every setting after it reset.
TEST_F(ConfigTest, ABadFileThatCannotBeMovedAsideIsNeverSavedOver)
{
    const char* cases[] = {
        "broken = = =",
        "[display]\nscreen_width = 800\nscreen_height = 600\nmode = \"windowed\"\n"
        "[gameplay]\nmetric = \"yes\"\nshow_damage = false\nlanguage = \"japanese\"\n"
        "[gameplay.track-3]\ndifficulty = 7\nlaps = 9\n",
    };
    // Every name a copy could take is someone else's.
    for (int copy = 0; copy < kMaxDamagedFileCopies; ++copy) {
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
            EXPECT_EQ(ReadFile(File()), text);
            EXPECT_NO_THROW(config.Save()); // as the setup wizard does at its end
            EXPECT_EQ(ReadFile(File()), text);
        }
        EXPECT_EQ(ReadFile(File()), text);
        EXPECT_TRUE(log.Contains("[E] The configuration file \"" + File().string() +
                                 "\" is left as it is and nothing is saved over it in this run"))
            << log.Text();
        EXPECT_FALSE(fs::exists(TempFile()));
    }
}

TEST_F(ConfigTest, UserKeysTablesAndCommentsSurviveASave)
{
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
    EXPECT_EQ(assets.at("setup_complete").comments().size(), 1u);
    EXPECT_EQ(assets.at("setup_complete").comments()[0], " keep me");
    EXPECT_EQ(toml::find<std::string>(assets, "mirror"), "x");
    const auto& display = toml::find(saved, "display");
    ASSERT_EQ(display.at("mode").comments().size(), 2u);
    EXPECT_EQ(display.at("mode").comments()[0],
              " Display mode for the game. Defaults to: \"full_screen_windowed\"");
    EXPECT_EQ(display.at("screen_width").comments()[0], " width note");
    EXPECT_EQ(toml::find<int>(saved, "gameplay", "track-8", "laps"), 4);
    EXPECT_EQ(toml::find<int>(saved, "gameplay", "track-3", "secret"), 1);
    EXPECT_EQ(toml::find<int>(saved, "extra", "answer"), 42);
    EXPECT_EQ(toml::find<std::string>(saved, "input", "joysticks", "wheel-1", "buttons", "3"),
              "start");
    EXPECT_TRUE(toml::find(saved, "input", "gamepads").is_table());
    ASSERT_EQ(saved.comments().size(), 2u);
    EXPECT_EQ(saved.comments()[0], std::string(" ") + kProgramTitle);
    EXPECT_EQ(saved.comments()[1], " my own note");
}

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
    WriteFile(File(), "# Corvane 0.1\n\n[display]\nhud_position_bias = 0.7\nscreen_width = 800\n"
                      "screen_height = 600\nmode = \"windowed\"\n"
                      "[gameplay]\nmetric = false\nshow_damage = true\n[z]\nq = [1, 2]\n");
    Config config(File());
    config.Save();
    const std::string once = ReadFile(File());
    config.Save();
    EXPECT_EQ(ReadFile(File()), once);
    EXPECT_NE(once.find("hud_position_bias = 0.69999998807907104\n"), std::string::npos) << once;
}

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
            config.Save();
            ADD_FAILURE() << "the save succeeded";
        } catch (const std::exception& e) {
            // The file and the system's reason, not the stream's own words.
            EXPECT_EQ(std::string(e.what()),
                      "Cannot write \"" + tempFile.string() + "\": " + c.reason);
        }
        c.unblock();
        EXPECT_EQ(ReadFile(File()), before);
        EXPECT_FALSE(fs::exists(tempFile));
    }
}

// A link planted at the temporary name is replaced, never written through.
TEST_F(ConfigTest, ALinkAtTheTemporaryNameLeavesItsTargetAlone)
{
    Config config(File());
    const fs::path outside = temp / "outside.txt";
    WriteFile(outside, "someone else's file");
    fs::create_symlink(outside, TempFile());
    config.display.screen_width = 1234;
    config.Save();
    EXPECT_EQ(ReadFile(outside), "someone else's file");
    EXPECT_EQ(toml::find<int>(Parsed(), "display", "screen_width"), 1234);
    EXPECT_FALSE(fs::exists(fs::symlink_status(TempFile())));
}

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
        fs::remove_all(TempFile());
    }
    EXPECT_TRUE(Parsed().is_table()) << "the closing save writes the fresh file";
}

TEST_F(ConfigTest, AnEarlySaveKeepsThePlayersCarColour)
{
    WriteFile(File(), "[display]\nscreen_width = 800\nscreen_height = 600\nmode = \"windowed\"\n"
                      "[gameplay]\ncar_color = \"purple\"\nmetric = false\nshow_damage = true\n");
    Config config(File());
    config.Save();
    EXPECT_EQ(toml::find<std::string>(Parsed(), "gameplay", "car_color"), "purple");

    gCarColour = CarColorTeal;
    gGameSettingsApplied = true;
    config.Save();
    EXPECT_EQ(toml::find<std::string>(Parsed(), "gameplay", "car_color"), "teal");
}

TEST_F(ConfigTest, AssetsPathOfAnotherTypeIsLeftAlone)
{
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
