// A Vulkan layer for end-to-end tests that makes a working GPU fail the way a
// real one can, so the program's handling of it can be watched from outside.
// Once the file that CVN_FAULT_PRESENT_LOST_WHEN names exists, every
// presentation is carried out and then reported as a lost device.
// Only the entry points the fault needs are intercepted; everything else goes
// straight to the next layer or the driver.
#include <vulkan/vk_layer.h>

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

constexpr const char* kTriggerVariable = "CVN_FAULT_PRESENT_LOST_WHEN";

// One instance and one device at a time is all a test program makes.
std::mutex gMutex;
PFN_vkGetInstanceProcAddr gNextInstanceProcAddr = nullptr;
PFN_vkGetDeviceProcAddr gNextDeviceProcAddr = nullptr;
PFN_vkQueuePresentKHR gNextQueuePresent = nullptr;

bool Triggered()
{
    const char* path = std::getenv(kTriggerVariable);
    struct stat info
    {
    };
    return path != nullptr && stat(path, &info) == 0;
}

// The next layer's entry points, from the loader's link in a create info's
// chain; the link is moved on for the layers below. Null without a link.
template <typename LinkInfo, typename CreateInfo>
auto TakeNextLayer(const CreateInfo* info, VkStructureType type)
{
    auto* link = static_cast<LinkInfo*>(const_cast<void*>(info->pNext));
    while (link != nullptr && !(link->sType == type && link->function == VK_LAYER_LINK_INFO)) {
        link = static_cast<LinkInfo*>(const_cast<void*>(link->pNext));
    }
    decltype(link->u.pLayerInfo) next = nullptr;
    if (link != nullptr) {
        next = link->u.pLayerInfo;
        link->u.pLayerInfo = next->pNext;
    }
    return next;
}

VKAPI_ATTR VkResult VKAPI_CALL QueuePresent(VkQueue queue, const VkPresentInfoKHR* info)
{
    const VkResult result = gNextQueuePresent(queue, info);
    return result == VK_SUCCESS && Triggered() ? VK_ERROR_DEVICE_LOST : result;
}

VKAPI_ATTR VkResult VKAPI_CALL CreateInstance(const VkInstanceCreateInfo* info,
                                              const VkAllocationCallbacks* allocator,
                                              VkInstance* instance)
{
    const auto* next = TakeNextLayer<VkLayerInstanceCreateInfo>(
        info, VK_STRUCTURE_TYPE_LOADER_INSTANCE_CREATE_INFO);
    if (next == nullptr) {
        return VK_ERROR_INITIALIZATION_FAILED;
    }
    auto create = reinterpret_cast<PFN_vkCreateInstance>(
        next->pfnNextGetInstanceProcAddr(nullptr, "vkCreateInstance"));
    {
        std::lock_guard lock(gMutex);
        gNextInstanceProcAddr = next->pfnNextGetInstanceProcAddr;
    }
    return create(info, allocator, instance);
}

VKAPI_ATTR VkResult VKAPI_CALL CreateDevice(VkPhysicalDevice physicalDevice,
                                            const VkDeviceCreateInfo* info,
                                            const VkAllocationCallbacks* allocator,
                                            VkDevice* device)
{
    const auto* next =
        TakeNextLayer<VkLayerDeviceCreateInfo>(info, VK_STRUCTURE_TYPE_LOADER_DEVICE_CREATE_INFO);
    if (next == nullptr) {
        return VK_ERROR_INITIALIZATION_FAILED;
    }
    auto create = reinterpret_cast<PFN_vkCreateDevice>(
        next->pfnNextGetInstanceProcAddr(nullptr, "vkCreateDevice"));
    const VkResult result = create(physicalDevice, info, allocator, device);
    if (result == VK_SUCCESS) {
        std::lock_guard lock(gMutex);
        gNextDeviceProcAddr = next->pfnNextGetDeviceProcAddr;
        gNextQueuePresent = reinterpret_cast<PFN_vkQueuePresentKHR>(
            next->pfnNextGetDeviceProcAddr(*device, "vkQueuePresentKHR"));
    }
    return result;
}

PFN_vkVoidFunction Intercepted(const char* name);

VKAPI_ATTR PFN_vkVoidFunction VKAPI_CALL GetDeviceProcAddr(VkDevice device, const char* name)
{
    if (PFN_vkVoidFunction own = Intercepted(name)) {
        return own;
    }
    std::lock_guard lock(gMutex);
    return gNextDeviceProcAddr != nullptr ? gNextDeviceProcAddr(device, name) : nullptr;
}

VKAPI_ATTR PFN_vkVoidFunction VKAPI_CALL GetInstanceProcAddr(VkInstance instance, const char* name)
{
    if (PFN_vkVoidFunction own = Intercepted(name)) {
        return own;
    }
    std::lock_guard lock(gMutex);
    return gNextInstanceProcAddr != nullptr ? gNextInstanceProcAddr(instance, name) : nullptr;
}

PFN_vkVoidFunction Intercepted(const char* name)
{
    struct Entry
    {
        const char* name;
        PFN_vkVoidFunction function;
    };
    static const Entry entries[] = {
        {"vkGetInstanceProcAddr", reinterpret_cast<PFN_vkVoidFunction>(&GetInstanceProcAddr)},
        {"vkGetDeviceProcAddr", reinterpret_cast<PFN_vkVoidFunction>(&GetDeviceProcAddr)},
        {"vkCreateInstance", reinterpret_cast<PFN_vkVoidFunction>(&CreateInstance)},
        {"vkCreateDevice", reinterpret_cast<PFN_vkVoidFunction>(&CreateDevice)},
        {"vkQueuePresentKHR", reinterpret_cast<PFN_vkVoidFunction>(&QueuePresent)},
    };
    for (const Entry& entry : entries) {
        if (std::strcmp(entry.name, name) == 0) {
            return entry.function;
        }
    }
    return nullptr;
}

} // namespace

extern "C" VKAPI_ATTR VkResult VKAPI_CALL
vkNegotiateLoaderLayerInterfaceVersion(VkNegotiateLayerInterface* version)
{
    if (version->loaderLayerInterfaceVersion > 2) {
        version->loaderLayerInterfaceVersion = 2;
    }
    version->pfnGetInstanceProcAddr = &GetInstanceProcAddr;
    version->pfnGetDeviceProcAddr = &GetDeviceProcAddr;
    version->pfnGetPhysicalDeviceProcAddr = nullptr;
    return VK_SUCCESS;
}
