#pragma once
// Field-by-field parsing of roaddat.rom's records, and the check of a whole
// road before it replaces the loaded one: every index and link must lie
// inside its table, so that the road queries can follow them unchecked.

#include "game/race/track/RoadData.h"

#include <cstdint>
#include <string>
#include <vector>

namespace cvn {

struct RoadArrays
{
    RoadHeader header{};
    std::vector<RoadNode> nodes;
    std::vector<RoadPolygon> polygons;
    std::vector<RoadVertex> vertices;
    std::vector<RoadSection> sections;
    std::vector<std::uint16_t> leaf_list;
    std::vector<std::uint16_t> vertex_list;
};

RoadHeader ParseRoadHeader(const std::uint8_t* p);

// Parses the tables that follow the header; bytes holds at least
// RoadDataMinimumSize(road.header) bytes.
void ParseRoadTables(const std::vector<std::uint8_t>& bytes, RoadArrays& road);

// The fault of the first bad field found, or an empty text when the road is
// sound. From the root, each node once: child and parent links (a node
// reached twice or naming another parent), leaf lists, polygons, their vertex
// lists (at least 3 corners), vertices and sections, and the header's section range.
std::string FindRoadDataFault(const RoadArrays& road);

} // namespace cvn
