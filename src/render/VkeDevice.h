#pragma once
// The one Vulkan context: instance and window surface, the chosen GPU, the
// logical device with its graphics and transfer queue objects, the memory
// allocator and the graphics-family command pool of the main thread.

#include "render/DeviceSelection.h"
#include "render/VkeAllocator.h"
#include "render/VkeQueue.h"
#include "render/VkeWindow.h"

#include <vulkan/vulkan.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace cvn {

struct SwapChainSupport
{
    vk::SurfaceCapabilitiesKHR capabilities;
    std::vector<vk::SurfaceFormatKHR> formats;
    std::vector<vk::PresentModeKHR> presentModes;
};

// The access masks and stages of one supported image layout transition.
struct LayoutTransition
{
    vk::ImageAspectFlags aspect;
    vk::AccessFlags sourceAccess;
    vk::AccessFlags destinationAccess;
    vk::PipelineStageFlags sourceStage;
    vk::PipelineStageFlags destinationStage;
};
// Nothing for a pair of layouts the program never needs.
std::optional<LayoutTransition> FindLayoutTransition(vk::ImageLayout oldLayout,
                                                     vk::ImageLayout newLayout, vk::Format format);

class VkeDevice
{
public:
    explicit VkeDevice(VkeWindow& window);
    ~VkeDevice();
    VkeDevice(const VkeDevice&) = delete;
    VkeDevice& operator=(const VkeDevice&) = delete;

    vk::Instance GetInstance() const { return instance_; }
    vk::SurfaceKHR GetSurface() const { return surface_; }
    vk::PhysicalDevice GetPhysicalDevice() const { return physicalDevice_; }
    vk::Device GetDevice() const { return device_; }
    VkeAllocator& GetAllocator() const { return *allocator_; }
    vk::CommandPool GetCommandPool() const { return commandPool_; }
    const QueueFamilyIndices& GetQueueFamilies() const { return queueFamilies_; }
    // The transfer queue is the graphics queue object itself when uploads share it.
    std::shared_ptr<VkeQueue> GetGraphicsQueue() const { return graphicsQueue_; }
    std::shared_ptr<VkeQueue> GetTransferQueue() const { return transferQueue_; }
    const vk::PhysicalDeviceProperties& GetProperties() const { return properties_; }
    bool HasMemoryPriority() const { return memoryPriority_; }
    bool HasPageableDeviceLocalMemory() const { return pageableDeviceLocalMemory_; }
    VkeWindow& GetWindow() const { return window_; }

    // SDL's instance extensions for the window, in SDL's order.
    std::vector<const char*> GetSdlInstanceExtensions() const;
    SwapChainSupport QuerySwapChainSupport(vk::PhysicalDevice physicalDevice) const;
    QueueFamilyIndices FindQueueFamilies(vk::PhysicalDevice physicalDevice) const;

    // Waits until the device is idle while holding every queue object's lock,
    // so that the load worker cannot submit meanwhile.
    void WaitIdle();

    // Resource helpers.
    vk::Format FindSupportedFormat(std::span<const vk::Format> candidates, vk::ImageTiling tiling,
                                   vk::FormatFeatureFlags features) const;
    void CreateBuffer(vk::DeviceSize size, vk::BufferUsageFlags usage,
                      vk::MemoryPropertyFlags properties, VkBuffer* buffer,
                      VkeAllocationHandle* allocation, AllocationFlags flags = 0,
                      AllocationInfo* info = nullptr, MemoryUsage usageHint = MemoryUsage::Auto);
    void CreateImage(const vk::ImageCreateInfo& info, vk::MemoryPropertyFlags properties,
                     VkImage* image, VkeAllocationHandle* allocation,
                     MemoryUsage usageHint = MemoryUsage::Auto,
                     std::optional<float> priority = std::nullopt);
    vk::CommandBuffer BeginSingleTimeCommands();
    void EndSingleTimeCommands(vk::CommandBuffer commands, bool waitForIdle = true);
    // Begins a one-shot command buffer, has record fill it, submits it and waits
    // until the graphics queue is idle. The buffer is freed on every path, also
    // when record throws.
    void RecordSingleTimeCommands(const std::function<void(vk::CommandBuffer)>& record);
    void EndAndSubmit(vk::CommandBuffer commands, vk::Fence fence, vk::Semaphore waitSemaphore,
                      vk::PipelineStageFlags waitStages);
    void FreeCommandBuffer(vk::CommandBuffer commands);
    void CopyBufferToImage(vk::Buffer buffer, vk::Image image, uint32_t width, uint32_t height,
                           uint32_t mipLevel, uint32_t layerCount);
    // Throws std::invalid_argument "Unsupported image memory layout transition"
    // for a pair outside the table.
    void TransitionImageLayout(vk::Image image, vk::Format format, vk::ImageLayout oldLayout,
                               vk::ImageLayout newLayout, uint32_t mipLevels, uint32_t layerCount);

private:
    void CreateInstance();
    void CheckInstanceExtensions() const;
    void CreateSurface();
    std::vector<const char*> PickPhysicalDevice();
    DeviceEvaluation EvaluateDevice(vk::PhysicalDevice physicalDevice);
    std::vector<std::string> FindMissingExtensions(vk::PhysicalDevice physicalDevice) const;
    void CreateLogicalDevice(std::vector<const char*>& extensions);
    void CreateAllocator();
    void CreateCommandPool();
    void Destroy();

    vk::Instance instance_;
    vk::PhysicalDevice physicalDevice_;
    std::unique_ptr<VkeAllocator> allocator_;
    VkeWindow& window_;
    vk::CommandPool commandPool_;
    vk::Device device_;
    vk::SurfaceKHR surface_;
    QueueFamilyIndices queueFamilies_;
    // Both locked: a device-wide wait holds their locks (see WaitIdle).
    std::shared_ptr<VkeLockedQueue> graphicsQueue_;
    std::shared_ptr<VkeLockedQueue> transferQueue_;
    vk::PhysicalDeviceProperties properties_;
    bool memoryPriority_ = false;
    bool pageableDeviceLocalMemory_ = false;
};

// Appends the extensions every GPU must offer.
void GetRequiredDeviceExtensions(std::vector<const char*>& extensions);

} // namespace cvn
