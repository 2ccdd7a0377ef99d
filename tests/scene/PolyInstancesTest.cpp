/*
 * Exercises the global polygon instance list and the blocks written from it. AddPolyInstance fills
 * the first free record and keeps an end marker after the last one, SetPolyInstance changes only
 * what it is given, and Hide/Show flag the record as changed. WritePolyBlocks then copies changed
 * records into one frame slot's uniform blocks at a time, with PolyOwed remembering which slots
 * still need each change. Every test starts from ResetPolyInstanceList because the list is a
 * global shared by all tests.
 */
#include "scene/PolyInstances.h"

#include "assets/TextureInfo.h"
#include "fixtures/AssetFolderFixture.h"
#include "fixtures/TexturesRomWriter.h"
#include "scene/ObjectLoaderRegistry.h"
#include "scene/PolyBlocks.h"
#include "scene/SceneLookups.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

namespace cvn {
namespace {

// Four corners as x, y, z triples in the y = 0 plane; kMoved is the same square shifted 5 along x.
constexpr float kQuad[12] = {0, 0, 0, 1, 0, 0, 1, 0, 1, 0, 0, 1};
constexpr float kMoved[12] = {5, 0, 0, 6, 0, 0, 6, 0, 1, 5, 0, 1};

class PolyInstances : public ::testing::Test
{
protected:
    void SetUp() override { ResetPolyInstanceList(); }
    static PolyInstance& At(std::size_t i) { return gPolyInstanceList.records[i]; }
};

TEST_F(PolyInstances, AddsReuseFreeRecordsAndKeepTheEndMarker)
{
    // In an empty list the first record is already the end marker.
    EXPECT_EQ(At(0).vertex_count, kPolyEndMarker);
    EXPECT_EQ(AddPolyInstance(4, kNoObjectHandle, kQuad, 0x00FF00, 0), 0);
    EXPECT_EQ(AddPolyInstance(3, kNoObjectHandle, kQuad, 0x00FF00, 0), 1);
    EXPECT_EQ(At(2).vertex_count, kPolyEndMarker);
    EXPECT_EQ(gPolyInstanceList.count, 2);
    RemovePolyInstance(0);
    // The freed slot 0 is reused, so the count stays 2 and the marker stays at index 2.
    EXPECT_EQ(AddPolyInstance(4, kNoObjectHandle, kQuad, 0x00FF00, 0), 0);
    EXPECT_EQ(gPolyInstanceList.count, 2);
    EXPECT_EQ(At(2).vertex_count, kPolyEndMarker);

    test::LogCapture log;
    // A vertex count of 5 or 0 returns -2 and logs nothing, unlike a full list, which returns -1
    // with a log line.
    EXPECT_EQ(AddPolyInstance(5, kNoObjectHandle, kQuad, 0, 0), -2);
    EXPECT_EQ(AddPolyInstance(0, kNoObjectHandle, kQuad, 0, 0), -2);
    EXPECT_TRUE(log.Text().empty());
}

TEST_F(PolyInstances, AFullListRefusesWithALogLine)
{
    for (std::int32_t i = 0; i < kMaxPolyInstances; ++i) {
        ASSERT_EQ(AddPolyInstance(4, kNoObjectHandle, kQuad, 0, 0), i);
    }
    test::LogCapture log;
    EXPECT_EQ(AddPolyInstance(4, kNoObjectHandle, kQuad, 0, 0), -1);
    EXPECT_TRUE(log.Contains("gPolyInstanceList Full"));
    // Even when full, the record at index 127 still holds the end marker.
    EXPECT_EQ(At(127).vertex_count, kPolyEndMarker);
    EXPECT_EQ(gPolyInstanceList.count, kMaxPolyInstances);
}

TEST_F(PolyInstances, NewRecordsStartVisibleWhiteAndUntextured)
{
    // A colour of -1 gives white, the (-2, -2) handle leaves the record untextured, and the
    // transparency is stored as given.
    const std::int32_t i = AddPolyInstance(4, MakeObjectHandle(-2, -2), kQuad, -1, 40);
    const PolyInstance& p = At(static_cast<std::size_t>(i));
    EXPECT_EQ(p.colour, 0xFFFFFFu);
    EXPECT_EQ(p.texture, kNoObjectHandle);
    EXPECT_EQ(p.transparency, 40);
    EXPECT_EQ(p.changed, 1);
    // z comes from kQuad[8] = 1; u stays 0 because there is no texture.
    EXPECT_EQ(p.vertices[2].z, 1.0f);
    EXPECT_EQ(p.vertices[3].u, 0.0f);
}

TEST_F(PolyInstances, SetKeepsWhatItIsNotGiven)
{
    const std::int32_t i = AddPolyInstance(4, kNoObjectHandle, kQuad, 0x7F123456, 0);
    PolyInstance& p = At(static_cast<std::size_t>(i));
    EXPECT_EQ(p.colour, 0x123456u) << "the top byte is dropped";
    p.changed = 0;
    // A count of 0, null vertices and colour -1 keep the record's values. Transparency 0x1C8 is
    // kept as its low byte 0xC8, which is also the return value.
    EXPECT_EQ(SetPolyInstance(i, 0, MakeObjectHandle(-2, -2), nullptr, -1, 0x1C8), 0xC8);
    EXPECT_EQ(p.transparency, 0xC8);
    EXPECT_EQ(p.changed, 1);
    EXPECT_EQ(p.colour, 0x123456u);
    EXPECT_EQ(p.vertex_count, 4);
    EXPECT_EQ(p.vertices[0].x, 0.0f);

    SetPolyInstance(i, 3, MakeObjectHandle(-2, -2), kMoved, 0x000010, 0);
    EXPECT_EQ(p.vertex_count, 3);
    // With count 3 only three corners are copied, so corner 2 takes kMoved[6] = 6.
    EXPECT_EQ(p.vertices[2].x, 6.0f);
    EXPECT_EQ(p.vertices[3].z, 1.0f) << "the fourth corner is left alone";
    EXPECT_EQ(p.colour, 0x10u);

    // A count of 9 is invalid, so the record keeps its earlier count of 3.
    SetPolyInstance(i, 9, MakeObjectHandle(-2, -2), kQuad, -1, 0);
    EXPECT_EQ(p.vertex_count, 3) << "a bad count keeps the record's";
}

TEST_F(PolyInstances, HidingAndShowingMarkTheRecordChanged)
{
    const std::int32_t i = AddPolyInstance(3, kNoObjectHandle, kQuad, 0, 0);
    PolyInstance& p = At(static_cast<std::size_t>(i));
    // Cleared before each call, so the check shows that this call set it.
    p.changed = 0;
    HidePolyInstance(i);
    EXPECT_EQ(p.hidden, 1);
    EXPECT_EQ(p.changed, 1);
    p.changed = 0;
    ShowPolyInstance(i);
    EXPECT_EQ(p.hidden, 0);
    EXPECT_EQ(p.changed, 1);
    // Index 128 is past the list and throws std::out_of_range.
    EXPECT_THROW(HidePolyInstance(128), std::out_of_range);
}

TEST_F(PolyInstances, AQuadTakesItsTexturesAspect)
{
    fixtures::AssetSandbox sandbox;
    fixtures::RomFolder folder;
    folder.objects = {{.name = "ANY"}};
    // The texture is 256 by 128, half as tall as it is wide.
    folder.textures = {fixtures::MakeTexture("SKID", 3, 256, 128)};
    sandbox.Write("FX", folder);
    ClearObjectLoaders();
    GetOrCreateObjectLoader("FX")->LoadDirectory();
    const ObjectHandle skid = MakeObjectHandle(0, 0);
    const TextureInfo& info = GetTextureInfo(skid);

    const std::int32_t i = AddPolyInstance(4, skid, kQuad, 0, 0);
    const PolyInstance& p = At(static_cast<std::size_t>(i));
    EXPECT_EQ(p.texture, skid);
    // Texture coordinates are scaled by s_scale and t_scale, and v is halved for the texture's 2:1
    // aspect. The triangle's third corner below uses 127.5 where the quad's uses 255.
    EXPECT_FLOAT_EQ(p.vertices[1].u, 255.5f * info.s_scale);
    EXPECT_FLOAT_EQ(p.vertices[2].u, 255.0f * info.s_scale);
    EXPECT_FLOAT_EQ(p.vertices[2].v, 255.5f * info.t_scale / 2.0f);
    const std::int32_t t = AddPolyInstance(3, skid, kQuad, 0, 0);
    EXPECT_FLOAT_EQ(At(static_cast<std::size_t>(t)).vertices[2].u, 127.5f * info.s_scale);

    // Passing kNoObjectHandle removes the texture and zeroes the texture coordinates.
    SetPolyInstance(i, 0, kNoObjectHandle, nullptr, -1, 0);
    EXPECT_EQ(p.texture, kNoObjectHandle);
    EXPECT_EQ(p.vertices[2].u, 0.0f);
    // Cleared so later tests do not see the FX loader.
    ClearObjectLoaders();
}

// A slot's buffer is written only while that slot's frame is recorded: the
// other slot's frame may still be reading its own. A record changed in every
// frame still reaches each slot with its latest values.
TEST_F(PolyInstances, BlocksReachEachFrameSlotWhenItsFrameIsRecorded)
{
    // Transparency 51 becomes alpha (255 - 51) / 255 in the block.
    const std::int32_t quad = AddPolyInstance(4, kNoObjectHandle, kQuad, 0x336699, 51);
    const std::int32_t triangle = AddPolyInstance(3, kNoObjectHandle, kMoved, 0xFFFFFF, 0);
    // Two frame slots of zeroed blocks; the stride is sizeof(PolyUbo).
    std::array<std::array<PolyUbo, kPolyRecords>, 2> buffers{};
    const auto blocks = [&](std::uint32_t slot) {
        return BlockSpan{std::as_writable_bytes(std::span(buffers[slot])), sizeof(PolyUbo)};
    };
    PolyOwed owed{};
    auto records = std::span(gPolyInstanceList.records).first(2);
    // Block positions that have been written have w = 1, so a w of 0 in slot 1 shows that slot 1
    // is still untouched.
    EXPECT_TRUE(WritePolyBlocks(records, owed, 0, blocks(0)));
    EXPECT_EQ(buffers[1][0].vertices[0].position[3], 0.0f)
        << "slot 1 not written in slot 0's frame";
    // The record's changed flag is cleared once the change is recorded as owed to the other slot.
    EXPECT_EQ(At(0).changed, 0);
    EXPECT_TRUE(WritePolyBlocks(records, owed, 1, blocks(1))) << "still owed to slot 1";
    for (const auto& buffer : buffers) {
        const PolyUbo& q = buffer[static_cast<std::size_t>(quad)];
        EXPECT_EQ(q.vertices[2].position, (Vec4{1, 0, 1, 1}));
        EXPECT_EQ(q.vertices[3].position, (Vec4{0, 0, 1, 1}));
        EXPECT_NEAR(q.colour[0], 0x33 / 255.0f, 1e-6f);
        EXPECT_NEAR(q.colour[3], (255 - 51) / 255.0f, 1e-6f);
        const PolyUbo& t = buffer[static_cast<std::size_t>(triangle)];
        // The triangle's unused fourth vertex is written as zero.
        EXPECT_EQ(t.vertices[3].position, (Vec4{}));
        EXPECT_EQ(t.vertices[0].position[0], 5.0f);
    }
    EXPECT_FALSE(WritePolyBlocks(records, owed, 0, blocks(0))) << "nothing changed since";

    // Each frame changes the quad's colour and writes only that frame's slot. The other slot's
    // bytes must stay identical, and the written blue channel must equal frame / 255.
    for (std::uint32_t frame = 0; frame < 6; ++frame) {
        const std::uint32_t slot = frame % 2;
        SetPolyInstance(quad, 0, MakeObjectHandle(-2, -2), nullptr,
                        static_cast<std::int32_t>(frame), 0);
        const auto other = buffers[1 - slot];
        EXPECT_TRUE(WritePolyBlocks(records, owed, slot, blocks(slot)));
        EXPECT_EQ(std::memcmp(&other, &buffers[1 - slot], sizeof other), 0) << frame;
        EXPECT_NEAR(buffers[slot][static_cast<std::size_t>(quad)].colour[2], frame / 255.0f, 1e-6f)
            << frame;
    }

    HidePolyInstance(quad);
    // Block 0 is zeroed first, so the check shows that hiding the record still rewrites its block.
    buffers[1][0] = {};
    EXPECT_TRUE(WritePolyBlocks(records, owed, 1, blocks(1)));
    EXPECT_EQ(buffers[1][0].vertices[0].position[3], 1.0f) << "a hidden record keeps its block";

    // A triangle draws 6 vertices and a quad 12; counts of zero or below draw nothing.
    EXPECT_EQ(PolyDrawVertexCount(3), 6u) << "nine would add a triangle through the zero corner";
    EXPECT_EQ(PolyDrawVertexCount(4), 12u);
    EXPECT_EQ(PolyDrawVertexCount(0), 0u);
    EXPECT_EQ(PolyDrawVertexCount(-1), 0u);
}

} // namespace
} // namespace cvn
