#pragma once
// What the Vulkan backend needs of the program's window: its SDL handle, its
// surface, its size and whether it was resized since the last swap-chain build.

#include <SDL.h>
#include <vulkan/vulkan.h>

namespace cvn {

class VkeWindow
{
public:
    virtual ~VkeWindow() = default;
    virtual SDL_Window* GetSdlWindow() const = 0;
    // Throws std::runtime_error when SDL cannot create the surface.
    virtual void CreateSurface(VkInstance instance, VkSurfaceKHR* surface) = 0;
    virtual int GetWidth() const = 0;
    virtual int GetHeight() const = 0;
    virtual bool WasResized() const = 0;
    virtual void ResetResizedFlag() = 0;
};

} // namespace cvn
