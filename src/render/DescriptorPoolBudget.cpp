/*
 * Tracks how many sets and descriptors of each type a pool still has. Callers check Fits before
 * each allocation, call Take after it, and call Refill once the pool is reset. The constructor
 * keeps the full sizes so that Refill can restore them.
 */
#include "render/DescriptorPoolBudget.h"

#include <algorithm>

namespace cvn {

// Keeps types in order of first appearance: {uniform 1, sampler 2, uniform 3} gives {uniform 4,
// sampler 2}.
std::vector<vk::DescriptorPoolSize>
MergeDescriptorCounts(std::span<const vk::DescriptorPoolSize> counts)
{
    std::vector<vk::DescriptorPoolSize> merged;
    for (const vk::DescriptorPoolSize& count : counts) {
        auto same = std::find_if(merged.begin(), merged.end(),
                                 [&](const auto& m) { return m.type == count.type; });
        if (same != merged.end()) {
            same->descriptorCount += count.descriptorCount;
        } else {
            merged.push_back(count);
        }
    }
    return merged;
}

DescriptorPoolBudget::DescriptorPoolBudget(uint32_t sets, std::vector<vk::DescriptorPoolSize> sizes)
    : capacitySets_(sets), capacity_(std::move(sizes)), sets_(sets), remaining_(capacity_)
{
}

// A type the pool was not created with has 0 left, so any nonzero need of that type never fits.
uint32_t DescriptorPoolBudget::Remaining(vk::DescriptorType type) const
{
    for (const vk::DescriptorPoolSize& size : remaining_) {
        if (size.type == type) {
            return size.descriptorCount;
        }
    }
    return 0;
}

bool DescriptorPoolBudget::Fits(std::span<const vk::DescriptorPoolSize> needs) const
{
    if (sets_ == 0) {
        return false;
    }
    return std::all_of(needs.begin(), needs.end(), [&](const vk::DescriptorPoolSize& need) {
        return need.descriptorCount <= Remaining(need.type);
    });
}

// Expects Fits to have passed. With 2 sets and 4 samplers, taking 3 samplers leaves 1 set and 1
// sampler, and the next need of 3 no longer fits.
void DescriptorPoolBudget::Take(std::span<const vk::DescriptorPoolSize> needs)
{
    --sets_;
    for (const vk::DescriptorPoolSize& need : needs) {
        for (vk::DescriptorPoolSize& size : remaining_) {
            if (size.type == need.type) {
                size.descriptorCount -= need.descriptorCount;
            }
        }
    }
}

void DescriptorPoolBudget::Refill()
{
    sets_ = capacitySets_;
    remaining_ = capacity_;
}

} // namespace cvn
