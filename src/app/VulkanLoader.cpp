#include "app/VulkanLoader.h"

#include <vulkan/vulkan.hpp>

namespace cvn {

void LoadVulkanLibrary()
{
    // Opened on first use, closed at process exit.
    static vk::DynamicLoader loader;
    auto getInstanceProcAddr =
        loader.getProcAddress<PFN_vkGetInstanceProcAddr>("vkGetInstanceProcAddr");
    VULKAN_HPP_DEFAULT_DISPATCHER.init(getInstanceProcAddr);
}

} // namespace cvn
