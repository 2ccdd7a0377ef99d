/*
 * Keeps one VkSampler per distinct sampler description, shared through shared_ptr holders, and
 * settles the anisotropy that descriptions filled by ApplyDefaults carry. The constructor clamps
 * the configured anisotropy once. GetSampler finds or creates a sampler under the mutex, and
 * PurgeUnused destroys the samplers that only the map still holds.
 */
#include "render/SamplerCache.h"

namespace cvn {
namespace {

constexpr float kMinAnisotropy = 1.0f;
constexpr float kDefaultMaxLod = 1.0f;

} // namespace

AnisotropySetting ClampAnisotropy(float configured, float limit)
{
    AnisotropySetting setting;
    if (configured >= kMinAnisotropy) {
        // For example, 32 on a GPU limited to 16 gives 16, enabled, and 16 is stored; 4 gives 4. A
        // value of 0.5 or NaN fails the comparison above and turns filtering off.
        const float used = configured > limit ? limit : configured;
        setting.enabled = true;
        setting.maxAnisotropy = used;
        setting.configValue = used;
    } else {
        setting.enabled = false;
        setting.configValue = 0.0f;
    }
    return setting;
}

SamplerCache::SamplerCache(VkeDevice& device, Config& config) : device_(device), config_(config)
{
    ApplyConfigAnisotropy();
}

SamplerCache::~SamplerCache()
{
    PurgeUnused();
}

void SamplerCache::ApplyConfigAnisotropy()
{
    const float limit = device_.GetProperties().limits.maxSamplerAnisotropy;
    const AnisotropySetting setting = ClampAnisotropy(config_.display.anisotropic_filtering, limit);
    anisotropyEnable_ = setting.enabled ? VK_TRUE : VK_FALSE;
    if (setting.enabled) {
        // When filtering is off, maxAnisotropy_ keeps its prior value; Vulkan ignores it while
        // anisotropyEnable is false.
        maxAnisotropy_ = setting.maxAnisotropy;
    }
    config_.display.anisotropic_filtering = setting.configValue;
}

void SamplerCache::ApplyDefaults(vk::SamplerCreateInfo& info) const
{
    info.magFilter = vk::Filter::eLinear;
    info.minFilter = vk::Filter::eLinear;
    info.mipmapMode = vk::SamplerMipmapMode::eLinear;
    info.anisotropyEnable = anisotropyEnable_;
    info.maxAnisotropy = maxAnisotropy_;
    info.minLod = 0.0f;
    info.maxLod = kDefaultMaxLod;
    info.borderColor = vk::BorderColor::eIntOpaqueBlack;
}

std::shared_ptr<SamplerHolder> SamplerCache::GetSampler(const vk::SamplerCreateInfo& info)
{
    const VkSamplerCreateInfo& key = info;
    // Creation also happens under the lock, so two threads asking for one description get one
    // sampler.
    std::lock_guard lock(mutex_);
    auto found = samplers_.find(key);
    if (found != samplers_.end()) {
        return found->second;
    }
    const vk::Sampler sampler = device_.GetDevice().createSampler(info);
    // If the holder or the map entry cannot be made, the new sampler is destroyed before the
    // exception goes on, so no sampler exists outside the map.
    try {
        auto holder = std::make_shared<SamplerHolder>(SamplerHolder{sampler});
        samplers_.emplace(key, holder);
        return holder;
    } catch (...) {
        device_.GetDevice().destroySampler(sampler);
        throw;
    }
}

void SamplerCache::PurgeUnused()
{
    std::lock_guard lock(mutex_);
    for (auto it = samplers_.begin(); it != samplers_.end();) {
        // The map's own reference makes the count 1, so anything above 1 means someone else still
        // holds the sampler.
        if (it->second.use_count() > 1) {
            ++it;
            continue;
        }
        device_.GetDevice().destroySampler(it->second->sampler);
        it = samplers_.erase(it);
    }
}

size_t SamplerCache::Size() const
{
    std::lock_guard lock(mutex_);
    return samplers_.size();
}

} // namespace cvn
