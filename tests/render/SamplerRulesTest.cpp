// The anisotropy clamp and the sampler key, without a device.
#include "render/SamplerCache.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace cvn {
namespace {

TEST(SamplerRules, AnisotropyIsClampedToTheLimitOrSwitchedOff)
{
    struct Case
    {
        float configured;
        float limit;
        bool enabled;
        float used;
        float stored;
    };
    // NaN fails every comparison, and the case expects it switched off like any value below 1.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Columns are configured, device limit, enabled, used, stored: 16 with a limit of 8 gives 8; 1
    // is the lowest value kept on; below 1 the used value stays at the limit and 0 is stored.
    const Case cases[] = {
        {16.0f, 8.0f, true, 8.0f, 8.0f},    {4.0f, 16.0f, true, 4.0f, 4.0f},
        {1.0f, 16.0f, true, 1.0f, 1.0f},    {16.0f, 16.0f, true, 16.0f, 16.0f},
        {0.5f, 16.0f, false, 16.0f, 0.0f},  {0.0f, 16.0f, false, 16.0f, 0.0f},
        {-3.0f, 16.0f, false, 16.0f, 0.0f}, {nan, 16.0f, false, 16.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.configured << " with limit " << c.limit);
        const AnisotropySetting setting = ClampAnisotropy(c.configured, c.limit);
        EXPECT_EQ(setting.enabled, c.enabled);
        EXPECT_EQ(setting.maxAnisotropy, c.used);
        EXPECT_EQ(setting.configValue, c.stored);
    }
}

TEST(SamplerRules, KeysCompareEveryMemberAndFloatsAsFloats)
{
    const SamplerInfoHash hash;
    const SamplerInfoEqual equal;
    // Converting from the vk type gives a zeroed C struct with its structure type already set.
    VkSamplerCreateInfo a = vk::SamplerCreateInfo();
    a.maxLod = 1.0f;
    VkSamplerCreateInfo b = a;
    b.mipLodBias = -0.0f;
    EXPECT_TRUE(std::signbit(b.mipLodBias));
    // Negative and positive zero differ bitwise but must compare equal, and the hash must agree so
    // equal keys land together.
    EXPECT_TRUE(equal(a, b));
    EXPECT_EQ(hash(a), hash(b));

    b = a;
    b.maxLod = 2.0f;
    EXPECT_FALSE(equal(a, b));
    b = a;
    b.addressModeV = VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
    EXPECT_FALSE(equal(a, b));
    b = a;
    b.unnormalizedCoordinates = VK_TRUE;
    EXPECT_FALSE(equal(a, b));
    b = a;
    // The pNext pointer is part of the key, so pointing it anywhere makes the descriptions
    // unequal.
    b.pNext = &a;
    EXPECT_FALSE(equal(a, b));
}

} // namespace
} // namespace cvn
