/*
 * Gives every buffer or image its own VkDeviceMemory. CreateBuffer and CreateImage create the
 * object, and AllocateFor reads its requirements and calls Allocate. Allocate picks a type with
 * ChooseMemoryType's scoring, chains the optional allocate structs, and counts bytes and
 * allocations per heap under mutex_. Map, Unmap and GetInfo share a per-allocation map count under
 * the same mutex. Flush widens ranges with RoundFlushRange. DestroyBuffer and DestroyImage undo
 * the creation through Free.
 */
#include "render/VkeAllocator.h"

#include <fmt/format.h>

#include <algorithm>
#include <bit>

namespace cvn {

struct VkeAllocation
{
    // mapCount counts outstanding Map calls. mapped is non-null exactly while that count is above
    // 0.
    VkDeviceMemory memory = VK_NULL_HANDLE;
    VkDeviceSize size = 0;
    uint32_t memoryType = 0;
    uint32_t heap = 0;
    bool coherent = false;
    bool persistent = false;
    uint32_t mapCount = 0;
    void* mapped = nullptr;
};

namespace {

// Any one of these flags means the host touches the memory, so host-visible memory becomes
// required.
constexpr AllocationFlags kHostAccessFlags =
    AllocationMapped | AllocationHostSequentialWrite | AllocationHostRandomAccess;

void ThrowResult(VkResult result, const char* message)
{
    vk::resultCheck(static_cast<vk::Result>(result), message);
}

struct TypePreference
{
    VkMemoryPropertyFlags required;
    VkMemoryPropertyFlags preferred;
    VkMemoryPropertyFlags avoided;
};

TypePreference PreferenceFor(const AllocationCreateInfo& info)
{
    // The caller's required and preferred flags are kept, and the usage-based bits are added on
    // top.
    TypePreference p{info.requiredFlags, info.preferredFlags, 0};
    const bool hostAccess = (info.flags & kHostAccessFlags) != 0;
    if (info.usage == MemoryUsage::GpuOnly) {
        // Only transient attachments may take lazily allocated memory (the
        // allowed types say so); a tiled GPU then backs them with none at all.
        p.preferred |=
            VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT | VK_MEMORY_PROPERTY_LAZILY_ALLOCATED_BIT;
        p.avoided |= VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT;
    } else if (hostAccess) {
        p.required |= VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT;
        if (info.flags & AllocationHostRandomAccess) {
            p.preferred |= VK_MEMORY_PROPERTY_HOST_CACHED_BIT;
        } else {
            // Uncached memory suits front-to-back writes. Reads need the cache.
            p.avoided |= VK_MEMORY_PROPERTY_HOST_CACHED_BIT;
        }
    } else {
        // Neither GPU-only nor host access: device-local is preferred, and host-visible is only
        // avoided, not forbidden.
        p.preferred |= VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT;
        p.avoided |= VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT;
    }
    return p;
}

} // namespace

FlushRange RoundFlushRange(VkDeviceSize offset, VkDeviceSize size, VkDeviceSize atom,
                           VkDeviceSize allocationSize)
{
    // An atom of 0 becomes 1, which keeps the divisions valid.
    atom = std::max<VkDeviceSize>(atom, 1);
    offset = std::min(offset, allocationSize);
    const VkDeviceSize end =
        size == VK_WHOLE_SIZE ? allocationSize : std::min(allocationSize, offset + size);
    // For example, with atom 64, offset 70, size 10 and allocation 256: end 80, start 64, rounded
    // end 128. That gives {64, 64}.
    const VkDeviceSize start = offset / atom * atom;
    VkDeviceSize roundedEnd = (end + atom - 1) / atom * atom;
    // With allocation 250, offset 200 and size 40: end 240 rounds to 256, past 250. That gives
    // {192, VK_WHOLE_SIZE}.
    if (roundedEnd > allocationSize) {
        // The rest of the allocation; Vulkan accepts a range ending at its end.
        return {start, VK_WHOLE_SIZE};
    }
    return {start, roundedEnd - start};
}

int32_t ChooseMemoryType(const VkPhysicalDeviceMemoryProperties& properties, uint32_t typeBits,
                         const AllocationCreateInfo& info)
{
    const TypePreference p = PreferenceFor(info);
    int32_t best = -1;
    int bestScore = 0;
    for (uint32_t i = 0; i < properties.memoryTypeCount; ++i) {
        const VkMemoryPropertyFlags flags = properties.memoryTypes[i].propertyFlags;
        // Types outside typeBits, or missing any required flag, are skipped. When none remain, -1
        // is returned.
        if ((typeBits & (1u << i)) == 0 || (flags & p.required) != p.required) {
            continue;
        }
        // Preferred bits weigh double the avoided ones. For GPU-only memory, device-local scores
        // 2, device-local plus host-visible scores 1, and device-local plus lazily allocated
        // scores 4.
        const int score = 2 * std::popcount(flags & p.preferred) - std::popcount(flags & p.avoided);
        // Strict > keeps the lowest index on equal scores.
        if (best < 0 || score > bestScore) {
            best = static_cast<int32_t>(i);
            bestScore = score;
        }
    }
    return best;
}

VkeAllocator::VkeAllocator(const AllocatorCreateInfo& info)
    : device_(info.device), bufferDeviceAddress_(info.bufferDeviceAddress),
      memoryPriority_(info.memoryPriority)
{
    memoryProperties_ = info.physicalDevice.getMemoryProperties();
    nonCoherentAtomSize_ = info.physicalDevice.getProperties().limits.nonCoherentAtomSize;
    // Indexed by each memory type's heapIndex. The vectors are sized once, so heap counts never
    // grow.
    heapBytes_.assign(memoryProperties_.memoryHeapCount, 0);
    heapAllocations_.assign(memoryProperties_.memoryHeapCount, 0);
}

VkeAllocator::~VkeAllocator() = default;

uint32_t VkeAllocator::FindMemoryType(uint32_t typeBits, const AllocationCreateInfo& info) const
{
    const int32_t type = ChooseMemoryType(memoryProperties_, typeBits, info);
    if (type < 0) {
        ThrowResult(VK_ERROR_FEATURE_NOT_PRESENT, "No memory type fits the allocation");
    }
    return static_cast<uint32_t>(type);
}

VkeAllocationHandle VkeAllocator::Allocate(const VkMemoryRequirements& requirements,
                                           const AllocationCreateInfo& info,
                                           VkBuffer dedicatedBuffer, VkImage dedicatedImage,
                                           bool deviceAddress)
{
    const uint32_t type = FindMemoryType(requirements.memoryTypeBits, info);

    VkMemoryDedicatedAllocateInfo dedicated{};
    dedicated.sType = VK_STRUCTURE_TYPE_MEMORY_DEDICATED_ALLOCATE_INFO;
    dedicated.buffer = dedicatedBuffer;
    dedicated.image = dedicatedImage;
    VkMemoryAllocateFlagsInfo flagsInfo{};
    flagsInfo.sType = VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_FLAGS_INFO;
    flagsInfo.flags = VK_MEMORY_ALLOCATE_DEVICE_ADDRESS_BIT;
    VkMemoryPriorityAllocateInfoEXT priority{};
    priority.sType = VK_STRUCTURE_TYPE_MEMORY_PRIORITY_ALLOCATE_INFO_EXT;
    // Vulkan takes priorities only in [0, 1].
    priority.priority = std::clamp(info.priority, 0.0f, 1.0f);

    VkMemoryAllocateInfo allocate{};
    allocate.sType = VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO;
    allocate.allocationSize = requirements.size;
    allocate.memoryTypeIndex = type;
    // tail points at the pNext of the last struct in the chain, so each optional struct is
    // appended after it. The dedicated info is always first. The local structs only need to live
    // until vkAllocateMemory returns.
    const void** tail = &allocate.pNext;
    *tail = &dedicated;
    tail = &dedicated.pNext;
    // The device-address flag needs both the buffer's usage and the device feature.
    if (deviceAddress && bufferDeviceAddress_) {
        *tail = &flagsInfo;
        tail = &flagsInfo.pNext;
    }
    if (memoryPriority_) {
        *tail = &priority;
    }

    VkDeviceMemory memory = VK_NULL_HANDLE;
    VkResult result =
        VULKAN_HPP_DEFAULT_DISPATCHER.vkAllocateMemory(device_, &allocate, nullptr, &memory);
    // A failed vkAllocateMemory returns null rather than throwing, so the result code is lost
    // here. AllocateFor turns the null into an out-of-device-memory exception.
    if (result != VK_SUCCESS) {
        return nullptr;
    }
    auto* allocation = new VkeAllocation;
    allocation->memory = memory;
    allocation->size = requirements.size;
    allocation->memoryType = type;
    allocation->heap = memoryProperties_.memoryTypes[type].heapIndex;
    allocation->coherent = (memoryProperties_.memoryTypes[type].propertyFlags &
                            VK_MEMORY_PROPERTY_HOST_COHERENT_BIT) != 0;
    {
        std::lock_guard lock(mutex_);
        heapBytes_[allocation->heap] += allocation->size;
        heapAllocations_[allocation->heap] += 1;
    }
    if (info.flags & AllocationMapped) {
        // Map brings mapCount to 1 here, so the caller gets the pointer through GetInfo.
        allocation->persistent = true;
        try {
            Map(allocation);
        } catch (...) {
            // The caller never sees the allocation, so it cannot free it.
            Free(allocation);
            throw;
        }
    }
    return allocation;
}

void VkeAllocator::Free(VkeAllocationHandle allocation)
{
    // Unmaps whatever the map count, so memory is never freed while mapped.
    if (allocation->mapped != nullptr) {
        VULKAN_HPP_DEFAULT_DISPATCHER.vkUnmapMemory(device_, allocation->memory);
    }
    VULKAN_HPP_DEFAULT_DISPATCHER.vkFreeMemory(device_, allocation->memory, nullptr);
    {
        std::lock_guard lock(mutex_);
        heapBytes_[allocation->heap] -= allocation->size;
        heapAllocations_[allocation->heap] -= 1;
    }
    delete allocation;
}

VkeAllocationHandle VkeAllocator::AllocateFor(VkBuffer buffer, VkImage image,
                                              const AllocationCreateInfo& info, bool deviceAddress,
                                              const char* message)
{
    const auto& d = VULKAN_HPP_DEFAULT_DISPATCHER;
    // Exactly one of buffer and image is expected to be non-null; the lambda destroys whichever
    // was passed.
    auto destroy = [&] {
        if (buffer != VK_NULL_HANDLE) {
            d.vkDestroyBuffer(device_, buffer, nullptr);
        } else {
            d.vkDestroyImage(device_, image, nullptr);
        }
    };
    VkMemoryRequirements requirements{};
    if (buffer != VK_NULL_HANDLE) {
        d.vkGetBufferMemoryRequirements(device_, buffer, &requirements);
    } else {
        d.vkGetImageMemoryRequirements(device_, image, &requirements);
    }
    // Each path that fails destroys the new object before the error leaves, since the caller has
    // no handle to it yet.
    VkeAllocationHandle memory = nullptr;
    try {
        memory = Allocate(requirements, info, buffer, image, deviceAddress);
    } catch (...) {
        destroy();
        throw;
    }
    if (memory == nullptr) {
        destroy();
        ThrowResult(VK_ERROR_OUT_OF_DEVICE_MEMORY, message);
    }
    // The memory is dedicated, so the object binds at offset 0.
    const VkResult bound = buffer != VK_NULL_HANDLE
                               ? d.vkBindBufferMemory(device_, buffer, memory->memory, 0)
                               : d.vkBindImageMemory(device_, image, memory->memory, 0);
    if (bound != VK_SUCCESS) {
        // The object is destroyed before its memory is freed.
        destroy();
        Free(memory);
        ThrowResult(bound, message);
    }
    return memory;
}

void VkeAllocator::CreateBuffer(const VkBufferCreateInfo& bufferInfo,
                                const AllocationCreateInfo& allocInfo, VkBuffer* buffer,
                                VkeAllocationHandle* allocation, AllocationInfo* info)
{
    constexpr const char* kMessage = "vma::Allocator::createBuffer";
    VkBuffer created = VK_NULL_HANDLE;
    ThrowResult(
        VULKAN_HPP_DEFAULT_DISPATCHER.vkCreateBuffer(device_, &bufferInfo, nullptr, &created),
        kMessage);
    // The device-address allocate flag is requested only when the buffer's usage asks for device
    // addresses.
    const bool deviceAddress = (bufferInfo.usage & VK_BUFFER_USAGE_SHADER_DEVICE_ADDRESS_BIT) != 0;
    *allocation = AllocateFor(created, VK_NULL_HANDLE, allocInfo, deviceAddress, kMessage);
    *buffer = created;
    if (info != nullptr) {
        *info = GetInfo(*allocation);
    }
}

void VkeAllocator::CreateImage(const VkImageCreateInfo& imageInfo,
                               const AllocationCreateInfo& allocInfo, VkImage* image,
                               VkeAllocationHandle* allocation, AllocationInfo* info)
{
    constexpr const char* kMessage = "vma::Allocator::createImage";
    VkImage created = VK_NULL_HANDLE;
    ThrowResult(VULKAN_HPP_DEFAULT_DISPATCHER.vkCreateImage(device_, &imageInfo, nullptr, &created),
                kMessage);
    *allocation = AllocateFor(VK_NULL_HANDLE, created, allocInfo, false, kMessage);
    *image = created;
    if (info != nullptr) {
        *info = GetInfo(*allocation);
    }
}

void VkeAllocator::DestroyBuffer(VkBuffer buffer, VkeAllocationHandle allocation)
{
    if (buffer != VK_NULL_HANDLE) {
        VULKAN_HPP_DEFAULT_DISPATCHER.vkDestroyBuffer(device_, buffer, nullptr);
    }
    if (allocation != nullptr) {
        Free(allocation);
    }
}

void VkeAllocator::DestroyImage(VkImage image, VkeAllocationHandle allocation)
{
    if (image != VK_NULL_HANDLE) {
        VULKAN_HPP_DEFAULT_DISPATCHER.vkDestroyImage(device_, image, nullptr);
    }
    if (allocation != nullptr) {
        Free(allocation);
    }
}

void* VkeAllocator::Map(VkeAllocationHandle allocation)
{
    std::lock_guard lock(mutex_);
    // Only the first Map maps the whole allocation. Later calls return the same pointer and raise
    // the count.
    if (allocation->mapCount == 0) {
        void* data = nullptr;
        ThrowResult(VULKAN_HPP_DEFAULT_DISPATCHER.vkMapMemory(device_, allocation->memory, 0,
                                                              VK_WHOLE_SIZE, 0, &data),
                    "vma::Allocator::mapMemory");
        allocation->mapped = data;
    }
    ++allocation->mapCount;
    return allocation->mapped;
}

void VkeAllocator::Unmap(VkeAllocationHandle allocation)
{
    std::lock_guard lock(mutex_);
    // An Unmap without a matching Map is ignored rather than letting the count wrap.
    if (allocation->mapCount == 0) {
        return;
    }
    if (--allocation->mapCount == 0) {
        VULKAN_HPP_DEFAULT_DISPATCHER.vkUnmapMemory(device_, allocation->memory);
        allocation->mapped = nullptr;
    }
}

void VkeAllocator::Flush(VkeAllocationHandle allocation, VkDeviceSize offset, VkDeviceSize size)
{
    // Coherent memory needs no flush, and an empty range does nothing.
    if (allocation->coherent || size == 0) {
        return;
    }
    const FlushRange range = RoundFlushRange(offset, size, nonCoherentAtomSize_, allocation->size);
    VkMappedMemoryRange mapped{};
    mapped.sType = VK_STRUCTURE_TYPE_MAPPED_MEMORY_RANGE;
    mapped.memory = allocation->memory;
    mapped.offset = range.offset;
    mapped.size = range.size;
    ThrowResult(VULKAN_HPP_DEFAULT_DISPATCHER.vkFlushMappedMemoryRanges(device_, 1, &mapped),
                "vma::Allocator::flushAllocation");
}

AllocationInfo VkeAllocator::GetInfo(VkeAllocationHandle allocation) const
{
    std::lock_guard lock(mutex_);
    // The offset is always 0, since each allocation is a whole memory object.
    return {allocation->memory, 0, allocation->size, allocation->memoryType, allocation->mapped};
}

std::string VkeAllocator::BuildStatsString(bool detailed) const
{
    std::lock_guard lock(mutex_);
    uint64_t bytes = 0;
    uint64_t count = 0;
    std::string heaps;
    for (size_t i = 0; i < heapBytes_.size(); ++i) {
        bytes += heapBytes_[i];
        count += heapAllocations_[i];
        if (detailed) {
            // Each heap gives its size from the device properties, plus the live allocation count
            // and bytes.
            heaps +=
                fmt::format("{}\"Heap {}\": {{\"Size\": {}, \"Allocations\": {}, \"Bytes\": {}}}",
                            i == 0 ? "" : ", ", i, memoryProperties_.memoryHeaps[i].size,
                            heapAllocations_[i], heapBytes_[i]);
        }
    }
    // The shape is {"Total": {"Allocations": n, "Bytes": b}}, plus a "Heaps" object when detailed
    // is set.
    std::string text =
        fmt::format("{{\"Total\": {{\"Allocations\": {}, \"Bytes\": {}}}", count, bytes);
    if (detailed) {
        text += fmt::format(", \"Heaps\": {{{}}}", heaps);
    }
    return text + "}";
}

} // namespace cvn
