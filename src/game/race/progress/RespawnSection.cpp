/*
 * Chooses where every car of an attract race is put down. Each track index has a built-in list of
 * start points, and successive calls step through that list. The race-route entry whose
 * road-section centre lies nearest the chosen point becomes the result. The result and its
 * checkpoint interval are cached in globals, so later calls in the same race return it unchanged
 * until ResetDemoStarts or race set-up clears gDemoStartRoute.
 */
#include "game/race/progress/RespawnSection.h"

#include "core/GameShared.h"
#include "core/Saturate.h"
#include "game/race/progress/Checkpoints.h"
#include "game/race/track/RoadData.h"

#include <algorithm>
#include <iterator>

namespace cvn {
namespace {

constexpr DemoStartPoint kTrack1Starts[] = {{-1630, 276, 5972}, {-1257, 59, 1469},
                                            {-2414, 74, -994},  {-2729, 75, -2268},
                                            {-18, -86, -2066},  {1454, -117, 798}};
constexpr DemoStartPoint kSharedStarts[] = {{1140, 143, 2340}, {-5256, 0, 1362}, {-3921, 0, -452}};
constexpr DemoStartPoint kTrack3Starts[] = {{-5417, -31, 67},
                                            {-7341, 190, 3245},
                                            {-6627, 111, 974},
                                            {-3548, 259, 2426},
                                            {-1834, 322, 2031}};
// Starting best distance, so any entry closer than this replaces it.
constexpr std::uint32_t kFarthest = 2147483647;

// The difference of a section coordinate and a start coordinate, truncated and
// kept in 16 bits as the arcade did.
std::int32_t Difference16(float section, std::int16_t start)
{
    return static_cast<std::int16_t>(static_cast<std::uint32_t>(SaturateToInt32(section - start)));
}

} // namespace

std::uint16_t gDemoStartCursor[kDemoStartTracks];
std::uint16_t gDemoStartRoute = kNoRespawnRoute;
std::int16_t gDemoStartCheckpoint = 0;

const DemoStartPoint* DemoStartPoints(int track, int* count)
{
    // Only tracks 0 and 2 have lists of their own; every other index gets the shared three-point
    // list.
    switch (track) {
    case 0:
        *count = static_cast<int>(std::size(kTrack1Starts));
        return kTrack1Starts;
    case 2:
        *count = static_cast<int>(std::size(kTrack3Starts));
        return kTrack3Starts;
    default:
        *count = static_cast<int>(std::size(kSharedStarts));
        return kSharedStarts;
    }
}

std::uint16_t PickRespawnSection()
{
    if (gDemoStartRoute != kNoRespawnRoute) {
        return gDemoStartRoute;
    }
    const int track = gTrackIndex;
    if (track < 0 || track >= kDemoStartTracks) {
        return kNoRespawnRoute;
    }
    int count = 0;
    const DemoStartPoint* points = DemoStartPoints(track, &count);
    // The cursor is advanced before the checkpoint check, so a call that returns 0xFFFF still uses
    // up a start point. After a reset the first pick is point 1; at the list's end it wraps, e.g.
    // 4 + 1 = 5 on track 2's five points becomes 0.
    auto cursor = static_cast<std::uint16_t>(gDemoStartCursor[track] + 1);
    if (static_cast<std::int16_t>(cursor) < 0 || cursor >= count) {
        cursor = 0;
    }
    gDemoStartCursor[track] = cursor;
    if (gCheckpointCount == kNoCheckpoints) {
        return kNoRespawnRoute;
    }
    const DemoStartPoint& p = points[cursor];
    std::uint32_t best = kFarthest;
    std::uint16_t bestEntry = kNoRespawnRoute;
    // The route keeps checkpoint_entry[k + 1] for every checkpoint k it holds.
    for (std::uint32_t i = 0; i < gCheckpointCount && i + 1 < kMaxCheckpoints; ++i) {
        const std::int16_t first = gRaceRoute.checkpoint_entry[i];
        const std::int16_t end = gRaceRoute.checkpoint_entry[i + 1];
        for (std::int32_t j = first; j < end; ++j) {
            if (j < 0 || j >= kRaceRouteEntries) {
                continue;
            }
            const std::int16_t section = gRaceRoute.section[j];
            if (section < 0 || static_cast<std::size_t>(section) >= gRoadSections.size()) {
                continue;
            }
            const Vec3& centre = gRoadSections[static_cast<std::size_t>(section)].centre;
            // Section centres are in sim axes and start points in render axes, so the pairs are
            // render x = sim y, render y = -sim z and render z = sim x.
            const std::int32_t dx = Difference16(centre.y, p.x);
            const std::int32_t dy = Difference16(-centre.z, p.y);
            const std::int32_t dz = Difference16(centre.x, p.z);
            // Each 16-bit square is at most 2^30, so the sum of three fits in 32 unsigned bits.
            const auto distance = static_cast<std::uint32_t>(dx * dx) +
                                  static_cast<std::uint32_t>(dy * dy) +
                                  static_cast<std::uint32_t>(dz * dz);
            // The test is strict, so on a tie the earlier entry wins.
            if (distance < best) {
                best = distance;
                bestEntry = static_cast<std::uint16_t>(j);
                // Written on each improvement, so after the loop it holds the nearest entry and
                // its checkpoint.
                gDemoStartRoute = bestEntry;
                gDemoStartCheckpoint = static_cast<std::int16_t>(i);
            }
        }
    }
    return bestEntry;
}

void ResetDemoStarts()
{
    std::fill(std::begin(gDemoStartCursor), std::end(gDemoStartCursor), std::uint16_t{0});
    gDemoStartRoute = kNoRespawnRoute;
    gDemoStartCheckpoint = 0;
}

} // namespace cvn
