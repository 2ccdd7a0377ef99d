#pragma once
// The attract race's start: per track a built-in list of start points, used in
// turn by successive attract races, and the race-route entry nearest the
// chosen point, where every car of that race is put down.

#include <cstdint>

namespace cvn {

inline constexpr std::uint16_t kNoRespawnRoute = 0xFFFF;
inline constexpr int kDemoStartTracks = 7;

// Per track the index of the last start point used (never reset by a race).
extern std::uint16_t gDemoStartCursor[kDemoStartTracks];
// The chosen route entry, 0xFFFF until the first call of a race.
extern std::uint16_t gDemoStartRoute;
// The checkpoint interval of that entry.
extern std::int16_t gDemoStartCheckpoint;

// Start point (feet, render axes) of a track.
struct DemoStartPoint
{
    std::int16_t x;
    std::int16_t y;
    std::int16_t z;
};

// The start points of a track index 0..6 and their count.
const DemoStartPoint* DemoStartPoints(int track, int* count);

// The route entry of the attract race's start: the cached one, else the next
// start point of gTrackIndex and the nearest entry of the race route to it;
// 0xFFFF when the route has no checkpoints.
std::uint16_t PickRespawnSection();

// Cursors zeroed and no route chosen (for tests).
void ResetDemoStarts();

} // namespace cvn
