// roaddat.rom: builder files read back, the size rule, and every damaged index
// or link refused with its message before anything of the loaded road changes.

#include "RaceTestSupport.h"

#include "core/LittleEndian.h"
#include "fixtures/ByteWriter.h"
#include "game/race/records/RaceState.h"
#include "game/race/track/RoadData.h"
#include "game/race/track/RoadDataFormat.h"

#include <climits>
#include <cmath>
#include <functional>
#include <ios>
#include <stdexcept>

namespace cvn {
namespace {

using fixtures::PatchI32;
using fixtures::PatchU16;
using fixtures::RoadFileLayout;
using fixtures::TrackBuilder;

// Tests the loader of a track's roaddat.rom: a TrackBuilder fixture produces the file bytes,
// RoadDataTest writes them into kFolder and calls LoadRoadData, and each test either reads the
// loaded road globals back or matches the message of the runtime_error raised for a damaged copy.
// Helpers find fields by byte offset: the six header counts from offset 4, node records of 36
// bytes and polygon records of 28 bytes whose vertex-list index sits at byte 24. A refused load
// must leave the previously loaded road and the cars' road nodes untouched.
constexpr const char* kFolder = "TRACKS/TRACK1";

// A curved oval with a few levels of quadtree.
TrackBuilder SampleRoad()
{
    TrackBuilder track;
    // A leaf capacity of 3 forces the oval's polygons to split over several quadtree levels, which
    // DamagedLinksAreRefused needs (more than two nodes).
    track.Oval({.straight = 600, .radius = 200, .loop = {.curved = true}});
    track.leaf_capacity = 3;
    return track;
}

class RoadDataTest : public test::RaceTest
{
protected:
    // Loader exceptions are not caught here, so tests may expect them directly.
    void Load(const std::string& bytes)
    {
        WriteFileIn(std::string(kFolder) + "/roaddat.rom", bytes);
        LoadRoadData(kFolder);
    }

    // The message of the refusal, or "loaded".
    std::string Refusal(const std::string& bytes)
    {
        // Only runtime_error becomes a message; a stream failure still propagates, as
        // MissingAndShortFilesFailWithTheStreamError relies on.
        try {
            Load(bytes);
        } catch (const std::runtime_error& e) {
            return e.what();
        }
        return "loaded";
    }
};

// No bounds check: the offset plus four bytes must lie inside the string.
std::int32_t I32At(const std::string& bytes, std::size_t offset)
{
    return ReadI32(reinterpret_cast<const std::uint8_t*>(bytes.data() + offset));
}

std::uint16_t U16At(const std::string& bytes, std::size_t offset)
{
    return ReadU16(reinterpret_cast<const std::uint8_t*>(bytes.data() + offset));
}

// Field f (0 parent, 1..4 bounds, 5..8 children) of node n.
std::size_t NodeField(const RoadFileLayout& layout, std::int32_t node, int field)
{
    // Nine 4-byte fields per node, e.g. node 2's first child (field 5) is at nodes + 72 + 20 =
    // nodes + 92.
    return layout.nodes + static_cast<std::size_t>(node) * 36 + static_cast<std::size_t>(field) * 4;
}

std::int32_t Count(const std::string& bytes, int field)
{
    // Fields 0..5 count nodes, polygons, vertices, sections, leaf-list entries and vertex-list
    // entries; field 3 is read at offset 16.
    return I32At(bytes, 4 + static_cast<std::size_t>(field) * 4);
}

TEST_F(RoadDataTest, BuilderRoadsReadBack)
{
    const TrackBuilder track = SampleRoad();
    RoadFileLayout layout;
    Load(track.RoadData(&layout));
    EXPECT_EQ(gRoadPolygons.size(), track.Polygons().size());
    ASSERT_EQ(gRoadSections.size(), track.Sections().size());
    EXPECT_EQ(gRoadHeader.first_section, 0);
    EXPECT_EQ(gRoadHeader.last_section, static_cast<std::int16_t>(gRoadSections.size() - 1));
    EXPECT_EQ(gRoadHeader.loop_section, 0);
    EXPECT_EQ(gRoadNodes[0].parent, -1);
    EXPECT_EQ(gRoadLeafList[0], 0);
    for (std::size_t i = 0; i < gRoadSections.size(); ++i) {
        const RoadSection& s = gRoadSections[i];
        const fixtures::TrackSection& t = track.Sections()[i];
        EXPECT_FLOAT_EQ(s.centre.x, static_cast<float>(t.centre.x));
        EXPECT_FLOAT_EQ(s.width, static_cast<float>(t.width));
        EXPECT_EQ(s.lane_width, 3000);
        // File coordinates are the builder's scaled by 40, and frame values are fixed point with
        // 1.0 stored as 16384.
        EXPECT_EQ(s.centre_units[1], static_cast<std::int32_t>(std::lround(t.centre.y * 40.0)));
        EXPECT_EQ(s.frame_fixed[0], static_cast<std::int16_t>(std::lround(t.frame[0] * 16384.0)));
    }
    for (std::size_t i = 0; i < gRoadPolygons.size(); ++i) {
        const RoadPolygon& p = gRoadPolygons[i];
        EXPECT_EQ(p.flags, track.Polygons()[i].flags);
        // A polygon's vertex-list run is its corner count, then one vertex index per corner, then
        // one entry that names a section; for this builder road it equals the polygon index.
        const std::uint16_t corners = gRoadVertexList[static_cast<std::size_t>(p.vertex_list)];
        EXPECT_EQ(corners, track.Polygons()[i].corners.size());
        const RoadVertex& origin =
            gRoadVertices[gRoadVertexList[static_cast<std::size_t>(p.vertex_list) + 1]];
        EXPECT_EQ(origin.x, std::lround(track.Polygons()[i].corners[0].x * 40.0));
        EXPECT_EQ(gRoadVertexList[static_cast<std::size_t>(p.vertex_list) + corners + 1], i);
    }
    // The range's last section comes from the header's last_section.
    ResetRoadSectionRange();
    EXPECT_EQ(gSectionRange.last, gRoadHeader.last_section);
}

TEST_F(RoadDataTest, TheFileMustHoldWhatItsCountsName)
{
    const std::string bytes = SampleRoad().RoadData();
    const RoadHeader header = ParseRoadHeader(reinterpret_cast<const std::uint8_t*>(bytes.data()));
    // The minimum size equals the builder file's length exactly, so one byte less is refused while
    // trailing bytes are accepted.
    EXPECT_EQ(RoadDataMinimumSize(header), bytes.size());
    Load(bytes);
    Load(bytes + std::string(100, '\x55')); // a longer file is fine
    EXPECT_EQ(gRoadSections.size(), static_cast<std::size_t>(Count(bytes, 3)));
    EXPECT_NE(Refusal(bytes.substr(0, bytes.size() - 1)).find("Invalid road data file"),
              std::string::npos);
    for (int field = 0; field < 6; ++field) {
        std::string negative = bytes;
        // Each of the six counts is set to -1 in turn; every one must be refused with the same
        // message.
        PatchI32(negative, 4 + static_cast<std::size_t>(field) * 4, -1);
        EXPECT_NE(
            Refusal(negative).find("Invalid road data file: a count in the header is negative"),
            std::string::npos)
            << field;
    }
    // A negative count makes RoadDataMinimumSize throw by itself, before any loading.
    RoadHeader bad{};
    bad.vertex_count = -5;
    EXPECT_THROW(RoadDataMinimumSize(bad), std::runtime_error);
}

TEST_F(RoadDataTest, MissingAndShortFilesFailWithTheStreamError)
{
    try {
        LoadRoadData("TRACKS/TRACK9");
        FAIL() << "a missing file loaded";
    } catch (const std::ios_base::failure& e) {
        EXPECT_NE(std::string(e.what()).find("TRACKS/TRACK9/roaddat.rom"), std::string::npos);
    }
    // A 63-byte file fails with the stream error, not with the size rule's runtime_error.
    WriteFileIn(std::string(kFolder) + "/roaddat.rom", std::string(63, '\0'));
    EXPECT_THROW(LoadRoadData(kFolder), std::ios_base::failure);
}

TEST_F(RoadDataTest, DamagedLinksAreRefused)
{
    const TrackBuilder track = SampleRoad();
    RoadFileLayout layout;
    const std::string good = track.RoadData(&layout);
    const std::int32_t nodes = Count(good, 0);
    const std::int32_t polygons = Count(good, 1);
    const std::int32_t vertices = Count(good, 2);
    const std::int32_t sections = Count(good, 3);
    const std::int32_t leaves = Count(good, 4);
    const std::int32_t list = Count(good, 5);
    ASSERT_GT(nodes, 2);

    // Node 0's first child node and first leaf entry.
    int childField = -1;
    int leafField = -1;
    for (int q = 0; q < 4; ++q) {
        const std::int32_t child = I32At(good, NodeField(layout, 0, 5 + q));
        if (child > 0 && childField < 0) {
            childField = 5 + q;
        }
    }
    for (std::int32_t n = 0; n < nodes && leafField < 0; ++n) {
        for (int q = 0; q < 4; ++q) {
            if (I32At(good, NodeField(layout, n, 5 + q)) < 0) {
                leafField = static_cast<int>(NodeField(layout, n, 5 + q));
                break;
            }
        }
    }
    ASSERT_GE(childField, 0);
    ASSERT_GE(leafField, 0);
    const std::int32_t child = I32At(good, NodeField(layout, 0, childField));
    // Leaf children are stored negated: a child of -5 names leaf-list entry 5, i.e. leaf_list +
    // 10, which holds a polygon count followed by polygon indices.
    const std::int32_t leaf = -I32At(good, static_cast<std::size_t>(leafField));
    const std::size_t leafEntry = layout.leaf_list + static_cast<std::size_t>(leaf) * 2;
    // Polygon 0's vertex-list index is at byte 24 of its 28-byte record; the last polygon's is
    // found the same way.
    const std::size_t polygon0 = layout.polygons + 24;
    const std::int32_t list0 = I32At(good, polygon0);
    const std::size_t listEntry0 = layout.vertex_list + static_cast<std::size_t>(list0) * 2;
    const std::size_t lastPolygon =
        layout.polygons + static_cast<std::size_t>(polygons - 1) * 28 + 24;
    const std::size_t listEntryLast =
        layout.vertex_list + static_cast<std::size_t>(I32At(good, lastPolygon)) * 2;

    struct Case
    {
        const char* what;
        std::function<void(std::string&)> damage;
        const char* message;
    };
    // Each case damages one link of a copy of the good file; out-of-range values use the counts
    // themselves (one past the last valid index), and INT32_MIN is a leaf child whose negation
    // does not fit in 32 bits.
    const Case cases[] = {
        {"child outside",
         [&](std::string& b) { PatchI32(b, NodeField(layout, 0, childField), nodes); },
         "has child"},
        {"child twice",
         [&](std::string& b) {
             // All four children of the root name the same node, so it is reached more than once.
             for (int q = 5; q < 9; ++q) {
                 PatchI32(b, NodeField(layout, 0, q), child);
             }
         },
         "is reached twice"},
        {"child loops back",
         [&](std::string& b) { PatchI32(b, NodeField(layout, child, 5), child); },
         "is reached twice"},
        {"wrong parent", [&](std::string& b) { PatchI32(b, NodeField(layout, child, 0), child); },
         "names parent"},
        {"root with a parent", [&](std::string& b) { PatchI32(b, NodeField(layout, 0, 0), 1); },
         "the root node names parent 1"},
        {"leaf outside",
         [&](std::string& b) { PatchI32(b, static_cast<std::size_t>(leafField), -leaves); },
         "leaf-list entries"},
        {"leaf of INT_MIN",
         [&](std::string& b) { PatchI32(b, static_cast<std::size_t>(leafField), INT32_MIN); },
         "leaf-list entries"},
        {"leaf count past the end",
         [&](std::string& b) { PatchU16(b, leafEntry, static_cast<std::uint16_t>(leaves)); },
         "past the end of the leaf list"},
        {"leaf polygon outside",
         [&](std::string& b) { PatchU16(b, leafEntry + 2, static_cast<std::uint16_t>(polygons)); },
         "names polygon"},
        {"vertex list outside", [&](std::string& b) { PatchI32(b, polygon0, list); },
         "vertex-list entry"},
        {"negative vertex list", [&](std::string& b) { PatchI32(b, polygon0, -2); },
         "vertex-list entry"},
        {"two corners", [&](std::string& b) { PatchU16(b, listEntry0, 2); }, "has 2 corners"},
        {"corners past the end", [&](std::string& b) { PatchU16(b, listEntryLast, 40); },
         "past the end of the vertex list"},
        {"vertex outside",
         [&](std::string& b) { PatchU16(b, listEntry0 + 4, static_cast<std::uint16_t>(vertices)); },
         "names vertex"},
        {"curved section outside",
         [&](std::string& b) {
             // The section entry follows the corners: with 4 corners it is at listEntry0 + 10.
             const std::uint16_t corners = U16At(b, listEntry0);
             PatchU16(b, listEntry0 + (corners + 1u) * 2, static_cast<std::uint16_t>(sections));
         },
         "names section"},
        {"section range outside",
         [&](std::string& b) { PatchU16(b, 60, static_cast<std::uint16_t>(sections)); },
         "section range"},
        {"negative loop section", [&](std::string& b) { PatchU16(b, 62, 0xFFFF); },
         "section range"},
        {"range backwards",
         [&](std::string& b) {
             // Offsets 58 and 60 hold the first and last sections; first 3 after last 1 runs
             // backwards.
             PatchU16(b, 58, 3);
             PatchU16(b, 60, 1);
         },
         "runs backwards"},
    };
    // Every refusal must carry the common prefix, the case's own wording and the file name.
    for (const Case& c : cases) {
        std::string bad = good;
        c.damage(bad);
        const std::string refusal = Refusal(bad);
        EXPECT_NE(refusal.find("Invalid road data file: "), std::string::npos)
            << c.what << ": " << refusal;
        EXPECT_NE(refusal.find(c.message), std::string::npos) << c.what << ": " << refusal;
        EXPECT_NE(refusal.find("roaddat.rom"), std::string::npos) << c.what;
    }
}

TEST_F(RoadDataTest, ARoadWithoutSectionsNamesNone)
{
    TrackBuilder track;
    // FlatSquare builds a road with polygons but no sections, so a last section of 1 names a
    // section that cannot exist.
    track.FlatSquare();
    const std::string good = track.RoadData();
    Load(good);
    EXPECT_TRUE(gRoadSections.empty());
    std::string bad = good;
    PatchU16(bad, 60, 1);
    EXPECT_NE(Refusal(bad).find("road without any"), std::string::npos);
}

TEST_F(RoadDataTest, ARefusedFileLeavesTheLoadedRoad)
{
    const TrackBuilder track = SampleRoad();
    RoadFileLayout layout;
    const std::string good = track.RoadData(&layout);
    Load(good);
    const std::size_t polygons = gRoadPolygons.size();
    // A marker value that a refused load must not reset.
    gCarState[3].road_node[1] = 2;
    std::string bad = good;
    // A negative vertex-list index in polygon 0 makes the load fail after the first road was
    // installed.
    PatchI32(bad, layout.polygons + 24, -7);
    EXPECT_THROW(Load(bad), std::runtime_error);
    EXPECT_EQ(gRoadPolygons.size(), polygons);
    EXPECT_EQ(gCarState[3].road_node[1], 2);
    // A new road puts every car's searches back at its root.
    TrackBuilder square;
    square.FlatSquare();
    // A successful load resets the road nodes of car 3 and car 7 alike to 0.
    Load(square.RoadData());
    EXPECT_EQ(gCarState[3].road_node[1], 0);
    EXPECT_EQ(gCarState[7].road_node[3], 0);
}

} // namespace
} // namespace cvn
