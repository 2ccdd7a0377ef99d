/*
 * Builds and tears down the GPU state that scene tests share, and offers readback helpers. SetUp
 * creates the device, then the sampler cache, then a release queue, then the texture and model
 * managers that take pointers to both, and finally empties the loader registry. TearDown undoes
 * this in reverse after the device is idle. The readback helpers copy device data into
 * host-visible memory and return it as bytes.
 */
#include "SceneGpuFixture.h"

#include "../render/ImageReadback.h"

#include <cstring>
#include <string>

namespace cvn::test {

void SceneGpuTest::SetUp()
{
    StartGpu();
    samplers = std::make_unique<SamplerCache>(*device, *config);
    releases = std::make_unique<VkeDeletionQueue>(*device);
    textureManager = std::make_unique<TextureManager>(*device, releases.get(), samplers.get());
    modelManager = std::make_unique<ModelManager>(*device, releases.get());
    ClearObjectLoaders();
}

void SceneGpuTest::TearDown()
{
    // Skipped when no device exists, so the managers are never reset without one.
    if (device) {
        ClearObjectLoaders();
        device->WaitIdle();
        // The managers are reset before the queue and sampler cache whose pointers they were built
        // with.
        modelManager.reset();
        textureManager.reset();
        releases.reset();
        samplers.reset();
    }
    GpuTest::TearDown();
}

std::uint64_t SceneGpuTest::Allocations() const
{
    // The allocator's statistics string is searched for the total allocation count, and stoull
    // parses the digits that follow the key. If the key is absent, the result is 0.
    const std::string stats = device->GetAllocator().BuildStatsString(false);
    const std::string key = "\"Total\": {\"Allocations\": ";
    const std::size_t at = stats.find(key);
    return at == std::string::npos ? 0 : std::stoull(stats.substr(at + key.size()));
}

std::vector<std::uint8_t> SceneGpuTest::ReadBuffer(const VkeBuffer& buffer) const
{
    // This is a host-visible, coherent, mapped staging buffer of the same size, used as the copy's
    // transfer destination.
    VkeBuffer host(*device, buffer.GetBufferSize(), vk::BufferUsageFlagBits::eTransferDst,
                   vk::MemoryPropertyFlagBits::eHostVisible |
                       vk::MemoryPropertyFlagBits::eHostCoherent,
                   AllocationMapped | AllocationHostRandomAccess);
    vk::CommandBuffer commands = device->BeginSingleTimeCommands();
    commands.copyBuffer(buffer.GetBuffer(), host.GetBuffer(),
                        vk::BufferCopy(0, 0, buffer.GetBufferSize()));
    // The bytes are read from mapped memory right after this, so the copy must have finished by
    // then.
    device->EndSingleTimeCommands(commands, true);
    std::vector<std::uint8_t> bytes(buffer.GetBufferSize());
    std::memcpy(bytes.data(), host.GetMappedMemory(), bytes.size());
    return bytes;
}

std::vector<std::uint8_t> SceneGpuTest::ReadLevel(const VkeTexture& texture,
                                                  std::uint32_t level) const
{
    // Each level halves the size, clamped to 1. An 8x8 texture gives 2x2 at level 2 and 1x1 at
    // levels 3 and 4.
    return ReadImageLevel(*device, texture.GetImage(), texture.GetLayout(),
                          std::max(1u, texture.GetWidth() >> level),
                          std::max(1u, texture.GetHeight() >> level), level);
}

void SceneGpuTest::FlushReleases()
{
    // The device must be idle before anything queued is destroyed.
    device->WaitIdle();
    releases->Flush();
}

} // namespace cvn::test
