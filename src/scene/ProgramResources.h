#pragma once
// What each render system builds for its shader program: the set-1 layout, the
// pipeline layout, the pipeline, and per frame slot a persistently mapped
// buffer of blocks: uniform blocks each on a boundary that both binding
// offsets and flushes accept, or for a program that packs its blocks a
// storage buffer of blocks one after another.

#include "render/ShaderPrograms.h"
#include "render/VkeBuffer.h"
#include "render/VkeRenderer.h"
#include "scene/BlockSpan.h"

#include <array>
#include <memory>

namespace cvn {

struct ProgramResources
{
    ProgramResources(VkeDevice& device, ShaderProgram program, vk::DescriptorSetLayout sceneLayout,
                     const PipelineTarget& target, vk::DeviceSize blockSize,
                     std::uint32_t blockCount);

    // The slot's mapped blocks.
    [[nodiscard]] BlockSpan Blocks(std::uint32_t frameIndex) const;
    void BindPipeline(vk::CommandBuffer commands, vk::DescriptorSet sceneSet) const;
    void BindObjectSet(vk::CommandBuffer commands, vk::DescriptorSet set) const;
    // The block the next draws read, for a program that packs its blocks.
    void PushObjectSlot(vk::CommandBuffer commands, ObjectSlotPush slot) const;

    std::unique_ptr<VkeDescriptorSetLayout> layout;
    vk::UniquePipelineLayout pipelineLayout;
    std::unique_ptr<Pipeline> pipeline;
    std::array<std::unique_ptr<VkeBuffer>, MaxFramesInFlight> buffers;
};

// The least common multiple of the two limits; 0 when either is 0.
[[nodiscard]] vk::DeviceSize UniformBlockAlignment(const vk::PhysicalDeviceLimits& limits);

} // namespace cvn
