/*
 * Picks swap-chain settings from what the surface and device offer, falling back when the wish
 * cannot be met. It covers format, present mode (with a line of text saying which mode was
 * chosen), extent, image count and sample count.
 */
#include "render/SwapChainChoices.h"

#include <algorithm>
#include <bit>
#include <stdexcept>

namespace cvn {
namespace {

constexpr uint32_t kSurfaceDecidesExtent = 0xFFFFFFFF;

const char* PresentModeName(vk::PresentModeKHR mode)
{
    switch (mode) {
    case vk::PresentModeKHR::eImmediate:
        return "Immediate";
    case vk::PresentModeKHR::eMailbox:
        return "Mailbox";
    case vk::PresentModeKHR::eFifo:
        return "V-Sync (FIFO)";
    case vk::PresentModeKHR::eFifoRelaxed:
        return "FIFO Relaxed";
    case vk::PresentModeKHR::eSharedDemandRefresh:
        return "Shared Demand Refresh";
    case vk::PresentModeKHR::eSharedContinuousRefresh:
        return "Shared Continuous Refresh";
    default:
        return "Unknown";
    }
}

} // namespace

vk::SurfaceFormatKHR ChooseSurfaceFormat(std::span<const vk::SurfaceFormatKHR> formats)
{
    for (const vk::SurfaceFormatKHR& f : formats) {
        if (f.format == vk::Format::eB8G8R8A8Srgb &&
            f.colorSpace == vk::ColorSpaceKHR::eSrgbNonlinear) {
            return f;
        }
    }
    if (formats.empty()) {
        throw std::runtime_error("The window surface offers no formats");
    }
    return formats.front();
}

PresentModeChoice ChoosePresentMode(std::span<const vk::PresentModeKHR> modes,
                                    vk::PresentModeKHR desired)
{
    const bool offered = std::find(modes.begin(), modes.end(), desired) != modes.end();
    // FIFO is the fallback because Vulkan requires every surface to offer it.
    const vk::PresentModeKHR mode = offered ? desired : vk::PresentModeKHR::eFifo;
    std::string text = std::string("Present mode: ") + PresentModeName(mode);
    if (mode != desired) {
        text += " (Desired present mode is not supported)";
    }
    return {mode, text};
}

uint32_t ClampExtentAxis(uint32_t value, uint32_t low, uint32_t high)
{
    return std::min(std::max(value, low), high);
}

vk::Extent2D ChooseExtent(const vk::SurfaceCapabilitiesKHR& c, vk::Extent2D requested)
{
    // This special width means the surface leaves the size to the swap chain; any other value is
    // the surface's size and must be used as is.
    if (c.currentExtent.width != kSurfaceDecidesExtent) {
        return c.currentExtent;
    }
    // For example, 3000×1000 requested with a maximum of 2560×1440 gives 2560×1000.
    return {ClampExtentAxis(requested.width, c.minImageExtent.width, c.maxImageExtent.width),
            ClampExtentAxis(requested.height, c.minImageExtent.height, c.maxImageExtent.height)};
}

uint32_t ChooseImageCount(const vk::SurfaceCapabilitiesKHR& c)
{
    // One above the minimum, where a maxImageCount of 0 means no upper limit. Minimum 2 and
    // maximum 3 gives 3; minimum 3 and maximum 3 also gives 3.
    const uint32_t count = c.minImageCount + 1;
    return c.maxImageCount != 0 && count > c.maxImageCount ? c.maxImageCount : count;
}

SampleCountChoice ChooseSampleCount(uint32_t requested, vk::SampleCountFlags supported)
{
    // Rounds down to a power of two, since the SampleCountFlagBits values are the counts
    // themselves, then halves until a supported count is found. Requested 6 with only 1 and 2
    // supported gives 2, flagged as lowered. Requested 6 with 4 supported gives 4, unflagged,
    // because start is 4. Requested 0 skips the loop and throws.
    const uint32_t start = std::bit_floor(requested);
    for (uint32_t s = start; s >= 1; s /= 2) {
        const auto bit = static_cast<vk::SampleCountFlagBits>(s);
        if (supported & bit) {
            return {bit, s != start};
        }
    }
    throw std::runtime_error("Unable to determine a valid sample count value");
}

} // namespace cvn
