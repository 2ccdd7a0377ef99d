// The polygon render system on lavapipe: which frame slot's blocks Update
// writes. The other slot's buffer may still be read by its frame in flight.
#include "SceneGpuFixture.h"

#include "../render/OffscreenTarget.h"

#include "render/ImageDecoding.h"
#include "render/ShaderPrograms.h"
#include "scene/BlockSpan.h"
#include "scene/PolyBlocks.h"
#include "scene/PolyRenderSystem.h"

#include <cstring>
#include <memory>
#include <vector>

namespace cvn {
namespace {

constexpr float kPolySquare[12] = {0, 0, 0, 1, 0, 0, 1, 0, 1, 0, 0, 1};
// The triangle has three corners, so its fourth vertex is unused.
constexpr float kPolyTriangle[9] = {5, 0, 0, 6, 0, 0, 6, 0, 1};
// Two distinct colours, so a block holding the old colour can be told apart from one holding the
// new.
constexpr std::int32_t kFirstColour = 0x336699;
constexpr std::int32_t kSecondColour = 0xCC2211;
// A texture handle that keeps the record's texture.
constexpr ObjectHandle kKeepTexture = MakeObjectHandle(-2, -2);

class PolyRenderSystemTest : public test::SceneGpuTest
{
protected:
    void SetUp() override
    {
        SceneGpuTest::SetUp();
        // The PolyRenderSystem depends on the target, the scene layout and the missing-texture
        // image, so they are built first and released in reverse order in TearDown.
        target = std::make_unique<test::OffscreenTarget>(*device);
        sceneLayout = CreateSceneSetLayout(*device);
        missing =
            std::make_unique<VkeTexture>(*device, *samplers, kMissingTexturePng, kImageTypePng);
        polys = std::make_unique<PolyRenderSystem>(*device, PipelineTarget{target->GetRenderPass()},
                                                   sceneLayout->GetLayout(), *samplers, *missing);
        ResetPolyInstanceList();
    }
    void TearDown() override
    {
        // Reset again so this test's records do not reach other tests that use the global list.
        ResetPolyInstanceList();
        polys.reset();
        missing.reset();
        sceneLayout.reset();
        target.reset();
        SceneGpuTest::TearDown();
    }

    static PolyRenderInfo Records()
    {
        // Points at the live records and their count in the global list.
        return {gPolyInstanceList.records.data(),
                static_cast<std::uint64_t>(gPolyInstanceList.count)};
    }
    // A copy of the slot's mapped bytes.
    std::vector<std::byte> Bytes(std::uint32_t slot) const
    {
        // Copies the whole mapped range, so later Updates cannot change the snapshot.
        const VkeBuffer& buffer = polys->Buffer(slot);
        const auto* mapped = static_cast<const std::byte*>(buffer.GetMappedMemory());
        return {mapped, mapped + buffer.GetBufferSize()};
    }
    // Whether the slot's block of the record holds the record as it is now.
    ::testing::AssertionResult Holds(std::uint32_t slot, std::int32_t index) const
    {
        std::vector<std::byte> bytes = Bytes(slot);
        const auto i = static_cast<std::size_t>(index);
        // Reads block i at the buffer's alignment stride and compares it byte for byte with
        // MakePolyUbo of the current record.
        const PolyUbo block =
            BlockSpan{bytes, polys->Buffer(slot).GetAlignmentSize()}.Read<PolyUbo>(i);
        const PolyUbo wanted = MakePolyUbo(gPolyInstanceList.records[i]);
        if (std::memcmp(&block, &wanted, sizeof block) != 0) {
            return ::testing::AssertionFailure() << "slot " << slot << " record " << index;
        }
        return ::testing::AssertionSuccess();
    }

    std::unique_ptr<test::OffscreenTarget> target;
    std::unique_ptr<VkeDescriptorSetLayout> sceneLayout;
    std::unique_ptr<VkeTexture> missing;
    std::unique_ptr<PolyRenderSystem> polys;
};

TEST_F(PolyRenderSystemTest, UpdateWritesOnlyTheRecordedSlot)
{
    const std::int32_t square = AddPolyInstance(4, kNoObjectHandle, kPolySquare, kFirstColour, 0);
    const std::int32_t triangle =
        AddPolyInstance(3, kNoObjectHandle, kPolyTriangle, kFirstColour, 0);
    // Both slots are written once, so each starts out holding the initial records.
    polys->Update(0, Records());
    polys->Update(1, Records());
    for (std::uint32_t slot = 0; slot < MaxFramesInFlight; ++slot) {
        EXPECT_TRUE(Holds(slot, square));
        EXPECT_TRUE(Holds(slot, triangle));
    }

    // Only the square's colour changes; the (-2, -2) handle keeps its texture.
    SetPolyInstance(square, 0, kKeepTexture, nullptr, kSecondColour, 0);
    // A snapshot of slot 1 taken before slot 0 is updated.
    const std::vector<std::byte> slot1 = Bytes(1);
    polys->Update(0, Records());
    EXPECT_TRUE(Holds(0, square));
    EXPECT_TRUE(Bytes(1) == slot1) << "slot 1's frame may still be reading its buffer";
    EXPECT_FALSE(Holds(1, square)) << "slot 1 keeps the record as it was";

    const std::vector<std::byte> slot0 = Bytes(0);
    // Updating slot 1 writes the change still owed to it and leaves slot 0's bytes as they were.
    polys->Update(1, Records());
    EXPECT_TRUE(Holds(1, square)) << "the change was owed to slot 1";
    EXPECT_TRUE(Holds(1, triangle));
    EXPECT_TRUE(Bytes(0) == slot0);
}

} // namespace
} // namespace cvn
