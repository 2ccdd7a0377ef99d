// How each configured value is read: clamps, words, low 32 bits, names.
#include "core/Config.h"
#include "core/TomlDocument.h"

#include "support/FakeDisplays.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <functional>

namespace cvn {
namespace {

namespace fs = std::filesystem;

// One configuration file to load: its display and gameplay lines are spliced into the text
// FileText builds, and check inspects the Config read from it.
struct Case
{
    const char* display;  // extra [display] lines
    const char* gameplay; // extra [gameplay] lines and track tables
    std::function<void(const Config&)> check;
};

// The base text sets full_screen mode and a height of 600 but no width, so every case brings its
// own screen_width line; gameplay extras come last, so a [gameplay.track-N] header they open
// cannot capture the base keys.
std::string FileText(const Case& c)
{
    return std::string("[display]\nmode = \"full_screen\"\nscreen_height = 600\n") + c.display +
           "\n[gameplay]\nmetric = false\nshow_damage = true\n" + c.gameplay + "\n";
}

TEST(ConfigValues, ClampsWordsAndNames)
{
    // Each case changes one value. hud_position_bias is clamped to 0..1 and draw_distance_bias to
    // 1..4, while a string or nan leaves the bias at 0.5.
    const std::vector<Case> cases = {
        {"screen_width = 800\nhud_position_bias = 3", "",
         [](const Config& c) {
             EXPECT_EQ(c.display.hud_position_bias, 1.0f);
         }},
        {"screen_width = 800\nhud_position_bias = -0.5", "",
         [](const Config& c) {
             EXPECT_EQ(c.display.hud_position_bias, 0.0f);
         }},
        {"screen_width = 800\nhud_position_bias = \"left\"", "",
         [](const Config& c) {
             EXPECT_EQ(c.display.hud_position_bias, 0.5f);
         }},
        {"screen_width = 800\nhud_position_bias = nan", "",
         [](const Config& c) {
             EXPECT_EQ(c.display.hud_position_bias, 0.5f);
         }},
        {"screen_width = 800\ndraw_distance_bias = 0.5", "",
         [](const Config& c) {
             EXPECT_EQ(c.display.draw_distance_bias, 1.0f);
         }},
        {"screen_width = 800\ndraw_distance_bias = 10", "",
         [](const Config& c) {
             EXPECT_EQ(c.display.draw_distance_bias, 4.0f);
         }},
        {"screen_width = 800\nmsaa_samples = 3", "",
         [](const Config& c) {
             // msaa_samples is rounded down to a power of two within 1..64, so 3 gives 2 and 100
             // gives 64; the quoted "8" yields 4, not 8, so a string is not read as a number.
             EXPECT_EQ(c.display.msaa_samples, 2);
         }},
        {"screen_width = 800\nmsaa_samples = 0", "",
         [](const Config& c) {
             EXPECT_EQ(c.display.msaa_samples, 1);
         }},
        {"screen_width = 800\nmsaa_samples = 100", "",
         [](const Config& c) {
             EXPECT_EQ(c.display.msaa_samples, 64);
         }},
        {"screen_width = 800\nmsaa_samples = \"8\"", "",
         [](const Config& c) {
             EXPECT_EQ(c.display.msaa_samples, 4);
         }},
        {"screen_width = 800\nanisotropic_filtering = 0", "",
         [](const Config& c) {
             EXPECT_EQ(c.display.anisotropic_filtering, 0.0f);
         }},
        {"screen_width = 800\nanisotropic_filtering = true", "",
         [](const Config& c) {
             EXPECT_EQ(c.display.anisotropic_filtering, 16.0f);
         }},
        {"screen_width = 4294969216", "", // 2^32 + 1920
         [](const Config& c) {
             EXPECT_EQ(c.display.screen_width, 1920);
         }},
        {"screen_width = 800\ndisplay_index = 4294967296", "", // low 32 bits: 0
         [](const Config& c) {
             EXPECT_EQ(c.display.display_index, 0);
         }},
        {"screen_width = 800", "car_color = \"Blue\"",
         [](const Config& c) {
             // "Blue" and the integer 3 both end as red, while "white" is taken as given.
             EXPECT_EQ(c.car_color, CarColorRed);
         }},
        {"screen_width = 800", "car_color = \"white\"",
         [](const Config& c) {
             EXPECT_EQ(c.car_color, CarColorWhite);
         }},
        {"screen_width = 800", "car_color = 3",
         [](const Config& c) {
             EXPECT_EQ(c.car_color, CarColorRed);
         }},
        {"screen_width = 800", "language = \"japanese\"",
         [](const Config& c) {
             EXPECT_EQ(c.language, LanguageJapanese);
         }},
        {"screen_width = 800", "default_name = \"top-speed\"",
         [](const Config& c) {
             // The name is upper-cased and cut to eight characters, and the hyphen becomes '!'.
             EXPECT_EQ(c.default_name, "TOP!SPEE");
         }},
        {"screen_width = 800", "default_name = \"café\"",
         [](const Config& c) {
             // é is two bytes in UTF-8, and each becomes '!', so four letters give five
             // characters.
             EXPECT_EQ(c.default_name, "CAF!!");
         }},
        {"screen_width = 800", "default_name = \"ab.?9\"",
         [](const Config& c) {
             EXPECT_EQ(c.default_name, "AB.?9");
         }},
        {"screen_width = 800", "[gameplay.track-1]\ndifficulty = 9\nlaps = 0",
         [](const Config& c) {
             // Track values are clamped, difficulty to 0..7 and laps to 1..99, as the two tables
             // with values past each end show.
             EXPECT_EQ(c.tracks[0].difficulty, 7);
             EXPECT_EQ(c.tracks[0].laps, 1);
         }},
        {"screen_width = 800", "[gameplay.track-4]\ndifficulty = -3\nlaps = 120",
         [](const Config& c) {
             EXPECT_EQ(c.tracks[3].difficulty, 0);
             EXPECT_EQ(c.tracks[3].laps, 99);
         }},
        {"screen_width = 800", "track-3 = 5",
         [](const Config& c) {
             // A track key that is an integer rather than a table is not read: its 5 leaves
             // difficulty 3 and laps 2, the pair the save test below finds written back.
             EXPECT_EQ(c.tracks[2].difficulty, 3);
             EXPECT_EQ(c.tracks[2].laps, 2);
         }},
    };

    test::FakeDisplays displays(test::OneHdDisplay());
    // The log capture lives across the loop, so the text printed on a failure holds every case
    // read so far.
    test::LogCapture log;
    for (const Case& c : cases) {
        // A fresh directory per case keeps one case's file, and any file it leaves, out of the
        // next.
        test::TempDir temp;
        const fs::path file = temp / "corvane.toml";
        test::WriteFile(file, FileText(c));
        {
            Config config(file);
            SCOPED_TRACE(FileText(c));
            // No case may leave a corvane.bad.toml beside the file; if one appears, the captured
            // log is printed.
            EXPECT_FALSE(fs::exists(temp / "corvane.bad.toml")) << log.Text();
            c.check(config);
        }
    }
}

TEST(ConfigValues, TrackTableOfAnotherTypeIsReplacedOnSave)
{
    test::FakeDisplays displays(test::OneHdDisplay());
    test::LogCapture log;
    test::TempDir temp;
    const fs::path file = temp / "corvane.toml";
    test::WriteFile(file, FileText({"screen_width = 800", "track-3 = 5", {}}));
    {
        Config config(file);
    }
    // The file is read back only after the Config has left its scope, so anything it wrote during
    // its life is included.
    TomlValue saved = ParseTomlFile(file);
    EXPECT_EQ(toml::find<int>(saved, "gameplay", "track-3", "difficulty"), 3);
    EXPECT_EQ(toml::find<int>(saved, "gameplay", "track-3", "laps"), 2);
}

} // namespace
} // namespace cvn
