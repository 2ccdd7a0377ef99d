#pragma once
// The choice of a GPU and of its queues, as pure decisions over what a device
// reports, so that they can be checked against made-up devices.

#include <vulkan/vulkan.h>

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace cvn {

// The device extensions every GPU must offer, in the order they are enabled.
inline constexpr const char* kRequiredDeviceExtensions[] = {"VK_KHR_swapchain",
                                                            "VK_EXT_extended_dynamic_state"};

struct QueueFamilyIndices
{
    uint32_t graphicsFamily = 0;
    uint32_t presentFamily = 0;
    uint32_t transferFamily = 0;
    bool hasGraphics = false;
    bool hasPresent = false;
    bool hasTransfer = false;
    // Uploads use the graphics queue itself (one family with a single queue).
    bool transferSharesGraphicsQueue = false;

    bool IsComplete() const { return hasGraphics && hasPresent && hasTransfer; }
    // Frames are presented through the graphics queue, so its family must present.
    bool GraphicsCanPresent() const
    {
        return hasGraphics && hasPresent && graphicsFamily == presentFamily;
    }
};

// canPresent(i) tells whether family i can present to the window's surface.
// A family that does both graphics and presentation is preferred; otherwise the
// last qualifying family before both kinds were seen is taken for each.
QueueFamilyIndices PlanQueueFamilies(std::span<const VkQueueFamilyProperties> families,
                                     const std::function<bool(uint32_t)>& canPresent);

struct QueueRequest
{
    uint32_t family;
    uint32_t count;
};
// The queues device creation asks for; no family appears twice.
std::vector<QueueRequest> PlanQueueRequests(const QueueFamilyIndices& families);

struct DeviceEvaluation
{
    bool queueFamiliesComplete = false;
    bool graphicsCanPresent = false;
    bool swapChainAdequate = false;
    bool samplerAnisotropy = false;
    bool scalarBlockLayout = false;
    bool bufferDeviceAddress = false;
    bool shaderSampledImageArrayNonUniformIndexing = false;
    bool descriptorBindingPartiallyBound = false;
    bool extendedDynamicState = false;
    std::vector<std::string> missingExtensions; // ascending byte order

    bool IsSuitable() const;
};

// The required extensions the device does not offer, in ascending byte order.
std::vector<std::string> FindMissingExtensions(std::span<const std::string> offered);

// The log lines that explain why a device was turned down, heading first.
std::vector<std::string> DescribeRejection(std::string_view deviceName,
                                           const DeviceEvaluation& evaluation);
// "  Device #n: name (type, Vulkan API Version: a.b.c, Vendor Driver Version: 0x...)"
std::string DescribeDevice(int number, const VkPhysicalDeviceProperties& properties);

} // namespace cvn
