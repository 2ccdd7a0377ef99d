#pragma once
// GPU memory for buffers and images. Every buffer or image gets a device memory
// object of its own (dedicated), which keeps this layer small and is plenty for
// the few hundred allocations the game makes. Thread-safe: the main thread and
// the load worker allocate at the same time.

#include <vulkan/vulkan.hpp>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

namespace cvn {

// How the memory will be used; picks the memory type together with the flags.
enum class MemoryUsage
{
    Auto,    // device-local unless the host maps it
    GpuOnly, // device-local, never mapped; lazily allocated where the resource
             // may be (transient attachments) and the device offers it
};

// Allocation flags, as the resource classes ask for them.
enum AllocationFlagBits : uint32_t
{
    AllocationDedicated = 0x1,             // always true here; accepted for clarity
    AllocationMapped = 0x4,                // persistently mapped for its whole life
    AllocationHostSequentialWrite = 0x400, // the host writes it front to back
    AllocationHostRandomAccess = 0x800,    // the host reads it back
};
using AllocationFlags = uint32_t;

struct AllocationCreateInfo
{
    AllocationFlags flags = 0;
    MemoryUsage usage = MemoryUsage::Auto;
    VkMemoryPropertyFlags requiredFlags = 0;
    VkMemoryPropertyFlags preferredFlags = 0;
    // Used only when the device enabled memory priority.
    float priority = 0.0f;
};

struct AllocationInfo
{
    VkDeviceMemory memory = VK_NULL_HANDLE;
    VkDeviceSize offset = 0;
    VkDeviceSize size = 0;
    uint32_t memoryType = 0;
    void* mappedData = nullptr;
};

struct VkeAllocation; // one device memory object and its mapping state
using VkeAllocationHandle = VkeAllocation*;

struct AllocatorCreateInfo
{
    vk::Instance instance;
    vk::PhysicalDevice physicalDevice;
    vk::Device device;
    bool bufferDeviceAddress = false;
    bool memoryPriority = false;
};

class VkeAllocator
{
public:
    explicit VkeAllocator(const AllocatorCreateInfo& info);
    ~VkeAllocator();
    VkeAllocator(const VkeAllocator&) = delete;
    VkeAllocator& operator=(const VkeAllocator&) = delete;

    // Throw the bindings' exception for the failing result, with
    // "vma::Allocator::createBuffer" / "vma::Allocator::createImage".
    void CreateBuffer(const VkBufferCreateInfo& bufferInfo, const AllocationCreateInfo& allocInfo,
                      VkBuffer* buffer, VkeAllocationHandle* allocation,
                      AllocationInfo* info = nullptr);
    void CreateImage(const VkImageCreateInfo& imageInfo, const AllocationCreateInfo& allocInfo,
                     VkImage* image, VkeAllocationHandle* allocation,
                     AllocationInfo* info = nullptr);
    // Null handles are ignored.
    void DestroyBuffer(VkBuffer buffer, VkeAllocationHandle allocation);
    void DestroyImage(VkImage image, VkeAllocationHandle allocation);

    // Counted: each Map needs an Unmap. A persistently mapped allocation stays mapped.
    void* Map(VkeAllocationHandle allocation);
    void Unmap(VkeAllocationHandle allocation);
    // Makes host writes visible to the device; nothing on coherent memory. The
    // range is widened to whole non-coherent atoms and kept inside the allocation.
    void Flush(VkeAllocationHandle allocation, VkDeviceSize offset, VkDeviceSize size);
    AllocationInfo GetInfo(VkeAllocationHandle allocation) const;

    // The memory type for the given type bits, or an exception when none fits.
    uint32_t FindMemoryType(uint32_t typeBits, const AllocationCreateInfo& info) const;

    // A JSON text with the allocation count and bytes per memory heap.
    std::string BuildStatsString(bool detailed) const;

private:
    VkeAllocationHandle Allocate(const VkMemoryRequirements& requirements,
                                 const AllocationCreateInfo& info, VkBuffer dedicatedBuffer,
                                 VkImage dedicatedImage, bool deviceAddress);
    void Free(VkeAllocationHandle allocation);
    // Memory for a new buffer or image, bound to it; on failure the object is
    // destroyed and the failure raised with message.
    VkeAllocationHandle AllocateFor(VkBuffer buffer, VkImage image,
                                    const AllocationCreateInfo& info, bool deviceAddress,
                                    const char* message);

    vk::Device device_;
    bool bufferDeviceAddress_;
    bool memoryPriority_;
    VkDeviceSize nonCoherentAtomSize_;
    VkPhysicalDeviceMemoryProperties memoryProperties_{};

    mutable std::mutex mutex_; // guards mapping counts and the statistics
    std::vector<uint64_t> heapBytes_;
    std::vector<uint64_t> heapAllocations_;
};

// The pure parts, exposed for tests.

// [offset, offset + size) widened to whole atoms and clamped to the allocation.
struct FlushRange
{
    VkDeviceSize offset;
    VkDeviceSize size;
};
FlushRange RoundFlushRange(VkDeviceSize offset, VkDeviceSize size, VkDeviceSize atom,
                           VkDeviceSize allocationSize);

// The best memory type of properties for the type bits and the request, or -1.
int32_t ChooseMemoryType(const VkPhysicalDeviceMemoryProperties& properties, uint32_t typeBits,
                         const AllocationCreateInfo& info);

} // namespace cvn
