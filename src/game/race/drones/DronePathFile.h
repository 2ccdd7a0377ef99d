#pragma once
// dpath.rom: the eight recorded driving paths of a track, exactly 384000
// bytes = 8 paths of 2000 records of 24 bytes. Record 0 of a path is its
// header; record k + 1 holds point k. Path 0 is the leader path, the yardstick
// of race progress. The file is read whole into one buffer kept for the
// process; the drone code reads its fields through the readers below.

#include <cstdint>
#include <string_view>
#include <vector>

namespace cvn {

inline constexpr int kDronePathCount = 8;
inline constexpr int kDronePathRecords = 2000;
inline constexpr int kDronePathRecordSize = 24;
inline constexpr int kDronePathStride = kDronePathRecords * kDronePathRecordSize;
inline constexpr std::uint64_t kDronePathFileSize =
    static_cast<std::uint64_t>(kDronePathCount) * kDronePathStride;
inline constexpr std::int32_t kMaxDronePathPoints = kDronePathRecords - 1;

struct DronePathHeader
{
    std::int32_t point_count;
    // Non-zero: the path takes part in the race.
    std::int32_t enabled;
    std::int8_t path_class;
    // The point that follows last_point.
    std::int16_t loop_point;
    std::int16_t last_point;
    // Subtracted from a leader point above last_point when a follower is reset.
    std::int16_t wrap_points;
};

struct DronePoint
{
    float x;
    float y;
    float z;
    float speed;
    // Low 16 bits 1..5.
    std::int32_t kind;
    // In the record of leader point k: this path's point matching it, -1 none.
    std::int16_t leader_map;
    // -1, or the leader point at which a drone may choose a path again.
    std::int16_t branch;
};

// 384000 bytes once the first dpath.rom was loaded, empty before.
extern std::vector<std::uint8_t> gDronePathBuffer;

// Set once the loaded paths were mirrored for a mirrored track; every load
// clears it, so the paths are mirrored once per load.
extern bool gDronePathsMirrored;

// Reads folder/dpath.rom. A size other than 384000 bytes raises
// std::runtime_error "File size for \"dpath.rom\" did not match expected
// value"; a path whose counts, loop points or links leave its records raises
// "Invalid drone path file: ...". The buffer changes only when the file is sound.
void LoadDronePaths(std::string_view folder);

// Readers over a whole dpath.rom image (the loaded buffer or a file's bytes).
DronePathHeader ReadDronePathHeader(const std::uint8_t* paths, int path);
// point 0..1998: record point + 1.
DronePoint ReadDronePoint(const std::uint8_t* paths, int path, int point);

// The buffer released (for tests).
void ResetDronePaths();

} // namespace cvn
