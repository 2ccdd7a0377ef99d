/*
 * Brings up Vulkan for one window. It creates the instance with the extensions SDL requires,
 * creates the surface, takes the first physical device that passes evaluation, and then creates
 * the logical device, its queues, the memory allocator and a command pool. While devices are
 * evaluated, the memory-priority and pageable-memory flags are kept in members; device creation
 * and the allocator read them later. Destroy tears down in reverse order and is shared by a failed
 * constructor and the destructor. WaitIdle locks the queue mutexes before waiting on the device.
 */
#include "render/VkeDevice.h"

#include "core/UserFolders.h"

#include <SDL_vulkan.h>
#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <stdexcept>
#include <string>
#include <unordered_set>

namespace cvn {
namespace {

constexpr const char* kApplicationName = "Corvane";
constexpr uint32_t kApplicationVersion = VK_MAKE_VERSION(0, 4, 0);
constexpr float kQueuePriority = 1.0f;
// These two extensions are enabled only when the chosen device reports the matching feature.
constexpr const char* kMemoryPriorityExtension = "VK_EXT_memory_priority";
constexpr const char* kPageableMemoryExtension = "VK_EXT_pageable_device_local_memory";

} // namespace

void GetRequiredDeviceExtensions(std::vector<const char*>& extensions)
{
    // The required extensions are appended, so any optional ones already in the list stay ahead of
    // them.
    extensions.insert(extensions.end(), std::begin(kRequiredDeviceExtensions),
                      std::end(kRequiredDeviceExtensions));
}

VkeDevice::VkeDevice(VkeWindow& window) : window_(window)
{
    // The order matters. Device selection needs the surface to test present support, the allocator
    // needs the logical device, and the command pool reads queueFamilies_, which is set when the
    // logical device is created.
    try {
        CreateInstance();
        CreateSurface();
        std::vector<const char*> extensions = PickPhysicalDevice();
        CreateLogicalDevice(extensions);
        CreateAllocator();
        CreateCommandPool();
    } catch (...) {
        // Destroy releases only what the handle checks show was created, and the original
        // exception is then rethrown.
        Destroy();
        throw;
    }
}

VkeDevice::~VkeDevice()
{
    Destroy();
}

void VkeDevice::Destroy()
{
    // The command pool and the allocator depend on the device, so they go before it. Nulling the
    // handles makes a second call to Destroy do nothing.
    if (device_) {
        device_.destroyCommandPool(commandPool_);
        allocator_.reset();
        device_.destroy();
        device_ = nullptr;
    }
    if (instance_) {
        // The surface belongs to the instance, so it is destroyed first.
        instance_.destroySurfaceKHR(surface_);
        instance_.destroy();
        instance_ = nullptr;
    }
    transferQueue_.reset();
    graphicsQueue_.reset();
}

void VkeDevice::CreateInstance()
{
    const uint32_t version = vk::enumerateInstanceVersion();
    spdlog::info("Vulkan API version detected (instance-level): {:d}.{:d}.{:d}",
                 VK_API_VERSION_MAJOR(version), VK_API_VERSION_MINOR(version),
                 VK_API_VERSION_PATCH(version));

    const std::vector<const char*> extensions = GetSdlInstanceExtensions();
    // API 1.2 is requested, and the Vulkan 1.2 feature struct is queried and enabled later.
    vk::ApplicationInfo app(kApplicationName, kApplicationVersion, kApplicationName,
                            kApplicationVersion, VK_API_VERSION_1_2);
    vk::InstanceCreateInfo info({}, &app, {}, extensions);
    instance_ = vk::createInstance(info);
    // This loads instance-level entry points into the default dispatcher. Later calls that go
    // through it directly, such as the surface-support query in FindQueueFamilies, depend on this.
    VULKAN_HPP_DEFAULT_DISPATCHER.init(instance_);
    CheckInstanceExtensions();
}

std::vector<const char*> VkeDevice::GetSdlInstanceExtensions() const
{
    // SDL is called twice: first for the count, then to fill an array of that size.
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
    // Each name SDL asks for must appear among those the loader offers, otherwise the exception
    // names the first one that is missing.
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

SwapChainSupport VkeDevice::QuerySwapChainSupport(vk::PhysicalDevice physicalDevice) const
{
    return {physicalDevice.getSurfaceCapabilitiesKHR(surface_),
            physicalDevice.getSurfaceFormatsKHR(surface_),
            physicalDevice.getSurfacePresentModesKHR(surface_)};
}

QueueFamilyIndices VkeDevice::FindQueueFamilies(vk::PhysicalDevice physicalDevice) const
{
    const std::vector<vk::QueueFamilyProperties> properties =
        physicalDevice.getQueueFamilyProperties();
    // The properties are converted to the C struct for PlanQueueFamilies. The lambda tells it
    // whether each family can present to this surface.
    std::vector<VkQueueFamilyProperties> families(properties.begin(), properties.end());
    return PlanQueueFamilies(families, [&](uint32_t family) {
        VkBool32 supported = VK_FALSE;
        vk::resultCheck(static_cast<vk::Result>(
                            VULKAN_HPP_DEFAULT_DISPATCHER.vkGetPhysicalDeviceSurfaceSupportKHR(
                                physicalDevice, family, surface_, &supported)),
                        "Failed to get surface support");
        return supported == VK_TRUE;
    });
}

std::vector<std::string> VkeDevice::FindMissingExtensions(vk::PhysicalDevice physicalDevice) const
{
    std::vector<std::string> offered;
    for (const vk::ExtensionProperties& e : physicalDevice.enumerateDeviceExtensionProperties()) {
        offered.emplace_back(e.extensionName.data());
    }
    return cvn::FindMissingExtensions(offered);
}

DeviceEvaluation VkeDevice::EvaluateDevice(vk::PhysicalDevice physicalDevice)
{
    DeviceEvaluation e;
    const QueueFamilyIndices families = FindQueueFamilies(physicalDevice);
    e.queueFamiliesComplete = families.IsComplete();
    e.graphicsCanPresent = families.GraphicsCanPresent();
    e.missingExtensions = FindMissingExtensions(physicalDevice);
    const SwapChainSupport support = QuerySwapChainSupport(physicalDevice);
    // The swap chain is adequate when the surface offers at least one format and at least one
    // present mode.
    e.swapChainAdequate = !support.formats.empty() && !support.presentModes.empty();

    auto chain = physicalDevice.getFeatures2<
        vk::PhysicalDeviceFeatures2, vk::PhysicalDeviceMemoryPriorityFeaturesEXT,
        vk::PhysicalDevicePageableDeviceLocalMemoryFeaturesEXT,
        vk::PhysicalDeviceExtendedDynamicStateFeaturesEXT, vk::PhysicalDeviceVulkan12Features>();
    // The members are overwritten for each candidate. PickPhysicalDevice clears them after each
    // rejection, so once a device is picked they describe that device.
    memoryPriority_ = chain.get<vk::PhysicalDeviceMemoryPriorityFeaturesEXT>().memoryPriority;
    pageableDeviceLocalMemory_ = chain.get<vk::PhysicalDevicePageableDeviceLocalMemoryFeaturesEXT>()
                                     .pageableDeviceLocalMemory;
    const auto& core = chain.get<vk::PhysicalDeviceFeatures2>().features;
    const auto& v12 = chain.get<vk::PhysicalDeviceVulkan12Features>();
    e.samplerAnisotropy = core.samplerAnisotropy;
    e.scalarBlockLayout = v12.scalarBlockLayout;
    e.bufferDeviceAddress = v12.bufferDeviceAddress;
    e.shaderSampledImageArrayNonUniformIndexing = v12.shaderSampledImageArrayNonUniformIndexing;
    e.descriptorBindingPartiallyBound = v12.descriptorBindingPartiallyBound;
    e.extendedDynamicState =
        chain.get<vk::PhysicalDeviceExtendedDynamicStateFeaturesEXT>().extendedDynamicState;
    return e;
}

std::vector<const char*> VkeDevice::PickPhysicalDevice()
{
    const std::vector<vk::PhysicalDevice> devices = instance_.enumeratePhysicalDevices();
    spdlog::info("Vulkan-supported devices detected: {:d}", devices.size());
    for (size_t i = 0; i < devices.size(); ++i) {
        // Devices are numbered from 1 in the log.
        spdlog::info("{}", DescribeDevice(static_cast<int>(i + 1), devices[i].getProperties()));
    }
    // The first suitable device in enumeration order is taken; devices are not ranked.
    for (vk::PhysicalDevice candidate : devices) {
        const DeviceEvaluation evaluation = EvaluateDevice(candidate);
        if (evaluation.IsSuitable()) {
            physicalDevice_ = candidate;
            properties_ = candidate.getProperties();
            spdlog::info("Suitable Vulkan device found that meets the requirements: {}",
                         properties_.deviceName.data());
            std::vector<const char*> extensions;
            if (memoryPriority_) {
                extensions.push_back(kMemoryPriorityExtension);
            }
            if (pageableDeviceLocalMemory_) {
                extensions.push_back(kPageableMemoryExtension);
            }
            return extensions;
        }
        memoryPriority_ = false;
        pageableDeviceLocalMemory_ = false;
        for (const std::string& line :
             DescribeRejection(candidate.getProperties().deviceName.data(), evaluation)) {
            spdlog::info("{}", line);
        }
    }
    throw std::runtime_error(fmt::format(
        "Failed to find a suitable GPU. Please review the log files for details. They may be "
        "found in:\n\n{}",
        GetLogsFolder().string()));
}

void VkeDevice::CreateLogicalDevice(std::vector<const char*>& extensions)
{
    // The queue families are worked out again for the chosen device, because evaluation keeps only
    // the pass/fail results.
    const QueueFamilyIndices f = FindQueueFamilies(physicalDevice_);
    spdlog::info("Vulkan queue family indices - {}",
                 fmt::format("Graphics family: {:d}, Present family: {:d}, Transfer family: {:d}",
                             f.graphicsFamily, f.presentFamily, f.transferFamily));

    const std::vector<QueueRequest> requests = PlanQueueRequests(f);
    // There are two priorities, enough for a request of up to two queues from one family, as when
    // transfer has its own queue in the graphics family.
    const std::vector<float> priorities(2, kQueuePriority);
    std::vector<vk::DeviceQueueCreateInfo> queueInfos;
    for (const QueueRequest& r : requests) {
        queueInfos.push_back(vk::DeviceQueueCreateInfo({}, r.family, r.count, priorities.data()));
    }

    vk::PhysicalDeviceFeatures2 core;
    core.features.samplerAnisotropy = VK_TRUE;
    vk::PhysicalDeviceMemoryPriorityFeaturesEXT memoryPriority(VK_TRUE);
    vk::PhysicalDevicePageableDeviceLocalMemoryFeaturesEXT pageable(VK_TRUE);
    vk::PhysicalDeviceExtendedDynamicStateFeaturesEXT dynamicState(VK_TRUE);
    vk::PhysicalDeviceVulkan12Features v12;
    v12.shaderSampledImageArrayNonUniformIndexing = VK_TRUE;
    v12.descriptorBindingPartiallyBound = VK_TRUE;
    v12.scalarBlockLayout = VK_TRUE;
    v12.bufferDeviceAddress = VK_TRUE;
    // tail always points at the last pNext in the chain, so optional features are linked in only
    // when supported. For example, with memory priority supported but pageable memory not, the
    // chain is core, then memory priority, then dynamic state, then the Vulkan 1.2 features.
    void** tail = &core.pNext;
    if (memoryPriority_) {
        *tail = &memoryPriority;
        tail = &memoryPriority.pNext;
    }
    if (pageableDeviceLocalMemory_) {
        *tail = &pageable;
        tail = &pageable.pNext;
    }
    *tail = &dynamicState;
    dynamicState.pNext = &v12;

    GetRequiredDeviceExtensions(extensions);
    // Features are passed through pNext as a Features2 chain, so pEnabledFeatures has to stay
    // null, as Vulkan requires when the features struct is chained.
    vk::DeviceCreateInfo info({}, queueInfos, {}, extensions, nullptr, &core);
    device_ = physicalDevice_.createDevice(info);
    // The dispatcher is loaded again with the device so that device-level functions are called
    // directly.
    VULKAN_HPP_DEFAULT_DISPATCHER.init(device_);

    graphicsQueue_ = std::make_shared<VkeLockedQueue>(device_.getQueue(f.graphicsFamily, 0));
    // Sharing one VkeLockedQueue object means one mutex guards both uses. WaitIdle compares these
    // pointers to avoid locking that mutex twice.
    if (f.transferSharesGraphicsQueue) {
        transferQueue_ = graphicsQueue_;
    } else {
        // A separate transfer queue in the graphics family is queue 1, because queue 0 there is
        // the graphics queue.
        const uint32_t index = f.transferFamily == f.graphicsFamily ? 1 : 0;
        transferQueue_ =
            std::make_shared<VkeLockedQueue>(device_.getQueue(f.transferFamily, index));
    }
    // This is stored only after the device and queues exist. CreateCommandPool reads
    // graphicsFamily from it.
    queueFamilies_ = f;
}

void VkeDevice::CreateAllocator()
{
    allocator_ = std::make_unique<VkeAllocator>(
        AllocatorCreateInfo{instance_, physicalDevice_, device_, true, memoryPriority_});
}

void VkeDevice::CreateCommandPool()
{
    // Command buffers from this pool are short-lived and can be reset one at a time. The pool can
    // be used only on the graphics family.
    commandPool_ = device_.createCommandPool(
        vk::CommandPoolCreateInfo(vk::CommandPoolCreateFlagBits::eTransient |
                                      vk::CommandPoolCreateFlagBits::eResetCommandBuffer,
                                  queueFamilies_.graphicsFamily));
}

void VkeDevice::WaitIdle()
{
    // Waiting for the device idle requires that no other thread is using any queue at the same
    // time. Graphics is always locked before transfer, and a shared queue is locked only once.
    std::unique_lock graphics(graphicsQueue_->Mutex());
    std::unique_lock<std::mutex> transfer;
    if (transferQueue_ != graphicsQueue_) {
        transfer = std::unique_lock(transferQueue_->Mutex());
    }
    device_.waitIdle();
}

} // namespace cvn
