#pragma once
// The swap chain's choices as pure functions of what the surface and the GPU
// offer: surface format, present mode, extent, image count and sample count.

#include <vulkan/vulkan.hpp>

#include <span>
#include <string>

namespace cvn {

inline constexpr uint32_t MaxFramesInFlight = 2;

// B8G8R8A8_SRGB with SRGB_NONLINEAR when offered, else the first entry.
vk::SurfaceFormatKHR ChooseSurfaceFormat(std::span<const vk::SurfaceFormatKHR> formats);

struct PresentModeChoice
{
    vk::PresentModeKHR mode;
    std::string logText;
};
// The desired mode when offered, else FIFO; with the "Present mode: ..." log text.
PresentModeChoice ChoosePresentMode(std::span<const vk::PresentModeKHR> modes,
                                    vk::PresentModeKHR desired);

// The current extent, or the requested one clamped to the surface's limits when
// the surface lets the swap chain decide.
vk::Extent2D ChooseExtent(const vk::SurfaceCapabilitiesKHR& capabilities, vk::Extent2D requested);

// One more than the minimum, within the maximum (0: no maximum).
uint32_t ChooseImageCount(const vk::SurfaceCapabilitiesKHR& capabilities);

// value clamped to [low, high], the maximum winning when low > high.
uint32_t ClampExtentAxis(uint32_t value, uint32_t low, uint32_t high);

struct SampleCountChoice
{
    vk::SampleCountFlagBits samples;
    bool loweredFromRequest;
};
// The requested count when supported, else the next lower supported power of
// two. Throws std::runtime_error "Unable to determine a valid sample count
// value" when not even 1 is supported.
SampleCountChoice ChooseSampleCount(uint32_t requested, vk::SampleCountFlags supported);

} // namespace cvn
