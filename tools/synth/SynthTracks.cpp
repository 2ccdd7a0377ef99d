/*
 * Writes the synthetic track folders. For each track it builds a TrackBuilder, either as a ring
 * through the track's built-in checkpoints (CheckpointRing) or, failing that, as a plain oval
 * (TrackOval). It adds a TEMP world of ground, road, walls and items, then derives a mirrored
 * builder with its own world, built from the mirrored sections. Both folders get the builder's
 * files plus an asset folder from TrackObjects, which turns the builder's polygons into road and
 * wall meshes, adds a flat ground quad, and draws three textures. Sizes depend only on track index
 * and seed, so one seed reproduces the same output.
 */
#include "synth/SynthTracks.h"

#include "fixtures/AssetFolderFixture.h"
#include "fixtures/TrackBuilder.h"
#include "game/race/progress/Checkpoints.h"
#include "synth/SynthModels.h"
#include "synth/SynthPictures.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

namespace cvn::synth {
namespace {

using fixtures::TrackBuilder;
using fixtures::TrackPoint;

// Texture indices into folder.textures; they must match the asphalt, wall, grass order set at the
// end of TrackObjects.
constexpr std::uint16_t kRoadTexture = 0;
constexpr std::uint16_t kWallTexture = 1;
constexpr std::uint16_t kGroundTexture = 2;
// The low four bits of a polygon's flags hold its surface type.
constexpr std::uint16_t kSurfaceTypeMask = 0xF;
constexpr float kWorldDrawDistance = 100000.0f;
// The ground extends this far past the track's bounds on every side.
constexpr double kGroundMargin = 400.0;
// The ground plane sits this far below render height zero.
constexpr double kGroundDrop = 0.3;
constexpr double kRoadWidth = 60.0;
constexpr double kWallHeight = 6.0;
// Drone paths beside the centre line (feet, + right); the leader is path 0.
constexpr double kPathOffsets[] = {-16.0, 16.0, -8.0, 8.0, -22.0, 22.0, 0.0};
// Every n-th section gets a cone on alternate sides.
constexpr std::size_t kConeEvery = 9;
// Cones stand this far inside the road edge.
constexpr double kConeInset = 6.0;
// How much nearer than the snapping reach the ring passes each checkpoint.
constexpr double kSnapMargin = 250.0;

// Render axes: x = sim y, y up = -sim z, z = sim x.
Corner ToRender(const TrackPoint& p)
{
    // For example, sim (10, 20, -3) maps to render (20, 3, 10).
    return {static_cast<float>(p.y), static_cast<float>(-p.z), static_cast<float>(p.x)};
}

// Jitter is 0..99 from unsigned, wrapping arithmetic on seed and track. For track 2 with seed 0,
// jitter is 81006 % 100 = 6, giving a straight of 1446 and a radius of 413.
fixtures::OvalOptions TrackOval(int track, std::uint32_t seed)
{
    // Each track its own size; the seed moves them a little.
    const double jitter = static_cast<double>(
        (seed * 2654435761u + static_cast<std::uint32_t>(track) * 40503u) % 100u);
    fixtures::OvalOptions oval{.straight = 1000.0 + 220.0 * track + jitter,
                               .radius = 320.0 + 45.0 * track + jitter / 2.0};
    oval.loop.width = kRoadWidth;
    oval.loop.wall_height = kWallHeight;
    // Drone paths take the fixed offsets, and each path's class is set to its own index.
    oval.loop.path_offsets.assign(std::begin(kPathOffsets), std::end(kPathOffsets));
    for (std::size_t path = 0; path < oval.loop.path_classes.size(); ++path) {
        oval.loop.path_classes[path] = static_cast<std::int8_t>(path);
    }
    return oval;
}

// A round road about the middle of the track's built-in checkpoints, as long
// as the oval, that faces them in race order: each checkpoint snaps to the
// section in its direction, so the race route finds them in turn and laps
// count. None when the checkpoints do not run round their middle one way.
std::optional<std::vector<TrackPoint>> CheckpointRing(int track, const fixtures::OvalOptions& oval)
{
    // Checkpoint positions are treated in render axes: x and z here become the ring's x and z
    // through FromRenderAxes.
    std::vector<Vec3> points = BuiltInCheckpointPositions(track);
    // A closing record repeats the first.
    const auto same = [](const Vec3& a, const Vec3& b) {
        // Exact float comparison; only an identical closing record counts as a repeat.
        return a.x == b.x && a.y == b.y && a.z == b.z;
    };
    if (points.size() > 1 && same(points.back(), points.front())) {
        points.pop_back();
    }
    // Fewer than three points cannot go round a middle.
    if (points.size() < 3) {
        return std::nullopt;
    }
    // Centroid of the checkpoints in the x-z plane; each checkpoint's angle about it follows.
    double middleX = 0.0;
    double middleZ = 0.0;
    for (const Vec3& p : points) {
        middleX += static_cast<double>(p.x);
        middleZ += static_cast<double>(p.z);
    }
    middleX /= static_cast<double>(points.size());
    middleZ /= static_cast<double>(points.size());
    std::vector<double> angles;
    for (const Vec3& p : points) {
        angles.push_back(
            std::atan2(static_cast<double>(p.z) - middleZ, static_cast<double>(p.x) - middleX));
    }
    constexpr double kTurn = 2.0 * std::numbers::pi;
    std::vector<double> steps;
    double total = 0.0;
    for (std::size_t k = 0; k < angles.size(); ++k) {
        // remainder() brings each turn into [-pi, pi], taking the short way round. Going from 3.0
        // to -3.0 gives -6.0 + 2pi, about +0.28.
        double step = std::remainder(angles[(k + 1) % angles.size()] - angles[k], kTurn);
        steps.push_back(step);
        total += step;
    }
    // Every step must be nonzero and share the total's sign. The total must then be a single full
    // turn, so points that wind twice or double back are refused.
    const bool oneWay = std::all_of(steps.begin(), steps.end(), [&](double step) {
        return step != 0.0 && (step > 0.0) == (total > 0.0);
    });
    if (!oneWay || std::fabs(std::fabs(total) - kTurn) > 1e-6) {
        return std::nullopt;
    }
    // As long as the oval, and near enough to every checkpoint to snap.
    double farthest = 0.0;
    for (const Vec3& p : points) {
        farthest = std::max(farthest, std::hypot(static_cast<double>(p.x) - middleX,
                                                 static_cast<double>(p.z) - middleZ));
    }
    // The ring radius is at least the oval's perimeter over 2pi, and at least the farthest
    // checkpoint's distance less the reach. For a straight of 1000 and a radius of 320, the
    // perimeter is about 4010.6, giving a radius near 638.
    const double reach = std::sqrt(static_cast<double>(kCheckpointSnapReachSq)) - kSnapMargin;
    const double radius =
        std::max((2.0 * oval.straight + kTurn * oval.radius) / kTurn, farthest - reach);
    // Angle covered by one section length on that circle.
    const double largestStep = oval.loop.section_length / radius;
    std::vector<TrackPoint> ring;
    for (std::size_t k = 0; k < angles.size(); ++k) {
        // Each gap is split into equal parts no wider than largestStep, starting at the
        // checkpoint's own angle, so every checkpoint direction is a ring point. A step of 1.0
        // with a largestStep of 0.3 gives four parts.
        const int parts =
            std::max(1, static_cast<int>(std::ceil(std::fabs(steps[k]) / largestStep)));
        for (int i = 0; i < parts; ++i) {
            const double a = angles[k] + steps[k] * i / parts;
            ring.push_back(fixtures::FromRenderAxes(middleX + radius * std::cos(a), 0.0,
                                                    middleZ + radius * std::sin(a)));
        }
    }
    return ring;
}

fixtures::TrackWorldNode Node(std::string object, const Corner& position)
{
    return {.object = std::move(object), .position = position};
}

// Cones and a few other track items along the road, the finish and
// checkpoint banners at the start.
std::vector<fixtures::TrackWorldNode> Items(const TrackBuilder& track)
{
    std::vector<fixtures::TrackWorldNode> items;
    const auto& sections = track.Sections();
    // With no sections there is nothing to place, and front() below would be invalid.
    if (sections.empty()) {
        return items;
    }
    // Finish banner at the first section, checkpoint banner at the middle section.
    items.push_back(Node("FINISH2O1", ToRender(sections.front().centre)));
    items.push_back(Node("CHECKPOINTL1", ToRender(sections[sections.size() / 2].centre)));
    // Cones start at section 9 and repeat every ninth section. k = 9 goes left of centre and k =
    // 18 goes right; with width 60 they stand 24 from the centre. Every third cone (k = 27, 54,
    // ...) is CONE2L1.
    for (std::size_t k = kConeEvery; k < sections.size(); k += kConeEvery) {
        const fixtures::TrackSection& s = sections[k];
        const double side = (k / kConeEvery) % 2 == 0 ? 1.0 : -1.0;
        const double out = side * (s.width / 2.0 - kConeInset);
        const TrackPoint at = s.centre + s.across * out;
        items.push_back(Node((k / kConeEvery) % 3 == 0 ? "CONE2L1" : "CONE1L1", ToRender(at)));
    }
    return items;
}

// The road, walls and ground drawn from the track's own polygons.
fixtures::RomFolder TrackObjects(const TrackBuilder& track, int number, bool mirrored,
                                 std::uint32_t seed)
{
    MeshBuilder road;
    MeshBuilder walls;
    // The bounds start at zero, so they always include the origin.
    double lowX = 0.0, highX = 0.0, lowY = 0.0, highY = 0.0;
    for (const fixtures::TrackPolygon& polygon : track.Polygons()) {
        if (polygon.corners.size() < 3) {
            continue;
        }
        for (const TrackPoint& c : polygon.corners) {
            lowX = std::min(lowX, c.x);
            highX = std::max(highX, c.x);
            lowY = std::min(lowY, c.y);
            highY = std::max(highY, c.y);
        }
        std::array<Corner, 4> quad{};
        for (std::size_t k = 0; k < quad.size(); ++k) {
            // A three-corner polygon repeats its last corner to fill the quad; corners past the
            // fourth are dropped.
            quad[k] = ToRender(polygon.corners[std::min(k, polygon.corners.size() - 1)]);
        }
        const bool wall = (polygon.flags & kSurfaceTypeMask) == fixtures::kTrackStiffWall;
        (wall ? walls : road).Quad(quad, wall ? kWallTexture : kRoadTexture);
    }
    MeshBuilder ground;
    const auto drop = static_cast<float>(-kGroundDrop);
    // Render x comes from sim y and render z from sim x, hence the swapped bounds.
    const auto x0 = static_cast<float>(lowY - kGroundMargin);
    const auto x1 = static_cast<float>(highY + kGroundMargin);
    const auto z0 = static_cast<float>(lowX - kGroundMargin);
    const auto z1 = static_cast<float>(highX + kGroundMargin);
    ground.Quad({{{x0, drop, z0}, {x1, drop, z0}, {x1, drop, z1}, {x0, drop, z1}}}, kGroundTexture);

    fixtures::RomFolder folder;
    // For example, "synthetic track 3" or "synthetic mirror 3".
    folder.header_name = fmt::format("synthetic {} {}", mirrored ? "mirror" : "track", number);
    // Object names must match the nodes that TempWorld places.
    folder.objects = {road.Object("SYNROAD", kWorldDrawDistance),
                      walls.Object("SYNWALLS", kWorldDrawDistance),
                      ground.Object("SYNGROUND", kWorldDrawDistance)};
    constexpr int kTile = 64;
    constexpr Rgb kAsphalt{70, 70, 76};
    constexpr Rgb kLine{235, 235, 235};
    Picture asphalt(kTile, kTile, kAsphalt);
    // A two-texel white line at x = 31-32 down the top half of the tile, which reads as dashes
    // when the tile repeats.
    asphalt.Fill(kTile / 2 - 1, 0, 2, kTile / 2, kLine);
    Picture wall(kTile, kTile / 2, {200, 30, 30});
    // Four white stripes, eight texels wide, at x = 0, 16, 32 and 48.
    for (int x = 0; x < kTile; x += kTile / 4) {
        wall.Fill(x, 0, kTile / 8, kTile / 2, kLine);
    }
    Picture grass(kTile, kTile, {40, 110, 40});
    // The label colour comes from the header name, so a track and its mirror get different
    // colours.
    grass.Text(4, 4, fmt::format("T{}", number), 2, NameColour(folder.header_name, seed));
    folder.textures = {asphalt.ToTexture("SYNROAD"), wall.ToTexture("SYNWALL"),
                       grass.ToTexture("SYNGRASS")};
    return folder;
}

fixtures::TrackWorld TempWorld(const TrackBuilder& track)
{
    // Ground, road and walls at the origin, followed by the item nodes.
    std::vector<fixtures::TrackWorldNode> roots = {Node("SYNGROUND", {}), Node("SYNROAD", {}),
                                                   Node("SYNWALLS", {})};
    const std::vector<fixtures::TrackWorldNode> items = Items(track);
    roots.insert(roots.end(), items.begin(), items.end());
    return {"TEMP", roots};
}

} // namespace

void WriteTracks(const std::filesystem::path& data, std::uint32_t seed)
{
    // Folders are numbered from 1, so t = 0 writes TRACK1 and MIRROR1.
    for (int t = 0; t < kSynthTrackCount; ++t) {
        TrackBuilder track;
        const fixtures::OvalOptions oval = TrackOval(t, seed);
        // The ring is used when the checkpoints allow it, and the oval otherwise.
        if (const auto ring = CheckpointRing(t, oval)) {
            track.Loop(*ring, oval.loop);
        } else {
            track.Oval(oval);
        }
        // Items reads Sections(), so the world is built only after Loop or Oval has laid out the
        // road.
        track.AddWorld(TempWorld(track));
        // The mirror's items stand beside its own road.
        TrackBuilder mirror = track.Mirrored();
        // Replaces the copied world with one built from the mirrored sections.
        mirror.WorldList() = {TempWorld(mirror)};
        const int number = t + 1;
        const std::string folder = fmt::format("TRACKS/TRACK{}", number);
        const std::string mirrorFolder = fmt::format("TRACKS/MIRROR{}", number);
        track.Write(data, folder);
        mirror.Write(data, mirrorFolder);
        // The mirrored flag changes only the header name, and with it the grass label colour.
        fixtures::WriteAssetFolder(data, folder, TrackObjects(track, number, false, seed));
        fixtures::WriteAssetFolder(data, mirrorFolder, TrackObjects(mirror, number, true, seed));
    }
}

} // namespace cvn::synth
