// The track builder's own promises: the windings it accepts, the surfaces its
// shapes make (slopes, walls, loops and their mirror image) and paths that
// run on the road.

#include "RaceTestSupport.h"

#include "game/race/car/CarSetup.h"
#include "game/race/drones/DronePathFile.h"
#include "game/race/records/RaceState.h"
#include "game/race/track/RoadData.h"
#include "game/race/track/RoadQueries.h"

#include <cmath>
#include <stdexcept>

namespace cvn {
namespace {

using fixtures::FromRenderAxes;
using fixtures::TrackBuilder;
using fixtures::TrackPoint;

class TrackBuilderTest : public test::RaceTest
{
protected:
    void Load(const TrackBuilder& track, const std::string& folder = "TRACKS/TRACK1")
    {
        WriteTrack(track, folder);
        LoadRoadData(folder);
        LoadDronePaths(folder);
    }

    // The depth of a point below the road under it, or NaN off the road.
    float Depth(const Vec3& point)
    {
        Vec3 local{};
        std::int32_t type = 0;
        float frame[9];
        WheelContact(test::CarAtRest(), point, &local, &type, frame, 0);
        return type == 1 ? std::nanf("") : local.z;
    }
};

TEST_F(TrackBuilderTest, RoadSurfacesMustBeWoundAnticlockwiseFromAbove)
{
    TrackBuilder clockwise;
    clockwise.AddPolygon({.corners = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}}});
    EXPECT_THROW(clockwise.RoadData(), std::invalid_argument);
    TrackBuilder bent;
    bent.AddPolygon({.corners = {{0, 0, 0}, {0, 10, 0}, {10, 10, -5}, {10, 0, 0}}});
    EXPECT_THROW(bent.RoadData(), std::invalid_argument);
    TrackBuilder concave;
    concave.AddPolygon({.corners = {{0, 0, 0}, {0, 10, 0}, {2, 5, 0}, {10, 10, 0}, {10, 0, 0}}});
    EXPECT_THROW(concave.RoadData(), std::invalid_argument);
    // Walls may face any way.
    TrackBuilder wall;
    wall.Wall({0, 0, 0}, {10, 0, 0}).Wall({10, 0, 0}, {0, 0, 0});
    EXPECT_NO_THROW(wall.RoadData());
}

TEST_F(TrackBuilderTest, ReversedWindingIsOutsideEverywhere)
{
    // The builder frames a polygon by its winding; a road polygon whose corners
    // run clockwise under a downward frame is never entered.
    TrackBuilder track;
    track.FlatSquare(100);
    Load(track);
    // The same corners listed the other way round: first corner, 4, 3, 2.
    RoadPolygon reversed = gRoadPolygons[0];
    const std::size_t entry = static_cast<std::size_t>(reversed.vertex_list);
    reversed.vertex_list = static_cast<std::int32_t>(gRoadVertexList.size());
    for (const std::size_t k : {0, 1, 4, 3, 2}) {
        gRoadVertexList.push_back(gRoadVertexList[entry + k]);
    }
    for (const std::int32_t x : {-1000, 0, 1000, 1999}) {
        for (const std::int32_t y : {-1999, -10, 0, 500}) {
            const std::int32_t point[3] = {x, y, 10};
            std::int32_t depth = 0;
            EXPECT_TRUE(PointInRoadPolygon(point, gRoadPolygons[0], &depth));
            EXPECT_FALSE(PointInRoadPolygon(point, reversed, &depth)) << x << ", " << y;
        }
    }
}

TEST_F(TrackBuilderTest, ATenPercentSlope)
{
    TrackBuilder track;
    track.Slope(10.0);
    Load(track);
    const RoadPolygon& slope = gRoadPolygons[0];
    // The downward normal leans back against the climb: (0.1, 0, 1) normalised.
    EXPECT_NEAR(slope.frame[2] / 16384.0, 0.1 / std::sqrt(1.01), 1e-4);
    EXPECT_NEAR(slope.frame[8] / 16384.0, 1.0 / std::sqrt(1.01), 1e-4);
    // 1000 ft along the road stands 100 ft higher.
    EXPECT_NEAR(Depth({1000.0f, 0.0f, -100.0f}), 0.0f, 0.01f);
    EXPECT_NEAR(Depth({1000.0f, 0.0f, -99.0f}), 1.0f / std::sqrt(1.01f), 0.01f);
}

TEST_F(TrackBuilderTest, WallsPushCornersBackToTheCarSide)
{
    TrackBuilder track;
    track.FlatSquare(400);
    track.Wall({-100, 0, 0}, {100, 0, 0}, 10.0); // the car side is +y
    Load(track);
    CarState& car = test::CarAtRest();
    float scratch[9];
    // 5 ft up and 0.1 ft into the wall.
    ASSERT_TRUE(WheelRoadForce(car, {20.0f, -0.1f, -5.0f}, {}, scratch, 1));
    EXPECT_NEAR(car.contact_force[1].y, 5600.0f, 1.0f);
    EXPECT_NEAR(car.contact_force[1].z, 0.0f, 1.0f);
    // On the car side, clear of it: only the ground is there, far below.
    EXPECT_FALSE(WheelRoadForce(car, {20.0f, 1.0f, -5.0f}, {}, scratch, 1));
    // Wheels roll through walls onto the ground.
    EXPECT_NEAR(Depth({20.0f, -0.1f, 0.5f}), 0.5f, 1e-3f);
}

TEST_F(TrackBuilderTest, OvalPathsRunOnTheRoad)
{
    TrackBuilder track;
    track.Oval({.straight = 1500, .radius = 300, .loop = {.width = 50, .path_offsets = {-18, 18}}});
    Load(track);
    const int n = ReadDronePathHeader(gDronePathBuffer.data(), 0).point_count;
    ASSERT_GT(n, 20);
    for (int path = 0; path < 3; ++path) {
        for (int k = 0; k < n; ++k) {
            const DronePoint p = ReadDronePoint(gDronePathBuffer.data(), path, k);
            EXPECT_NEAR(Depth({p.x, p.y, p.z + 0.5f}), 0.5f, 1e-3f) << path << ": " << k;
            EXPECT_LE(p.speed, 150.0f);
            EXPECT_GE(p.speed, 100.0f); // sqrt(60 x ~300) in the bends
        }
    }
    // Walls along both edges keep a corner from leaving the road.
    TrackBuilder walled;
    walled.Oval({.straight = 1500, .radius = 300, .loop = {.width = 50, .wall_height = 8}});
    Load(walled, "TRACKS/TRACK2");
    CarState& car = test::CarAtRest();
    float scratch[9];
    EXPECT_TRUE(WheelRoadForce(car, {0.0f, -300.0f - 25.1f, -3.0f}, {}, scratch, 0));
    EXPECT_GT(car.contact_force[0].y, 0.0f);
    EXPECT_TRUE(WheelRoadForce(car, {0.0f, -300.0f + 25.1f, -3.0f}, {}, scratch, 0));
    EXPECT_LT(car.contact_force[0].y, 0.0f);
}

TEST_F(TrackBuilderTest, TheMirrorVariantKeepsItsWindingAndFollowsThePaths)
{
    TrackBuilder track;
    track.Oval({.straight = 1000, .radius = 250, .loop = {.curved = true}});
    const TrackBuilder mirror = track.Mirrored();
    ASSERT_NO_THROW(Load(mirror, "TRACKS/MIRROR1"));
    // The paths are left to the game: mirrored by negating y, they run on the road.
    const int points = ReadDronePathHeader(gDronePathBuffer.data(), 0).point_count;
    for (int k = 0; k < points; ++k) {
        const DronePoint p = ReadDronePoint(gDronePathBuffer.data(), 0, k);
        EXPECT_NEAR(Depth({p.x, -p.y, 0.4f}), 0.4f, 0.02f) << k;
    }
    // Section across vectors still point to the right of the direction of travel.
    for (const RoadSection& s : gRoadSections) {
        EXPECT_NEAR(Cross(s.along_left, s.across).z, 1.0f, 1e-3f);
        EXPECT_NEAR(s.frame[8], 1.0f, 1e-4f);
    }
    EXPECT_EQ(mirror.DronePaths(), track.DronePaths());
    EXPECT_EQ(mirror.Worlds(), track.Worlds());
}

TEST_F(TrackBuilderTest, ALoopThroughCheckpointPositions)
{
    // Track 2's checkpoints (render axes), the start line first.
    const std::vector<TrackPoint> checkpoints = {
        FromRenderAxes(-420, 0, -300),  FromRenderAxes(1140, 143, 2240),
        FromRenderAxes(720, 0, 4320),   FromRenderAxes(-3183, 50, 2899),
        FromRenderAxes(-5605, 1, 1690), FromRenderAxes(-4176, 0, -197)};
    TrackBuilder track;
    track.Loop(checkpoints, {.width = 80, .section_length = 150});
    Load(track);
    EXPECT_EQ(gRoadHeader.first_section, 0);
    EXPECT_EQ(gRoadHeader.loop_section, 0);
    EXPECT_GT(gRoadSections.size(), 50u);
    // Every checkpoint lies on the road, within a foot of its own height (the
    // road is cut into straight sections through the curve).
    for (const TrackPoint& c : checkpoints) {
        EXPECT_NEAR(Depth({static_cast<float>(c.x), static_cast<float>(c.y),
                           static_cast<float>(c.z) + 0.5f}),
                    0.5f, 1.0f);
    }
    for (const RoadSection& s : gRoadSections) {
        EXPECT_EQ(s.lane_width, 3000);
        EXPECT_GT(s.length, 100.0f);
        EXPECT_LT(s.length, 200.0f);
    }
}

} // namespace
} // namespace cvn
