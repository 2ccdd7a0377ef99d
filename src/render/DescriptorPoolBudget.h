#pragma once
// What is left in one descriptor pool: its sets and its descriptors per type.
// Drivers need not report a pool that runs out (they may hand out sets beyond
// its sizes), so the allocator keeps count itself and moves on to a new pool
// exactly when the next set would not fit.

#include <vulkan/vulkan.hpp>

#include <span>
#include <vector>

namespace cvn {

// Adds up descriptor counts per type; the result lists each type once.
std::vector<vk::DescriptorPoolSize>
MergeDescriptorCounts(std::span<const vk::DescriptorPoolSize> counts);

class DescriptorPoolBudget
{
public:
    // sizes: each type at most once.
    DescriptorPoolBudget(uint32_t sets, std::vector<vk::DescriptorPoolSize> sizes);

    // needs: one set's descriptors, each type at most once.
    bool Fits(std::span<const vk::DescriptorPoolSize> needs) const;
    void Take(std::span<const vk::DescriptorPoolSize> needs);
    // The pool was reset.
    void Refill();

private:
    uint32_t Remaining(vk::DescriptorType type) const;

    uint32_t capacitySets_;
    std::vector<vk::DescriptorPoolSize> capacity_;
    uint32_t sets_;
    std::vector<vk::DescriptorPoolSize> remaining_;
};

} // namespace cvn
