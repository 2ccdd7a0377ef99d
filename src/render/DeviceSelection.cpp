/*
 * Decides which queue families a GPU uses and how many queues to ask for. It also judges a device
 * against the required features and extensions, and writes the log lines about devices.
 * PlanQueueFamilies picks the families and PlanQueueRequests turns that choice into per-family
 * queue counts. The evaluation and description functions work on flags gathered elsewhere, and
 * Vulkan is reached only through the canPresent callback.
 */
#include "render/DeviceSelection.h"

#include <fmt/format.h>
#include <vulkan/vulkan.hpp>

#include <set>

namespace cvn {
namespace {

// A family that serves both graphics and transfer gives each its own queue only when it has at
// least this many queues.
constexpr uint32_t kQueuesForSharedFamily = 2;

// A family with zero queues is never usable, whatever its flags.
bool HasQueues(const VkQueueFamilyProperties& family, VkQueueFlags flags)
{
    return family.queueCount != 0 && (family.queueFlags & flags) == flags;
}

std::string MissingFeature(std::string_view name)
{
    return fmt::format("-- Missing support for feature \"{}\".", name);
}

} // namespace

QueueFamilyIndices PlanQueueFamilies(std::span<const VkQueueFamilyProperties> families,
                                     const std::function<bool(uint32_t)>& canPresent)
{
    QueueFamilyIndices f;
    // With no families nothing is found, and uploads are marked as sharing the graphics queue.
    if (families.empty()) {
        f.transferSharesGraphicsQueue = true;
        return f;
    }
    // Every family is asked, as the surface query is also the check that the
    // device can reach the surface at all.
    std::vector<bool> presents(families.size());
    for (uint32_t i = 0; i < families.size(); ++i) {
        presents[i] = canPresent(i);
    }
    // First choice: the lowest family that does graphics and can present, used for both roles.
    for (uint32_t i = 0; i < families.size(); ++i) {
        if (HasQueues(families[i], VK_QUEUE_GRAPHICS_BIT) && presents[i]) {
            f.graphicsFamily = f.presentFamily = i;
            f.hasGraphics = f.hasPresent = true;
            break;
        }
    }
    // Runs only when no single family did both. Each later match overwrites the earlier one, and
    // the loop ends once both kinds have been seen.
    for (uint32_t i = 0; i < families.size() && !(f.hasGraphics && f.hasPresent); ++i) {
        if (HasQueues(families[i], VK_QUEUE_GRAPHICS_BIT)) {
            f.graphicsFamily = i;
            f.hasGraphics = true;
        }
        if (families[i].queueCount != 0 && presents[i]) {
            f.presentFamily = i;
            f.hasPresent = true;
        }
    }
    // The first transfer-capable family other than the graphics family gets its own queue. When no
    // graphics family was found, graphicsFamily is still 0, so family 0 is passed over.
    for (uint32_t j = 0; j < families.size(); ++j) {
        if (HasQueues(families[j], VK_QUEUE_TRANSFER_BIT) && j != f.graphicsFamily) {
            f.transferFamily = j;
            f.hasTransfer = true;
            f.transferSharesGraphicsQueue = false;
            return f;
        }
    }
    // Otherwise transfer goes through the graphics family. A family with 16 queues yields a second
    // queue; a family with a single queue means both roles share it.
    f.transferFamily = f.graphicsFamily;
    f.hasTransfer = f.hasGraphics;
    f.transferSharesGraphicsQueue =
        !(f.hasGraphics && families[f.graphicsFamily].queueCount >= kQueuesForSharedFamily);
    return f;
}

std::vector<QueueRequest> PlanQueueRequests(const QueueFamilyIndices& f)
{
    std::vector<QueueRequest> requests;
    // There are three cases: one shared queue, two queues from one family, or one queue from each
    // of two families. With graphics 0, transfer 1 and present 2 the result is {0,1}, {1,1},
    // {2,1}.
    if (f.transferSharesGraphicsQueue) {
        requests.push_back({f.graphicsFamily, 1});
    } else if (f.transferFamily == f.graphicsFamily) {
        requests.push_back({f.graphicsFamily, kQueuesForSharedFamily});
    } else {
        requests.push_back({f.graphicsFamily, 1});
        requests.push_back({f.transferFamily, 1});
    }
    // Presentation gets its own request only when its family is not already being asked for.
    if (f.presentFamily != f.graphicsFamily && f.presentFamily != f.transferFamily) {
        requests.push_back({f.presentFamily, 1});
    }
    return requests;
}

bool DeviceEvaluation::IsSuitable() const
{
    return queueFamiliesComplete && graphicsCanPresent && swapChainAdequate && samplerAnisotropy &&
           scalarBlockLayout && bufferDeviceAddress && shaderSampledImageArrayNonUniformIndexing &&
           descriptorBindingPartiallyBound && extendedDynamicState && missingExtensions.empty();
}

std::vector<std::string> FindMissingExtensions(std::span<const std::string> offered)
{
    // The set sorts the names and removes duplicates, which gives the ascending byte order callers
    // rely on.
    std::set<std::string> missing(std::begin(kRequiredDeviceExtensions),
                                  std::end(kRequiredDeviceExtensions));
    for (const std::string& name : offered) {
        missing.erase(name);
    }
    return {missing.begin(), missing.end()};
}

std::vector<std::string> DescribeRejection(std::string_view deviceName, const DeviceEvaluation& e)
{
    std::vector<std::string> lines{
        fmt::format("Device \"{}\" does not meet the necessary requirements:", deviceName)};
    // The presentation line appears only when the queue families are complete, since otherwise the
    // missing-queue line already covers it.
    if (!e.queueFamiliesComplete) {
        lines.emplace_back(
            "-- Missing support for a minimum of one graphics queue and one transfer queue.");
    } else if (!e.graphicsCanPresent) {
        lines.emplace_back("-- The graphics queue family cannot present to the window surface.");
    }
    if (!e.swapChainAdequate) {
        lines.emplace_back("-- Inadequate support for requested surface formats or present modes.");
    }
    if (!e.missingExtensions.empty()) {
        lines.emplace_back("-- Missing support for the following extensions:");
        for (const std::string& name : e.missingExtensions) {
            lines.push_back(fmt::format("  -- {}", name));
        }
    }
    // Feature lines follow this fixed order, after the queue, swap chain and extension lines.
    const std::pair<bool, const char*> features[] = {
        {e.samplerAnisotropy, "samplerAnisotropy"},
        {e.scalarBlockLayout, "scalarBlockLayout"},
        {e.bufferDeviceAddress, "bufferDeviceAddress"},
        {e.shaderSampledImageArrayNonUniformIndexing, "shaderSampledImageArrayNonUniformIndexing"},
        {e.descriptorBindingPartiallyBound, "descriptorBindingPartiallyBound"},
        {e.extendedDynamicState, "extendedDynamicState"},
    };
    for (auto [present, name] : features) {
        if (!present) {
            lines.push_back(MissingFeature(name));
        }
    }
    return lines;
}

std::string DescribeDevice(int number, const VkPhysicalDeviceProperties& p)
{
    // The driver version is printed raw as eight uppercase hex digits; the API version is split
    // into major, minor and patch.
    return fmt::format(
        "  Device #{:d}: {} ({}, Vulkan API Version: {:d}.{:d}.{:d}, Vendor Driver Version: "
        "0x{:08X})",
        number, p.deviceName, vk::to_string(static_cast<vk::PhysicalDeviceType>(p.deviceType)),
        VK_API_VERSION_MAJOR(p.apiVersion), VK_API_VERSION_MINOR(p.apiVersion),
        VK_API_VERSION_PATCH(p.apiVersion), p.driverVersion);
}

} // namespace cvn
