#pragma once
// The loaded road of the current track, read from its roaddat.rom: the
// quadtree over the road polygons, the polygons, their vertices and vertex
// lists, and the road sections (the unit of progress along the track).
// Coordinates are road units of 1/40 ft in simulation axes.
//
// File layout (little-endian): a 64-byte header, then node_count nodes of 36
// bytes, polygon_count polygons of 28, vertex_count vertices of 12,
// section_count sections of 164, the leaf list and the vertex list (16-bit
// entries). Every index in it is checked when it is loaded (see LoadRoadData).

#include "core/GameVector.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace cvn {

// Road positions are whole road units.
inline constexpr std::int32_t kRoadUnitsPerFoot = 40;

inline constexpr std::uint64_t kRoadHeaderSize = 64;
inline constexpr std::uint64_t kRoadNodeSize = 36;
inline constexpr std::uint64_t kRoadPolygonSize = 28;
inline constexpr std::uint64_t kRoadVertexSize = 12;
inline constexpr std::uint64_t kRoadSectionSize = 164;
inline constexpr std::uint64_t kRoadListEntrySize = 2;

// Polygon flags: bits 0-3 surface type, 4-7 class, 8-11 speed value, bit 12 curved.
inline constexpr std::uint16_t kSurfaceTypeMask = 0x000F;
inline constexpr std::uint16_t kRoadCurvedFlag = 0x1000;
// Surface type reported where no road is found.
inline constexpr std::int32_t kSurfaceNoRoad = 1;
// Surface type and class of a wheel in the air.
inline constexpr std::int16_t kSurfaceInAir = 6;
// Surface class of rough ground.
inline constexpr std::int16_t kRoughClass = 1;
// Surface type that wheels do not stand on and that pushes the collision box.
inline constexpr std::int32_t kSurfaceStiff = 5;

struct RoadHeader
{
    std::uint32_t unused0;
    std::int32_t node_count;
    std::int32_t polygon_count;
    std::int32_t vertex_count;
    std::int32_t section_count;
    std::int32_t leaf_list_count;
    std::int32_t vertex_list_count;
    std::uint8_t unused28[30];
    std::int16_t first_section;
    std::int16_t last_section;
    // The section that follows last_section on a lap.
    std::int16_t loop_section;
};

struct RoadNode
{
    // Node index, -1 at the root.
    std::int32_t parent;
    std::int32_t min_y;
    std::int32_t max_y;
    std::int32_t min_x;
    std::int32_t max_x;
    // By quadrant (y >= mid_y ? 1 : 0) + (x < mid_x ? 2 : 0): > 0 a child
    // node, 0 empty, -k the leaf whose polygons are listed at leaf-list entry k.
    std::int32_t child[4];
};

struct RoadPolygon
{
    std::uint16_t flags;
    // Road flags (reverb and ambience), published as the view's road_flags.
    std::uint16_t sound_word;
    // Bit 15 numbered zone, bits 0-5 its number, bit 14 no wrong-way warning.
    std::uint16_t zone_word;
    // 1.14 row by row; columns are the local x, y and z (normal, pointing down).
    std::int16_t frame[9];
    // Vertex-list entry: count n, the first corner (a world point), n - 1
    // corners in the polygon's plane relative to it, and for a curved polygon
    // its road section.
    std::int32_t vertex_list;
};

struct RoadVertex
{
    std::int32_t x;
    std::int32_t y;
    std::int32_t z;
};

struct RoadSection
{
    Vec3 centre;
    // Row by row; local x runs along the track, local y across it.
    float frame[9];
    Vec3 across;
    Vec3 along_left;
    Vec3 along_right;
    float width;
    float length;
    float length_slope_a;
    float length_slope_b;
    float left_half_width;
    float left_half_width_slope;
    float right_half_width;
    float right_half_width_slope;
    float left_bank;
    float right_bank;
    std::uint8_t unused124[8];
    std::int32_t centre_units[3];
    std::int16_t frame_fixed[9];
    // A lateral grid offset g places a car g x lane_width / 75 road units aside.
    std::int16_t lane_width;
};

// The active section range that the lap walks use: first, last and loop section.
struct SectionRange
{
    std::int16_t first;
    std::int16_t last;
    std::int16_t loop;
};

extern RoadHeader gRoadHeader;
extern std::vector<RoadNode> gRoadNodes;
extern std::vector<RoadPolygon> gRoadPolygons;
extern std::vector<RoadVertex> gRoadVertices;
extern std::vector<RoadSection> gRoadSections;
extern std::vector<std::uint16_t> gRoadLeafList;
extern std::vector<std::uint16_t> gRoadVertexList;
extern SectionRange gSectionRange;

// Reads folder/roaddat.rom, checks it whole and only then replaces the loaded
// road; every car's road_node is reset to the new root. A damaged file raises
// std::runtime_error "Invalid road data file: ..."; a missing file or a short
// header raises std::ios_base::failure naming the file.
void LoadRoadData(std::string_view folder);

// The smallest file the header's counts allow; "Invalid road data file" when a
// count is negative.
std::uint64_t RoadDataMinimumSize(const RoadHeader& header);

// Copies the header's first, last and loop section into gSectionRange.
void ResetRoadSectionRange();

// The node index the road searches start from: the root, or -1 with no road.
std::int32_t RoadRootNode();

// No road loaded (for tests and the game reset).
void ResetRoadData();

} // namespace cvn
