#pragma once
// What every render system gets for one recorded frame.

#include "render/VkeDeletionQueue.h"
#include "scene/RenderCamera.h"
#include "scene/Views.h"

#include <cstdint>

namespace cvn {

struct FrameInfo
{
    std::uint32_t frameIndex = 0;
    VkeDeletionQueue* deletionQueue = nullptr;
    vk::CommandBuffer commands;
    const ViewRecord* view = nullptr;
    const RenderCamera* camera = nullptr;
    vk::DescriptorSet sceneSet;
};

} // namespace cvn
