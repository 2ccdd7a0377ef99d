/*
 * Derives the submission plan for one upload phase from whether transfer and graphics share a
 * queue family.
 */
#include "scene/LoadPlan.h"

namespace cvn {

LoadPhasePlan PlanLoadPhase(LoadPhase phase, bool sameFamily)
{
    // Textures are first read in the fragment shader and models at vertex input. This stage is the
    // release destination on one family and the acquire wait across families.
    const vk::PipelineStageFlags useStage = phase == LoadPhase::Textures
                                                ? vk::PipelineStageFlagBits::eFragmentShader
                                                : vk::PipelineStageFlagBits::eVertexInput;
    LoadPhasePlan plan;
    if (sameFamily) {
        plan.releaseStage = useStage;
        return plan;
    }
    plan.releaseStage = vk::PipelineStageFlagBits::eBottomOfPipe;
    plan.signalSemaphore = true;
    plan.acquireOnGraphics = true;
    plan.waitStage = useStage;
    plan.fencesWaited = 2;
    return plan;
}

} // namespace cvn
