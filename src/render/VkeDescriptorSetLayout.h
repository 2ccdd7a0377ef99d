#pragma once
// One descriptor set layout whose bindings are addressed by binding number and
// may carry binding flags (partially bound, variable count).

#include "render/VkeDevice.h"

#include <memory>
#include <optional>
#include <vector>

namespace cvn {

class VkeDescriptorSetLayout
{
public:
    class Builder
    {
    public:
        // Bindings 0 .. bindingCount - 1, all empty until added.
        Builder(VkeDevice& device, uint32_t bindingCount);

        // Throws std::out_of_range for a binding number past the count.
        Builder& AddBinding(uint32_t binding, vk::DescriptorType type, vk::ShaderStageFlags stages,
                            uint32_t count);
        Builder& SetBindingFlags(uint32_t binding, vk::DescriptorBindingFlags flags);
        std::unique_ptr<VkeDescriptorSetLayout> Build() const;

    private:
        VkeDevice& device_;
        std::vector<vk::DescriptorSetLayoutBinding> bindings_;
        std::vector<vk::DescriptorBindingFlags> flags_;
    };

    VkeDescriptorSetLayout(VkeDevice& device, std::vector<vk::DescriptorSetLayoutBinding> bindings,
                           const std::vector<vk::DescriptorBindingFlags>& flags);
    ~VkeDescriptorSetLayout();
    VkeDescriptorSetLayout(const VkeDescriptorSetLayout&) = delete;
    VkeDescriptorSetLayout& operator=(const VkeDescriptorSetLayout&) = delete;

    vk::DescriptorSetLayout GetLayout() const { return layout_; }
    VkeDevice& GetDevice() const { return device_; }
    // Indexed by binding number.
    const std::vector<vk::DescriptorSetLayoutBinding>& GetBindings() const { return bindings_; }
    // The count of the binding flagged VARIABLE_DESCRIPTOR_COUNT (the last one
    // when several are), else 0.
    uint32_t GetVariableDescriptorCount() const { return variableDescriptorCount_; }
    // The descriptors of one set per type, the variable-count binding holding
    // variableDescriptorCount of them.
    std::vector<vk::DescriptorPoolSize> CountDescriptors(uint32_t variableDescriptorCount) const;

private:
    VkeDevice& device_;
    vk::DescriptorSetLayout layout_;
    std::vector<vk::DescriptorSetLayoutBinding> bindings_;
    uint32_t variableDescriptorCount_ = 0;
    std::optional<size_t> variableBinding_;
};

} // namespace cvn
