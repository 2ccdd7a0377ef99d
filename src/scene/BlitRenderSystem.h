#pragma once
// Draws the blit list over everything, in list order, every frame. A blit
// whose texture cannot be had is drawn with the missing texture; blits past
// the thousandth are not drawn.

#include "render/SamplerCache.h"
#include "render/VkeTexture.h"
#include "scene/Blits.h"
#include "scene/DescriptorSetCache.h"
#include "scene/FrameInfo.h"
#include "scene/ProgramResources.h"

#include <list>
#include <memory>

namespace cvn {

class BlitRenderSystem
{
public:
    BlitRenderSystem(VkeDevice& device, const PipelineTarget& target,
                     vk::DescriptorSetLayout sceneLayout, SamplerCache& samplers,
                     const VkeTexture& missingTexture);
    BlitRenderSystem(const BlitRenderSystem&) = delete;
    BlitRenderSystem& operator=(const BlitRenderSystem&) = delete;

    void Update(std::uint32_t frameIndex, const std::list<BlitPtr>& blits);
    void Render(const FrameInfo& frame, const std::list<BlitPtr>& blits);

private:
    // The blit's texture with this system's sampler; the missing texture's
    // when it has none.
    [[nodiscard]] vk::DescriptorImageInfo ImageOf(const Blit& blit) const;

    ProgramResources program_;
    std::shared_ptr<SamplerHolder> sampler_;
    const VkeTexture* missing_;
    DescriptorSetCache sets_;
};

} // namespace cvn
