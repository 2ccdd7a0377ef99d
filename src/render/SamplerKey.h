#pragma once
// A whole sampler description as a hash-map key: two descriptions are the same
// sampler when every member is equal (floats compare as floats, so -0.0 finds
// the sampler made for +0.0).

#include <vulkan/vulkan.hpp>

#include <cstddef>

namespace cvn {

struct SamplerInfoHash
{
    size_t operator()(const VkSamplerCreateInfo& info) const;
};

struct SamplerInfoEqual
{
    bool operator()(const VkSamplerCreateInfo& a, const VkSamplerCreateInfo& b) const;
};

} // namespace cvn
