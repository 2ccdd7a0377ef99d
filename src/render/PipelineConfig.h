#pragma once
// The fixed-function state a graphics pipeline is built from. A render system
// fills one on its stack with SetDefaults, adjusts it and hands it to Pipeline.
// After Commit the config points into itself, so it is neither copied nor moved.

#include <vulkan/vulkan.hpp>

#include <vector>

namespace cvn {

struct PipelineConfig
{
    PipelineConfig();
    PipelineConfig(const PipelineConfig&) = delete;
    PipelineConfig& operator=(const PipelineConfig&) = delete;

    // Triangle lists, dynamic viewport and scissor, front faces culled
    // (counter-clockwise is front), no blending, depth test and write on with
    // LESS_OR_EQUAL. Layout, render pass, subpass, vertex input and sample
    // count stay as they are.
    void SetDefaults();
    // Source-alpha blending of the colour; the source alpha is written as is.
    void EnableAlphaBlend();
    void SetSampleCount(vk::SampleCountFlagBits samples);
    // Points the blend and dynamic state infos at this config's own members;
    // throws std::runtime_error "Pipeline configuration set ahead of commit"
    // when either is set already.
    void Commit();

    std::vector<vk::VertexInputBindingDescription> bindingDescriptions;
    std::vector<vk::VertexInputAttributeDescription> attributeDescriptions;
    vk::PipelineViewportStateCreateInfo viewportInfo;
    vk::PipelineInputAssemblyStateCreateInfo inputAssemblyInfo;
    vk::PipelineRasterizationStateCreateInfo rasterizationInfo;
    vk::PipelineMultisampleStateCreateInfo multisampleInfo;
    vk::PipelineColorBlendAttachmentState colorBlendAttachment;
    vk::PipelineColorBlendStateCreateInfo colorBlendInfo;
    vk::PipelineDepthStencilStateCreateInfo depthStencilInfo;
    std::vector<vk::DynamicState> dynamicStateEnables;
    vk::PipelineDynamicStateCreateInfo dynamicStateInfo;
    vk::PipelineLayout pipelineLayout;
    vk::RenderPass renderPass;
    uint32_t subpass = 0;
};

} // namespace cvn
