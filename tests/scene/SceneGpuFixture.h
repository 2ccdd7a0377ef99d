#pragma once
// What the scene's GPU tests share: a device on lavapipe, the sampler cache,
// a deletion queue that the managers release into, both managers, an asset
// sandbox and an empty loader registry.

#include "../render/GpuTestEnvironment.h"

#include "fixtures/AssetFolderFixture.h"
#include "scene/ModelManager.h"
#include "scene/ObjectLoaderRegistry.h"
#include "scene/TextureManager.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace cvn::test {

class SceneGpuTest : public GpuTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // The device allocations alive now.
    std::uint64_t Allocations() const;
    // A device buffer's bytes (it must allow transfer reads).
    std::vector<std::uint8_t> ReadBuffer(const VkeBuffer& buffer) const;
    // One level of a texture's image.
    std::vector<std::uint8_t> ReadLevel(const VkeTexture& texture, std::uint32_t level) const;
    // Waits for the device and destroys what the queue holds.
    void FlushReleases();

    fixtures::AssetSandbox sandbox;
    std::unique_ptr<SamplerCache> samplers;
    std::unique_ptr<VkeDeletionQueue> releases;
    std::unique_ptr<TextureManager> textureManager;
    std::unique_ptr<ModelManager> modelManager;
};

} // namespace cvn::test
