/*
 * Loads a track's dpath.rom into the process-wide buffer, and decodes header and point records
 * from any whole image at fixed byte offsets. LoadDronePaths checks the size, reads the whole
 * file, and passes path 0 and every enabled path through FindPathFault. Only then does it copy the
 * bytes into gDronePathBuffer and clear the mirrored flag, so a bad file leaves the previous paths
 * in place. The buffer is sized on the first load and overwritten by later ones; ResetDronePaths
 * frees it.
 */
#include "game/race/drones/DronePathFile.h"

#include "assets/AssetFile.h"
#include "core/LittleEndian.h"
#include "game/race/records/DroneRecords.h"

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace cvn {
namespace {

constexpr const char* kDronePathFileName = "dpath.rom";
constexpr std::int16_t kNoLink = -1;

// The byte offset is path * 48000 + record * 24; for example, path 2, record 5 starts at 96120.
const std::uint8_t* Record(const std::uint8_t* paths, int path, int record)
{
    return paths + static_cast<std::size_t>(path) * kDronePathStride +
           static_cast<std::size_t>(record) * kDronePathRecordSize;
}

// A path's loop must stay inside its points and its links inside the paths
// they name, as the drone rules want; refused here, a damaged file is named
// at race load instead of drones driving odd paths. Only the
// leader path's wrap is ever read: a reset follower at a leader point past
// last_point (up to point_count - 1) moves back by it and must stay on the path.
std::string FindPathFault(const std::uint8_t* paths, int path, std::int32_t leaderPoints)
{
    const DronePathHeader h = ReadDronePathHeader(paths, path);
    if (h.point_count < 0 || h.point_count > kMaxDronePathPoints) {
        return fmt::format("path {} has {} points (0..{} allowed)", path, h.point_count,
                           kMaxDronePathPoints);
    }
    if (h.point_count > 0) {
        // The loop must run from a point in 0..last_point, and last_point must be below
        // point_count.
        if (h.loop_point < 0 || h.loop_point > h.last_point || h.last_point >= h.point_count) {
            return fmt::format("path {} loops from point {} back to {} but has {} points", path,
                               h.last_point, h.loop_point, h.point_count);
        }
        // This applies only when points lie past last_point. With last_point 9 and point_count 12,
        // leader point 10 minus wrap_points must stay at 0 or above, so wrap_points must be 0..10.
        if (path == kLeaderPath && h.last_point < h.point_count - 1 &&
            (h.wrap_points < 0 || h.wrap_points > h.last_point + 1)) {
            return fmt::format("path 0 wraps points {}..{} by {} to outside its {} points",
                               h.last_point + 1, h.point_count - 1, h.wrap_points, h.point_count);
        }
    }
    // Each path's leader_map is checked for every leader point, even when the path has fewer
    // points of its own. A path with no points may therefore only hold -1 there.
    for (int k = 0; k < leaderPoints; ++k) {
        const std::int16_t map = ReadDronePoint(paths, path, k).leader_map;
        if (map != kNoLink && (map < 0 || map >= h.point_count)) {
            return fmt::format("path {} maps leader point {} to point {} of its {}", path, k, map,
                               h.point_count);
        }
    }
    for (int k = 0; k < h.point_count; ++k) {
        const std::int16_t branch = ReadDronePoint(paths, path, k).branch;
        if (branch != kNoLink && (branch < 0 || branch >= leaderPoints)) {
            return fmt::format("path {} branches at point {} to leader point {} of {}", path, k,
                               branch, leaderPoints);
        }
    }
    return {};
}

} // namespace

std::vector<std::uint8_t> gDronePathBuffer;
bool gDronePathsMirrored = false;

DronePathHeader ReadDronePathHeader(const std::uint8_t* paths, int path)
{
    const std::uint8_t* p = Record(paths, path, 0);
    return {.point_count = ReadI32(p),
            .enabled = ReadI32(p + 4),
            .path_class = static_cast<std::int8_t>(p[8]),
            .loop_point = ReadI16(p + 10),
            .last_point = ReadI16(p + 12),
            .wrap_points = ReadI16(p + 14)};
}

DronePoint ReadDronePoint(const std::uint8_t* paths, int path, int point)
{
    // Point k sits in record k + 1 because record 0 holds the header.
    const std::uint8_t* p = Record(paths, path, point + 1);
    return {.x = ReadF32(p),
            .y = ReadF32(p + 4),
            .z = ReadF32(p + 8),
            .speed = ReadF32(p + 12),
            .kind = ReadI32(p + 16),
            .leader_map = ReadI16(p + 20),
            .branch = ReadI16(p + 22)};
}

void LoadDronePaths(std::string_view folder)
{
    AssetFile file(std::filesystem::path(folder) / kDronePathFileName);
    if (file.GetSize() != kDronePathFileSize) {
        throw std::runtime_error("File size for \"dpath.rom\" did not match expected value");
    }
    const std::vector<std::uint8_t> bytes = file.Read(0, 1, kDronePathFileSize, "drone paths");
    // The clamp keeps the leader_map scan within the 1999 point records even when path 0's header
    // is damaged. FindPathFault still reports path 0's bad count itself.
    const std::int32_t leaderPoints =
        std::clamp(ReadDronePathHeader(bytes.data(), 0).point_count, 0, kMaxDronePathPoints);
    for (int path = 0; path < kDronePathCount; ++path) {
        // Disabled paths are not checked, but path 0 is checked whether or not it is enabled.
        if (path != 0 && ReadDronePathHeader(bytes.data(), path).enabled == 0) {
            continue;
        }
        const std::string fault = FindPathFault(bytes.data(), path, leaderPoints);
        if (!fault.empty()) {
            throw std::runtime_error(
                fmt::format("Invalid drone path file: {} ({})", fault, file.GetPath().string()));
        }
    }
    // Every accepted image is exactly kDronePathFileSize bytes, so the copy always fills the
    // buffer allocated here.
    if (gDronePathBuffer.empty()) {
        gDronePathBuffer.assign(kDronePathFileSize, 0);
    }
    std::copy(bytes.begin(), bytes.end(), gDronePathBuffer.begin());
    // The flag is cleared so that the freshly loaded paths get mirrored once again.
    gDronePathsMirrored = false;
}

void ResetDronePaths()
{
    gDronePathBuffer.clear();
    gDronePathBuffer.shrink_to_fit();
    gDronePathsMirrored = false;
}

} // namespace cvn
