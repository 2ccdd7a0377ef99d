// The sampler cache on lavapipe (anisotropy limit 16): the configured
// anisotropy is clamped and written back, equal descriptions share a sampler.
#include "GpuTestEnvironment.h"

#include "render/SamplerCache.h"

#include "support/TempDir.h"

#include <thread>

namespace cvn {
namespace {

class SamplerCacheTest : public test::GpuTest
{
protected:
    // Starts from the cache's defaults and varies only maxLod, so equal maxLod values give equal
    // descriptions and different ones give distinct keys.
    vk::SamplerCreateInfo Description(SamplerCache& cache, float maxLod)
    {
        vk::SamplerCreateInfo info;
        cache.ApplyDefaults(info);
        info.maxLod = maxLod;
        return info;
    }
};

TEST_F(SamplerCacheTest, ConfiguredAnisotropyIsClampedAndWrittenBack)
{
    // The configured text, whether anisotropy ends up on, the value samplers use and the line
    // expected in the saved file.
    struct Case
    {
        const char* configured;
        bool enabled;
        float used;
        const char* saved;
    };
    // Values below 1 switch anisotropy off, yet the used value stays at the device limit of 16 and
    // the saved value becomes 0.0; 32 is clamped to 16.
    const Case cases[] = {
        {"32.0", true, 16.0f, "anisotropic_filtering = 16.0"},
        {"4.0", true, 4.0f, "anisotropic_filtering = 4.0"},
        {"0.5", false, 16.0f, "anisotropic_filtering = 0.0"},
        {"0.0", false, 16.0f, "anisotropic_filtering = 0.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.configured);
        StartGpu(std::string("anisotropic_filtering = ") + c.configured);
        // The expected values assume a limit of 16, so a device with another limit stops the case.
        ASSERT_EQ(device->GetProperties().limits.maxSamplerAnisotropy, 16.0f);
        {
            SamplerCache cache(*device, *config);
            EXPECT_EQ(cache.AnisotropyEnabled(), c.enabled);
            EXPECT_EQ(cache.MaxAnisotropy(), c.used);
            vk::SamplerCreateInfo info;
            cache.ApplyDefaults(info);
            EXPECT_EQ(info.anisotropyEnable, c.enabled ? VK_TRUE : VK_FALSE);
            EXPECT_EQ(info.maxAnisotropy, c.used);
            // A sampler with the setting is valid on the device.
            EXPECT_TRUE(cache.GetSampler(info)->sampler);
        }
        // The file must hold the clamped value, so the cache has written it back into the config
        // it was given.
        EXPECT_TRUE(config->Save());
        EXPECT_NE(test::ReadFile(temp / "corvane.toml").find(c.saved), std::string::npos);
        // Each case needs a fresh device and config before the next StartGpu.
        TearDown();
    }
}

TEST_F(SamplerCacheTest, EqualDescriptionsShareOneSampler)
{
    StartGpu();
    SamplerCache cache(*device, *config);
    std::shared_ptr<SamplerHolder> one = cache.GetSampler(Description(cache, 1.0f));
    std::shared_ptr<SamplerHolder> two = cache.GetSampler(Description(cache, 2.0f));
    EXPECT_NE(one->sampler, two->sampler);
    EXPECT_EQ(cache.GetSampler(Description(cache, 1.0f)), one);
    vk::SamplerCreateInfo negativeZero = Description(cache, 2.0f);
    // Negative zero has other bits than the default bias, yet the test expects the 2.0 entry to be
    // found, so keys compare the bias as a float.
    negativeZero.mipLodBias = -0.0f;
    EXPECT_EQ(cache.GetSampler(negativeZero), two);
    EXPECT_EQ(cache.Size(), 2u);

    // A sampler no one holds stays until it is purged.
    two.reset();
    // Dropping the last outside holder does not evict the entry.
    EXPECT_EQ(cache.Size(), 2u);
    // Purging removes only entries nobody else holds; one is still held, so it survives and is
    // returned again below.
    cache.PurgeUnused();
    EXPECT_EQ(cache.Size(), 1u);
    EXPECT_EQ(cache.GetSampler(Description(cache, 1.0f)), one);
}

TEST_F(SamplerCacheTest, ThreadsAskingAtOnceGetOneSamplerPerDescription)
{
    StartGpu();
    SamplerCache cache(*device, *config);
    constexpr int kThreads = 4;
    constexpr int kRequests = 50;
    // One list per thread, so the threads never write to the same vector; only the cache is
    // shared.
    std::vector<std::vector<vk::Sampler>> seen(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kRequests; ++i) {
                // i % 3 cycles maxLod through 0, 1 and 2, so every thread asks for the same three
                // descriptions in the same order.
                seen[t].push_back(cache.GetSampler(Description(cache, float(i % 3)))->sampler);
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    // Three entries and identical sequences in every thread mean simultaneous misses never
    // produced a second sampler for one description.
    EXPECT_EQ(cache.Size(), 3u);
    for (int t = 1; t < kThreads; ++t) {
        EXPECT_EQ(seen[t], seen[0]);
    }
}

} // namespace
} // namespace cvn
