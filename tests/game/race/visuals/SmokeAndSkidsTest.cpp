// Tyre smoke and skid marks: what a wheel spawns by speed and surface, how
// long puffs live, how marks extend, split, get reused and fade, and a long
// random run of eight cars that must stay within the polygon list.
#include "RaceWorldFixture.h"

#include "core/GameClock.h"
#include "core/GameRandom.h"
#include "core/GameTimer.h"
#include "game/race/records/RaceState.h"
#include "game/race/sound/GameSoundDriver.h"
#include "game/race/sound/SoundDriverState.h"
#include "game/race/visuals/CarModelInstances.h"
#include "game/race/visuals/CarParts.h"
#include "game/race/visuals/EffectNodes.h"
#include "game/race/visuals/EffectTextures.h"
#include "game/race/visuals/GameCameras.h"
#include "game/race/visuals/SkidMarks.h"
#include "game/race/visuals/TyreSmoke.h"
#include "scene/PolyInstances.h"
#include "scene/WorldObjects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace cvn::test {
namespace {

// Fixture for tyre smoke and skid mark tests. It sets every squeal to full level, and each test
// moves time only through clock_, which puff lifetimes and mark fading read.
class SmokeAndSkidsTest : public RaceWorldTest
{
protected:
    // Every car squeals at full level unless a test says otherwise.
    SmokeAndSkidsTest() { SetSquealLevel(255); }

    // The level the sound driver reports for every car's squeal groups.
    static void SetSquealLevel(std::int32_t level)
    {
        // gSoundDriver.squeal holds one set of groups per car, so every group of every car gets
        // the same level.
        for (auto& groups : gSoundDriver.squeal) {
            for (SquealRecord& group : groups) {
                group.level = level;
            }
        }
    }
    // Places cars in slots 0 to cars-1, loads and builds their models, then views slot 7. With one
    // car, car 0 is not the viewed one until a test sets gViewedSlot, so it lays full-strength
    // marks and is not hidden from the cockpit.
    void BuildCarsLive(int cars)
    {
        for (std::int16_t slot = 0; slot < cars; ++slot) {
            PlaceCar(slot);
        }
        LoadModels(true, cars);
        BuildCars();
        gViewedSlot = 7;
    }
    // Frames a fresh puff animates before its node is released.
    int PuffFrames(int wheel, bool shortLife)
    {
        // Each loop pass runs the effect nodes once and advances 33 ms. The last pass is the one
        // that releases the node, so it is not counted. The 100-pass cap stops the loop if the
        // node is never released.
        SpawnTyreParticles(0, wheel, shortLife);
        EXPECT_EQ(ActiveEffectNodeCount(), 1);
        int frames = 0;
        while (ActiveEffectNodeCount() > 0 && frames < 100) {
            RunEffectNodes();
            clock_.AdvanceMs(33);
            ++frames;
        }
        return frames - 1;
    }
    // Moves wheel 0 (and wheel 1 beside it, 1.5 ft to its left) to (x, z).
    static void PutWheel(float x, float z)
    {
        gCarView[0].wheel_pos[0] = {x, 0.0f, z};
        gCarView[0].wheel_pos[1] = {x - 1.5f, 0.0f, z};
    }
    // Asks for at most one fading polygon and ignores the returned count. The -1 stays if the
    // fading list is empty.
    static std::int32_t FadingHead()
    {
        std::int32_t poly = -1;
        static_cast<void>(FadingSkidPolygons(&poly, 1));
        return poly;
    }
    RaceClock clock_;
};

// Spawns on wheel 3. Surface 0 spawns nothing below 10 speedo, SMOKE2 from 10 to below 60, and
// SMOKE_FAST2 from 60. Surface 1 gives DUST2, surface 2 gives SPLASH2, and surface 6 gives
// nothing. The model is only set after one RunEffectNodes frame.
TEST_F(SmokeAndSkidsTest, PuffModelBySpeedAndSurface)
{
    BuildCarsLive(1);
    struct Case
    {
        float speedo;
        std::int16_t surface;
        std::string model; // after one frame, "" none spawned
    };
    const std::vector<Case> cases = {
        {9.0f, 0, ""},       {10.0f, 0, "SMOKE2"},  {59.9f, 0, "SMOKE2"}, {60.0f, 0, "SMOKE_FAST2"},
        {30.0f, 1, "DUST2"}, {30.0f, 2, "SPLASH2"}, {30.0f, 6, ""}};
    for (const Case& c : cases) {
        ReleaseAllEffectNodes();
        gCarView[0].speedo = c.speedo;
        gCarState[0].surface_class[3] = c.surface;
        // Reads the instance at the car's current puff index before the spawn, so it names the
        // instance the spawn takes.
        const std::int32_t puff = gCarInstances[0][kInstPuffs + gCarInstances[0][kInstPuffIndex]];
        SpawnTyreParticles(0, 3, false);
        if (c.model.empty()) {
            EXPECT_EQ(ActiveEffectNodeCount(), 0) << c.speedo << " " << c.surface;
            continue;
        }
        ASSERT_EQ(ActiveEffectNodeCount(), 1) << c.speedo << " " << c.surface;
        EXPECT_FALSE(SelfHidden(puff));
        RunEffectNodes();
        EXPECT_EQ(InstanceModel(puff), c.model) << c.speedo << " " << c.surface;
    }
    // The wheel's state bit spawns through the car's part callbacks.
    ReleaseAllEffectNodes();
    // Resets wheel 3's surface, since the last case left surface 6, which spawns nothing.
    gCarState[0].surface_class[3] = 0;
    // 0x20000 is wheel 3's smoke bit, the same one listed in smokeBits in the long run below.
    gCarView[0].state_bits = 0x20000;
    RunCarPartCallbacks(0);
    EXPECT_EQ(ActiveEffectNodeCount(), 1);
}

TEST_F(SmokeAndSkidsTest, PuffLifetimes)
{
    BuildCarsLive(1);
    gCarView[0].speedo = 30.0f;
    // At 33 ms a frame, a normal puff lives 15 frames and a short one 5.
    EXPECT_EQ(PuffFrames(0, false), 15);
    EXPECT_EQ(PuffFrames(0, true), 5);
    // A crash stamped at the current clock makes the body smoke puff live 23 frames.
    gCarView[0].crash_time_ms = GameClockLow();
    const std::int32_t puff = gCarInstances[0][kInstPuffs + gCarInstances[0][kInstPuffIndex]];
    EXPECT_EQ(PuffFrames(kBodySmoke, true), 23);
    EXPECT_TRUE(SelfHidden(puff)) << "a released puff is hidden";
    // Nothing for the viewed car seen from inside.
    gViewedSlot = 0;
    // Camera mode 2 is the cockpit view.
    gCameraMode = 2;
    SpawnTyreParticles(0, 0, false);
    EXPECT_EQ(ActiveEffectNodeCount(), 0);
}

TEST_F(SmokeAndSkidsTest, WithoutTheirTexturesCarsCastNoShadowAndLeaveNoMarks)
{
    BuildCarsLive(1);
    // Zeroing every effect texture means no shadow callback gets installed and no skid quad is
    // taken, so the polygon count stays the same.
    std::fill(std::begin(gEffectTextures), std::end(gEffectTextures), ObjectHandle{0});
    const int polygons = LivePolygons();
    InstallShadow(0);
    EXPECT_EQ(gCarView[0].parts[kPartRecShadow].callback, nullptr);
    for (int frame = 0; frame < 5; ++frame) {
        PutWheel(0.0f, 0.5f * static_cast<float>(frame));
        UpdateSkidMark(0, 0, true);
    }
    EXPECT_EQ(LayingSkidQuadCount(), 0);
    EXPECT_EQ(LivePolygons(), polygons);
}

TEST_F(SmokeAndSkidsTest, StraightSkidExtendsOneQuadAndACurveStartsAnother)
{
    BuildCarsLive(1);
    // Twenty steps 0.5 ft apart along z, from 0 to 9.5, extend a single quad, whose far vertices
    // end at z 9.5.
    for (int frame = 0; frame < 20; ++frame) {
        PutWheel(0.0f, 0.5f * static_cast<float>(frame));
        UpdateSkidMark(0, 0, true);
    }
    EXPECT_EQ(LayingSkidQuadCount(), 1);
    EXPECT_EQ(FadingSkidQuadCount(), 0);
    const std::int32_t poly = SkidSegmentPolygon(0, 0);
    const PolyInstance& record = gPolyInstanceList.records[static_cast<std::size_t>(poly)];
    EXPECT_FLOAT_EQ(record.vertices[0].z, 0.0f);
    EXPECT_FLOAT_EQ(record.vertices[2].z, 9.5f);
    EXPECT_FLOAT_EQ(record.vertices[0].y, 0.8f);
    // 1.2 ft off the line: a new quad from here.
    PutWheel(1.2f, 10.0f);
    UpdateSkidMark(0, 0, true);
    EXPECT_EQ(LayingSkidQuadCount(), 1);
    EXPECT_EQ(FadingSkidQuadCount(), 1);
    EXPECT_EQ(FadingHead(), poly);
    EXPECT_NE(SkidSegmentPolygon(0, 0), poly);
    // Going back along the line also starts a new quad.
    PutWheel(1.2f, 12.0f);
    UpdateSkidMark(0, 0, true);
    // Moving from z 12 back to 11 reverses direction, which also ends the quad.
    PutWheel(1.2f, 11.0f);
    UpdateSkidMark(0, 0, true);
    EXPECT_EQ(FadingSkidQuadCount(), 2);
    // Off the road or not sliding: the mark ends.
    gCarState[0].surface_class[0] = 1;
    UpdateSkidMark(0, 0, true);
    EXPECT_EQ(LayingSkidQuadCount(), 0);
    EXPECT_EQ(FadingSkidQuadCount(), 3);
    // 3 fading, 0 laying and 97 free add up to all 100 quads.
    EXPECT_EQ(FreeSkidQuadCount(), 97);
}

TEST_F(SmokeAndSkidsTest, WithNoFreeQuadTheFarthestButLastFadingQuadIsReused)
{
    BuildCarsLive(1);
    // With the camera base at the origin, each quad's distance is its |z|.
    gCameraBase.position = {0.0f, 0.0f, 0.0f};
    std::vector<std::int32_t> polys;
    // Each pass lays one quad and ends it at once, pushing it onto the fading head. Quad 0, pushed
    // first, ends up last in the fading list.
    for (int k = 0; k < kSkidQuadCount; ++k) {
        // Quad 0 (last in the fading list) is farthest; quad 50 the next.
        const float z = k == 0 ? 1000.0f : k == 50 ? 500.0f : static_cast<float>(k);
        PutWheel(0.0f, z);
        UpdateSkidMark(0, 0, true);
        UpdateSkidMark(0, 0, false);
        polys.push_back(FadingHead());
    }
    ASSERT_EQ(FreeSkidQuadCount(), 0);
    ASSERT_EQ(FadingSkidQuadCount(), 100);
    // No quad is free. Quad 0 at 1000 ft is farthest but last, so it stays, and quad 50 at 500 ft
    // is taken instead. That leaves 99 quads fading.
    PutWheel(0.0f, 3.0f);
    UpdateSkidMark(0, 0, true);
    EXPECT_EQ(FadingSkidQuadCount(), 99);
    std::vector<std::int32_t> fading(kSkidQuadCount);
    fading.resize(static_cast<std::size_t>(FadingSkidPolygons(fading.data(), kSkidQuadCount)));
    const std::int32_t reused = SkidSegmentPolygon(0, 0);
    ASSERT_GE(reused, 0);
    EXPECT_EQ(std::count(fading.begin(), fading.end(), polys[0]), 1) << "the last one stays";
    EXPECT_EQ(std::count(fading.begin(), fading.end(), polys[50]), 0) << "the farthest goes";
    // 101 polygons: the 100 skid quads plus car 0's shadow.
    EXPECT_EQ(LivePolygons(), 100 + 1) << "100 quads and the shadow";
}

TEST_F(SmokeAndSkidsTest, FullStrengthQuadFadesOutOverTwoSecondsPlusTwentyPerFreeQuad)
{
    BuildCarsLive(1);
    gViewedSlot = 7; // a car not viewed lays full-strength marks
    PutWheel(0.0f, 0.0f);
    UpdateSkidMark(0, 0, true);
    UpdateSkidMark(0, 0, false);
    const std::int32_t poly = FadingHead();
    const PolyInstance& record = gPolyInstanceList.records[static_cast<std::size_t>(poly)];
    EXPECT_EQ(record.transparency, 0);
    // 2000 ms plus 20 ms for each of the 99 other quads left free gives 3980 ms. Halfway, at 1990
    // ms, the transparency is about 127.
    const int span = 2000 + 20 * 99;
    clock_.AdvanceMs(span / 2);
    FadeSkidMarks();
    EXPECT_NEAR(record.transparency, 127, 1);
    clock_.AdvanceMs(span - span / 2);
    FadeSkidMarks();
    EXPECT_EQ(record.transparency, 255);
    EXPECT_EQ(FadingSkidQuadCount(), 1);
    // Transparency reaches 255 at the end of the span while the quad is still fading. One more 20
    // ms step releases it and clears its polygon.
    clock_.AdvanceMs(20);
    FadeSkidMarks();
    EXPECT_EQ(FadingSkidQuadCount(), 0);
    EXPECT_EQ(FreeSkidQuadCount(), kSkidQuadCount);
    EXPECT_EQ(record.vertex_count, 0) << "its polygon is given back";
    // The viewed car's marks take the squared squeal level.
    gViewedSlot = 0;
    // With a squeal level of 128, 128 × 128 / 256 = 64, which matches the expected transparency of
    // 255 - 64 = 191.
    SetSquealLevel(128);
    PutWheel(0.0f, 0.0f);
    UpdateSkidMark(0, 0, true);
    EXPECT_EQ(
        gPolyInstanceList.records[static_cast<std::size_t>(SkidSegmentPolygon(0, 0))].transparency,
        255 - 64);
}

TEST_F(SmokeAndSkidsTest, LongRandomRunOfEightCarsStaysWithinThePolygonList)
{
    BuildCarsLive(8);
    // A fixed seed of 20 makes the 3000-frame run the same every time.
    std::mt19937 random(20);
    std::uniform_int_distribution<int> coin(0, 3);
    std::uniform_real_distribution<float> step(-1.5f, 1.5f);
    const std::uint32_t skidBits[4] = {0x4, 0x2, 0x400, 0x200};
    const std::uint32_t smokeBits[4] = {0x40000, 0x80000, 0x10000, 0x20000};
    for (int frame = 0; frame < 3000; ++frame) {
        for (std::int16_t slot = 0; slot < kCarSlots; ++slot) {
            CarView& view = gCarView[slot];
            view.speedo = 40.0f;
            view.state_bits = 0;
            // For each wheel, the skid bit is set with chance 3/4 and the smoke bit with chance
            // 1/4. The wheel then moves 2 ft ahead and up to 1.5 ft sideways.
            for (int i = 0; i < 4; ++i) {
                if (coin(random) != 0) {
                    view.state_bits |= skidBits[i];
                }
                if (coin(random) == 0) {
                    view.state_bits |= smokeBits[i];
                }
                view.wheel_pos[i] = view.wheel_pos[i] + Vec3{step(random), 0.0f, 2.0f};
            }
            // One wheel a frame, cycling through frame % 4, gets surface 1 with chance 1/4, which
            // ends that wheel's mark.
            gCarState[slot].surface_class[frame % 4] = static_cast<std::int16_t>(coin(random) == 0);
            RunCarPartCallbacks(slot);
        }
        RunEffectNodes();
        clock_.AdvanceMs(16);
        // The limit of 108 is the 100 skid quads plus one shadow polygon per car. The next assert
        // checks that the free, fading and laying lists always hold every quad between them.
        ASSERT_LE(LivePolygons(), 108) << frame;
        ASSERT_EQ(FreeSkidQuadCount() + FadingSkidQuadCount() + LayingSkidQuadCount(),
                  kSkidQuadCount)
            << frame;
    }
    ReleaseAllEffectNodes();
    // After the puffs are released, eight polygons are still live, and every effect node is back
    // in the free list.
    EXPECT_EQ(LivePolygons(), 8);
    EXPECT_EQ(FreeEffectNodeCount(), kEffectNodeCount);
}

} // namespace
} // namespace cvn::test
