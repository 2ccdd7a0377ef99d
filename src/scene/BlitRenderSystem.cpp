/*
 * Draws the blit list with one shader program, one cached sampler and a per-frame-slot descriptor
 * set cache. Update must run first for a slot. It begins that slot's set cache, writes the blits'
 * uniform blocks into the slot's buffer and flushes it. Render then binds the pipeline once and,
 * for each blit in list order, pushes depth and fade, gets a set pairing the blit's block with its
 * texture, and draws. Render takes the block at the blit's list position, so it expects the same
 * list Update was given for that slot.
 */
#include "scene/BlitRenderSystem.h"

#include "scene/BlitBlocks.h"
#include "scene/GpuAssetServices.h"

#include <exception>

namespace cvn {

namespace {

constexpr float kMaxFade = 255.0f;
// Sets are kept across frames, one per drawn record and texture.
constexpr std::uint32_t kBlitSetsPerPool = 128;

// Linear filtering clamped to the edge, so texels at a blit's border do not blend with the
// opposite edge; maxLod 1 limits sampling to the first two mip levels.
vk::SamplerCreateInfo BlitSamplerInfo()
{
    vk::SamplerCreateInfo info{};
    info.magFilter = vk::Filter::eLinear;
    info.minFilter = vk::Filter::eLinear;
    info.mipmapMode = vk::SamplerMipmapMode::eLinear;
    info.addressModeU = vk::SamplerAddressMode::eClampToEdge;
    info.addressModeV = vk::SamplerAddressMode::eClampToEdge;
    info.addressModeW = vk::SamplerAddressMode::eClampToEdge;
    info.anisotropyEnable = VK_FALSE;
    info.compareEnable = VK_FALSE;
    info.compareOp = vk::CompareOp::eAlways;
    info.minLod = 0.0f;
    info.maxLod = 1.0f;
    info.borderColor = vk::BorderColor::eIntOpaqueBlack;
    return info;
}

// The game's texture coordinates count 256 units over a texture's width; the
// missing texture is shown once over the blit.
constexpr float kWholeTextureScale = 1.0f / 256.0f;

BlitTextureSize SizeOf(const VkeTexture& texture)
{
    return {static_cast<float>(texture.GetWidth()), static_cast<float>(texture.GetHeight()),
            kWholeTextureScale, kWholeTextureScale};
}

} // namespace

// The set cache is built from the program's layout, so program_ must be constructed before sets_,
// which the members' declaration order ensures.
BlitRenderSystem::BlitRenderSystem(VkeDevice& device, const PipelineTarget& target,
                                   vk::DescriptorSetLayout sceneLayout, SamplerCache& samplers,
                                   const VkeTexture& missingTexture)
    : program_(device, ShaderProgram::Blit, sceneLayout, target, sizeof(BlitUbo), kMaxDrawnBlits),
      sampler_(samplers.GetSampler(BlitSamplerInfo())), missing_(&missingTexture),
      sets_(*program_.layout, missingTexture, kBlitSetsPerPool)
{
}

// BeginFrame has to come before any Get for this slot in Render, since it may drop every cached
// set and reset the allocator they came from.
void BlitRenderSystem::Update(std::uint32_t frameIndex, const std::list<BlitPtr>& blits)
{
    sets_.BeginFrame(frameIndex);
    WriteBlitBlocks(blits, program_.Blocks(frameIndex), SizeOf(*missing_));
    if (!blits.empty()) {
        // Nothing is written for an empty list, so the flush is skipped; Render also returns early
        // then.
        program_.buffers[frameIndex]->Flush();
    }
}

void BlitRenderSystem::Render(const FrameInfo& frame, const std::list<BlitPtr>& blits)
{
    if (blits.empty()) {
        return;
    }
    program_.BindPipeline(frame.commands, frame.sceneSet);
    const VkeBuffer& buffer = *program_.buffers[frame.frameIndex];
    std::uint32_t position = 0;
    for (const BlitPtr& blit : blits) {
        // Only the first kMaxDrawnBlits blits have blocks in the buffer; the rest are not drawn.
        if (position >= kMaxDrawnBlits) {
            return;
        }
        // The index is taken before the hidden check so every blit, hidden ones included, keeps
        // its list position as its block index.
        const std::uint32_t index = position++;
        if (blit->sprite.state == kSpriteHidden) {
            continue;
        }
        // The second value is (255 - fade) / 255: fade 0 gives 1.0, fade 51 gives 0.8, fade 255
        // gives 0.
        const BlitPushConstants push{blit->sprite.depth,
                                     (kMaxFade - static_cast<float>(blit->sprite.fade)) / kMaxFade};
        frame.commands.pushConstants(*program_.pipelineLayout,
                                     vk::ShaderStageFlagBits::eVertex |
                                         vk::ShaderStageFlagBits::eFragment,
                                     0, sizeof(push), &push);
        const vk::DescriptorImageInfo image = ImageOf(*blit);
        // The set is keyed by the block's buffer range and the image's view and sampler, so a blit
        // drawn with the same texture in the same slot reuses its set from earlier frames.
        const vk::DescriptorSet set =
            sets_.Get(frame.frameIndex, kObjectBlockBinding, buffer.DescriptorInfoForIndex(index),
                      {{kTextureBinding, std::span(&image, 1)}});
        program_.BindObjectSet(frame.commands, set);
        frame.commands.draw(kBlitVertexCount, 1, 0, 0);
    }
}

vk::DescriptorImageInfo BlitRenderSystem::ImageOf(const Blit& blit) const
{
    const VkeTexture* texture = missing_;
    BlitTextureSize size{};
    // Both checks fall back to the missing texture: texture_missing marks a failed name lookup,
    // and a handle with no readable record fails the size lookup.
    if (blit.sprite.texture_missing == 0 && FindBlitTextureSize(blit.sprite.handle, size)) {
        try {
            if (const VkeTexture* found = GetGpuTexture(blit.sprite.handle)) {
                texture = found;
            }
        } catch (const std::exception&) {
            // drawn as missing: the render loop never throws for a texture
        }
    }
    vk::DescriptorImageInfo info = texture->GetDescriptorInfo();
    // Only an info with an image view gets this system's sampler.
    if (info.imageView) {
        info.sampler = sampler_->sampler;
    }
    return info;
}

} // namespace cvn
