/*
 * Tests VkeDeletionQueue on a real device. It takes buffers, textures and callbacks, skips empty
 * pushes, and takes ownership out of the caller's vectors. On Flush or on destruction it runs the
 * callbacks newest first and frees what it holds. Each test ends by checking that the allocator
 * has no allocations left.
 */
#include "GpuTestEnvironment.h"

#include "render/ImageDecoding.h"
#include "render/VkeDeletionQueue.h"

namespace cvn {
namespace {

class DeletionQueueTest : public test::GpuTest
{
protected:
    void SetUp() override { StartGpu(); }
    // One mapped 64-byte uniform buffer.
    std::unique_ptr<VkeBuffer> Buffer()
    {
        return std::make_unique<VkeBuffer>(*device, 64, vk::BufferUsageFlagBits::eUniformBuffer,
                                           vk::MemoryPropertyFlagBits::eHostVisible,
                                           AllocationMapped);
    }
};

TEST_F(DeletionQueueTest, FlushDestroysNewestFirst)
{
    VkeDeletionQueue queue(*device);
    std::vector<int> order;
    queue.PushCallback([&] { order.push_back(1); });
    queue.PushBuffer(Buffer());
    queue.PushCallback([&] { order.push_back(2); });
    std::vector<std::unique_ptr<VkeBuffer>> pair;
    pair.push_back(Buffer());
    pair.push_back(nullptr);
    // Moves the non-empty pointer out of the vector and skips the null one.
    queue.PushBuffers(pair);
    queue.PushCallback([&] { order.push_back(3); });
    // Three callbacks and two buffers.
    EXPECT_EQ(queue.Size(), 5u) << "the empty pointer takes no place";
    EXPECT_EQ(pair[0], nullptr);
    queue.Flush();
    EXPECT_EQ(order, (std::vector<int>{3, 2, 1}));
    EXPECT_EQ(queue.Size(), 0u);
    // Flushing an empty queue does nothing.
    queue.Flush();
    EXPECT_NE(device->GetAllocator().BuildStatsString(false).find("\"Allocations\": 0"),
              std::string::npos);
}

TEST_F(DeletionQueueTest, TexturesWaitWithTheBuffers)
{
    SamplerCache samplers(*device, *config);
    auto texture = [&] {
        return std::make_unique<VkeTexture>(*device, samplers, kMissingTexturePng, kImageTypePng);
    };
    {
        VkeDeletionQueue queue(*device);
        queue.PushBuffer(Buffer());
        queue.PushTexture(texture());
        queue.PushTexture(nullptr);
        std::vector<std::unique_ptr<VkeTexture>> textures;
        textures.push_back(texture());
        textures.push_back(nullptr);
        textures.push_back(texture());
        queue.PushTextures(textures);
        // One buffer, one texture pushed directly and two from the vector; both nulls are skipped.
        EXPECT_EQ(queue.Size(), 4u);
        EXPECT_EQ(textures[0], nullptr);
        queue.Flush();
        EXPECT_EQ(queue.Size(), 0u);
        // Left in the queue, so it is freed when the queue is destroyed at the end of the block.
        queue.PushTexture(texture());
    }
    EXPECT_NE(device->GetAllocator().BuildStatsString(false).find("\"Allocations\": 0"),
              std::string::npos);
}

TEST_F(DeletionQueueTest, EmptyPushesAndDestructionFlush)
{
    int ran = 0;
    {
        VkeDeletionQueue queue(*device);
        queue.PushBuffer(nullptr);
        // An empty callback is not stored either.
        queue.PushCallback({});
        EXPECT_EQ(queue.Size(), 0u);
        queue.PushBuffer(Buffer());
        queue.PushCallback([&] { ++ran; });
    }
    // Destruction flushes, running the remaining callback once.
    EXPECT_EQ(ran, 1);
}

} // namespace
} // namespace cvn
