/*
 * Builds one graphics pipeline from two SPIR-V blobs and a PipelineConfig, and owns the two shader
 * modules and the pipeline until destruction. The constructor commits the config before Create
 * reads it, and Bind records the pipeline into a command buffer.
 */
#include "render/Pipeline.h"

#include <cstring>
#include <stdexcept>
#include <vector>

namespace cvn {
namespace {

constexpr const char* kEntryPoint = "main";

} // namespace

Pipeline::Pipeline(VkeDevice& device, SpirvBytes vertexSpirv, SpirvBytes fragmentSpirv,
                   PipelineConfig& config)
    : device_(device)
{
    // Commit must come first, because Create reads the config's descriptions and state structs.
    config.Commit();
    try {
        Create(vertexSpirv, fragmentSpirv, config);
    } catch (...) {
        // A throw partway through Create leaves later handles unset. Destroy still runs on all of
        // them, relying on vulkan.hpp handles starting out null and Vulkan's destroy calls
        // ignoring null handles.
        Destroy();
        throw;
    }
}

Pipeline::~Pipeline()
{
    Destroy();
}

void Pipeline::Destroy()
{
    const vk::Device device = device_.GetDevice();
    device.destroyShaderModule(vertexModule_);
    device.destroyShaderModule(fragmentModule_);
    device.destroyPipeline(pipeline_);
}

vk::ShaderModule Pipeline::CreateShaderModule(VkeDevice& device, SpirvBytes spirv)
{
    // Vulkan takes SPIR-V as 32-bit words, so a size such as 1022 bytes is refused before anything
    // is copied.
    if (spirv.size() % sizeof(uint32_t) != 0) {
        throw std::invalid_argument("SPIR-V module size is not a multiple of 4 bytes");
    }
    // The embedded bytes need not be aligned for 32-bit words.
    std::vector<uint32_t> words(spirv.size() / sizeof(uint32_t));
    std::memcpy(words.data(), spirv.data(), spirv.size());
    return device.GetDevice().createShaderModule(vk::ShaderModuleCreateInfo({}, words));
}

void Pipeline::Create(SpirvBytes vertexSpirv, SpirvBytes fragmentSpirv,
                      const PipelineConfig& config)
{
    vertexModule_ = CreateShaderModule(device_, vertexSpirv);
    fragmentModule_ = CreateShaderModule(device_, fragmentSpirv);
    const std::array<vk::PipelineShaderStageCreateInfo, 2> stages{
        vk::PipelineShaderStageCreateInfo({}, vk::ShaderStageFlagBits::eVertex, vertexModule_,
                                          kEntryPoint),
        vk::PipelineShaderStageCreateInfo({}, vk::ShaderStageFlagBits::eFragment, fragmentModule_,
                                          kEntryPoint)};
    const vk::PipelineVertexInputStateCreateInfo vertexInput({}, config.bindingDescriptions,
                                                             config.attributeDescriptions);
    // No tessellation state is given, and there is no base pipeline (null handle, index -1).
    const vk::GraphicsPipelineCreateInfo info(
        {}, stages, &vertexInput, &config.inputAssemblyInfo, nullptr, &config.viewportInfo,
        &config.rasterizationInfo, &config.multisampleInfo, &config.depthStencilInfo,
        &config.colorBlendInfo, &config.dynamicStateInfo, config.pipelineLayout, config.renderPass,
        config.subpass, nullptr, -1);
    const vk::ResultValue<vk::Pipeline> result =
        device_.GetDevice().createGraphicsPipeline(nullptr, info);
    // Error codes have thrown already; what is left is compile-required.
    vk::resultCheck(result.result, "Failed to create graphics pipeline");
    pipeline_ = result.value;
}

void Pipeline::Bind(vk::CommandBuffer commands) const
{
    commands.bindPipeline(vk::PipelineBindPoint::eGraphics, pipeline_);
}

} // namespace cvn
