/*
 * Checks the gameplay configuration's conversions between words and values for languages and car
 * colours, the per-track keys and defaults, and default-name normalisation.
 */
#include "core/GameplayConfig.h"
#include "core/ConfigErrors.h"

#include <gtest/gtest.h>

namespace cvn {
namespace {

TEST(GameplayConfig, Words)
{
    EXPECT_EQ(ParseLanguage("english"), LanguageEnglish);
    EXPECT_EQ(ParseLanguage("japanese"), LanguageJapanese);
    // Language names match only in exact lower case.
    EXPECT_THROW(ParseLanguage("English"), config_parse_error);
    EXPECT_EQ(LanguageToString(LanguageJapanese), "japanese");
    EXPECT_THROW(LanguageToString(static_cast<Language>(2)), std::runtime_error);

    EXPECT_EQ(CarColorToString(CarColorOrange), "orange");
    // Numbers past the named colours, such as 9 and 255, read as red, as does a name not in lower
    // case.
    EXPECT_EQ(CarColorToString(8), "white");
    EXPECT_EQ(CarColorToString(9), "red");
    EXPECT_EQ(CarColorToString(255), "red");
    EXPECT_EQ(ParseCarColor("teal"), CarColorTeal);
    EXPECT_EQ(ParseCarColor("TEAL"), CarColorRed);
}

TEST(GameplayConfig, TrackKeysAndDefaults)
{
    // Keys count from 1: index 6 gives track-7.
    EXPECT_EQ(TrackSettingsKey(0), "track-1");
    EXPECT_EQ(TrackSettingsKey(6), "track-7");
    TrackSettingsArray d = DefaultTrackSettings();
    const int difficulty[] = {2, 3, 3, 3, 3, 3, 3};
    const int laps[] = {2, 3, 2, 3, 3, 2, 2};
    for (size_t i = 0; i < d.size(); ++i) {
        EXPECT_EQ(d[i].difficulty, difficulty[i]) << i;
        EXPECT_EQ(d[i].laps, laps[i]) << i;
    }
}

TEST(GameplayConfig, DefaultNameNormalisation)
{
    // Letters are upper-cased, digits kept, every other byte becomes '!', and at most eight
    // characters remain.
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"ace", "ACE"},
        {"top-speed", "TOP!SPEE"},
        {"caf\xc3\xa9", "CAF!!"},
        {"a b\tc", "A!B!C"},
        {"12345678", "12345678"},
    };
    for (auto [in, out] : cases) {
        EXPECT_EQ(NormalizeDefaultName(in), out) << in;
    }
    // An embedded NUL is one more byte to replace, not the end of the name.
    EXPECT_EQ(NormalizeDefaultName(std::string_view("A\0B", 3)), "A!B");
}

} // namespace
} // namespace cvn
