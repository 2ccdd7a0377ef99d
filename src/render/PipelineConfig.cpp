/*
 * Fills the fixed-function state a graphics pipeline is made from. SetDefaults writes a full
 * baseline, EnableAlphaBlend and SetSampleCount adjust it, and Commit links the blend and
 * dynamic-state infos to the config's own members. Commit must come last and only once, after
 * every change to colorBlendAttachment and dynamicStateEnables, because the infos then hold
 * pointers into those members.
 */
#include "render/PipelineConfig.h"

#include <stdexcept>

namespace cvn {
namespace {

constexpr vk::ColorComponentFlags kAllComponents =
    vk::ColorComponentFlagBits::eR | vk::ColorComponentFlagBits::eG |
    vk::ColorComponentFlagBits::eB | vk::ColorComponentFlagBits::eA;

} // namespace

PipelineConfig::PipelineConfig()
{
    // The sample count is set here rather than in SetDefaults, so a count set before or after
    // SetDefaults survives it. The config stays single-sampled unless SetSampleCount says
    // otherwise.
    multisampleInfo.rasterizationSamples = vk::SampleCountFlagBits::e1;
}

void PipelineConfig::SetDefaults()
{
    inputAssemblyInfo.topology = vk::PrimitiveTopology::eTriangleList;
    inputAssemblyInfo.primitiveRestartEnable = VK_FALSE;

    // One viewport and one scissor are declared with no data. Both are dynamic states (see the end
    // of SetDefaults), so their rectangles are given when commands are recorded.
    viewportInfo.viewportCount = 1;
    viewportInfo.pViewports = nullptr;
    viewportInfo.scissorCount = 1;
    viewportInfo.pScissors = nullptr;

    rasterizationInfo.depthClampEnable = VK_FALSE;
    rasterizationInfo.rasterizerDiscardEnable = VK_FALSE;
    rasterizationInfo.polygonMode = vk::PolygonMode::eFill;
    rasterizationInfo.cullMode = vk::CullModeFlagBits::eFront;
    rasterizationInfo.frontFace = vk::FrontFace::eCounterClockwise;
    rasterizationInfo.depthBiasEnable = VK_FALSE;
    rasterizationInfo.depthBiasConstantFactor = 0.0f;
    rasterizationInfo.depthBiasClamp = 0.0f;
    rasterizationInfo.depthBiasSlopeFactor = 0.0f;
    rasterizationInfo.lineWidth = 1.0f;

    multisampleInfo.sampleShadingEnable = VK_FALSE;
    multisampleInfo.minSampleShading = 1.0f;
    multisampleInfo.pSampleMask = nullptr;
    multisampleInfo.alphaToCoverageEnable = VK_FALSE;
    multisampleInfo.alphaToOneEnable = VK_FALSE;

    // Blending is off. With factors one and zero, the fragment's colour and alpha replace what is
    // stored, and all four channels are written.
    colorBlendAttachment = vk::PipelineColorBlendAttachmentState(
        VK_FALSE, vk::BlendFactor::eOne, vk::BlendFactor::eZero, vk::BlendOp::eAdd,
        vk::BlendFactor::eOne, vk::BlendFactor::eZero, vk::BlendOp::eAdd, kAllComponents);

    colorBlendInfo.logicOpEnable = VK_FALSE;
    colorBlendInfo.logicOp = vk::LogicOp::eCopy;
    colorBlendInfo.blendConstants = std::array<float, 4>{0.0f, 0.0f, 0.0f, 0.0f};

    depthStencilInfo.depthTestEnable = VK_TRUE;
    depthStencilInfo.depthWriteEnable = VK_TRUE;
    depthStencilInfo.depthCompareOp = vk::CompareOp::eLessOrEqual;
    depthStencilInfo.depthBoundsTestEnable = VK_FALSE;
    depthStencilInfo.stencilTestEnable = VK_FALSE;
    depthStencilInfo.front = vk::StencilOpState();
    depthStencilInfo.back = vk::StencilOpState();
    depthStencilInfo.minDepthBounds = 0.0f;
    depthStencilInfo.maxDepthBounds = 1.0f;

    dynamicStateEnables = {vk::DynamicState::eViewport, vk::DynamicState::eScissor};
}

void PipelineConfig::EnableAlphaBlend()
{
    // Colour becomes src × srcAlpha + dst × (1 − srcAlpha), so a red source at alpha 0.25 over
    // black gives red 0.25. Alpha is src × 1 + dst × 0, the source alpha alone.
    colorBlendAttachment = vk::PipelineColorBlendAttachmentState(
        VK_TRUE, vk::BlendFactor::eSrcAlpha, vk::BlendFactor::eOneMinusSrcAlpha, vk::BlendOp::eAdd,
        vk::BlendFactor::eOne, vk::BlendFactor::eZero, vk::BlendOp::eAdd, kAllComponents);
}

void PipelineConfig::SetSampleCount(vk::SampleCountFlagBits samples)
{
    multisampleInfo.rasterizationSamples = samples;
}

void PipelineConfig::Commit()
{
    // A pointer that is already set means Commit already ran or the infos were set by hand.
    // Refusing it keeps the infos from being committed twice.
    if (colorBlendInfo.pAttachments != nullptr || dynamicStateInfo.pDynamicStates != nullptr) {
        throw std::runtime_error("Pipeline configuration set ahead of commit");
    }
    colorBlendInfo.setAttachments(colorBlendAttachment);
    dynamicStateInfo.setDynamicStates(dynamicStateEnables);
}

} // namespace cvn
