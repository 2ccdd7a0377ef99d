#pragma once
// Hands out descriptor sets from a growing list of pools and is reset
// wholesale: sets are never freed one by one. A pool that cannot hold the next
// set is set aside until the next Reset; each new pool is half as large again
// as the one before, up to kMaxSetsPerPool sets.

#include "render/DescriptorPoolBudget.h"
#include "render/VkeDescriptorSetLayout.h"

#include <memory>
#include <vector>

namespace cvn {

struct DescriptorPoolRatio
{
    vk::DescriptorType type;
    float ratio; // descriptors of the type per set
};

inline constexpr uint32_t kDefaultSetsPerPool = 1000;
inline constexpr uint32_t kMaxSetsPerPool = 4092;

// The pool sizes of a pool of setCount sets: ratio × setCount each, truncated.
// A size that comes to 0 is left out (a pool size must count at least one).
std::vector<vk::DescriptorPoolSize> MakePoolSizes(const std::vector<DescriptorPoolRatio>& ratios,
                                                  uint32_t setCount);
// The set count of the pool after one of setCount sets.
uint32_t NextSetsPerPool(uint32_t setCount);

class VkeDescriptorAllocator
{
public:
    class Builder
    {
    public:
        explicit Builder(VkeDevice& device) : device_(device) {}
        Builder& SetMaxSets(uint32_t setCount);
        Builder& AddPoolRatio(vk::DescriptorType type, float ratio);
        // May be called again for further allocators of the same kind.
        std::unique_ptr<VkeDescriptorAllocator> Build() const;

    private:
        VkeDevice& device_;
        std::vector<DescriptorPoolRatio> ratios_;
        uint32_t setCount_ = kDefaultSetsPerPool;
    };

    // Creates the first pool, of setCount sets.
    VkeDescriptorAllocator(VkeDevice& device, uint32_t setCount,
                           std::vector<DescriptorPoolRatio> ratios);
    ~VkeDescriptorAllocator();
    VkeDescriptorAllocator(const VkeDescriptorAllocator&) = delete;
    VkeDescriptorAllocator& operator=(const VkeDescriptorAllocator&) = delete;

    // One set of the layout; a variable count of 0 chains no variable count.
    // Throws the bindings' exception with "Error allocating descriptor sets"
    // when a fresh pool cannot hold it either.
    vk::DescriptorSet Allocate(const VkeDescriptorSetLayout& layout,
                               uint32_t variableDescriptorCount);
    // Every set handed out becomes invalid; the pools are kept for reuse.
    void Reset();

    size_t GetReadyPoolCount() const { return readyPools_.size(); }
    size_t GetFullPoolCount() const { return fullPools_.size(); }
    uint32_t GetSetsPerPool() const { return setsPerPool_; }

private:
    struct Pool
    {
        vk::DescriptorPool handle;
        DescriptorPoolBudget budget;
    };

    Pool CreatePool(uint32_t setCount);
    Pool GetPool();
    vk::Result TryAllocate(Pool& pool, vk::DescriptorSetLayout layout,
                           std::span<const vk::DescriptorPoolSize> needs,
                           uint32_t variableDescriptorCount, vk::DescriptorSet* set);

    VkeDevice& device_;
    std::vector<DescriptorPoolRatio> ratios_;
    std::vector<Pool> fullPools_;
    std::vector<Pool> readyPools_; // the last one is used first
    uint32_t setsPerPool_;
};

} // namespace cvn
