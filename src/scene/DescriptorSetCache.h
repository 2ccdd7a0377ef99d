#pragma once
// The descriptor sets a render system draws with, kept from frame to frame
// per frame slot and found again by what they hold. Making a fresh set per
// draw per frame cost most of the frame on drivers that allocate and zero
// every set they hand out.
//
// A destroyed texture's handle can come back for a new texture, so a change
// of the texture generation drops every set. Their memory is reclaimed only
// when the slot begins again: the command buffer being recorded may still
// hold them.

#include "render/VkeDescriptorAllocator.h"
#include "render/VkeRenderer.h"
#include "render/VkeTexture.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <unordered_map>
#include <vector>

namespace cvn {

// More sets than this in one slot are dropped at its next frame (draws
// cycling through many textures would otherwise grow the slot for ever).
inline constexpr std::size_t kMaxCachedSets = 4096;

// One slot's sets by key; no Vulkan calls.
class SlotSetCache
{
public:
    using Key = std::vector<std::uint64_t>;

    // At the start of the slot's frame. True when every set was dropped and
    // the caller must reset the allocator the sets came from.
    [[nodiscard]] bool BeginFrame(std::uint64_t textureGeneration);
    // The set made for the key; null when there is none, or when the texture
    // generation moved since the sets were made (they are dropped).
    [[nodiscard]] vk::DescriptorSet Find(const Key& key, std::uint64_t textureGeneration);
    void Insert(const Key& key, vk::DescriptorSet set);

    [[nodiscard]] std::size_t Size() const { return sets_.size(); }

private:
    struct KeyHash
    {
        std::size_t operator()(const Key& key) const;
    };

    std::unordered_map<Key, vk::DescriptorSet, KeyHash> sets_;
    std::uint64_t generation_ = 0;
    // Sets were dropped or the slot grew too large since the allocator was reset.
    bool stale_ = true;
};

// The images written into one binding (empty ones draw the missing texture).
struct SetImages
{
    std::uint32_t binding;
    std::span<const vk::DescriptorImageInfo> images;
};

// Every slot's sets of one layout: a uniform or storage block and images.
class DescriptorSetCache
{
public:
    DescriptorSetCache(const VkeDescriptorSetLayout& layout, const VkeTexture& missingTexture,
                       std::uint32_t setsPerPool);

    // At the start of the slot's frame, once: its last commands are done.
    void BeginFrame(std::uint32_t frameIndex);
    // The slot's set holding the block and the images, made on first use.
    [[nodiscard]] vk::DescriptorSet Get(std::uint32_t frameIndex, std::uint32_t blockBinding,
                                        const vk::DescriptorBufferInfo& block,
                                        std::initializer_list<SetImages> images);

private:
    const VkeDescriptorSetLayout& layout_;
    const VkeTexture& missing_;
    std::array<SlotSetCache, MaxFramesInFlight> slots_;
    std::array<std::unique_ptr<VkeDescriptorAllocator>, MaxFramesInFlight> allocators_;
    SlotSetCache::Key key_;
};

} // namespace cvn
