/*
 * Checks DisplayConfig against fake displays: mode words and their names, MSAA rounding, and
 * Validate, which on failure logs a reason and can replace the size or display index.
 * ResetToDisplayBounds fills in the chosen display's bounds. The fakes report full and usable
 * bounds per display, count bounds queries and can report an error count, while one test uses
 * SDL's dummy video driver instead. Windowed mode must fit the usable bounds; full screen and
 * maximized modes need only fit the full ones.
 */
#include "core/DisplayConfig.h"
#include "core/ConfigErrors.h"

#include "support/FakeDisplays.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <SDL.h>
#include <gtest/gtest.h>

namespace cvn {
namespace {

using test::FakeDisplays;
using test::LogCapture;

// Sets only size, mode and index; every other field keeps DisplayConfig's defaults.
DisplayConfig Sized(int w, int h, DisplayMode mode, int index = 0)
{
    DisplayConfig d;
    d.screen_width = w;
    d.screen_height = h;
    d.mode = mode;
    d.display_index = index;
    return d;
}

TEST(DisplayConfig, ModeWords)
{
    EXPECT_EQ(ParseDisplayMode("windowed"), DisplayModeWindowed);
    EXPECT_EQ(ParseDisplayMode("windowed_maximized"), DisplayModeWindowedMaximized);
    EXPECT_EQ(ParseDisplayMode("full_screen"), DisplayModeFullScreen);
    EXPECT_EQ(ParseDisplayMode("full_screen_windowed"), DisplayModeFullScreenWindowed);
    // Mode words must match exactly: a capital, a trailing space, a missing underscore or the
    // empty string all throw config_parse_error.
    for (const char* bad : {"Windowed", "fullscreen", "", "windowed "}) {
        EXPECT_THROW(ParseDisplayMode(bad), config_parse_error) << bad;
    }
    EXPECT_EQ(GetDisplayModeName(DisplayModeFullScreen), "full_screen");
    // Values past either end of the four named modes make the name lookup throw.
    EXPECT_THROW(GetDisplayModeName(static_cast<DisplayMode>(4)), std::runtime_error);
    EXPECT_THROW(GetDisplayModeName(static_cast<DisplayMode>(-1)), std::runtime_error);
}

TEST(DisplayConfig, MsaaRoundsDownToAPowerOfTwo)
{
    // Inputs below 1 give 1 and inputs above 64 give 64; in between comes the largest power of two
    // not above the input, so 31 gives 16.
    const std::pair<int, int> cases[] = {
        {-5, 1}, {0, 1},   {1, 1},   {2, 2},   {3, 2},   {4, 4},   {7, 4},    {8, 8},
        {15, 8}, {16, 16}, {31, 16}, {32, 32}, {63, 32}, {64, 64}, {100, 64}, {INT32_MAX, 64}};
    for (auto [in, out] : cases) {
        EXPECT_EQ(NormalizeMsaaSamples(in), out) << in;
    }
}

TEST(DisplayConfig, UnsetSizeFailsWithoutAskingTheDisplays)
{
    FakeDisplays displays(test::OneHdDisplay());
    DisplayConfig d;
    // An unset size fails before any display is queried, as boundsQueries staying at 0 shows.
    EXPECT_FALSE(d.Validate());
    EXPECT_EQ(displays.boundsQueries, 0);
    d.display_index = 1;
    // With only one display, index 1 is reset to 0 and the size becomes that display's full
    // 1920x1080.
    d.ResetToDisplayBounds();
    EXPECT_EQ(d.display_index, 0);
    EXPECT_EQ(d.screen_width, 1920);
    EXPECT_EQ(d.screen_height, 1080) << "full screen modes use the full bounds";
}

TEST(DisplayConfig, WindowedSizeMustFitTheUsableArea)
{
    FakeDisplays displays(test::OneHdDisplay());
    LogCapture log;
    DisplayConfig windowed = Sized(1920, 1080, DisplayModeWindowed);
    // 1080 exceeds the display's usable height, so validation fails, logs a warning and shrinks
    // the height to the usable 1040, with the width kept.
    EXPECT_FALSE(windowed.Validate());
    EXPECT_TRUE(log.Contains("[W] SDL: Configured display size is not valid for the current "
                             "display. Resetting..."));
    EXPECT_EQ(windowed.screen_width, 1920);
    EXPECT_EQ(windowed.screen_height, 1040);

    log.Clear();
    DisplayConfig full = Sized(1920, 1080, DisplayModeFullScreen);
    EXPECT_TRUE(full.Validate());
    EXPECT_TRUE(
        log.Contains("[I] Configured Display: Mode: \"full_screen\", Resolution: 1920x1080"));

    DisplayConfig maximized = Sized(1920, 1080, DisplayModeWindowedMaximized);
    EXPECT_TRUE(maximized.Validate()) << "only windowed mode uses the usable bounds";
}

TEST(DisplayConfig, InvalidDisplayIndexFallsBackToThePrimaryDisplay)
{
    // Each display is listed as full bounds, then usable bounds: a 2560x1440 primary with 1400
    // usable, and a 1280x1024 display to its right with 1000 usable.
    FakeDisplays displays(
        {{{0, 0, 2560, 1440}, {0, 0, 2560, 1400}}, {{2560, 0, 1280, 1024}, {2560, 0, 1280, 1000}}});
    // 5 and 2 lie past the last of the two displays and -1 lies below the first; each falls back
    // to display 0.
    for (int index : {5, 2, -1}) {
        LogCapture log;
        DisplayConfig d = Sized(800, 600, DisplayModeWindowed, index);
        EXPECT_FALSE(d.Validate()) << index;
        EXPECT_TRUE(log.Contains("[W] SDL: Display index in configuration was invalid. Falling "
                                 "back to primary display."));
        EXPECT_EQ(d.display_index, 0);
        d.ResetToDisplayBounds();
        EXPECT_EQ(d.screen_width, 2560) << "replaced even though it would have fitted";
        EXPECT_EQ(d.screen_height, 1400);
    }
    DisplayConfig second = Sized(1280, 1000, DisplayModeWindowed, 1);
    EXPECT_TRUE(second.Validate());
    // One row over the second display's usable height fails, and the height is cut back to 1000.
    DisplayConfig tooTall = Sized(1280, 1001, DisplayModeWindowed, 1);
    EXPECT_FALSE(tooTall.Validate());
    EXPECT_EQ(tooTall.screen_height, 1000);
}

TEST(DisplayConfig, DisplayQueryFailuresAreLogged)
{
    FakeDisplays displays(test::OneHdDisplay());
    struct Case
    {
        int count;
        const char* line;
    };
    // A count of -1 and a count of 0 log different errors; in both cases the size stays as
    // configured.
    const Case cases[] = {
        {-1, "[E] SDL: Error determining number of displays: fake display error"},
        {0, "[E] SDL: No display detected. Unable to determine window information. Error: fake "
            "display error"},
    };
    for (const Case& c : cases) {
        LogCapture log;
        displays.count = c.count;
        DisplayConfig d = Sized(800, 600, DisplayModeWindowed);
        EXPECT_FALSE(d.Validate());
        EXPECT_TRUE(log.Contains(c.line)) << log.Text();
        EXPECT_EQ(d.screen_width, 800);
    }
    // More displays reported than bounds available: the bounds query fails.
    displays.count = 3;
    LogCapture log;
    DisplayConfig d = Sized(800, 600, DisplayModeWindowed, 2);
    EXPECT_FALSE(d.Validate());
    EXPECT_TRUE(log.Contains(
        "[E] SDL: Unable to determine viable display bounds of the configured display."));
    // ResetToDisplayBounds hits the same failure, adds the SDL error text to its log line and
    // leaves 800x600 unchanged.
    d.ResetToDisplayBounds();
    EXPECT_TRUE(log.Contains("[E] SDL: Unable to determine viable display bounds of the "
                             "configured display: fake display error"));
    EXPECT_EQ(d.screen_width, 800);
    EXPECT_EQ(d.screen_height, 600);
}

TEST(DisplayConfig, ValidateUnderSdlsDummyVideoDriver)
{
    test::ScopedEnv driver("SDL_VIDEODRIVER", "dummy");
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    DisplayConfig d = Sized(640, 480, DisplayModeWindowed);
    EXPECT_TRUE(d.Validate());
    DisplayConfig huge = Sized(100000, 100000, DisplayModeFullScreen);
    // The dummy display's size is not assumed: the oversized request need only be replaced by some
    // positive width below 100000.
    EXPECT_FALSE(huge.Validate());
    EXPECT_GT(huge.screen_width, 0);
    EXPECT_LT(huge.screen_width, 100000);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

} // namespace
} // namespace cvn
