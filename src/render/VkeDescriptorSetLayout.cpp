/*
 * Builds one descriptor set layout from a dense array of bindings indexed by binding number, with
 * a parallel array of binding flags chained into creation. The constructor records which binding
 * has a variable descriptor count. CountDescriptors can then swap in the per-set count when
 * working out what one set needs from a pool.
 */
#include "render/VkeDescriptorSetLayout.h"

#include "render/DescriptorPoolBudget.h"

namespace cvn {

VkeDescriptorSetLayout::Builder::Builder(VkeDevice& device, uint32_t bindingCount)
    : device_(device), bindings_(bindingCount), flags_(bindingCount)
{
    // A binding never added stays a reserved one of count 0 under its own number.
    for (uint32_t n = 0; n < bindingCount; ++n) {
        bindings_[n].binding = n;
    }
}

VkeDescriptorSetLayout::Builder&
VkeDescriptorSetLayout::Builder::AddBinding(uint32_t binding, vk::DescriptorType type,
                                            vk::ShaderStageFlags stages, uint32_t count)
{
    // Adding the same binding number again replaces the earlier entry completely.
    bindings_.at(binding) = vk::DescriptorSetLayoutBinding(binding, type, count, stages);
    return *this;
}

VkeDescriptorSetLayout::Builder&
VkeDescriptorSetLayout::Builder::SetBindingFlags(uint32_t binding, vk::DescriptorBindingFlags flags)
{
    // at() gives flags the same bounds check as AddBinding.
    flags_.at(binding) = flags;
    return *this;
}

std::unique_ptr<VkeDescriptorSetLayout> VkeDescriptorSetLayout::Builder::Build() const
{
    return std::make_unique<VkeDescriptorSetLayout>(device_, bindings_, flags_);
}

VkeDescriptorSetLayout::VkeDescriptorSetLayout(VkeDevice& device,
                                               std::vector<vk::DescriptorSetLayoutBinding> bindings,
                                               const std::vector<vk::DescriptorBindingFlags>& flags)
    : device_(device), bindings_(std::move(bindings))
{
    for (size_t i = 0; i < bindings_.size(); ++i) {
        // flags is read at the same indices as the bindings, so it must have at least as many
        // entries. The Builder sizes both arrays with bindingCount.
        if (flags[i] & vk::DescriptorBindingFlagBits::eVariableDescriptorCount) {
            variableDescriptorCount_ = bindings_[i].descriptorCount;
            variableBinding_ = i;
        }
    }
    // The structure chain links the binding-flags struct into the create info's pNext. The flags
    // array then applies binding by binding, in the same order as bindings_.
    vk::StructureChain<vk::DescriptorSetLayoutCreateInfo,
                       vk::DescriptorSetLayoutBindingFlagsCreateInfo>
        info({{}, bindings_}, {flags});
    layout_ = device_.GetDevice().createDescriptorSetLayout(info.get());
}

std::vector<vk::DescriptorPoolSize>
VkeDescriptorSetLayout::CountDescriptors(uint32_t variableDescriptorCount) const
{
    std::vector<vk::DescriptorPoolSize> counts;
    for (size_t i = 0; i < bindings_.size(); ++i) {
        // For example, take a binding declared with 1024 samplers and flagged as variable count: a
        // set allocated with a count of 16 is counted as needing 16. When there is no variable
        // binding, the empty optional never equals i.
        const uint32_t count =
            i == variableBinding_ ? variableDescriptorCount : bindings_[i].descriptorCount;
        // Reserved bindings of count 0, and a variable count of 0, add no entry.
        if (count > 0) {
            counts.emplace_back(bindings_[i].descriptorType, count);
        }
    }
    // The same merge is applied to the pool sizes in CreatePool, so the needs and the budgets
    // share one form.
    return MergeDescriptorCounts(counts);
}

VkeDescriptorSetLayout::~VkeDescriptorSetLayout()
{
    device_.GetDevice().destroyDescriptorSetLayout(layout_);
}

} // namespace cvn
