/*
 * Checks the fog table and colours that UpdateFog builds from the fog mode, the current track, the
 * fog zone and the viewed car's distance. The expected bytes are computed here in double. Each
 * test starts from reset fog and shared game state, a black clear colour, and a car-distance hook
 * that returns whatever the test put in gDistanceSquared. Scribble overwrites the table so a test
 * can tell whether a later UpdateFog rebuilt it: unchanged inputs must leave the scribble in
 * place.
 */
#include "scene/Fog.h"

#include "core/GameShared.h"
#include "scene/SceneGameHooks.h"

#include <gtest/gtest.h>

#include <cmath>

namespace cvn {
namespace {

// Written from the fog's description, in double.
double Depth(int i)
{
    // Four entries per power of two: i=0 gives 8/8=1, i=1 gives 8/7≈1.1429, i=4 gives 16/8=2 and
    // i=63 gives 2^18/5=52428.8, the depths DepthsOfTheTable expects.
    return std::pow(2.0, 3 + i / 4) / (8 - i % 4);
}

FogBytes LinearBytes(double nearLevel, double farLevel)
{
    FogBytes b{};
    const double n = nearLevel * 255.0;
    const double f = farLevel * 255.0;
    for (int i = 1; i < 64; ++i) {
        const double w = Depth(i);
        // t is 0 up to depth 200 and 1 from 2000 on, rising linearly between; entry 28 has depth
        // 2^10/8=128, so it takes the near level. The loop starts at 1, so entry 0 stays zero.
        const double t = w <= 200 ? 0.0 : (w >= 2000 ? 1.0 : (w - 200) / 1800);
        // The cast truncates rather than rounds, which is why ExpectBytes allows a difference of
        // 1.
        b[i] = static_cast<std::uint8_t>(n + t * (f - n));
    }
    return b;
}

FogBytes ExponentialBytes(double k, double cap)
{
    FogBytes b{};
    // s rescales the curve so that entry 63 reaches exactly 1 before the cap is applied. Every
    // entry, entry 0 included, is then min(cap, g*255) truncated to a byte.
    const double s = 1.0 / (1.0 - std::exp(-k * Depth(63)));
    for (int i = 0; i < 64; ++i) {
        const double g = (1.0 - std::exp(-k * Depth(i))) * s;
        b[i] = static_cast<std::uint8_t>(std::min(cap, g * 255.0));
    }
    return b;
}

void ExpectBytes(const FogBytes& expected)
{
    for (std::size_t i = 0; i < kFogEntries; ++i) {
        EXPECT_NEAR(GetFogBytes()[i], expected[i], 1) << "entry " << i;
        // The float table must be exactly the bytes divided by 255, entry by entry.
        EXPECT_NEAR(GetFogTable()[i], GetFogBytes()[i] / 255.0f, 1e-6f);
    }
}

// DistanceSquared ignores its slot and point and returns this value, so the fog sees whatever
// distance the test has set.
float gDistanceSquared = 0.0f;
float DistanceSquared(std::int16_t /*slot*/, const float* /*point*/)
{
    return gDistanceSquared;
}

class Fog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetFog();
        ResetGameShared();
        ClearColor = {};
        SceneGameHooks hooks{};
        hooks.carDistanceSquared = DistanceSquared;
        SetSceneGameHooks(hooks);
    }
    void TearDown() override { ResetSceneGameHooks(); }

    // Overwrites the table so that a skipped rebuild shows.
    static void Scribble()
    {
        FogBytes marks{};
        marks.fill(7);
        SetFogTable(marks);
    }
    // Entry 5 still holds 7/255 only if no rebuild has written the table since Scribble.
    static bool Scribbled() { return GetFogTable()[5] == 7.0f / 255.0f; }
};

TEST_F(Fog, DepthsOfTheTable)
{
    EXPECT_FLOAT_EQ(GetFogDepth(0), 1.0f);
    EXPECT_NEAR(GetFogDepth(1), 1.1429f, 1e-4f);
    EXPECT_NEAR(GetFogDepth(2), 1.3333f, 1e-4f);
    EXPECT_FLOAT_EQ(GetFogDepth(4), 2.0f);
    EXPECT_FLOAT_EQ(GetFogDepth(63), 52428.8f);
    // An argument of -51 gives exactly zero, while -1 matches std::exp.
    EXPECT_EQ(ExpClamped(-51.0f), 0.0f);
    EXPECT_FLOAT_EQ(ExpClamped(-1.0f), std::exp(-1.0f));
}

TEST_F(Fog, LinearTrackFogFromTheTrackTable)
{
    gTrackIndex = 4;
    SetFogMode(kFogRange, 0, 0);
    UpdateFog();
    // Track 4 in range mode runs from level 0 near to 255 far, and its fog colour also becomes the
    // clear colour.
    ExpectBytes(LinearBytes(0.0, 1.0));
    EXPECT_EQ(GetFogBytes()[0], 0);
    EXPECT_EQ(GetFogBytes()[28], 0); // depth 128
    EXPECT_EQ(GetFogBytes()[63], 255);
    EXPECT_TRUE(IsFogEnabled());
    const RgbColour fogColour{0xDC / 255.0f, 1.0f, 1.0f};
    for (std::size_t c = 0; c < 3; ++c) {
        EXPECT_NEAR(ClearColor[c], fogColour[c], 1e-6f);
        EXPECT_NEAR(GetFogColour()[c], fogColour[c], 1e-6f);
    }

    Scribble();
    UpdateFog();
    EXPECT_TRUE(Scribbled()) << "unchanged inputs rebuild nothing";
    // Changing only the track is enough to force a rebuild; track 3 has far level 0 and a
    // different green.
    gTrackIndex = 3;
    UpdateFog();
    ExpectBytes(LinearBytes(0.0, 0.0));
    EXPECT_NEAR(ClearColor[1], 0xE3 / 255.0f, 1e-6f);
}

TEST_F(Fog, ConstantFogIsAlwaysWhite)
{
    // The colour argument plays no part in constant mode: every entry but the first takes the
    // level, and both colours are white.
    SetFogMode(kFogConstant, 100, 0x123456);
    UpdateFog();
    FogBytes expected{};
    expected.fill(100);
    expected[0] = 0;
    ExpectBytes(expected);
    for (const float c : ClearColor) {
        EXPECT_NEAR(c, 1.0f, 1e-6f);
    }
    EXPECT_EQ(GetFogColour(), ClearColor);
    Scribble();
    UpdateFog();
    EXPECT_TRUE(Scribbled());
    // A change of level alone forces a rebuild.
    SetFogMode(kFogConstant, 101, 0);
    UpdateFog();
    EXPECT_EQ(GetFogBytes()[9], 101);
}

TEST_F(Fog, LevelFogRunsFromTheLevelToTheTracksFarLevel)
{
    gTrackIndex = 0; // far level 0: raised to the near level
    SetFogMode(kFogLevel, 120, 0);
    UpdateFog();
    ExpectBytes(LinearBytes(120.0 / 255.0, 120.0 / 255.0));
    EXPECT_EQ(ClearColor, (RgbColour{}));
    gTrackIndex = 5;
    UpdateFog();
    ExpectBytes(LinearBytes(120.0 / 255.0, 1.0));

    SetFogMode(kFogLevel, 300, 0); // capped at 255
    UpdateFog();
    EXPECT_EQ(GetFogBytes()[1], 255);
    // The surviving scribble shows that -4, capped like 300, counts as the same input as the
    // previous frame, so nothing is rebuilt.
    SetFogMode(kFogLevel, -4, 0); // as unsigned: capped too
    Scribble();
    UpdateFog();
    EXPECT_TRUE(Scribbled());
}

TEST_F(Fog, OffClearsOnceAndUnknownModesMeanOff)
{
    gTrackIndex = 6;
    SetFogMode(kFogLevel, 50, 0);
    UpdateFog();
    SetClearColor(0.2f, 0.2f, 0.2f);
    // Mode 7 is no known mode and acts as off: fog disabled, clear colour black and table zeroed.
    SetFogMode(7, 300, 0);
    UpdateFog();
    EXPECT_FALSE(IsFogEnabled());
    EXPECT_EQ(ClearColor, (RgbColour{}));
    EXPECT_EQ(GetFogTable()[63], 0.0f);
    SetClearColor(0.2f, 0.2f, 0.2f);
    Scribble();
    UpdateFog();
    // Only the first off frame clears; the clear colour set after it survives the second.
    EXPECT_TRUE(Scribbled()) << "a second off frame changes nothing";
    EXPECT_EQ(ClearColor[0], 0.2f);
}

TEST_F(Fog, ZoneOutsideTheRangeFadesWithDistance)
{
    // At distance 0 this zone gives density 1 with the bytes capped at 150.
    gFogZone = FogZone{{100.0f, 0.0f, 50.0f}, 400.0f, 1150};
    gDistanceSquared = 0.0f;
    SetFogMode(kFogRange, 0, 0);
    UpdateFog();
    ExpectBytes(ExponentialBytes(1.0, 150.0));
    EXPECT_EQ(GetFogBytes()[63], 150);
    EXPECT_NEAR(GetFogColour()[0], 0xDC / 255.0f, 1e-6f);
    // The zone sets only the fog colour and leaves the clear colour black.
    EXPECT_EQ(ClearColor, (RgbColour{})) << "the zone fog leaves the clear colour";

    gDistanceSquared = 1.0e6f; // 1000 away: density 1/1000, cap 150 - 100
    UpdateFog();
    ExpectBytes(ExponentialBytes(1.0 / 1000.0, 50.0));
    EXPECT_EQ(GetFogBytes()[63], 50);

    gDemoRace = 1; // the attract race ignores zones
    UpdateFog();
    ExpectBytes(LinearBytes(0.0, 0.0));
}

TEST_F(Fog, ZoneInsideTheRangeNeedsTheRoadFlag)
{
    // Range 100 and cap 500; at distance 20 the density is 0.6 and the cap becomes 255.
    gFogZone = FogZone{{}, 100.0f, 500};
    gDistanceSquared = 400.0f; // 20 away: density 1 - 40/100
    SetFogMode(kFogRange, 0, 0);
    UpdateFog();
    // Inside the range, the fog stays off and its colour black until the road flag is set.
    EXPECT_FALSE(IsFogEnabled());
    EXPECT_EQ(GetFogColour(), (RgbColour{}));

    gViewedRoadFlag = 1;
    UpdateFog();
    EXPECT_TRUE(IsFogEnabled());
    ExpectBytes(ExponentialBytes(0.6, 255.0));

    gDistanceSquared = 3600.0f; // 2 × 60 / 100 > 1: no density
    UpdateFog();
    EXPECT_FALSE(IsFogEnabled());
    gFogZone = FogZone{{}, 100.0f, -300}; // negative cap: no fog either
    gDistanceSquared = 0.0f;
    UpdateFog();
    EXPECT_FALSE(IsFogEnabled());
}

} // namespace
} // namespace cvn
