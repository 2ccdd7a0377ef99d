// Pool sizes, pool growth and the count kept of what a pool has left.
#include "render/VkeDescriptorAllocator.h"

#include <gtest/gtest.h>

namespace cvn {
namespace {

using DT = vk::DescriptorType;

// Each ratio is multiplied by the set count and truncated: 0.5 × 3 = 1.5 gives 1, and 0.1 × 3 =
// 0.3 gives 0, so that type is dropped.
TEST(DescriptorPoolRules, PoolSizesAreRatioTimesSetsTruncated)
{
    const std::vector<DescriptorPoolRatio> frame{{DT::eCombinedImageSampler, 1.0f},
                                                 {DT::eUniformBuffer, 1.0f}};
    EXPECT_EQ(MakePoolSizes(frame, 1000),
              (std::vector<vk::DescriptorPoolSize>{{DT::eCombinedImageSampler, 1000},
                                                   {DT::eUniformBuffer, 1000}}));
    EXPECT_EQ(MakePoolSizes({{DT::eUniformBuffer, 0.5f}}, 3),
              (std::vector<vk::DescriptorPoolSize>{{DT::eUniformBuffer, 1}}));
    // A size of 0 would be invalid; the type is simply not in the pool.
    EXPECT_EQ(MakePoolSizes({{DT::eUniformBuffer, 0.1f}, {DT::eSampler, 2.0f}}, 3),
              (std::vector<vk::DescriptorPoolSize>{{DT::eSampler, 6}}));
}

// Each step multiplies by 1.5 and truncates (4.5 gives 4, 13.5 gives 13), capped at 4092: 3375 ×
// 1.5 = 5062.5 becomes 4092.
TEST(DescriptorPoolRules, PoolsGrowByHalfUpTo4092Sets)
{
    auto sequence = [](uint32_t first, size_t count) {
        // The allocator's constructor grows without the cap, every later step with it.
        std::vector<uint32_t> sets{first, static_cast<uint32_t>(first * 1.5)};
        while (sets.size() < count) {
            sets.push_back(NextSetsPerPool(sets.back()));
        }
        return sets;
    };
    EXPECT_EQ(sequence(1000, 6), (std::vector<uint32_t>{1000, 1500, 2250, 3375, 4092, 4092}));
    EXPECT_EQ(sequence(2, 23), (std::vector<uint32_t>{2,    3,    4,    6,    9,    13,   19,  28,
                                                      42,   63,   94,   141,  211,  316,  474, 711,
                                                      1066, 1599, 2398, 3597, 4092, 4092, 4092}));
}

// The budget holds 3 sets, 50 samplers and 3 uniform buffers. One model set leaves 5 samplers, too
// few for a second model although 2 sets remain. Two scene sets then use the last sets, and Refill
// restores the full budget.
TEST(DescriptorPoolRules, BudgetCountsSetsAndDescriptorsPerType)
{
    DescriptorPoolBudget budget(3, MergeDescriptorCounts(std::vector<vk::DescriptorPoolSize>{
                                       {DT::eCombinedImageSampler, 50}, {DT::eUniformBuffer, 3}}));
    const std::vector<vk::DescriptorPoolSize> model{{DT::eUniformBuffer, 1},
                                                    {DT::eCombinedImageSampler, 45}};
    const std::vector<vk::DescriptorPoolSize> scene{{DT::eUniformBuffer, 1}};
    const std::vector<vk::DescriptorPoolSize> storage{{DT::eStorageBuffer, 1}};
    EXPECT_FALSE(budget.Fits(storage)) << "a type the pool lacks";
    ASSERT_TRUE(budget.Fits(model));
    budget.Take(model);
    EXPECT_FALSE(budget.Fits(model)) << "the samplers ran out before the sets";
    ASSERT_TRUE(budget.Fits(scene));
    budget.Take(scene);
    budget.Take(scene);
    EXPECT_FALSE(budget.Fits(std::vector<vk::DescriptorPoolSize>{})) << "no set left";
    budget.Refill();
    EXPECT_TRUE(budget.Fits(model));
}

// Counts of a repeated type are summed into one entry: 8 + 45 = 53.
TEST(DescriptorPoolRules, MergeAddsUpEachType)
{
    EXPECT_EQ(
        MergeDescriptorCounts(std::vector<vk::DescriptorPoolSize>{{DT::eCombinedImageSampler, 8},
                                                                  {DT::eUniformBuffer, 1},
                                                                  {DT::eCombinedImageSampler, 45}}),
        (std::vector<vk::DescriptorPoolSize>{{DT::eCombinedImageSampler, 53},
                                             {DT::eUniformBuffer, 1}}));
}

} // namespace
} // namespace cvn
