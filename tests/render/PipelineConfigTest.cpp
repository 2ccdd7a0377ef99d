/*
 * Checks PipelineConfig on the CPU alone, with no device involved. SetDefaults replaces the
 * dynamic-state list with viewport and scissor but keeps a sample count set beforehand.
 * EnableAlphaBlend turns on source-alpha blending with the alpha factors One and Zero. Commit
 * points the create-info structs at the config's own members and throws on a second call.
 */
#include "render/PipelineConfig.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace cvn {
namespace {

TEST(PipelineConfig, DefaultsCullFrontFacesAndKeepOnlyViewportAndScissorDynamic)
{
    PipelineConfig config;
    EXPECT_EQ(config.multisampleInfo.rasterizationSamples, vk::SampleCountFlagBits::e1);
    // Set before SetDefaults so the later check shows SetDefaults leaves the sample count alone.
    config.SetSampleCount(vk::SampleCountFlagBits::e4);
    // Four unrelated states are put in first, so the check below proves the list is replaced
    // rather than appended to.
    config.dynamicStateEnables = {vk::DynamicState::eLineWidth, vk::DynamicState::eDepthBias,
                                  vk::DynamicState::eBlendConstants,
                                  vk::DynamicState::eStencilReference};
    config.SetDefaults();
    EXPECT_EQ(
        config.dynamicStateEnables,
        (std::vector<vk::DynamicState>{vk::DynamicState::eViewport, vk::DynamicState::eScissor}));
    EXPECT_EQ(config.multisampleInfo.rasterizationSamples, vk::SampleCountFlagBits::e4);
    EXPECT_EQ(config.rasterizationInfo.cullMode, vk::CullModeFlagBits::eFront);
    EXPECT_EQ(config.rasterizationInfo.frontFace, vk::FrontFace::eCounterClockwise);
    EXPECT_EQ(config.depthStencilInfo.depthCompareOp, vk::CompareOp::eLessOrEqual);
    EXPECT_FALSE(config.colorBlendAttachment.blendEnable);

    config.EnableAlphaBlend();
    EXPECT_TRUE(config.colorBlendAttachment.blendEnable);
    EXPECT_EQ(config.colorBlendAttachment.srcColorBlendFactor, vk::BlendFactor::eSrcAlpha);
    EXPECT_EQ(config.colorBlendAttachment.dstColorBlendFactor, vk::BlendFactor::eOneMinusSrcAlpha);
    EXPECT_EQ(config.colorBlendAttachment.srcAlphaBlendFactor, vk::BlendFactor::eOne);
    EXPECT_EQ(config.colorBlendAttachment.dstAlphaBlendFactor, vk::BlendFactor::eZero);
}

TEST(PipelineConfig, CommitPointsIntoTheConfigOnce)
{
    PipelineConfig config;
    config.SetDefaults();
    config.Commit();
    EXPECT_EQ(config.colorBlendInfo.attachmentCount, 1u);
    // Both pointers refer to members of this object, so a copy made after Commit would still point
    // into the original.
    EXPECT_EQ(config.colorBlendInfo.pAttachments, &config.colorBlendAttachment);
    EXPECT_EQ(config.dynamicStateInfo.dynamicStateCount, 2u);
    EXPECT_EQ(config.dynamicStateInfo.pDynamicStates, config.dynamicStateEnables.data());
    // A second Commit must throw std::runtime_error with exactly this text. No throw at all
    // reaches FAIL, and any other exception type escapes and fails the test.
    try {
        config.Commit();
        FAIL() << "committed twice";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Pipeline configuration set ahead of commit");
    }
}

} // namespace
} // namespace cvn
