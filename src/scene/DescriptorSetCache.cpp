/*
 * Keeps descriptor sets per frame slot, keyed by the exact buffer range, image views and samplers
 * they hold, so a draw that repeats an earlier frame's bindings reuses its set. Each slot pairs a
 * SlotSetCache map with its own descriptor allocator. BeginFrame resets that allocator only when
 * the map was dropped, and Get builds and stores a set on a miss. A texture generation, taken from
 * the TextureManager or 0 when there is none, drops all of a slot's sets whenever it moves.
 */
#include "scene/DescriptorSetCache.h"

#include "render/VkeDescriptorWriter.h"
#include "scene/TextureManager.h"

namespace cvn {
namespace {

std::uint64_t TextureGeneration()
{
    const TextureManager* manager = TextureManager::Get();
    return manager != nullptr ? manager->Generation() : 0;
}

template <typename Handle> std::uint64_t Word(Handle handle)
{
    // Packs a Vulkan handle into a key word through its C handle type.
    return reinterpret_cast<std::uint64_t>(static_cast<typename Handle::CType>(handle));
}

} // namespace

std::size_t SlotSetCache::KeyHash::operator()(const Key& key) const
{
    // FNV-1a over the words.
    constexpr std::uint64_t kOffsetBasis = 14695981039346656037ULL;
    constexpr std::uint64_t kPrime = 1099511628211ULL;
    std::uint64_t hash = kOffsetBasis;
    for (const std::uint64_t word : key) {
        hash = (hash ^ word) * kPrime;
    }
    return static_cast<std::size_t>(hash);
}

bool SlotSetCache::BeginFrame(std::uint64_t textureGeneration)
{
    // The sets are kept only when nothing was dropped since the last reset, the generation is
    // unchanged and the slot holds at most kMaxCachedSets; otherwise the map is cleared and the
    // caller is asked to reset the allocator.
    if (!stale_ && textureGeneration == generation_ && sets_.size() <= kMaxCachedSets) {
        return false;
    }
    sets_.clear();
    generation_ = textureGeneration;
    stale_ = false;
    return true;
}

vk::DescriptorSet SlotSetCache::Find(const Key& key, std::uint64_t textureGeneration)
{
    // A moved generation empties the map at once, but the allocator is reset only at the slot's
    // next BeginFrame, which stale_ forces; sets made until then come from the same pool.
    if (textureGeneration != generation_) {
        sets_.clear();
        generation_ = textureGeneration;
        stale_ = true;
        return {};
    }
    const auto found = sets_.find(key);
    return found == sets_.end() ? vk::DescriptorSet() : found->second;
}

void SlotSetCache::Insert(const Key& key, vk::DescriptorSet set)
{
    sets_.insert_or_assign(key, set);
}

DescriptorSetCache::DescriptorSetCache(const VkeDescriptorSetLayout& layout,
                                       const VkeTexture& missingTexture, std::uint32_t setsPerPool)
    : layout_(layout), missing_(missingTexture)
{
    VkeDescriptorAllocator::Builder builder(layout.GetDevice());
    builder.SetMaxSets(setsPerPool);
    // Each descriptor type's count in the layout becomes its pool ratio.
    for (const vk::DescriptorPoolSize& size : layout.CountDescriptors(0)) {
        builder.AddPoolRatio(size.type, static_cast<float>(size.descriptorCount));
    }
    // One allocator per frame slot, so resetting one slot's pool does not free sets another slot's
    // command buffer may still use.
    for (std::unique_ptr<VkeDescriptorAllocator>& allocator : allocators_) {
        allocator = builder.Build();
    }
}

void DescriptorSetCache::BeginFrame(std::uint32_t frameIndex)
{
    if (slots_.at(frameIndex).BeginFrame(TextureGeneration())) {
        allocators_[frameIndex]->Reset();
    }
}

vk::DescriptorSet DescriptorSetCache::Get(std::uint32_t frameIndex, std::uint32_t blockBinding,
                                          const vk::DescriptorBufferInfo& block,
                                          std::initializer_list<SetImages> images)
{
    // key_ is reused across calls to keep its storage; it holds the buffer, offset and range, then
    // for each binding its number, image count and each image's view and sampler.
    key_.clear();
    key_.insert(key_.end(), {Word(block.buffer), block.offset, block.range});
    for (const SetImages& binding : images) {
        key_.push_back(binding.binding);
        // The image count keeps bindings of different lengths from producing the same word
        // sequence.
        key_.push_back(binding.images.size());
        for (const vk::DescriptorImageInfo& image : binding.images) {
            key_.push_back(Word(image.imageView));
            key_.push_back(Word(image.sampler));
        }
    }
    SlotSetCache& slot = slots_.at(frameIndex);
    // Find empties the slot when the generation moved, so the set is rebuilt below.
    if (const vk::DescriptorSet set = slot.Find(key_, TextureGeneration())) {
        return set;
    }
    VkeDescriptorWriter writer(layout_, *allocators_[frameIndex]);
    writer.SetMissingImage(missing_.GetDescriptorInfo()).WriteBuffer(blockBinding, block);
    for (const SetImages& binding : images) {
        writer.WriteImages(binding.binding, binding.images);
    }
    const vk::DescriptorSet set = writer.Build();
    // Stored under a copy of key_, so reusing key_ on the next call leaves the map's key intact.
    slot.Insert(key_, set);
    return set;
}

} // namespace cvn
