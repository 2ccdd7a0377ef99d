#pragma once
// The one Vulkan context: the instance with the extensions SDL needs for the
// window, and the window's surface.

#include "render/VkeWindow.h"

#include <vulkan/vulkan.hpp>

#include <vector>

namespace cvn {

class VkeDevice
{
public:
    explicit VkeDevice(VkeWindow& window);
    ~VkeDevice();
    VkeDevice(const VkeDevice&) = delete;
    VkeDevice& operator=(const VkeDevice&) = delete;

    vk::Instance GetInstance() const { return instance_; }
    vk::SurfaceKHR GetSurface() const { return surface_; }
    VkeWindow& GetWindow() const { return window_; }

    // SDL's instance extensions for the window, in SDL's order.
    std::vector<const char*> GetSdlInstanceExtensions() const;

private:
    void CreateInstance();
    void CheckInstanceExtensions() const;
    void CreateSurface();

    VkeWindow& window_;
    vk::Instance instance_;
    vk::SurfaceKHR surface_;
};

} // namespace cvn
