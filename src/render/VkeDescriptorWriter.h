#pragma once
// Collects the writes of one descriptor set, allocates the set and updates it
// in one call. The writer keeps its own copies of the infos, so callers may
// pass temporaries. An image without a view or sampler is never written: it is
// replaced by the missing image when one is given, and refused otherwise.

#include "render/VkeDescriptorAllocator.h"
#include "render/VkeDescriptorSetLayout.h"

#include <deque>
#include <span>
#include <vector>

namespace cvn {

class VkeDescriptorWriter
{
public:
    VkeDescriptorWriter(const VkeDescriptorSetLayout& layout, VkeDescriptorAllocator& allocator);

    // What empty images are replaced with; it must itself be complete.
    VkeDescriptorWriter& SetMissingImage(const vk::DescriptorImageInfo& image);

    // Each write starts at array element 0 of the binding. A binding the layout
    // lacks, or more descriptors than the binding holds, throws std::out_of_range.
    VkeDescriptorWriter& WriteBuffer(uint32_t binding, const vk::DescriptorBufferInfo& info);
    VkeDescriptorWriter& WriteImage(uint32_t binding, const vk::DescriptorImageInfo& info);
    // An empty list writes nothing.
    VkeDescriptorWriter& WriteImages(uint32_t binding,
                                     std::span<const vk::DescriptorImageInfo> infos);

    // Allocates a set of the layout and writes it.
    vk::DescriptorSet Build();
    void Overwrite(vk::DescriptorSet set);

private:
    // Throws std::out_of_range unless the binding exists and holds count descriptors.
    void CheckBinding(uint32_t binding, size_t count) const;
    // A write of the binding's type, starting at array element 0.
    vk::WriteDescriptorSet& AddWrite(uint32_t binding, uint32_t count);

    const VkeDescriptorSetLayout& layout_;
    VkeDescriptorAllocator& allocator_;
    std::vector<vk::WriteDescriptorSet> writes_;
    // Deques keep the copies where the writes point while more are added.
    std::deque<vk::DescriptorBufferInfo> bufferInfos_;
    std::deque<std::vector<vk::DescriptorImageInfo>> imageInfos_;
    vk::DescriptorImageInfo missingImage_;
};

// Whether descriptor writes may use the image: it has a view and a sampler.
bool IsCompleteImage(const vk::DescriptorImageInfo& image);

} // namespace cvn
