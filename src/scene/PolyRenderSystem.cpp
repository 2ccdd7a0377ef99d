/*
 * Draws the polygon list with a world-quad program that keeps one uniform block per record in each
 * frame slot's buffer. Update writes the blocks the slot owes and flushes them, so it should run
 * before Render for the same slot. Render walks the records up to the end marker. For each
 * drawable record it takes a cached descriptor set for that record's block and texture, binds it,
 * and draws 6 or 12 vertices without a vertex buffer.
 */
#include "scene/PolyRenderSystem.h"

#include "scene/GpuAssetServices.h"
#include "scene/PolyBlocks.h"

#include <array>
#include <exception>

namespace cvn {

namespace {

constexpr std::int32_t kPngImage = 0;
// Sets are kept across frames, one per drawn record and texture.
constexpr std::uint32_t kPolySetsPerPool = 128;

// One white texel: an untextured polygon shows its colour through it.
constexpr std::array<unsigned char, 68> kWhitePng{
    0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48,
    0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00,
    0x00, 0x1F, 0x15, 0xC4, 0x89, 0x00, 0x00, 0x00, 0x0B, 0x49, 0x44, 0x41, 0x54, 0x78,
    0x9C, 0x63, 0xF8, 0x0F, 0x04, 0x00, 0x09, 0xFB, 0x03, 0xFD, 0xFB, 0x5E, 0x6B, 0x2B,
    0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};

} // namespace

PolyRenderSystem::PolyRenderSystem(VkeDevice& device, const PipelineTarget& target,
                                   vk::DescriptorSetLayout sceneLayout, SamplerCache& samplers,
                                   const VkeTexture& missingTexture)
    : program_(device, ShaderProgram::WorldQuad, sceneLayout, target, sizeof(PolyUbo),
               kPolyRecords),
      white_(std::make_unique<VkeTexture>(device, samplers, kWhitePng, kPngImage)),
      missing_(&missingTexture), sets_(*program_.layout, missingTexture, kPolySetsPerPool)
{
}

void PolyRenderSystem::Update(std::uint32_t frameIndex, PolyRenderInfo info)
{
    // This runs before the early return, so the set cache starts every frame even when there are
    // no records.
    sets_.BeginFrame(frameIndex);
    if (info.records == nullptr || info.count == 0) {
        return;
    }
    // The cap keeps the span within the slot's 128 blocks.
    const std::size_t count = std::min<std::uint64_t>(info.count, kPolyRecords);
    if (WritePolyBlocks(std::span(info.records, count), owed_, frameIndex,
                        program_.Blocks(frameIndex))) {
        // A host-visible mapped buffer is flushed only when a block was written.
        program_.buffers[frameIndex]->Flush();
    }
}

void PolyRenderSystem::Render(const FrameInfo& frame, PolyRenderInfo info)
{
    // An empty list skips the pipeline bind as well.
    if (info.records == nullptr || info.records[0].vertex_count == kPolyEndMarker) {
        return;
    }
    program_.BindPipeline(frame.commands, frame.sceneSet);
    const VkeBuffer& buffer = *program_.buffers[frame.frameIndex];
    for (std::uint32_t i = 0; i < kPolyRecords; ++i) {
        const PolyInstance& record = info.records[i];
        // Records past the end marker are never read, even within the 128.
        if (record.vertex_count == kPolyEndMarker) {
            return;
        }
        const std::uint32_t vertices = PolyDrawVertexCount(record.vertex_count);
        // Free records, counts other than 3 or 4, and hidden records are skipped, but the loop
        // continues past them.
        if (vertices == 0 || record.hidden != 0) {
            continue;
        }
        const vk::DescriptorImageInfo image = ImageOf(record);
        // Sets are looked up by slot, by record i's block descriptor and by image, so an unchanged
        // record keeps using the same set.
        const vk::DescriptorSet set =
            sets_.Get(frame.frameIndex, kObjectBlockBinding, buffer.DescriptorInfoForIndex(i),
                      {{kTextureBinding, std::span(&image, 1)}});
        program_.BindObjectSet(frame.commands, set);
        frame.commands.draw(vertices, 1, 0, 0);
    }
}

vk::DescriptorImageInfo PolyRenderSystem::ImageOf(const PolyInstance& record) const
{
    if (record.texture == kNoObjectHandle) {
        return white_->GetDescriptorInfo();
    }
    // A null texture and any std::exception from the lookup both fall through to the missing
    // texture.
    try {
        if (const VkeTexture* texture = GetGpuTexture(record.texture)) {
            return texture->GetDescriptorInfo();
        }
    } catch (const std::exception&) {
        // drawn as missing: the render loop never throws for a texture
    }
    return missing_->GetDescriptorInfo();
}

} // namespace cvn
