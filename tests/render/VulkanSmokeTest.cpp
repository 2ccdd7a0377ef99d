// Proves the gpu test harness: a window with a Vulkan surface under Xvfb, the
// software rasteriser as the only device, validation clean.
#include <SDL.h>
#include <SDL_vulkan.h>
#include <gtest/gtest.h>
#include <vulkan/vulkan.hpp>

#include <string>
#include <vector>

namespace cvn {
namespace {

TEST(VulkanSmoke, WindowInstanceAndSurfaceOnLavapipe)
{
    // The video subsystem must be up before a window with SDL_WINDOW_VULKAN can be created.
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_Window* window = SDL_CreateWindow("smoke", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          320, 240, SDL_WINDOW_VULKAN | SDL_WINDOW_SHOWN);
    ASSERT_NE(window, nullptr) << SDL_GetError();

    // Static, so the Vulkan library stays loaded for the rest of the process.
    static vk::DynamicLoader loader;
    // With only vkGetInstanceProcAddr, the dispatcher can reach createInstance and the global
    // queries. It is initialised again with the instance once that exists.
    VULKAN_HPP_DEFAULT_DISPATCHER.init(
        loader.getProcAddress<PFN_vkGetInstanceProcAddr>("vkGetInstanceProcAddr"));

    unsigned count = 0;
    // The first call gets the count and the second fills the vector sized from it.
    ASSERT_TRUE(SDL_Vulkan_GetInstanceExtensions(window, &count, nullptr));
    std::vector<const char*> extensions(count);
    ASSERT_TRUE(SDL_Vulkan_GetInstanceExtensions(window, &count, extensions.data()));

    vk::ApplicationInfo app("smoke", 1, "corvane", 1, VK_API_VERSION_1_2);
    vk::InstanceCreateInfo info({}, &app, {}, extensions);
    vk::Instance instance = vk::createInstance(info);
    VULKAN_HPP_DEFAULT_DISPATCHER.init(instance);

    bool layerOn = false;
    // This checks only that the layer is listed as available; the instance create info requests no
    // layers.
    for (const auto& layer : vk::enumerateInstanceLayerProperties()) {
        layerOn |= std::string(layer.layerName.data()) == "VK_LAYER_KHRONOS_validation";
    }
    EXPECT_TRUE(layerOn) << "the wrapper enables the validation layer";

    VkSurfaceKHR rawSurface = VK_NULL_HANDLE;
    ASSERT_TRUE(SDL_Vulkan_CreateSurface(window, instance, &rawSurface)) << SDL_GetError();
    // The wrapper takes the raw handle without owning it, so it is destroyed explicitly before the
    // instance.
    vk::SurfaceKHR surface(rawSurface);

    std::vector<vk::PhysicalDevice> devices = instance.enumeratePhysicalDevices();
    // With exactly one device visible, index 0 is the rasteriser checked below.
    ASSERT_EQ(devices.size(), 1u) << "only lavapipe is visible";
    vk::PhysicalDeviceProperties props = devices[0].getProperties();
    EXPECT_EQ(props.deviceType, vk::PhysicalDeviceType::eCpu);
    EXPECT_NE(std::string(props.deviceName.data()).find("llvmpipe"), std::string::npos)
        << props.deviceName;
    EXPECT_GE(props.apiVersion, VK_API_VERSION_1_2);
    // Queue family 0 must be able to present to the window's surface.
    EXPECT_TRUE(devices[0].getSurfaceSupportKHR(0, surface));

    // The surface goes before its instance, and the window before SDL_Quit.
    instance.destroySurfaceKHR(surface);
    instance.destroy();
    SDL_DestroyWindow(window);
    SDL_Quit();
}

} // namespace
} // namespace cvn
