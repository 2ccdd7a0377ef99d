/*
 * Wraps one Vulkan buffer holding instanceCount equal instances, each placed at a stride rounded
 * up to minOffsetAlignment. Its memory comes from the device's CreateBuffer with Auto usage. When
 * AllocationMapped is asked for, the mapped pointer is kept for WriteToBuffer and WriteToIndex,
 * and Flush passes through to the allocator. The index-based methods turn an instance number into
 * stride-based offsets for writes and descriptors. The recording methods add barriers and copies
 * to command buffers the caller owns.
 */
#include "render/VkeBuffer.h"

#include <cstring>

namespace cvn {

vk::DeviceSize VkeBuffer::AlignedSize(vk::DeviceSize instanceSize, vk::DeviceSize alignment)
{
    // The mask form works only for power-of-two alignments. For example, 20 with alignment 16
    // gives 32, and alignment 0 leaves the size unchanged.
    return alignment > 0 ? (instanceSize + alignment - 1) & ~(alignment - 1) : instanceSize;
}

VkeBuffer::VkeBuffer(VkeDevice& device, vk::DeviceSize instanceSize, uint32_t instanceCount,
                     vk::BufferUsageFlags usage, vk::MemoryPropertyFlags memoryProperties,
                     vk::DeviceSize minOffsetAlignment, AllocationFlags allocationFlags)
    : allocator_(device.GetAllocator()), device_(device),
      bufferSize_(AlignedSize(instanceSize, minOffsetAlignment) * instanceCount),
      wholeSize_(instanceSize * instanceCount), instanceCount_(instanceCount),
      instanceSize_(instanceSize), alignmentSize_(AlignedSize(instanceSize, minOffsetAlignment)),
      usage_(usage), memoryProperties_(memoryProperties), allocationFlags_(allocationFlags)
{
    Create();
}

VkeBuffer::VkeBuffer(VkeDevice& device, vk::DeviceSize byteSize, vk::BufferUsageFlags usage,
                     vk::MemoryPropertyFlags memoryProperties, AllocationFlags allocationFlags)
    : allocator_(device.GetAllocator()), device_(device), bufferSize_(byteSize),
      wholeSize_(byteSize), instanceCount_(1), instanceSize_(byteSize), alignmentSize_(0),
      usage_(usage), memoryProperties_(memoryProperties), allocationFlags_(allocationFlags)
{
    Create();
}

void VkeBuffer::Create()
{
    device_.CreateBuffer(bufferSize_, usage_, memoryProperties_, &buffer_, &allocation_,
                         allocationFlags_, &allocationInfo_, MemoryUsage::Auto);
    // A mapped pointer is taken only for persistently mapped buffers. WriteToBuffer needs it.
    if (allocationFlags_ & AllocationMapped) {
        mapped_ = allocationInfo_.mappedData;
    }
}

VkeBuffer::~VkeBuffer()
{
    mapped_ = nullptr;
    // Freeing the allocation also unmaps it, so no separate Unmap is needed.
    allocator_.DestroyBuffer(buffer_, allocation_);
}

void VkeBuffer::WriteToBuffer(const void* data, vk::DeviceSize size, vk::DeviceSize offset)
{
    if (size == VK_WHOLE_SIZE) {
        // VK_WHOLE_SIZE copies wholeSize_ bytes, the unpadded instance total, from the start of
        // the buffer.
        std::memcpy(mapped_, data, wholeSize_);
    } else {
        std::memcpy(static_cast<char*>(mapped_) + offset, data, size);
    }
}

void VkeBuffer::WriteToIndex(const void* data, uint32_t index)
{
    // Only instanceSize_ bytes are written, so the alignment padding after each instance is left
    // untouched.
    WriteToBuffer(data, instanceSize_, index * alignmentSize_);
}

void VkeBuffer::Flush(vk::DeviceSize size, vk::DeviceSize offset)
{
    allocator_.Flush(allocation_, offset, size);
}

vk::DescriptorBufferInfo VkeBuffer::DescriptorInfo(vk::DeviceSize size, vk::DeviceSize offset) const
{
    return {buffer_, offset, size};
}

vk::DescriptorBufferInfo VkeBuffer::DescriptorInfoForIndex(uint32_t index) const
{
    return DescriptorInfo(alignmentSize_, index * alignmentSize_);
}

vk::BufferMemoryBarrier VkeBuffer::MakeBarrier(vk::AccessFlags source, vk::AccessFlags destination,
                                               uint32_t sourceFamily,
                                               uint32_t destinationFamily) const
{
    // Covers the whole buffer, padding included.
    return {source, destination, sourceFamily, destinationFamily, buffer_, 0, bufferSize_};
}

void VkeBuffer::RecordCopyTo(VkeBuffer& destination, vk::CommandBuffer commands,
                             vk::DeviceSize byteCount) const
{
    // Copies from offset 0 to offset 0. byteCount must fit both buffers.
    commands.copyBuffer(buffer_, destination.buffer_, vk::BufferCopy(0, 0, byteCount));
}

void VkeBuffer::RecordCopyToImage(vk::Image image, vk::ImageLayout layout,
                                  std::span<const vk::BufferImageCopy> regions,
                                  vk::CommandBuffer commands) const
{
    commands.copyBufferToImage(buffer_, image, layout, static_cast<uint32_t>(regions.size()),
                               regions.data());
}

} // namespace cvn
