#include "app/VulkanLoader.h"

#include <SDL.h>
#include <SDL_vulkan.h>
#include <spdlog/spdlog.h>
#include <vulkan/vulkan.hpp>

#include <stdexcept>

namespace cvn {

void LoadVulkanLibrary()
{
    // Opened at run time, never linked: a missing loader is reported here
    // instead of stopping the program before main. SDL opens it (or the library
    // that SDL_VULKAN_LIBRARY names), so the window's surface comes from the
    // same library. The load is never undone, so the library stays open.
    const bool loaded = SDL_Vulkan_LoadLibrary(nullptr) == 0;
    auto getInstanceProcAddr =
        loaded ? reinterpret_cast<PFN_vkGetInstanceProcAddr>(SDL_Vulkan_GetVkGetInstanceProcAddr())
               : nullptr;
    if (getInstanceProcAddr == nullptr) {
        spdlog::error("SDL: Failed to load the Vulkan library: {}", SDL_GetError());
        throw std::runtime_error("Failed to load vulkan library!");
    }
    VULKAN_HPP_DEFAULT_DISPATCHER.init(getInstanceProcAddr);
}

} // namespace cvn
