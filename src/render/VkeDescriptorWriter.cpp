/*
 * Records descriptor writes for one layout. Each write is checked against the layout's binding
 * numbers and counts before it is stored. Buffer and image infos are copied into deques so the
 * pointers held by the stored writes stay valid. Build allocates a set with the layout's variable
 * count and applies every stored write. Overwrite can apply the same writes to any further set.
 */
#include "render/VkeDescriptorWriter.h"

#include <fmt/format.h>

#include <stdexcept>

namespace cvn {

bool IsCompleteImage(const vk::DescriptorImageInfo& image)
{
    // Both a view and a sampler are required, so an image info without a sampler counts as
    // incomplete even when it has a view.
    return image.imageView && image.sampler;
}

VkeDescriptorWriter::VkeDescriptorWriter(const VkeDescriptorSetLayout& layout,
                                         VkeDescriptorAllocator& allocator)
    : layout_(layout), allocator_(allocator)
{
    writes_.reserve(layout.GetBindings().size());
}

VkeDescriptorWriter& VkeDescriptorWriter::SetMissingImage(const vk::DescriptorImageInfo& image)
{
    // Checking here means WriteImages only has to check that a missing image was set, not what it
    // contains.
    if (!IsCompleteImage(image)) {
        throw std::invalid_argument("The missing image of a descriptor writer must be complete");
    }
    missingImage_ = image;
    return *this;
}

void VkeDescriptorWriter::CheckBinding(uint32_t binding, size_t count) const
{
    const std::vector<vk::DescriptorSetLayoutBinding>& bindings = layout_.GetBindings();
    // For example, with a binding that holds 4 descriptors, writing 3 fills elements 0 to 2 and
    // writing 5 throws. A binding that was never added holds 0 descriptors, so any write to it
    // throws.
    if (binding >= bindings.size() || count > bindings[binding].descriptorCount) {
        throw std::out_of_range(
            fmt::format("Descriptor write of {} descriptors into binding {} that the layout "
                        "does not hold",
                        count, binding));
    }
}

vk::WriteDescriptorSet& VkeDescriptorWriter::AddWrite(uint32_t binding, uint32_t count)
{
    const std::vector<vk::DescriptorSetLayoutBinding>& bindings = layout_.GetBindings();
    // The returned reference is used before the next write is added. writes_ is reserved to one
    // write per binding; more writes than that may reallocate the vector, but no earlier reference
    // is still held by then.
    vk::WriteDescriptorSet& write = writes_.emplace_back();
    write.dstBinding = binding;
    write.dstArrayElement = 0;
    write.descriptorCount = count;
    write.descriptorType = bindings[binding].descriptorType;
    return write;
}

VkeDescriptorWriter& VkeDescriptorWriter::WriteBuffer(uint32_t binding,
                                                      const vk::DescriptorBufferInfo& info)
{
    CheckBinding(binding, 1);
    vk::WriteDescriptorSet& write = AddWrite(binding, 1);
    // Appending to a deque does not move the elements already in it, so pointers set by earlier
    // writes stay valid.
    write.pBufferInfo = &bufferInfos_.emplace_back(info);
    return *this;
}

VkeDescriptorWriter& VkeDescriptorWriter::WriteImage(uint32_t binding,
                                                     const vk::DescriptorImageInfo& info)
{
    return WriteImages(binding, std::span(&info, 1));
}

VkeDescriptorWriter&
VkeDescriptorWriter::WriteImages(uint32_t binding, std::span<const vk::DescriptorImageInfo> infos)
{
    if (infos.empty()) {
        return *this;
    }
    CheckBinding(binding, infos.size());
    // The substitutions are made on a copy, so the caller's array is never changed.
    std::vector<vk::DescriptorImageInfo> copies(infos.begin(), infos.end());
    for (vk::DescriptorImageInfo& image : copies) {
        if (IsCompleteImage(image)) {
            continue;
        }
        if (!IsCompleteImage(missingImage_)) {
            throw std::invalid_argument(
                fmt::format("Empty image written into descriptor binding {}", binding));
        }
        image = missingImage_;
    }
    vk::WriteDescriptorSet& write = AddWrite(binding, static_cast<uint32_t>(copies.size()));
    // The vector is moved into the deque, and the write points at the vector's own buffer, which
    // later additions to the deque do not move.
    write.pImageInfo = imageInfos_.emplace_back(std::move(copies)).data();
    return *this;
}

vk::DescriptorSet VkeDescriptorWriter::Build()
{
    // Every Build allocates a new set whose variable binding has the layout's full declared count.
    vk::DescriptorSet set = allocator_.Allocate(layout_, layout_.GetVariableDescriptorCount());
    Overwrite(set);
    return set;
}

void VkeDescriptorWriter::Overwrite(vk::DescriptorSet set)
{
    for (vk::WriteDescriptorSet& write : writes_) {
        // Every stored write is pointed at the given set before the update, so the same writer can
        // fill several sets in turn.
        write.dstSet = set;
    }
    layout_.GetDevice().GetDevice().updateDescriptorSets(writes_, {});
}

} // namespace cvn
