// The kept descriptor sets of one frame slot: found again by what they hold,
// dropped when a texture is retired (its handle may come back for another
// texture) or when the slot has grown too large, and reclaimed only at the
// slot's next frame.

#include "scene/DescriptorSetCache.h"

#include <gtest/gtest.h>

namespace cvn {
namespace {

vk::DescriptorSet FakeSet(std::uint64_t n)
{
    return vk::DescriptorSet(reinterpret_cast<VkDescriptorSet>(n));
}

TEST(SlotSetCacheTest, SetsAreFoundByWhatTheyHoldAcrossFrames)
{
    SlotSetCache cache;
    EXPECT_TRUE(cache.BeginFrame(0)) << "the first frame starts from a reset allocator";
    const SlotSetCache::Key red{1, 2, 3};
    const SlotSetCache::Key green{1, 2, 4};
    EXPECT_FALSE(cache.Find(red, 0));
    cache.Insert(red, FakeSet(10));
    cache.Insert(green, FakeSet(11));
    EXPECT_EQ(cache.Find(red, 0), FakeSet(10));
    EXPECT_EQ(cache.Find(green, 0), FakeSet(11));

    EXPECT_FALSE(cache.BeginFrame(0)) << "nothing retired: the sets stay";
    EXPECT_EQ(cache.Find(red, 0), FakeSet(10));
}

TEST(SlotSetCacheTest, ARetiredTextureDropsEverySet)
{
    // Between frames: the next frame resets the allocator.
    SlotSetCache cache;
    (void)cache.BeginFrame(0);
    cache.Insert({7}, FakeSet(1));
    EXPECT_TRUE(cache.BeginFrame(1));
    EXPECT_FALSE(cache.Find({7}, 1));
    EXPECT_EQ(cache.Size(), 0u);

    // Within a frame: nothing is found again, and the allocator waits for the
    // slot's next frame (the commands being recorded still hold the sets).
    cache.Insert({7}, FakeSet(2));
    EXPECT_FALSE(cache.Find({7}, 2));
    cache.Insert({7}, FakeSet(3));
    EXPECT_EQ(cache.Find({7}, 2), FakeSet(3));
    EXPECT_TRUE(cache.BeginFrame(2));
    EXPECT_FALSE(cache.Find({7}, 2));
    EXPECT_FALSE(cache.BeginFrame(2));
}

TEST(SlotSetCacheTest, ASlotGrownPastItsLimitStartsAgain)
{
    SlotSetCache cache;
    (void)cache.BeginFrame(0);
    for (std::uint64_t n = 0; n <= kMaxCachedSets; ++n) {
        cache.Insert({n}, FakeSet(n + 1));
    }
    EXPECT_EQ(cache.Find({0}, 0), FakeSet(1)) << "kept until the frame ends";
    EXPECT_TRUE(cache.BeginFrame(0));
    EXPECT_EQ(cache.Size(), 0u);
}

} // namespace
} // namespace cvn
