/*
 * Checks PlanLoadPhase for textures and models with one queue family and with two. With one
 * family, the transfer batch releases at the consuming stage (fragment shader or vertex input) and
 * needs no semaphore, no graphics acquire and one fence. With two families, it releases at bottom
 * of pipe, signals a semaphore, and has the graphics queue acquire at the consuming stage after
 * waiting on two fences.
 */
#include "scene/LoadPlan.h"

#include <gtest/gtest.h>

namespace cvn {
namespace {

using Stage = vk::PipelineStageFlagBits;

TEST(LoadPlan, OneFamilySubmitsTheTransferBatchAlone)
{
    for (const auto& [phase, stage] : {std::pair{LoadPhase::Textures, Stage::eFragmentShader},
                                       std::pair{LoadPhase::Models, Stage::eVertexInput}}) {
        const LoadPhasePlan plan = PlanLoadPhase(phase, true);
        EXPECT_EQ(plan.releaseStage, vk::PipelineStageFlags(stage));
        EXPECT_FALSE(plan.signalSemaphore);
        EXPECT_FALSE(plan.acquireOnGraphics);
        EXPECT_EQ(plan.fencesWaited, 1u);
    }
}

TEST(LoadPlan, TwoFamiliesHandTheResourcesOver)
{
    for (const auto& [phase, stage] : {std::pair{LoadPhase::Textures, Stage::eFragmentShader},
                                       std::pair{LoadPhase::Models, Stage::eVertexInput}}) {
        const LoadPhasePlan plan = PlanLoadPhase(phase, false);
        EXPECT_EQ(plan.releaseStage, vk::PipelineStageFlags(Stage::eBottomOfPipe));
        EXPECT_TRUE(plan.signalSemaphore);
        EXPECT_TRUE(plan.acquireOnGraphics);
        EXPECT_EQ(plan.waitStage, vk::PipelineStageFlags(stage));
        EXPECT_EQ(plan.fencesWaited, 2u);
    }
}

} // namespace
} // namespace cvn
