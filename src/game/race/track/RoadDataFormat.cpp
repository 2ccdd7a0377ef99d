/*
 * Turns the little-endian bytes of the road file into the RoadArrays tables, then checks that
 * every link in them stays inside its table. ParseRoadHeader reads the counts, and ParseRoadTables
 * then reads six tables packed back to back after the header, in a fixed order. FindRoadDataFault
 * runs a one-shot RoadChecker over the result. The checker keeps only the first fault it finds and
 * stops its walks once one is set. The text it returns is therefore the earliest bad field in its
 * order: section range first, then the node tree with its leaf lists, polygons and vertex lists.
 */
#include "game/race/track/RoadDataFormat.h"

#include "core/LittleEndian.h"

#include <fmt/format.h>

#include <cstring>

namespace cvn {
namespace {

// Parent, four bounds and four children, each a 4-byte integer; the static_assert below ties this
// count to kRoadNodeSize.
constexpr std::uint32_t kNodeFields = 9;
constexpr std::size_t kSectionUnusedOffset = 124;

// Layout: parent at 0, then the bounds at 4..19 in the order min y, max y, min x, max x, then the
// four children at 20..35, indexed by the quadrant numbers that Quadrant computes.
RoadNode ParseNode(const std::uint8_t* p)
{
    RoadNode node{.parent = ReadI32(p),
                  .min_y = ReadI32(p + 4),
                  .max_y = ReadI32(p + 8),
                  .min_x = ReadI32(p + 12),
                  .max_x = ReadI32(p + 16),
                  .child = {}};
    for (std::uint32_t q = 0; q < 4; ++q) {
        node.child[q] = ReadI32(p + 20 + q * 4);
    }
    static_assert(kNodeFields * 4 == kRoadNodeSize);
    return node;
}

// Layout: three 16-bit words at 0..5, nine 16-bit fixed-point frame entries at 6..23, and the
// signed vertex-list entry at 24.
RoadPolygon ParsePolygon(const std::uint8_t* p)
{
    RoadPolygon polygon{.flags = ReadU16(p),
                        .sound_word = ReadU16(p + 2),
                        .zone_word = ReadU16(p + 4),
                        .frame = {},
                        .vertex_list = ReadI32(p + 24)};
    for (int i = 0; i < 9; ++i) {
        polygon.frame[i] = ReadI16(p + 6 + i * 2);
    }
    return polygon;
}

RoadVertex ParseVertex(const std::uint8_t* p)
{
    return {ReadI32(p), ReadI32(p + 4), ReadI32(p + 8)};
}

Vec3 ParseVec3(const std::uint8_t* p)
{
    return {ReadF32(p), ReadF32(p + 4), ReadF32(p + 8)};
}

// Floats come first: the centre, the 3x3 frame, three direction vectors at 48..83, then width,
// length, slopes and banks at 84..123. The block at 124 is copied raw, followed by the integer
// centre at 132, the 16-bit frame at 144 and the lane width at 162.
RoadSection ParseSection(const std::uint8_t* p)
{
    RoadSection section{};
    section.centre = ParseVec3(p);
    for (int i = 0; i < 9; ++i) {
        section.frame[i] = ReadF32(p + 12 + i * 4);
    }
    section.across = ParseVec3(p + 48);
    section.along_left = ParseVec3(p + 60);
    section.along_right = ParseVec3(p + 72);
    section.width = ReadF32(p + 84);
    section.length = ReadF32(p + 88);
    section.length_slope_a = ReadF32(p + 92);
    section.length_slope_b = ReadF32(p + 96);
    section.left_half_width = ReadF32(p + 100);
    section.left_half_width_slope = ReadF32(p + 104);
    section.right_half_width = ReadF32(p + 108);
    section.right_half_width_slope = ReadF32(p + 112);
    section.left_bank = ReadF32(p + 116);
    section.right_bank = ReadF32(p + 120);
    std::memcpy(section.unused124, p + kSectionUnusedOffset, sizeof(section.unused124));
    for (int i = 0; i < 3; ++i) {
        section.centre_units[i] = ReadI32(p + 132 + i * 4);
    }
    for (int i = 0; i < 9; ++i) {
        section.frame_fixed[i] = ReadI16(p + 144 + i * 2);
    }
    section.lane_width = ReadI16(p + 162);
    return section;
}

// Parses count records of size bytes each, starting at offset, and returns the offset just past
// the table so that the calls can be chained. It never compares against bytes.size(), so the
// caller must already know that the bytes cover every table. A count of 0 leaves out empty and
// returns offset unchanged.
template <typename Record, typename Parse>
std::size_t ParseTable(const std::vector<std::uint8_t>& bytes, std::size_t offset,
                       std::int32_t count, std::uint64_t size, Parse parse,
                       std::vector<Record>& out)
{
    out.resize(static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < out.size(); ++i) {
        out[i] = parse(bytes.data() + offset + i * size);
    }
    return offset + out.size() * size;
}

std::uint16_t ParseListEntry(const std::uint8_t* p)
{
    return ReadU16(p);
}

// Validates a parsed road against its own tables, one instance per check. polygonChecked_ and
// nodeReached_ are sized to the tables, so every index is range-checked before it is used with
// them.
class RoadChecker
{
public:
    explicit RoadChecker(const RoadArrays& road)
        : road_(road), polygonChecked_(road.polygons.size(), false),
          nodeReached_(road.nodes.size(), false)
    {
    }

    // The tree walk is skipped once the section range has failed, or when there are no nodes,
    // since it reads node 0 as the root.
    std::string Run()
    {
        CheckSectionRange();
        if (fault_.empty() && !road_.nodes.empty()) {
            CheckTree();
        }
        return fault_;
    }

private:
    // Only the first call formats a message; later faults are dropped, so the earliest one
    // survives.
    template <typename... Args> void Fail(fmt::format_string<Args...> format, Args&&... args)
    {
        if (fault_.empty()) {
            fault_ = fmt::format(format, std::forward<Args>(args)...);
        }
    }

    // Example with 5 sections: range 1..4 with loop 2 passes, 4..2 fails as backwards, and 0..5
    // fails as outside. With no sections, all three indices must be 0.
    void CheckSectionRange()
    {
        const RoadHeader& h = road_.header;
        const std::int32_t count = h.section_count;
        if (count == 0) {
            if (h.first_section != 0 || h.last_section != 0 || h.loop_section != 0) {
                Fail("the section range {}..{} (loop {}) names sections of a road without any",
                     h.first_section, h.last_section, h.loop_section);
            }
            return;
        }
        // One index out of range reports all three together and returns, so the backwards test
        // below only ever compares valid indices.
        for (const std::int16_t section : {h.first_section, h.last_section, h.loop_section}) {
            if (section < 0 || section >= count) {
                Fail("the section range {}..{} (loop {}) lies outside the {} sections",
                     h.first_section, h.last_section, h.loop_section, count);
                return;
            }
        }
        if (h.first_section > h.last_section) {
            Fail("the section range {}..{} runs backwards", h.first_section, h.last_section);
        }
    }

    // Depth-first from the root with an explicit stack: a damaged tree can be
    // deep, and every node is pushed at most once.
    void CheckTree()
    {
        // The root must name parent -1, because FindRoadLeaf stops its upward walk at the node
        // whose parent is -1.
        if (road_.nodes[0].parent != -1) {
            Fail("the root node names parent {}", road_.nodes[0].parent);
            return;
        }
        std::vector<std::int32_t> stack{0};
        nodeReached_[0] = true;
        while (!stack.empty() && fault_.empty()) {
            const std::int32_t index = stack.back();
            stack.pop_back();
            const RoadNode& node = road_.nodes[static_cast<std::size_t>(index)];
            // A positive child is a node index, a negative one is a negated leaf-list entry, and 0
            // is an empty quadrant (node 0 is the root, never a child). Negating in 64 bits keeps
            // the most negative int32 from overflowing.
            for (const std::int32_t child : node.child) {
                if (child > 0) {
                    CheckChildNode(index, child, stack);
                } else if (child < 0) {
                    CheckLeaf(index, -static_cast<std::int64_t>(child));
                }
            }
        }
    }

    // A node is marked when it is pushed, not when it is popped, so no node enters the stack twice
    // and the walk ends after at most one visit per node. The parent test ties each node's parent
    // field to the one link that reaches it, which is the link FindRoadLeaf climbs.
    void CheckChildNode(std::int32_t parent, std::int32_t child, std::vector<std::int32_t>& stack)
    {
        if (static_cast<std::size_t>(child) >= road_.nodes.size()) {
            Fail("node {} has child {} outside the {} nodes", parent, child, road_.nodes.size());
            return;
        }
        if (nodeReached_[static_cast<std::size_t>(child)]) {
            Fail("node {} is reached twice in the tree", child);
            return;
        }
        const std::int32_t named = road_.nodes[static_cast<std::size_t>(child)].parent;
        if (named != parent) {
            Fail("node {} names parent {} but is a child of node {}", child, named, parent);
            return;
        }
        nodeReached_[static_cast<std::size_t>(child)] = true;
        stack.push_back(child);
    }

    // leaf_list[entry] holds a count, followed by that many polygon indices. Example: entry 3 with
    // count 2 reads indices at 4 and 5, so the list needs at least 6 entries; entry plus count
    // equal to the size fails.
    void CheckLeaf(std::int32_t node, std::int64_t entry)
    {
        const auto& list = road_.leaf_list;
        if (static_cast<std::uint64_t>(entry) >= list.size()) {
            Fail("node {} has leaf entry {} outside the {} leaf-list entries", node, entry,
                 list.size());
            return;
        }
        const std::uint64_t count = list[static_cast<std::size_t>(entry)];
        if (static_cast<std::uint64_t>(entry) + count >= list.size()) {
            Fail("leaf entry {} lists {} polygons past the end of the leaf list", entry, count);
            return;
        }
        // The fault_ test ends the loop after CheckPolygon has failed for an earlier polygon of
        // this leaf.
        for (std::uint64_t i = 1; i <= count && fault_.empty(); ++i) {
            const std::uint16_t polygon = list[static_cast<std::size_t>(entry + i)];
            if (polygon >= road_.polygons.size()) {
                Fail("leaf entry {} names polygon {} outside the {} polygons", entry, polygon,
                     road_.polygons.size());
                return;
            }
            CheckPolygon(polygon);
        }
    }

    // Several leaves may list the same polygon. polygonChecked_ is set before the tests, so each
    // polygon is examined once, and a failed one still ends the run through fault_.
    void CheckPolygon(std::uint16_t index)
    {
        if (polygonChecked_[index]) {
            return;
        }
        polygonChecked_[index] = true;
        const RoadPolygon& polygon = road_.polygons[index];
        const auto& list = road_.vertex_list;
        // Widened to 64 bits so a negative entry is caught by the first test instead of wrapping.
        const std::int64_t entry = polygon.vertex_list;
        if (entry < 0 || static_cast<std::uint64_t>(entry) >= list.size()) {
            Fail("polygon {} has vertex-list entry {} outside the {} entries", index, entry,
                 list.size());
            return;
        }
        // vertex_list[entry] holds the corner count, then one vertex index per corner, then one
        // more entry naming the road section for a curved polygon. Example: entry 10 with 4
        // corners, curved, uses 11..14 for vertices and 15 for the section, so the list needs at
        // least 16 entries.
        const std::uint64_t corners = list[static_cast<std::size_t>(entry)];
        if (corners < 3) {
            Fail("polygon {} has {} corners", index, corners);
            return;
        }
        const bool curved = (polygon.flags & kRoadCurvedFlag) != 0;
        const std::uint64_t last = static_cast<std::uint64_t>(entry) + corners + (curved ? 1 : 0);
        if (last >= list.size()) {
            Fail("polygon {} lists {} corners past the end of the vertex list", index, corners);
            return;
        }
        for (std::uint64_t i = 1; i <= corners; ++i) {
            const std::uint16_t vertex = list[static_cast<std::size_t>(entry + i)];
            if (vertex >= road_.vertices.size()) {
                Fail("polygon {} names vertex {} outside the {} vertices", index, vertex,
                     road_.vertices.size());
                return;
            }
        }
        // CurvedRoadContact reads this section and the one after it, or the loop section, so the
        // index must lie inside the sections table.
        if (curved) {
            const std::uint16_t section = list[static_cast<std::size_t>(last)];
            if (section >= road_.sections.size()) {
                Fail("curved polygon {} names section {} outside the {} sections", index, section,
                     road_.sections.size());
            }
        }
    }

    const RoadArrays& road_;
    std::vector<bool> polygonChecked_;
    std::vector<bool> nodeReached_;
    std::string fault_;
};

} // namespace

// The counts are read at 4..27, the block at 28 is copied raw, and the three section indices are
// read at 58, 60 and 62.
RoadHeader ParseRoadHeader(const std::uint8_t* p)
{
    RoadHeader header{.unused0 = ReadU32(p),
                      .node_count = ReadI32(p + 4),
                      .polygon_count = ReadI32(p + 8),
                      .vertex_count = ReadI32(p + 12),
                      .section_count = ReadI32(p + 16),
                      .leaf_list_count = ReadI32(p + 20),
                      .vertex_list_count = ReadI32(p + 24),
                      .unused28 = {},
                      .first_section = ReadI16(p + 58),
                      .last_section = ReadI16(p + 60),
                      .loop_section = ReadI16(p + 62)};
    std::memcpy(header.unused28, p + 28, sizeof(header.unused28));
    return header;
}

// road.header must already hold the parsed header, since its counts size every table. The tables
// start at kRoadHeaderSize in the order nodes, polygons, vertices, sections, leaf list, vertex
// list; the final offset is not needed.
void ParseRoadTables(const std::vector<std::uint8_t>& bytes, RoadArrays& road)
{
    const RoadHeader& h = road.header;
    std::size_t offset = kRoadHeaderSize;
    offset = ParseTable(bytes, offset, h.node_count, kRoadNodeSize, ParseNode, road.nodes);
    offset =
        ParseTable(bytes, offset, h.polygon_count, kRoadPolygonSize, ParsePolygon, road.polygons);
    offset = ParseTable(bytes, offset, h.vertex_count, kRoadVertexSize, ParseVertex, road.vertices);
    offset =
        ParseTable(bytes, offset, h.section_count, kRoadSectionSize, ParseSection, road.sections);
    offset = ParseTable(bytes, offset, h.leaf_list_count, kRoadListEntrySize, ParseListEntry,
                        road.leaf_list);
    ParseTable(bytes, offset, h.vertex_list_count, kRoadListEntrySize, ParseListEntry,
               road.vertex_list);
}

// A fresh checker for each call, so no marks carry over from one road to the next.
std::string FindRoadDataFault(const RoadArrays& road)
{
    return RoadChecker(road).Run();
}

} // namespace cvn
