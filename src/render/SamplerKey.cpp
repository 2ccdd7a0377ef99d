/*
 * Hashes and compares VkSamplerCreateInfo member by member, as the key functions of the sampler
 * cache's map. Both walk the same members, which keeps equal descriptions at equal hashes, so a
 * member added to one must be added to the other. pNext counts by its pointer value, not by what
 * it points to.
 */
#include "render/SamplerKey.h"

#include <functional>

namespace cvn {
namespace {

constexpr size_t kGoldenRatio = 0x9e3779b9;

// Mixes one value's hash into the seed. The shifts make the result depend on order, so swapped
// values in two members give different seeds.
template <typename T> void Combine(size_t& seed, const T& value)
{
    const size_t h = std::hash<T>{}(value);
    seed ^= h + kGoldenRatio + (seed << 6) + (seed >> 2);
}

} // namespace

size_t SamplerInfoHash::operator()(const VkSamplerCreateInfo& info) const
{
    size_t seed = 0;
    // Enums are cast to int so std::hash<int> applies; flags and VkBool32 members hash as the
    // integers they are.
    Combine(seed, static_cast<int>(info.sType));
    Combine(seed, info.pNext);
    Combine(seed, info.flags);
    Combine(seed, static_cast<int>(info.magFilter));
    Combine(seed, static_cast<int>(info.minFilter));
    Combine(seed, static_cast<int>(info.mipmapMode));
    Combine(seed, static_cast<int>(info.addressModeU));
    Combine(seed, static_cast<int>(info.addressModeV));
    Combine(seed, static_cast<int>(info.addressModeW));
    // std::hash gives +0.0 and -0.0 the same value, matching the float compare.
    Combine(seed, info.mipLodBias);
    Combine(seed, info.anisotropyEnable);
    Combine(seed, info.maxAnisotropy);
    Combine(seed, info.compareEnable);
    Combine(seed, static_cast<int>(info.compareOp));
    Combine(seed, info.minLod);
    Combine(seed, info.maxLod);
    Combine(seed, static_cast<int>(info.borderColor));
    Combine(seed, info.unnormalizedCoordinates);
    return seed;
}

bool SamplerInfoEqual::operator()(const VkSamplerCreateInfo& a, const VkSamplerCreateInfo& b) const
{
    return a.sType == b.sType && a.pNext == b.pNext && a.flags == b.flags &&
           a.magFilter == b.magFilter && a.minFilter == b.minFilter &&
           a.mipmapMode == b.mipmapMode && a.addressModeU == b.addressModeU &&
           a.addressModeV == b.addressModeV && a.addressModeW == b.addressModeW &&
           a.mipLodBias == b.mipLodBias && a.anisotropyEnable == b.anisotropyEnable &&
           a.maxAnisotropy == b.maxAnisotropy && a.compareEnable == b.compareEnable &&
           a.compareOp == b.compareOp && a.minLod == b.minLod && a.maxLod == b.maxLod &&
           a.borderColor == b.borderColor && a.unnormalizedCoordinates == b.unnormalizedCoordinates;
}

} // namespace cvn
