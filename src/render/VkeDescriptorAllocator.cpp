/*
 * Allocates descriptor sets from pools sized by per-type ratios times a set count. Pools move
 * between a ready list and a full list. Allocate takes the newest ready pool, or creates one, and
 * retries once with another pool when the first is exhausted. Each pool carries a local budget
 * that is checked before the driver is called, so a pool that is short of room is recognised
 * without a failed allocation. Reset refills every budget and moves all pools back to the ready
 * list.
 */
#include "render/VkeDescriptorAllocator.h"

#include <algorithm>

namespace cvn {
namespace {

// Each new pool gets 1.5 times the sets of the one before. For example, 1000 gives 1500, then
// 2250, then 3375, and then 5062, which is capped to 4092.
constexpr double kPoolGrowth = 1.5;

bool PoolExhausted(vk::Result result)
{
    return result == vk::Result::eErrorOutOfPoolMemory ||
           result == vk::Result::eErrorFragmentedPool;
}

} // namespace

std::vector<vk::DescriptorPoolSize> MakePoolSizes(const std::vector<DescriptorPoolRatio>& ratios,
                                                  uint32_t setCount)
{
    std::vector<vk::DescriptorPoolSize> sizes;
    for (const DescriptorPoolRatio& ratio : ratios) {
        // The product is truncated. For example, a ratio of 0.5 with 3 sets gives 1.5, stored as
        // 1, and a ratio of 0.2 with 3 sets gives 0.6, stored as 0 and left out.
        const auto count = static_cast<uint32_t>(ratio.ratio * static_cast<float>(setCount));
        if (count > 0) {
            sizes.emplace_back(ratio.type, count);
        }
    }
    return sizes;
}

uint32_t NextSetsPerPool(uint32_t setCount)
{
    const auto grown = static_cast<uint32_t>(static_cast<double>(setCount) * kPoolGrowth);
    return std::min(grown, kMaxSetsPerPool);
}

VkeDescriptorAllocator::Builder& VkeDescriptorAllocator::Builder::SetMaxSets(uint32_t setCount)
{
    setCount_ = setCount;
    return *this;
}

VkeDescriptorAllocator::Builder&
VkeDescriptorAllocator::Builder::AddPoolRatio(vk::DescriptorType type, float ratio)
{
    ratios_.push_back({type, ratio});
    return *this;
}

std::unique_ptr<VkeDescriptorAllocator> VkeDescriptorAllocator::Builder::Build() const
{
    return std::make_unique<VkeDescriptorAllocator>(device_, setCount_, ratios_);
}

VkeDescriptorAllocator::VkeDescriptorAllocator(VkeDevice& device, uint32_t setCount,
                                               std::vector<DescriptorPoolRatio> ratios)
    : device_(device), ratios_(std::move(ratios)),
      // The first pool is not capped; every later one is.
      setsPerPool_(static_cast<uint32_t>(static_cast<double>(setCount) * kPoolGrowth))
{
    // After this, the first pool holds setCount sets and setsPerPool_ already holds the size of
    // the second pool, for example 1000 and then 1500.
    readyPools_.push_back(CreatePool(setCount));
}

VkeDescriptorAllocator::~VkeDescriptorAllocator()
{
    // Pools in both lists are owned here. Destroying a pool also releases every set allocated from
    // it.
    for (const Pool& pool : readyPools_) {
        device_.GetDevice().destroyDescriptorPool(pool.handle);
    }
    for (const Pool& pool : fullPools_) {
        device_.GetDevice().destroyDescriptorPool(pool.handle);
    }
}

VkeDescriptorAllocator::Pool VkeDescriptorAllocator::CreatePool(uint32_t setCount)
{
    const std::vector<vk::DescriptorPoolSize> sizes = MakePoolSizes(ratios_, setCount);
    const vk::DescriptorPool handle =
        device_.GetDevice().createDescriptorPool(vk::DescriptorPoolCreateInfo({}, setCount, sizes));
    return {handle, DescriptorPoolBudget(setCount, MergeDescriptorCounts(sizes))};
}

VkeDescriptorAllocator::Pool VkeDescriptorAllocator::GetPool()
{
    // The pool is removed from the list while it is in use, and Allocate decides whether it goes
    // back to the ready list or on to the full list.
    if (!readyPools_.empty()) {
        Pool pool = readyPools_.back();
        readyPools_.pop_back();
        return pool;
    }
    Pool pool = CreatePool(setsPerPool_);
    // The growth takes effect only when a pool is actually created, so reusing ready pools does
    // not enlarge later pools.
    setsPerPool_ = NextSetsPerPool(setsPerPool_);
    return pool;
}

vk::Result VkeDescriptorAllocator::TryAllocate(Pool& pool, vk::DescriptorSetLayout layout,
                                               std::span<const vk::DescriptorPoolSize> needs,
                                               uint32_t variableDescriptorCount,
                                               vk::DescriptorSet* set)
{
    // Rejecting here with the same result as the driver sends a pool that is short of room down
    // the same retry path as a real exhaustion.
    if (!pool.budget.Fits(needs)) {
        return vk::Result::eErrorOutOfPoolMemory;
    }
    vk::DescriptorSetVariableDescriptorCountAllocateInfo variable(variableDescriptorCount);
    vk::DescriptorSetAllocateInfo info(pool.handle, layout);
    // The variable-count struct is chained only when it is nonzero. A layout without a variable
    // binding gets no extra structure.
    if (variableDescriptorCount != 0) {
        info.setPNext(&variable);
    }
    const vk::Result result = device_.GetDevice().allocateDescriptorSets(&info, set);
    // The budget is charged only on success, so a failed attempt leaves the pool's count
    // unchanged.
    if (result == vk::Result::eSuccess) {
        pool.budget.Take(needs);
    }
    return result;
}

vk::DescriptorSet VkeDescriptorAllocator::Allocate(const VkeDescriptorSetLayout& layout,
                                                   uint32_t variableDescriptorCount)
{
    const std::vector<vk::DescriptorPoolSize> needs =
        layout.CountDescriptors(variableDescriptorCount);
    Pool pool = GetPool();
    vk::DescriptorSet set;
    vk::Result result = TryAllocate(pool, layout.GetLayout(), needs, variableDescriptorCount, &set);
    // Only exhaustion or fragmentation leads to a second attempt, using the next ready pool or a
    // new one. Any other error goes straight to resultCheck.
    if (PoolExhausted(result)) {
        fullPools_.push_back(pool);
        pool = GetPool();
        result = TryAllocate(pool, layout.GetLayout(), needs, variableDescriptorCount, &set);
    }
    // The pool goes back first so that a failure loses none.
    readyPools_.push_back(pool);
    vk::resultCheck(result, "Error allocating descriptor sets");
    return set;
}

void VkeDescriptorAllocator::Reset()
{
    for (Pool& pool : readyPools_) {
        device_.GetDevice().resetDescriptorPool(pool.handle);
        pool.budget.Refill();
    }
    // Former full pools are appended after the ready ones, so the last of them is the first one
    // used after a reset.
    for (Pool& pool : fullPools_) {
        device_.GetDevice().resetDescriptorPool(pool.handle);
        pool.budget.Refill();
        readyPools_.push_back(pool);
    }
    fullPools_.clear();
}

} // namespace cvn
