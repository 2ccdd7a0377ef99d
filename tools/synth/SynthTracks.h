#pragma once
// The synthetic tracks: for each of the seven tracks a round road with walls
// that passes the track's checkpoints in race order where they run round
// their middle one way (an oval where they do not),
// eight drone paths, a "TEMP" world of the road, its walls, the ground and a
// few track items, and the folder's objects and textures to draw them; the
// MIRROR folders hold the same track mirrored.

#include <cstdint>
#include <filesystem>

namespace cvn::synth {

inline constexpr int kSynthTrackCount = 7;

// TRACKS/TRACKn and TRACKS/MIRRORn under the Data folder, five files each.
void WriteTracks(const std::filesystem::path& data, std::uint32_t seed);

} // namespace cvn::synth
