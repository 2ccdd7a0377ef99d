#pragma once
// A race's synchronous track load: the track folder, its road, drone paths
// and world, the texture banks and car folders of the race, and the race
// effects.

#include "assets/ObjectHandle.h"

#include <cstdint>
#include <string>

namespace cvn {

// The 2D texture bank loaded with the race: 2 "HISCORE" or 3 "HUD".
extern std::int32_t gOverlayBank;

// "TRACKS/TRACK{track+1}", or "TRACKS/MIRROR{track+1}" when mirroring was
// chosen outside the attract mode; sets gTrackMirrored.
std::string TrackFolder(unsigned track);

// The whole load in order; false at the first texture bank or car folder that
// cannot be loaded (later steps are not run). A damaged track file raises.
bool LoadTrack(unsigned track, bool race);

// At game reset: the phase-0 textures and track 1's road, so road queries
// always have data.
void LoadFirstTrackRoadData();

// A world object at the origin with the identity rotation.
int CreateInstanceAtOrigin(ObjectHandle handle, int parent);
int CreateInstanceAtOriginFlags(ObjectHandle handle, int parent, int flags);

// Not mirrored, no overlay bank (for tests).
void ResetTrackLoad();

} // namespace cvn
