// Road queries on builder tracks: the polygon under a point, the wheel and
// corner contacts and their forces, the curved section profile, and the
// attract race's start section.

#include "RaceTestSupport.h"

#include "core/GameMatrix.h"
#include "game/race/car/CarSetup.h"
#include "game/race/progress/Checkpoints.h"
#include "game/race/progress/RespawnSection.h"
#include "game/race/records/RaceState.h"
#include "game/race/track/RoadData.h"
#include "game/race/track/RoadQueries.h"

#include "core/GameShared.h"

#include <cmath>

namespace cvn {
namespace {

using fixtures::TrackBuilder;
using fixtures::TrackPolygon;

class RoadQueriesTest : public test::RaceTest
{
protected:
    void Load(const TrackBuilder& track)
    {
        WriteTrack(track);
        LoadRoadData("TRACKS/TRACK1");
    }
};

TEST_F(RoadQueriesTest, EdgesAreInsideAndOneUnitBeyondIsNot)
{
    Load(TrackBuilder().FlatSquare()); // +-3000 ft = +-120000 road units
    const RoadPolygon& square = gRoadPolygons[0];
    struct Case
    {
        std::int32_t x;
        std::int32_t y;
        bool inside;
    };
    const Case cases[] = {
        {0, 0, true},           {120000, 0, true},        {120001, 0, false}, {-120000, 5, true},
        {-120001, 5, false},    {3, 120000, true},        {3, 120001, false}, {3, -120000, true},
        {120000, 120000, true}, {-120001, -120001, false}};
    for (const Case& c : cases) {
        const std::int32_t point[3] = {c.x, c.y, 40};
        std::int32_t depth = 0;
        EXPECT_EQ(PointInRoadPolygon(point, square, &depth), c.inside) << c.x << ", " << c.y;
        if (c.inside) {
            EXPECT_EQ(depth, 40);
        }
    }
}

TEST_F(RoadQueriesTest, SurfacesUpTo119UnitsAboveArePicked)
{
    Load(TrackBuilder().FlatSquare());
    // Depth is positive below the surface (z down).
    EXPECT_EQ(ChooseRoadPolygon(0, {10.0f, 10.0f, 119.5f / 40.0f}).polygon, 0);
    EXPECT_EQ(ChooseRoadPolygon(0, {10.0f, 10.0f, 119.5f / 40.0f}).depth, 119);
    EXPECT_EQ(ChooseRoadPolygon(0, {10.0f, 10.0f, 120.5f / 40.0f}).polygon, -1);
    EXPECT_EQ(ChooseRoadPolygon(0, {10.0f, 10.0f, -200.0f}).polygon, 0);
}

TEST_F(RoadQueriesTest, TheLargestDepthBelow120WinsAndTiesGoToTheFirstListed)
{
    TrackBuilder track;
    track.FlatSquare(2000, 0.0, 0x0010);  // polygon 0, class 1, height 0
    track.FlatSquare(2000, -2.0, 0x0020); // polygon 1, 2 ft up
    track.FlatSquare(2000, -5.0, 0x0030); // polygon 2, 5 ft up
    track.FlatSquare(2000, -2.0, 0x0040); // polygon 3, 2 ft up again
    Load(track);
    // From 1 ft above the ground: the surface 1 ft above wins over the ground
    // below and over the one 4 ft above; of the two equal ones the first.
    EXPECT_EQ(ChooseRoadPolygon(0, {0.0f, 0.0f, -1.0f}).polygon, 1);
    // From 2.5 ft up: the surface at 5 ft is 2.5 ft above and wins.
    EXPECT_EQ(ChooseRoadPolygon(0, {0.0f, 0.0f, -2.5f}).polygon, 2);
    // Far below everything: the highest depth under 120 is none; deep under:
    EXPECT_EQ(ChooseRoadPolygon(0, {0.0f, 0.0f, 4.0f}).polygon, -1);
}

TEST_F(RoadQueriesTest, SearchesClimbFromTheCachedLeaf)
{
    TrackBuilder track;
    track.FlatSquare(6000, 0.0, 0, 8);
    track.leaf_capacity = 2;
    Load(track);
    ASSERT_GT(gRoadNodes.size(), 1u);
    CarState& car = test::CarAtRest();
    Vec3 local{};
    std::int32_t type = 0;
    float frame[9];
    WheelContact(car, {-2900.0f, -2900.0f, 1.0f}, &local, &type, frame, 0);
    const std::int32_t farLeaf = car.road_node[0];
    EXPECT_GT(farLeaf, 0);
    // From that leaf, a point across the square is found by climbing up.
    WheelContact(car, {2900.0f, 2900.0f, 1.0f}, &local, &type, frame, 0);
    EXPECT_NE(car.road_node[0], farLeaf);
    EXPECT_EQ(type, 0);
    EXPECT_NEAR(local.z, 1.0f, 1e-4f);
    // Outside the root the search still ends in the root's quadrants.
    WheelContact(car, {90000.0f, 0.0f, 1.0f}, &local, &type, frame, 0);
    EXPECT_EQ(type, 1);
    // A point beyond the road units' range finds no road; not a number reads as 0.
    for (const float wild : {1.0e12f, -1.0e12f}) {
        WheelContact(car, {wild, wild, wild}, &local, &type, frame, 0);
        EXPECT_EQ(type, 1);
    }
    const float nan = std::nanf("");
    WheelContact(car, {nan, nan, nan}, &local, &type, frame, 0);
    EXPECT_EQ(type, 0);
    // A cached node from an earlier, larger road starts at the root.
    car.road_node[0] = 100000;
    WheelContact(car, {0.0f, 0.0f, 1.0f}, &local, &type, frame, 0);
    EXPECT_EQ(type, 0);
}

TEST_F(RoadQueriesTest, WheelContactOnAPolygon)
{
    TrackBuilder track;
    track.AddPolygon({.corners = {{-100, -100, 0}, {-100, 100, 0}, {100, 100, 0}, {100, -100, 0}},
                      .flags = 0x0B32, // type 2, class 3, speed 11
                      .sound_word = 0xC001,
                      .zone_word = 0x8005});
    Load(track);
    CarState& car = test::CarAtRest();
    Vec3 local{};
    std::int32_t type = 0;
    float frame[9];
    WheelContact(car, {10.0f, 20.0f, 0.5f}, &local, &type, frame, 1);
    EXPECT_EQ(type, 2);
    EXPECT_EQ(car.surface_class[1], 3);
    EXPECT_EQ(car.surface_speed[1], 11);
    EXPECT_EQ(static_cast<std::uint16_t>(car.surface_sound[1]), 0xC001);
    EXPECT_EQ(static_cast<std::uint16_t>(car.surface_extra[1]), 0x8005);
    // The first edge runs along +y: local x is world y, local y world -x.
    EXPECT_NEAR(local.x, 120.0f, 1e-3f);
    EXPECT_NEAR(local.y, -110.0f, 1e-3f);
    EXPECT_NEAR(local.z, 0.5f, 1e-4f);
    EXPECT_FLOAT_EQ(frame[8], 1.0f);
}

TEST_F(RoadQueriesTest, TypeFiveHoldsNoWheelButPushesCorners)
{
    Load(TrackBuilder().FlatSquare(2000, 0.0, 5));
    CarState& car = test::CarAtRest();
    Vec3 local{};
    std::int32_t type = 0;
    float frame[9];
    car.surface_sound[2] = 7;
    WheelContact(car, {10.0f, 10.0f, 0.5f}, &local, &type, frame, 2);
    EXPECT_EQ(type, 1);
    EXPECT_EQ(car.surface_class[2], 1);
    EXPECT_EQ(car.surface_sound[2], 0);
    EXPECT_FLOAT_EQ(local.z, 0.5f - 200.0f);
    EXPECT_FLOAT_EQ(local.x, 10.0f);
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(frame[i], kIdentityMatrix[i]);
    }
    // A box corner 0.1 ft into it meets the stiff spring: (0.1 + 0.25) x -16000.
    float scratch[9];
    EXPECT_TRUE(WheelRoadForce(car, {10.0f, 10.0f, 0.1f}, {0.0f, 0.0f, 0.0f}, scratch, 2));
    EXPECT_NEAR(car.contact_force[2].z, -5600.0f, 0.5f);
}

TEST_F(RoadQueriesTest, CornerJustAboveTheRoad)
{
    Load(TrackBuilder().FlatSquare());
    CarState& car = test::CarAtRest();
    float scratch[9];
    // 0.2 ft above: normal -0.25 weight, friction 0.075 weight against the slide.
    ASSERT_TRUE(WheelRoadForce(car, {5.0f, 5.0f, -0.2f}, {10.0f, 0.0f, 0.0f}, scratch, 0));
    EXPECT_NEAR(car.contact_force[0].z, -881.25f, 0.01f);
    EXPECT_NEAR(car.contact_force[0].x, -264.375f, 0.01f);
    EXPECT_NEAR(car.contact_force[0].y, 0.0f, 1e-4f);
    // In the body frame of a car turned a quarter to the right.
    float* orient = Orient(car);
    const float turned[9] = {0, -1, 0, 1, 0, 0, 0, 0, 1};
    std::copy(std::begin(turned), std::end(turned), orient);
    ASSERT_TRUE(WheelRoadForce(car, {5.0f, 5.0f, -0.2f}, {10.0f, 0.0f, 0.0f}, scratch, 0));
    EXPECT_NEAR(car.contact_force[0].y, 264.375f, 0.01f);
    // 0.25 ft up or more: no contact, no force.
    EXPECT_FALSE(WheelRoadForce(car, {5.0f, 5.0f, -0.26f}, {}, scratch, 0));
    EXPECT_EQ(car.contact_force[0].z, 0.0f);
    // Pressed in at 0.1 ft: inv_dt x 0.25 x mass x (-4 pen - vz).
    ASSERT_TRUE(WheelRoadForce(car, {5.0f, 5.0f, 0.1f}, {0.0f, 0.0f, 1.0f}, scratch, 0));
    EXPECT_NEAR(car.contact_force[0].z, 200.0f * 0.25f * car.mass * (-0.4f - 1.0f), 0.5f);
    // The normal force is capped at a million pounds.
    car.inv_dt = 1.0e6f;
    ASSERT_TRUE(WheelRoadForce(car, {5.0f, 5.0f, 2.0f}, {}, scratch, 0));
    EXPECT_FLOAT_EQ(car.contact_force[0].z, -1.0e6f);
}

TEST_F(RoadQueriesTest, StiffContactForce)
{
    CarState& car = test::CarAtRest();
    EXPECT_FLOAT_EQ(StiffContactForce(car, {0, 0, 0.0f}, {0, 0, 0.0f}), -4000.0f);
    EXPECT_NEAR(StiffContactForce(car, {0, 0, 0.5f}, {0, 0, 1.0f}), -car.mass * car.inv_dt, 0.01f);
    EXPECT_FLOAT_EQ(StiffContactForce(car, {0, 0, -0.3f}, {0, 0, 0.0f}), 0.0f); // never pulls
    EXPECT_FLOAT_EQ(StiffContactForce(car, {0, 0, 0.0f}, {0, 0, -3.0f}), 0.0f);
}

TEST_F(RoadQueriesTest, CurvedEqualsFlatOnAStraightLevelSection)
{
    TrackBuilder track;
    track.Oval({.straight = 3000, .radius = 400, .loop = {.curved = true}});
    Load(track);
    // Along the first straight (y = -400) every section is flat and straight.
    for (const float x : {-1000.0f, -333.0f, 20.0f, 777.0f}) {
        for (const float y : {-420.0f, -400.0f, -385.0f}) {
            const Vec3 point{x, y, 0.75f};
            const RoadPolygonChoice choice = ChooseRoadPolygon(0, point);
            ASSERT_GE(choice.polygon, 0) << x << ", " << y;
            const RoadPolygon& polygon = gRoadPolygons[static_cast<std::size_t>(choice.polygon)];
            ASSERT_NE(polygon.flags & kRoadCurvedFlag, 0);
            Vec3 flat{};
            Vec3 curved{};
            float flatFrame[9];
            float curvedFrame[9];
            FlatRoadContact(polygon, point, &flat, flatFrame);
            CurvedRoadContact(polygon, point, &curved, curvedFrame);
            EXPECT_NEAR(curved.z, flat.z, 1e-3f) << x << ", " << y;
            EXPECT_NEAR(curved.z, 0.75f, 1e-3f);
            EXPECT_NEAR(curvedFrame[8], 1.0f, 1e-4f);
            EXPECT_NEAR(curvedFrame[2], flatFrame[2], 1e-4f);
        }
    }
}

TEST_F(RoadQueriesTest, CurvedContactFollowsABend)
{
    TrackBuilder track;
    track.Oval({.straight = 1000, .radius = 300, .loop = {.width = 40, .curved = true}});
    Load(track);
    CarState& car = test::CarAtRest();
    // Points on the bend at the road's height, across its width: on the surface.
    for (int k = 1; k < 12; ++k) {
        const double angle = k * 3.14159265358979 / 12.0;
        for (const double r : {290.0, 300.0, 310.0}) {
            const Vec3 point{static_cast<float>(500.0 + r * std::sin(angle)),
                             static_cast<float>(-r * std::cos(angle)), 0.5f};
            Vec3 local{};
            std::int32_t type = 0;
            float frame[9];
            WheelContact(car, point, &local, &type, frame, 0);
            EXPECT_EQ(type, 0);
            EXPECT_NEAR(local.z, 0.5f, 0.05f) << k << ", " << r;
        }
    }
}

TEST_F(RoadQueriesTest, TheLastSectionIsFollowedByTheLoopSection)
{
    TrackBuilder track;
    track.Oval({.straight = 600, .radius = 200, .loop = {.curved = true}});
    Load(track);
    // The last section's polygon blends towards section 0 (the loop section).
    const RoadSection& last = gRoadSections.back();
    const Vec3 point = last.centre + last.along_left * (last.length * 0.9f);
    const RoadPolygonChoice choice = ChooseRoadPolygon(0, {point.x, point.y, 0.3f});
    ASSERT_GE(choice.polygon, 0);
    Vec3 local{};
    float frame[9];
    CurvedRoadContact(gRoadPolygons[static_cast<std::size_t>(choice.polygon)],
                      {point.x, point.y, 0.3f}, &local, frame);
    EXPECT_NEAR(local.z, 0.3f, 0.05f);
}

TEST_F(RoadQueriesTest, AttractStartsGoRoundTrackOnesPoints)
{
    // Sections at track 1's six start points (render axes to simulation axes).
    const float starts[6][3] = {{-1630, 276, 5972}, {-1257, 59, 1469}, {-2414, 74, -994},
                                {-2729, 75, -2268}, {-18, -86, -2066}, {1454, -117, 798}};
    gRoadSections.assign(6, RoadSection{});
    for (int i = 0; i < 6; ++i) {
        gRoadSections[i].centre = {starts[i][2] + 3.0f, starts[i][0] - 2.0f, -starts[i][1]};
        gRaceRoute.section[i] = static_cast<std::int16_t>(i);
    }
    gCheckpointCount = 1;
    gRaceRoute.checkpoint_entry[0] = 0;
    gRaceRoute.checkpoint_entry[1] = 6;
    gTrackIndex = 0;
    const std::uint16_t expected[] = {1, 2, 3, 4, 5, 0, 1};
    for (const std::uint16_t entry : expected) {
        gDemoStartRoute = kNoRespawnRoute; // a new attract race
        EXPECT_EQ(PickRespawnSection(), entry);
        EXPECT_EQ(gDemoStartRoute, entry);
        EXPECT_EQ(gDemoStartCheckpoint, 0);
        EXPECT_EQ(PickRespawnSection(), entry); // every car of the race
    }
    // No checkpoints: no route, but the cursor still moves on.
    gDemoStartRoute = kNoRespawnRoute;
    gCheckpointCount = kNoCheckpoints;
    EXPECT_EQ(PickRespawnSection(), kNoRespawnRoute);
    EXPECT_EQ(gDemoStartCursor[0], 2);
    // Tracks with three points cycle through them.
    gTrackIndex = 3;
    int count = 0;
    DemoStartPoints(3, &count);
    EXPECT_EQ(count, 3);
}

} // namespace
} // namespace cvn
