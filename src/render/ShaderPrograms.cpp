/*
 * Builds what each ShaderProgram needs, in this order: the scene and program descriptor set
 * layouts, a pipeline layout joining them with any push constants, then the pipeline made from
 * that layout and a target. Modules and CreateProgramSetLayout choose per program, and a value
 * outside the enum reaches the throw after the switch.
 */
#include "render/ShaderPrograms.h"

#include "render/ObjectVertex.h"
#include "render/ShaderBlocks.h"
#include "shaders/ShaderModules.h"

#include <stdexcept>

namespace cvn {
namespace {

using DT = vk::DescriptorType;
using SS = vk::ShaderStageFlagBits;

// Each count equals the number of AddBinding calls made for that layout below.
constexpr uint32_t kSceneBindings = 1;
constexpr uint32_t kTexturedBindings = 2;
constexpr uint32_t kModelBindings = 3;

struct ProgramModules
{
    SpirvBytes vertex;
    SpirvBytes fragment;
};

ProgramModules Modules(ShaderProgram program)
{
    switch (program) {
    case ShaderProgram::Blit:
        return {kBlitVertexSpirv, kBlitFragmentSpirv};
    case ShaderProgram::WorldQuad:
        return {kWorldQuadVertexSpirv, kWorldQuadFragmentSpirv};
    case ShaderProgram::Model:
        return {kModelVertexSpirv, kModelFragmentSpirv};
    }
    throw std::invalid_argument("Unknown shader program");
}

} // namespace

bool PacksObjectBlocks(ShaderProgram program)
{
    return program == ShaderProgram::Model;
}

std::unique_ptr<VkeDescriptorSetLayout> CreateSceneSetLayout(VkeDevice& device)
{
    return VkeDescriptorSetLayout::Builder(device, kSceneBindings)
        .AddBinding(0, DT::eUniformBuffer, SS::eAllGraphics, 1)
        .Build();
}

std::unique_ptr<VkeDescriptorSetLayout> CreateProgramSetLayout(VkeDevice& device,
                                                               ShaderProgram program)
{
    switch (program) {
    case ShaderProgram::Blit:
        // The blit block holds only corners and texture coordinates, so only the vertex stage
        // reads it.
        return VkeDescriptorSetLayout::Builder(device, kTexturedBindings)
            .AddBinding(kObjectBlockBinding, DT::eUniformBuffer, SS::eVertex, 1)
            .AddBinding(kTextureBinding, DT::eCombinedImageSampler, SS::eFragment, 1)
            .Build();
    case ShaderProgram::WorldQuad:
        // The world-quad block also carries the colour, which the fragment stage reads.
        return VkeDescriptorSetLayout::Builder(device, kTexturedBindings)
            .AddBinding(kObjectBlockBinding, DT::eUniformBuffer, SS::eVertex | SS::eFragment, 1)
            .AddBinding(kTextureBinding, DT::eCombinedImageSampler, SS::eFragment, 1)
            .Build();
    case ShaderProgram::Model:
        // One storage buffer holds every object's 216-byte block, and the push constant picks one
        // per draw. Partially bound lets environment-map and texture slots that a draw never reads
        // stay unwritten.
        return VkeDescriptorSetLayout::Builder(device, kModelBindings)
            .AddBinding(kObjectBlockBinding, DT::eStorageBuffer, SS::eVertex | SS::eFragment, 1)
            .AddBinding(kEnvMapBinding, DT::eCombinedImageSampler, SS::eFragment, kEnvMapCount)
            .SetBindingFlags(kEnvMapBinding, vk::DescriptorBindingFlagBits::ePartiallyBound)
            .AddBinding(kObjectTextureBinding, DT::eCombinedImageSampler, SS::eFragment,
                        kObjectTextureCount)
            .SetBindingFlags(kObjectTextureBinding, vk::DescriptorBindingFlagBits::ePartiallyBound)
            .Build();
    }
    throw std::invalid_argument("Unknown shader program");
}

vk::UniquePipelineLayout CreateProgramPipelineLayout(VkeDevice& device, ShaderProgram program,
                                                     vk::DescriptorSetLayout sceneLayout,
                                                     vk::DescriptorSetLayout programLayout)
{
    // The array and both ranges stay alive until createPipelineLayoutUnique returns, since the
    // create info keeps only pointers to them.
    const std::array<vk::DescriptorSetLayout, 2> sets{sceneLayout, programLayout};
    const vk::PushConstantRange blitPush(SS::eVertex | SS::eFragment, 0, sizeof(BlitPushConstants));
    const vk::PushConstantRange slotPush(SS::eVertex | SS::eFragment, 0, sizeof(ObjectSlotPush));
    vk::PipelineLayoutCreateInfo info({}, sets);
    // Blit gets an 8-byte range for its depth and alpha cap, the model program gets a 4-byte slot
    // index, and the world quad gets none.
    if (program == ShaderProgram::Blit) {
        info.setPushConstantRanges(blitPush);
    } else if (PacksObjectBlocks(program)) {
        info.setPushConstantRanges(slotPush);
    }
    return device.GetDevice().createPipelineLayoutUnique(info);
}

std::unique_ptr<Pipeline> CreateProgramPipeline(VkeDevice& device, ShaderProgram program,
                                                vk::PipelineLayout layout,
                                                const PipelineTarget& target)
{
    // The config lives on this stack frame, because the Pipeline constructor commits it and builds
    // from it before this function returns.
    PipelineConfig config;
    config.SetDefaults();
    config.EnableAlphaBlend();
    config.SetSampleCount(target.sampleCount);
    config.pipelineLayout = layout;
    config.renderPass = target.renderPass;
    switch (program) {
    case ShaderProgram::Blit:
        // Depth is off both ways, so screen elements draw over whatever the depth buffer holds.
        config.depthStencilInfo.depthTestEnable = VK_FALSE;
        config.depthStencilInfo.depthWriteEnable = VK_FALSE;
        break;
    case ShaderProgram::WorldQuad:
        // Depth is still tested, so geometry in front hides a quad, but the quad leaves the depth
        // buffer as it was.
        config.depthStencilInfo.depthWriteEnable = VK_FALSE;
        break;
    case ShaderProgram::Model: {
        config.bindingDescriptions = {ObjectVertex::BindingDescription()};
        const auto attributes = ObjectVertex::AttributeDescriptions();
        config.attributeDescriptions.assign(attributes.begin(), attributes.end());
        // These states are appended before Commit, which runs in the Pipeline constructor and
        // takes its dynamic-state pointer from this vector's data. With these two added, per-draw
        // values replace the depth flags that SetDefaults set.
        config.dynamicStateEnables.push_back(vk::DynamicState::eDepthWriteEnableEXT);
        config.dynamicStateEnables.push_back(vk::DynamicState::eDepthTestEnableEXT);
        break;
    }
    }
    const ProgramModules modules = Modules(program);
    return std::make_unique<Pipeline>(device, modules.vertex, modules.fragment, config);
}

} // namespace cvn
