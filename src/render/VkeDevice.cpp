#include "render/VkeDevice.h"

#include <SDL_vulkan.h>
#include <spdlog/spdlog.h>

#include <stdexcept>
#include <string>
#include <unordered_set>

namespace cvn {
namespace {

constexpr const char* kApplicationName = "Corvane";
constexpr uint32_t kApplicationVersion = VK_MAKE_VERSION(0, 4, 0);

} // namespace

VkeDevice::VkeDevice(VkeWindow& window) : window_(window)
{
    CreateInstance();
    try {
        CreateSurface();
    } catch (...) {
        instance_.destroy();
        throw;
    }
}

VkeDevice::~VkeDevice()
{
    instance_.destroySurfaceKHR(surface_);
    instance_.destroy();
}

void VkeDevice::CreateInstance()
{
    const uint32_t version = vk::enumerateInstanceVersion();
    spdlog::info("Vulkan API version detected (instance-level): {:d}.{:d}.{:d}",
                 VK_API_VERSION_MAJOR(version), VK_API_VERSION_MINOR(version),
                 VK_API_VERSION_PATCH(version));

    const std::vector<const char*> extensions = GetSdlInstanceExtensions();
    vk::ApplicationInfo app(kApplicationName, kApplicationVersion, kApplicationName,
                            kApplicationVersion, VK_API_VERSION_1_2);
    vk::InstanceCreateInfo info({}, &app, {}, extensions);
    instance_ = vk::createInstance(info);
    VULKAN_HPP_DEFAULT_DISPATCHER.init(instance_);
    try {
        CheckInstanceExtensions();
    } catch (...) {
        instance_.destroy();
        throw;
    }
}

std::vector<const char*> VkeDevice::GetSdlInstanceExtensions() const
{
    unsigned count = 0;
    if (!SDL_Vulkan_GetInstanceExtensions(window_.GetSdlWindow(), &count, nullptr)) {
        throw std::runtime_error("Failed to get Vulkan extension count from SDL");
    }
    std::vector<const char*> names(count, nullptr);
    if (!SDL_Vulkan_GetInstanceExtensions(window_.GetSdlWindow(), &count, names.data())) {
        throw std::runtime_error("Failed to get Vulkan extension list from SDL");
    }
    return names;
}

void VkeDevice::CheckInstanceExtensions() const
{
    std::unordered_set<std::string> offered;
    for (const vk::ExtensionProperties& e : vk::enumerateInstanceExtensionProperties()) {
        offered.insert(e.extensionName.data());
    }
    for (const char* name : GetSdlInstanceExtensions()) {
        if (offered.count(name) == 0) {
            throw std::runtime_error(std::string("Missing required Vulkan extension for SDL: ") +
                                     name);
        }
    }
}

void VkeDevice::CreateSurface()
{
    VkSurfaceKHR surface = VK_NULL_HANDLE;
    window_.CreateSurface(instance_, &surface);
    surface_ = surface;
}

} // namespace cvn
