/*
 * Loads a track's road tables from roaddat.rom into the global arrays. It checks the header counts
 * against the file size, then parses and validates the tables into a local record. Only after
 * every check passes are the globals replaced, so a failed load leaves the previously loaded road
 * untouched. RoadRootNode and ResetRoadSectionRange read these globals, and ResetRoadData empties
 * them.
 */
#include "game/race/track/RoadData.h"

#include "assets/AssetFile.h"
#include "game/race/records/RaceState.h"
#include "game/race/track/RoadDataFormat.h"

#include <fmt/format.h>

#include <filesystem>
#include <stdexcept>

namespace cvn {
namespace {

constexpr const char* kRoadFileName = "roaddat.rom";
constexpr const char* kRoadFileFault = "Invalid road data file";

// Produces messages such as "Invalid road data file: a count in the header is negative (path)".
[[noreturn]] void FailRoad(const AssetFile& file, std::string_view fault)
{
    throw std::runtime_error(
        fmt::format("{}: {} ({})", kRoadFileFault, fault, file.GetPath().string()));
}

} // namespace

RoadHeader gRoadHeader{};
std::vector<RoadNode> gRoadNodes;
std::vector<RoadPolygon> gRoadPolygons;
std::vector<RoadVertex> gRoadVertices;
std::vector<RoadSection> gRoadSections;
std::vector<std::uint16_t> gRoadLeafList;
std::vector<std::uint16_t> gRoadVertexList;
SectionRange gSectionRange{};

std::uint64_t RoadDataMinimumSize(const RoadHeader& header)
{
    const std::int32_t counts[] = {header.node_count,      header.polygon_count,
                                   header.vertex_count,    header.section_count,
                                   header.leaf_list_count, header.vertex_list_count};
    // Negative counts are rejected before the conversion to 64 bits, where they would become huge
    // sizes.
    for (const std::int32_t count : counts) {
        if (count < 0) {
            throw std::runtime_error(kRoadFileFault);
        }
    }
    const auto count = [](std::int32_t value) {
        return static_cast<std::uint64_t>(value);
    };
    // The sum is done in 64 bits, so even the largest 32-bit counts cannot overflow it. Counts 10,
    // 20, 30, 2, 5 and 40 give 64 + 360 + 560 + 360 + 328 + 10 + 80 = 1762 bytes.
    return kRoadHeaderSize + kRoadNodeSize * count(header.node_count) +
           kRoadPolygonSize * count(header.polygon_count) +
           kRoadVertexSize * count(header.vertex_count) +
           kRoadSectionSize * count(header.section_count) +
           kRoadListEntrySize * count(header.leaf_list_count) +
           kRoadListEntrySize * count(header.vertex_list_count);
}

void LoadRoadData(std::string_view folder)
{
    AssetFile file(std::filesystem::path(folder) / kRoadFileName);
    RoadArrays road;
    road.header = ParseRoadHeader(file.Read(0, 1, kRoadHeaderSize, "header").data());
    std::uint64_t minimum = 0;
    try {
        minimum = RoadDataMinimumSize(road.header);
    } catch (const std::runtime_error&) {
        FailRoad(file, "a count in the header is negative");
    }
    if (minimum > file.GetSize()) {
        FailRoad(file, fmt::format("its counts need {} bytes, the file holds {}", minimum,
                                   file.GetSize()));
    }
    // The size check above bounds every table by the file, so nothing larger
    // than the file is allocated.
    const std::vector<std::uint8_t> bytes =
        file.Read(0, 1, static_cast<std::size_t>(minimum), "road tables");
    ParseRoadTables(bytes, road);
    const std::string fault = FindRoadDataFault(road);
    if (!fault.empty()) {
        FailRoad(file, fault);
    }

    gRoadHeader = road.header;
    gRoadNodes = std::move(road.nodes);
    gRoadPolygons = std::move(road.polygons);
    gRoadVertices = std::move(road.vertices);
    gRoadSections = std::move(road.sections);
    gRoadLeafList = std::move(road.leaf_list);
    gRoadVertexList = std::move(road.vertex_list);
    // Node indices into the replaced tree no longer apply, so every car restarts its road search
    // from the new root.
    for (CarState& car : gCarState) {
        for (std::int32_t& node : car.road_node) {
            node = RoadRootNode();
        }
    }
}

void ResetRoadSectionRange()
{
    gSectionRange = {gRoadHeader.first_section, gRoadHeader.last_section, gRoadHeader.loop_section};
}

std::int32_t RoadRootNode()
{
    // With no nodes loaded, -1 tells the road searches that there is no tree.
    return gRoadNodes.empty() ? -1 : 0;
}

void ResetRoadData()
{
    gRoadHeader = RoadHeader{};
    gRoadNodes.clear();
    gRoadPolygons.clear();
    gRoadVertices.clear();
    gRoadSections.clear();
    gRoadLeafList.clear();
    gRoadVertexList.clear();
    // The section range is cleared too, so ResetRoadSectionRange must run again after the next
    // load.
    gSectionRange = SectionRange{};
}

} // namespace cvn
