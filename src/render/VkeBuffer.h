#pragma once
// One GPU buffer: host-visible and persistently mapped (uniform and staging
// buffers) or device-local and filled by a copy (vertex and index buffers).

#include "render/VkeDevice.h"

namespace cvn {

class VkeBuffer
{
public:
    // instanceCount instances of instanceSize bytes, each starting on a multiple
    // of minOffsetAlignment (a power of two; 0: packed).
    VkeBuffer(VkeDevice& device, vk::DeviceSize instanceSize, uint32_t instanceCount,
              vk::BufferUsageFlags usage, vk::MemoryPropertyFlags memoryProperties,
              vk::DeviceSize minOffsetAlignment, AllocationFlags allocationFlags);
    // A staging buffer of byteSize bytes.
    VkeBuffer(VkeDevice& device, vk::DeviceSize byteSize, vk::BufferUsageFlags usage,
              vk::MemoryPropertyFlags memoryProperties, AllocationFlags allocationFlags);
    ~VkeBuffer();
    VkeBuffer(const VkeBuffer&) = delete;
    VkeBuffer& operator=(const VkeBuffer&) = delete;

    // With VK_WHOLE_SIZE copies the whole size to the start (the offset is
    // ignored). The caller stays inside the buffer and writes mapped buffers only.
    void WriteToBuffer(const void* data, vk::DeviceSize size = VK_WHOLE_SIZE,
                       vk::DeviceSize offset = 0);
    void WriteToIndex(const void* data, uint32_t index);
    void Flush(vk::DeviceSize size = VK_WHOLE_SIZE, vk::DeviceSize offset = 0);
    vk::DescriptorBufferInfo DescriptorInfo(vk::DeviceSize size = VK_WHOLE_SIZE,
                                            vk::DeviceSize offset = 0) const;
    vk::DescriptorBufferInfo DescriptorInfoForIndex(uint32_t index) const;
    vk::BufferMemoryBarrier MakeBarrier(vk::AccessFlags source, vk::AccessFlags destination,
                                        uint32_t sourceFamily, uint32_t destinationFamily) const;
    void RecordCopyTo(VkeBuffer& destination, vk::CommandBuffer commands,
                      vk::DeviceSize byteCount) const;
    void RecordCopyToImage(vk::Image image, vk::ImageLayout layout,
                           std::span<const vk::BufferImageCopy> regions,
                           vk::CommandBuffer commands) const;

    vk::Buffer GetBuffer() const { return buffer_; }
    void* GetMappedMemory() const { return mapped_; }
    vk::DeviceSize GetBufferSize() const { return bufferSize_; }
    vk::DeviceSize GetWholeSize() const { return wholeSize_; }
    vk::DeviceSize GetInstanceSize() const { return instanceSize_; }
    vk::DeviceSize GetAlignmentSize() const { return alignmentSize_; }
    uint32_t GetInstanceCount() const { return instanceCount_; }

    // instanceSize rounded up to a multiple of alignment (a power of two; 0: as is).
    static vk::DeviceSize AlignedSize(vk::DeviceSize instanceSize, vk::DeviceSize alignment);

private:
    void Create();

    VkeAllocator& allocator_;
    VkeDevice& device_;
    void* mapped_ = nullptr;
    VkBuffer buffer_ = VK_NULL_HANDLE;
    VkeAllocationHandle allocation_ = nullptr;
    vk::DeviceSize bufferSize_;
    vk::DeviceSize wholeSize_;
    uint32_t instanceCount_;
    vk::DeviceSize instanceSize_;
    vk::DeviceSize alignmentSize_;
    vk::BufferUsageFlags usage_;
    vk::MemoryPropertyFlags memoryProperties_;
    AllocationFlags allocationFlags_;
    AllocationInfo allocationInfo_;
};

} // namespace cvn
