#pragma once
// How a load job's two upload phases are submitted: on one queue family the
// transfer batch alone; across families the transfer batch releases the
// resources and signals a semaphore that a graphics batch, which acquires
// them, waits for. Plain data, so both paths are tested on any GPU.

#include <vulkan/vulkan.hpp>

#include <cstdint>

namespace cvn {

enum class LoadPhase
{
    Textures,
    Models
};

struct LoadPhasePlan
{
    // Destination stage of the release barrier after the copies.
    vk::PipelineStageFlags releaseStage;
    // The transfer batch signals the semaphore (across families only).
    bool signalSemaphore = false;
    // A graphics batch acquires the resources, waiting at waitStage.
    bool acquireOnGraphics = false;
    vk::PipelineStageFlags waitStage;
    // Fences the host waits for: the transfer fence, and the graphics one.
    std::uint32_t fencesWaited = 1;
};

[[nodiscard]] LoadPhasePlan PlanLoadPhase(LoadPhase phase, bool sameFamily);

} // namespace cvn
