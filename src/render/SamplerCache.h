#pragma once
// Shared samplers: textures with equal sampler descriptions share one
// VkSampler. The cache also owns the anisotropic-filtering setting: read once
// from the configuration, clamped to what the GPU allows and written back.
// Samplers live until the cache goes, which must be after every texture.

#include "core/Config.h"
#include "render/SamplerKey.h"
#include "render/VkeDevice.h"

#include <memory>
#include <mutex>
#include <unordered_map>

namespace cvn {

// What a configured anisotropy comes to on a GPU with the given limit.
struct AnisotropySetting
{
    bool enabled = true;
    float maxAnisotropy = 16.0f;
    float configValue = 16.0f; // what the configuration holds afterwards
};
// Below 1 (or not a number) switches filtering off and stores 0; above the
// limit uses and stores the limit.
AnisotropySetting ClampAnisotropy(float configured, float limit);

// Holds one VkSampler; the cache destroys it, never the holder.
struct SamplerHolder
{
    vk::Sampler sampler;
};

class SamplerCache
{
public:
    SamplerCache(VkeDevice& device, Config& config);
    ~SamplerCache();
    SamplerCache(const SamplerCache&) = delete;
    SamplerCache& operator=(const SamplerCache&) = delete;

    // Linear filtering in all three respects, the cache's anisotropy, LOD 0..1,
    // opaque black border; the rest stays as the caller set it.
    void ApplyDefaults(vk::SamplerCreateInfo& info) const;
    // The cached sampler for an equal description, else a new one. Thread-safe.
    std::shared_ptr<SamplerHolder> GetSampler(const vk::SamplerCreateInfo& info);
    // Destroys every sampler no one else holds.
    void PurgeUnused();

    size_t Size() const;
    bool AnisotropyEnabled() const { return anisotropyEnable_ == VK_TRUE; }
    float MaxAnisotropy() const { return maxAnisotropy_; }

private:
    void ApplyConfigAnisotropy();

    VkeDevice& device_;
    Config& config_;
    VkBool32 anisotropyEnable_ = VK_TRUE;
    float maxAnisotropy_ = 16.0f;
    mutable std::mutex mutex_;
    std::unordered_map<VkSamplerCreateInfo, std::shared_ptr<SamplerHolder>, SamplerInfoHash,
                       SamplerInfoEqual>
        samplers_;
};

} // namespace cvn
