/*
 * Holds what one shader program needs to draw: its object set layout, pipeline layout, pipeline,
 * and one host-visible, mapped buffer of blockCount blocks for each frame slot. The member
 * initializers use earlier members, so layout, pipelineLayout and pipeline must be declared in
 * that order. Blocks exposes a slot's mapped bytes with their block alignment for writing.
 * BindPipeline binds the scene set at set 0, after which BindObjectSet binds set 1 or
 * PushObjectSlot pushes constants.
 */
#include "scene/ProgramResources.h"

#include <numeric>

namespace cvn {

vk::DeviceSize UniformBlockAlignment(const vk::PhysicalDeviceLimits& limits)
{
    const vk::DeviceSize a = limits.minUniformBufferOffsetAlignment;
    const vk::DeviceSize b = limits.nonCoherentAtomSize;
    // The least common multiple meets both the uniform offset rule and the flush granularity: 256
    // and 64 give 256, and 16 and 64 give 64.
    return (a == 0 || b == 0) ? 0 : std::lcm(a, b);
}

ProgramResources::ProgramResources(VkeDevice& device, ShaderProgram program,
                                   vk::DescriptorSetLayout sceneLayout,
                                   const PipelineTarget& target, vk::DeviceSize blockSize,
                                   std::uint32_t blockCount)
    : layout(CreateProgramSetLayout(device, program)),
      pipelineLayout(
          CreateProgramPipelineLayout(device, program, sceneLayout, layout->GetLayout())),
      pipeline(CreateProgramPipeline(device, program, *pipelineLayout, target))
{
    // Packed blocks follow one another at the block's own size (scalar layout).
    const bool packed = PacksObjectBlocks(program);
    const vk::DeviceSize alignment =
        packed ? 0 : UniformBlockAlignment(device.GetProperties().limits);
    // Packed programs read their blocks from a storage buffer, others from a uniform buffer.
    const vk::BufferUsageFlags usage =
        packed ? vk::BufferUsageFlagBits::eStorageBuffer : vk::BufferUsageFlagBits::eUniformBuffer;
    for (std::unique_ptr<VkeBuffer>& buffer : buffers) {
        buffer = std::make_unique<VkeBuffer>(device, blockSize, blockCount, usage,
                                             vk::MemoryPropertyFlagBits::eHostVisible, alignment,
                                             AllocationMapped | AllocationHostSequentialWrite);
    }
}

BlockSpan ProgramResources::Blocks(std::uint32_t frameIndex) const
{
    // at() throws for a frame index beyond the slot count.
    const VkeBuffer& buffer = *buffers.at(frameIndex);
    auto* bytes = static_cast<std::byte*>(buffer.GetMappedMemory());
    return {std::span(bytes, buffer.GetBufferSize()), buffer.GetAlignmentSize()};
}

void ProgramResources::BindPipeline(vk::CommandBuffer commands, vk::DescriptorSet sceneSet) const
{
    pipeline->Bind(commands);
    commands.bindDescriptorSets(vk::PipelineBindPoint::eGraphics, *pipelineLayout, 0, sceneSet, {});
}

void ProgramResources::BindObjectSet(vk::CommandBuffer commands, vk::DescriptorSet set) const
{
    commands.bindDescriptorSets(vk::PipelineBindPoint::eGraphics, *pipelineLayout, 1, set, {});
}

void ProgramResources::PushObjectSlot(vk::CommandBuffer commands, ObjectSlotPush slot) const
{
    // The range starts at offset 0 for the vertex and fragment stages, which the pipeline layout's
    // push range must cover.
    commands.pushConstants(*pipelineLayout,
                           vk::ShaderStageFlagBits::eVertex | vk::ShaderStageFlagBits::eFragment, 0,
                           sizeof(slot), &slot);
}

} // namespace cvn
