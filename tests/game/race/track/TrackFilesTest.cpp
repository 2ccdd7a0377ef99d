// dpath.rom and worlds.rom: builder files read back, the size rules, the
// checked loops and links of the paths, and the placing of the "TEMP" world
// (tree order, parents, flags) with every damaged directory or link refused.

#include "RaceTestSupport.h"

#include "core/LittleEndian.h"
#include "fixtures/ByteWriter.h"
#include "game/race/drones/DronePathFile.h"
#include "game/race/track/WorldFile.h"
#include "scene/Instances.h"
#include "scene/ObjectLoaderRegistry.h"
#include "scene/ResetWorld.h"
#include "scene/WorldObjects.h"
#include "support/LogCapture.h"

#include <functional>

namespace cvn {
namespace {

using fixtures::DronePathHeaderOffset;
using fixtures::DronePathPointOffset;
using fixtures::PatchI32;
using fixtures::PatchU16;
using fixtures::TrackBuilder;
using fixtures::TrackWorld;
using fixtures::TrackWorldNode;

constexpr const char* kTrackOneFolder = "TRACKS/TRACK1";

class TrackFilesTest : public test::RaceTest
{
protected:
    // Writes the bytes as TRACK1's dpath.rom and loads that folder, turning the outcome into one
    // string: the loader's runtime_error message, or "loaded" when nothing was thrown, so each
    // case compares a single value.
    std::string PathRefusal(const std::string& bytes)
    {
        WriteFileIn(std::string(kTrackOneFolder) + "/dpath.rom", bytes);
        try {
            LoadDronePaths(kTrackOneFolder);
        } catch (const std::runtime_error& e) {
            return e.what();
        }
        return "loaded";
    }

    // Same pattern for worlds.rom; track is the zero-based index handed to LoadWorld while the
    // file always sits in TRACK1, so index 4 is reported as track 5 in the size warning below.
    std::string WorldRefusal(const std::string& bytes, unsigned track = 0)
    {
        WriteFileIn(std::string(kTrackOneFolder) + "/worlds.rom", bytes);
        try {
            LoadWorld(track, kTrackOneFolder);
        } catch (const std::runtime_error& e) {
            return e.what();
        }
        return "loaded";
    }

    static std::vector<const WorldObject*> Instances() { return test::LiveInstances(); }
};

// An oval's leader path and two offset paths, classes 0, 6 and 7, a branch every 5 points.
TrackBuilder PathTrack()
{
    TrackBuilder track;
    // Three paths come out of this oval: the leader at offset zero and the two side paths at -15
    // and +15, with classes taken in that order.
    track.Oval(
        {.straight = 800,
         .radius = 250,
         .loop = {.path_offsets = {-15.0, 15.0}, .path_classes = {0, 6, 7}, .branch_every = 5}});
    return track;
}

TEST_F(TrackFilesTest, DronePathsReadBack)
{
    const TrackBuilder track = PathTrack();
    EXPECT_EQ(PathRefusal(track.DronePaths()), "loaded");
    // The path buffer is a fixed 384000 bytes whatever the track holds, which is why the size test
    // below refuses any other length.
    ASSERT_EQ(gDronePathBuffer.size(), 384000u);
    for (int path = 0; path < 3; ++path) {
        const DronePathHeader h = ReadDronePathHeader(gDronePathBuffer.data(), path);
        const fixtures::TrackPath& t = track.Paths()[static_cast<std::size_t>(path)];
        EXPECT_EQ(h.point_count, static_cast<std::int32_t>(t.points.size()));
        EXPECT_EQ(h.enabled, 1);
        EXPECT_EQ(h.path_class, t.path_class);
        // Each builder path loops from point 1, ends at its final point and wraps at that same
        // index, so the loop closes on itself.
        EXPECT_EQ(h.loop_point, 1);
        EXPECT_EQ(h.last_point, h.point_count - 1);
        EXPECT_EQ(h.wrap_points, h.last_point);
        const DronePoint p = ReadDronePoint(gDronePathBuffer.data(), path, 5);
        EXPECT_FLOAT_EQ(p.x, static_cast<float>(t.points[5].position.x));
        EXPECT_FLOAT_EQ(p.speed, t.points[5].speed);
        EXPECT_EQ(p.kind, 1);
        // With a branch every 5 points, point 5 of every path maps to leader point 5 and branches
        // there.
        EXPECT_EQ(p.leader_map, 5);
        EXPECT_EQ(p.branch, 5);
    }
    // Headers past the three built paths stay zero, so path 3 reads as disabled.
    EXPECT_EQ(ReadDronePathHeader(gDronePathBuffer.data(), 3).enabled, 0);
    // The first and last points close the loop at the same place.
    const DronePoint first = ReadDronePoint(gDronePathBuffer.data(), 0, 0);
    const DronePoint last = ReadDronePoint(
        gDronePathBuffer.data(), 0, ReadDronePathHeader(gDronePathBuffer.data(), 0).last_point);
    EXPECT_FLOAT_EQ(first.y, last.y);
}

TEST_F(TrackFilesTest, DronePathFilesAreExactly384000Bytes)
{
    const std::string bytes = PathTrack().DronePaths();
    ASSERT_EQ(bytes.size(), 384000u);
    const std::string message = "File size for \"dpath.rom\" did not match expected value";
    // One byte more or one byte fewer gives the same size message; a folder with no file throws
    // the stream failure instead, which PathRefusal is not used for.
    EXPECT_EQ(PathRefusal(bytes + '\0'), message);
    EXPECT_EQ(PathRefusal(bytes.substr(0, bytes.size() - 1)), message);
    EXPECT_THROW(LoadDronePaths("TRACKS/TRACK5"), std::ios_base::failure);
}

TEST_F(TrackFilesTest, DamagedPathsAreRefusedAndTheBufferKept)
{
    const std::string good = PathTrack().DronePaths();
    ASSERT_EQ(PathRefusal(good), "loaded");
    // Copy of the good buffer, compared after every refused load to show a damaged file leaves the
    // previous paths in place.
    const std::vector<std::uint8_t> loaded = gDronePathBuffer;
    // Header fields used below, by byte offset: 0 point count, 4 enabled, 10 loop point, 12 last
    // point, 14 wrap; in a point, 20 is the leader map and 22 the branch.
    const auto header = [](int path, std::size_t field) {
        return DronePathHeaderOffset(path) + field;
    };
    const auto pointField = [](int path, int point, std::size_t field) {
        return DronePathPointOffset(path, point) + field;
    };
    // The first i32 of the file, used as the first index past the points in the cases below.
    const std::int32_t points = ReadI32(reinterpret_cast<const std::uint8_t*>(good.data()));

    struct Case
    {
        const char* what;
        std::function<void(std::string&)> damage;
        const char* message;
    };
    const Case cases[] = {
        {"2000 points", [&](std::string& b) { PatchI32(b, header(1, 0), 2000); },
         "has 2000 points"},
        {"negative count", [&](std::string& b) { PatchI32(b, header(0, 0), -1); }, "has -1 points"},
        {"last point past the points",
         [&](std::string& b) { PatchU16(b, header(2, 12), static_cast<std::uint16_t>(points)); },
         "loops from point"},
        {"loop after the last",
         [&](std::string& b) {
             // One past the last valid point, e.g. with 120 points the loop point becomes 120 and
             // is refused.
             PatchU16(b, header(1, 10), static_cast<std::uint16_t>(points - 1 + 1));
         },
         "loops from point"},
        {"negative loop", [&](std::string& b) { PatchU16(b, header(0, 10), 0xFFFF); },
         "loops from point"},
        {"leader wrap past point 0",
         [&](std::string& b) {
             // With last_point at points-3, a wrap two past it is refused; the loads check below
             // shows points-2, the next point, is accepted.
             PatchU16(b, header(0, 12), static_cast<std::uint16_t>(points - 3));
             PatchU16(b, header(0, 14), static_cast<std::uint16_t>(points - 1));
         },
         "path 0 wraps points"},
        {"negative leader wrap",
         [&](std::string& b) {
             PatchU16(b, header(0, 12), static_cast<std::uint16_t>(points - 3));
             PatchU16(b, header(0, 14), 0xFFFF);
         },
         "path 0 wraps points"},
        {"leader map outside",
         [&](std::string& b) {
             // A leader map equal to the count is one past the leader's points; 0xFFFE in the next
             // case reads as -2, so only values below -1 are refused there.
             PatchU16(b, pointField(1, 7, 20), static_cast<std::uint16_t>(points));
         },
         "maps leader point 7"},
        {"leader map below -1", [&](std::string& b) { PatchU16(b, pointField(2, 3, 20), 0xFFFE); },
         "maps leader point 3"},
        {"branch past the leader",
         [&](std::string& b) {
             PatchU16(b, pointField(1, 9, 22), static_cast<std::uint16_t>(points));
         },
         "branches at point 9"},
        {"path 0 checked though disabled",
         [&](std::string& b) {
             // Path 0 is disabled here yet its 5000-point count is still refused, so path 0 is
             // checked whether enabled or not.
             PatchI32(b, header(0, 4), 0);
             PatchI32(b, header(0, 0), 5000);
         },
         "path 0 has 5000 points"},
    };
    for (const Case& c : cases) {
        std::string bad = good;
        c.damage(bad);
        const std::string refusal = PathRefusal(bad);
        EXPECT_NE(refusal.find("Invalid drone path file: "), std::string::npos)
            << c.what << ": " << refusal;
        EXPECT_NE(refusal.find(c.message), std::string::npos) << c.what << ": " << refusal;
        // Every refusal must leave the previously loaded buffer byte-for-byte unchanged.
        EXPECT_EQ(gDronePathBuffer, loaded) << c.what;
    }
    // A wrap is read only on the leader path, and only for points past last_point.
    const auto loads = [&](const std::function<void(std::string&)>& shape) {
        std::string bytes = good;
        shape(bytes);
        return PathRefusal(bytes);
    };
    // 1999 points passes where 2000 was refused; loop 0, last 1998 and wrap 1999 form a leader
    // path closing back on point 0.
    EXPECT_EQ(loads([&](std::string& b) {
                  PatchI32(b, header(0, 0), 1999);
                  PatchU16(b, header(0, 10), 0);
                  PatchU16(b, header(0, 12), 1998);
                  PatchU16(b, header(0, 14), 1999);
              }),
              "loaded")
        << "a leader path looping back to point 0";
    // Path 2 is not the leader, so its wrap field is not read and even 0x8000 loads.
    EXPECT_EQ(loads([&](std::string& b) { PatchU16(b, header(2, 14), 0x8000); }), "loaded");
    EXPECT_EQ(loads([&](std::string& b) {
                  PatchU16(b, header(0, 12), static_cast<std::uint16_t>(points - 3));
                  PatchU16(b, header(0, 14), static_cast<std::uint16_t>(points - 2));
              }),
              "loaded")
        << "the first point past last_point wraps to point 0";
    // Disabled paths other than path 0 are not read.
    std::string disabled = good;
    // Path 5 is disabled and not path 0, so its huge count and loop are never checked.
    PatchI32(disabled, header(5, 0), 99999);
    PatchU16(disabled, header(5, 10), 0x8000);
    EXPECT_EQ(PathRefusal(disabled), "loaded");
}

TEST_F(TrackFilesTest, WorldCountsOutsideOneToNineAreRefused)
{
    TrackBuilder track;
    for (int i = 0; i < 8; ++i) {
        // Eight other worlds plus TEMP gives the largest accepted count of nine; only TEMP is
        // placed, so one instance results.
        track.AddWorld({"W" + std::to_string(i), {{.object = "ROCK"}}});
    }
    track.AddWorld({"TEMP", {{.object = "TREE"}}});
    std::string nine = track.Worlds();
    EXPECT_EQ(WorldRefusal(nine), "loaded");
    ASSERT_EQ(Instances().size(), 1u);
    EXPECT_EQ(gFirstWorldObject, 0);
    for (const std::uint32_t count : {0u, 10u}) {
        std::string bad = nine;
        // The world count is the u32 at the start of the file; 0 and 10 both fall outside one to
        // nine.
        fixtures::PatchU32(bad, 0, count);
        EXPECT_NE(WorldRefusal(bad).find("Invalid world data: "), std::string::npos) << count;
    }
    TrackBuilder noTemp;
    // Neither a longer nor a shorter name matches, so the name must be exactly TEMP.
    noTemp.AddWorld({"TEMP2", {{.object = "TREE"}}});
    noTemp.AddWorld({"TEM", {{.object = "TREE"}}});
    EXPECT_NE(WorldRefusal(noTemp.Worlds()).find("no world is named \"TEMP\""), std::string::npos);
}

TEST_F(TrackFilesTest, OneNodeMakesOneObject)
{
    // Three objects made before: the world's first is id 3.
    for (int i = 0; i < 3; ++i) {
        const float zero[9] = {};
        // Three instances made before loading push the world's first object to id 3.
        CreateInstance(0, zero, zero, -1, 0);
    }
    TrackBuilder track;
    track.AddWorld({"TEMP", {{.object = "LONELY", .position = {1, 2, 3}, .flags = 0x40}}});
    EXPECT_EQ(WorldRefusal(track.Worlds()), "loaded");
    ASSERT_EQ(Instances().size(), 4u);
    EXPECT_EQ(gFirstWorldObject, 3);
    const WorldObject& made = *Instances()[3];
    EXPECT_EQ(made.parent, -1);
    // Not loaded: placed all the same, its own geometry hidden.
    EXPECT_EQ(made.flags, 0x40u | 0x8000u | kObjectHideSelf);
    EXPECT_EQ(made.handle, 0u);
    // Row 3 of the transform holds the position, so z lands there; the rotation part stays
    // identity.
    EXPECT_FLOAT_EQ(made.transform[3][2], 3.0f);
    EXPECT_FLOAT_EQ(made.transform[1][1], 1.0f);
}

TEST_F(TrackFilesTest, TreesArePlacedDepthFirstWithTheirParentsAndFlags)
{
    // Loader 0 holds HOUSE and TEMPL683; the other names are in no loader.
    fixtures::RomFolder objects;
    objects.objects = {{.name = "PAD"}, {.name = "HOUSE"}, {.name = "TEMPL683"}};
    sandbox_.Write("PROPS", objects);
    GetOrCreateObjectLoader("PROPS")->LoadDirectory();
    // Handles are built from each name's index in the PROPS folder, so HOUSE is 1 and TEMPL683 is
    // 2.
    const ObjectHandle house = MakeObjectHandle(1, 0);
    const ObjectHandle templ = MakeObjectHandle(2, 0);
    TrackBuilder track;
    track.AddWorld({"OTHER", {{.object = "IGNORED"}}});
    track.AddWorld({"TEMP",
                    {{.object = "HOUSE",
                      .flags = 0x1,
                      .children = {{.object = "DOOR", .children = {{.object = "KNOB"}}},
                                   {.object = "TEMPL683"}}},
                     {.object = "TEMPL3259"},
                     {.object = "TREE", .children = {{.object = "LEAF"}}}}});
    const std::string bytes = track.Worlds();
    // Index 1 is track 2, whose override adds 0x80000000 to TEMPL683; index 2 below changes
    // TEMPL3259 instead.
    EXPECT_EQ(WorldRefusal(bytes, 1), "loaded"); // track 2: its overrides
    struct Expected
    {
        ObjectHandle handle;
        int parent;
        std::uint32_t flags;
    };
    // Objects in no loader get handle 0 and their own geometry hidden (0x100).
    const Expected expected[] = {
        {house, -1, 0x8001},    // HOUSE
        {0, 0, 0x8100},         // DOOR
        {0, 1, 0x8100},         // KNOB
        {templ, 0, 0x80008000}, // TEMPL683 on track 2
        {0, -1, 0x8100},        // TEMPL3259: not track 3's
        {0, -1, 0x8100},        // TREE
        {0, 5, 0x8100},         // LEAF
    };
    ASSERT_EQ(Instances().size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(Instances()[i]->handle, expected[i].handle) << i;
        EXPECT_EQ(Instances()[i]->parent, expected[i].parent) << i;
        EXPECT_EQ(Instances()[i]->flags, expected[i].flags) << i;
    }
    EXPECT_EQ(FindParentObject(3), 0);
    // DOOR's next sibling is TEMPL683, skipping KNOB in DOOR's subtree.
    EXPECT_EQ(GetNextSibling(1), 3);
    // On track 3 the other override applies.
    ResetWorld();
    EXPECT_EQ(WorldRefusal(bytes, 2), "loaded");
    EXPECT_EQ(Instances()[3]->flags, 0x8000u);
    EXPECT_EQ(Instances()[4]->flags, 0x20008100u);
}

TEST_F(TrackFilesTest, WorldsOver128KiBAreCutWithAWarning)
{
    TrackBuilder track;
    track.AddWorld({"TEMP", {{.object = "BIG"}}});
    test::LogCapture log;
    // 131073 bytes is one over 128 KiB: the data is cut to 131072 with a warning, while exactly
    // 131072 below loads with none.
    EXPECT_EQ(WorldRefusal(track.Worlds() + std::string(131073 - track.Worlds().size(), 'x'), 4),
              "loaded");
    EXPECT_TRUE(log.Contains("World data file size for track 5 was greater than expected. Only "
                             "reading up to maximum size."));
    EXPECT_EQ(gWorldData.size(), 131072u);
    log.Clear();
    EXPECT_EQ(WorldRefusal(track.Worlds() + std::string(131072 - track.Worlds().size(), 'x')),
              "loaded");
    EXPECT_FALSE(log.Contains("greater than expected"));
}

TEST_F(TrackFilesTest, DamagedWorldsPlaceNothing)
{
    TrackBuilder track;
    track.AddWorld(
        {"TEMP",
         {{.object = "A", .children = {{.object = "B"}, {.object = "C"}}}, {.object = "D"}}});
    const std::string good = track.Worlds();
    ASSERT_EQ(WorldRefusal(good), "loaded");
    ResetWorld();
    // The node array of a one-world file starts at byte 24; nodes are 76 bytes, with next sibling
    // at 68 and first child at 70.
    constexpr std::size_t kNodes = 24;
    const auto node = [](std::size_t index, std::size_t field) {
        return kNodes + index * 76 + field;
    };
    struct Case
    {
        const char* what;
        std::function<void(std::string&)> damage;
        const char* message;
    };
    const Case cases[] = {
        {"short file", [&](std::string& b) { b.resize(2); }, "0 worlds"},
        {"directory cut", [&](std::string& b) { b.resize(20); }, "directory of 1 worlds"},
        {"offset outside", [&](std::string& b) { fixtures::PatchU32(b, 4, 0xFFFFFFF0u); },
         "node 0 lies outside"},
        {"node array cut", [&](std::string& b) { b.resize(node(3, 40)); }, "node 3 lies outside"},
        {"child outside", [&](std::string& b) { PatchU16(b, node(0, 70), 0x7FFF); },
         "lies outside"},
        {"next outside", [&](std::string& b) { PatchU16(b, node(1, 68), 4); },
         "node 4 lies outside"},
        {"child is an ancestor", [&](std::string& b) { PatchU16(b, node(2, 70), 0); },
         "node 0 is placed twice"},
        {"siblings loop", [&](std::string& b) { PatchU16(b, node(3, 68), 0); },
         "node 0 is placed twice"},
        {"node its own child", [&](std::string& b) { PatchU16(b, node(3, 70), 3); },
         "node 3 is placed twice"},
    };
    for (const Case& c : cases) {
        std::string bad = good;
        c.damage(bad);
        const std::string refusal = WorldRefusal(bad);
        EXPECT_NE(refusal.find("Invalid world data: "), std::string::npos)
            << c.what << ": " << refusal;
        EXPECT_NE(refusal.find(c.message), std::string::npos) << c.what << ": " << refusal;
        EXPECT_NE(refusal.find("worlds.rom"), std::string::npos) << c.what;
        // No instance survives a refused file, so the whole tree is checked before anything is
        // placed.
        EXPECT_TRUE(Instances().empty()) << c.what;
    }
    EXPECT_THROW(LoadWorld(0, "TRACKS/TRACK6"), std::ios_base::failure);
}

TEST_F(TrackFilesTest, AShortFileNeverReusesTheLastTracksBytes)
{
    TrackBuilder track;
    track.AddWorld({"TEMP", {{.object = "FIRST"}}});
    ASSERT_EQ(WorldRefusal(track.Worlds()), "loaded");
    // A file holding just the count: the directory behind it is not the old one.
    std::string countOnly(4, '\0');
    fixtures::PatchU32(countOnly, 0, 1);
    // The file holds only a count of one; the load sizes its data to these 4 bytes and refuses,
    // never reading the earlier track's directory.
    EXPECT_NE(WorldRefusal(countOnly).find("directory of 1 worlds"), std::string::npos);
    EXPECT_EQ(gWorldData.size(), 4u);
}

TEST_F(TrackFilesTest, TheTempNameMustEndWithinSixteenCharacters)
{
    TrackBuilder track;
    // Sixteen characters leave no terminator in the name field, so this world is not taken as TEMP
    // and only the second world's Y is placed.
    track.AddWorld({"TEMPTEMPTEMPTEMP", {{.object = "X"}}});
    track.AddWorld({"TEMP", {{.object = "Y"}}});
    EXPECT_EQ(WorldRefusal(track.Worlds()), "loaded");
    ASSERT_EQ(Instances().size(), 1u);
}

} // namespace
} // namespace cvn
