#pragma once
// Draws the polygon instances between the world's opaque and blended passes.
// A changed record reaches each frame slot's buffer when that slot's frame is
// recorded (its fence waited), never while the other slot's frame may read
// its buffer; an untextured one
// draws its colour (a white texel tinted), one whose texture cannot be had
// the missing texture.

#include "render/VkeTexture.h"
#include "scene/DescriptorSetCache.h"
#include "scene/FrameInfo.h"
#include "scene/PolyBlocks.h"
#include "scene/PolyInstances.h"
#include "scene/ProgramResources.h"

#include <memory>

namespace cvn {

struct PolyRenderInfo
{
    PolyInstance* records = nullptr;
    std::uint64_t count = 0;
};

class PolyRenderSystem
{
public:
    PolyRenderSystem(VkeDevice& device, const PipelineTarget& target,
                     vk::DescriptorSetLayout sceneLayout, SamplerCache& samplers,
                     const VkeTexture& missingTexture);
    PolyRenderSystem(const PolyRenderSystem&) = delete;
    PolyRenderSystem& operator=(const PolyRenderSystem&) = delete;

    void Update(std::uint32_t frameIndex, PolyRenderInfo info);
    void Render(const FrameInfo& frame, PolyRenderInfo info);

    // The slot's mapped blocks, for tests that check which slot Update wrote.
    [[nodiscard]] const VkeBuffer& Buffer(std::uint32_t frameIndex) const
    {
        return *program_.buffers.at(frameIndex);
    }

private:
    [[nodiscard]] vk::DescriptorImageInfo ImageOf(const PolyInstance& record) const;

    ProgramResources program_;
    std::unique_ptr<VkeTexture> white_;
    const VkeTexture* missing_;
    DescriptorSetCache sets_;
    PolyOwed owed_{};
};

} // namespace cvn
