#include "render/VkeDescriptorAllocator.h"

#include <algorithm>

namespace cvn {
namespace {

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
    readyPools_.push_back(CreatePool(setCount));
}

VkeDescriptorAllocator::~VkeDescriptorAllocator()
{
    for (vk::DescriptorPool pool : readyPools_) {
        device_.GetDevice().destroyDescriptorPool(pool);
    }
    for (vk::DescriptorPool pool : fullPools_) {
        device_.GetDevice().destroyDescriptorPool(pool);
    }
}

vk::DescriptorPool VkeDescriptorAllocator::CreatePool(uint32_t setCount)
{
    const std::vector<vk::DescriptorPoolSize> sizes = MakePoolSizes(ratios_, setCount);
    return device_.GetDevice().createDescriptorPool(
        vk::DescriptorPoolCreateInfo({}, setCount, sizes));
}

vk::DescriptorPool VkeDescriptorAllocator::GetPool()
{
    if (!readyPools_.empty()) {
        vk::DescriptorPool pool = readyPools_.back();
        readyPools_.pop_back();
        return pool;
    }
    vk::DescriptorPool pool = CreatePool(setsPerPool_);
    setsPerPool_ = NextSetsPerPool(setsPerPool_);
    return pool;
}

vk::Result VkeDescriptorAllocator::TryAllocate(vk::DescriptorPool pool,
                                               vk::DescriptorSetLayout layout,
                                               uint32_t variableDescriptorCount,
                                               vk::DescriptorSet* set)
{
    vk::DescriptorSetVariableDescriptorCountAllocateInfo variable(variableDescriptorCount);
    vk::DescriptorSetAllocateInfo info(pool, layout);
    if (variableDescriptorCount != 0) {
        info.setPNext(&variable);
    }
    return device_.GetDevice().allocateDescriptorSets(&info, set);
}

vk::DescriptorSet VkeDescriptorAllocator::Allocate(vk::DescriptorSetLayout layout,
                                                   uint32_t variableDescriptorCount)
{
    vk::DescriptorPool pool = GetPool();
    vk::DescriptorSet set;
    vk::Result result = TryAllocate(pool, layout, variableDescriptorCount, &set);
    if (PoolExhausted(result)) {
        fullPools_.push_back(pool);
        pool = GetPool();
        result = TryAllocate(pool, layout, variableDescriptorCount, &set);
    }
    // The pool goes back first so that a failure loses none.
    readyPools_.push_back(pool);
    vk::resultCheck(result, "Error allocating descriptor sets");
    return set;
}

void VkeDescriptorAllocator::Reset()
{
    for (vk::DescriptorPool pool : readyPools_) {
        device_.GetDevice().resetDescriptorPool(pool);
    }
    for (vk::DescriptorPool pool : fullPools_) {
        device_.GetDevice().resetDescriptorPool(pool);
        readyPools_.push_back(pool);
    }
    fullPools_.clear();
}

} // namespace cvn
