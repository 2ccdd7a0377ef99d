#pragma once
// The GPU textures of every registered loader, addressed like the loaders'
// own textures: slot = loader index, position = texture index. Beside them a
// slot keeps the descriptor image infos in the same order, all zero where a
// texture is missing, which the world render system binds as the loader's
// texture table.
//
// Whatever a release or a replacement takes out of a slot goes to the current
// deletion queue, never destroyed at once: a frame in flight may still sample
// it. The Application points that queue at the recorded frame slot's every
// frame. Main thread only.

#include "assets/ObjectHandle.h"
#include "assets/TextureEntry.h"
#include "render/SamplerCache.h"
#include "render/VkeDeletionQueue.h"
#include "render/VkeTexture.h"
#include "scene/LoaderSlots.h"

#include <array>
#include <memory>
#include <vector>

namespace cvn {

class ObjectLoader;

class TextureManager
{
public:
    // Publishes this manager through Get until it is destroyed.
    TextureManager(VkeDevice& device, VkeDeletionQueue* deletionQueue, SamplerCache* samplers);
    ~TextureManager();
    TextureManager(const TextureManager&) = delete;
    TextureManager& operator=(const TextureManager&) = delete;

    // Null before construction and after destruction.
    [[nodiscard]] static TextureManager* Get();

    // Every operation taking a slot raises std::runtime_error for one outside
    // 0..MaxLoaderSlots - 1.

    // Grows the slot to count positions; a longer slot keeps its size.
    void Prepare(std::int32_t slot, std::size_t count);
    // The texture of a decoded entry, uploaded on first use (a position past
    // the prepared size logs a warning and grows the slot).
    VkeTexture* DownloadTexture(const TextureEntry& entry);
    // Uploads every decoded texture of a registered loader in one submission
    // into its slot, then frees the loader's texels.
    void DownloadTextures(ObjectLoader& loader);
    // Installs a load result's complete textures as the slot's.
    void SetTextures(std::int32_t slot, std::vector<std::unique_ptr<VkeTexture>>&& textures);
    // The position reads null and zero afterwards; the slot keeps its size.
    void ReleaseTexture(ObjectHandle handle);
    // Empties the slot.
    void ReleaseSlot(std::int32_t slot);

    [[nodiscard]] const std::vector<vk::DescriptorImageInfo>&
    GetImageInfos(std::int32_t slot) const;
    [[nodiscard]] const std::vector<std::unique_ptr<VkeTexture>>&
    GetTextures(std::int32_t slot) const;

    // Moves each time a texture is retired: a handle the descriptor sets
    // remember may then come back for another texture.
    [[nodiscard]] std::uint64_t Generation() const { return generation_; }

    // Where releases go; set by the Application every rendered frame.
    VkeDeletionQueue* currentDeletionQueue;

private:
    // Stores the texture and its image info; the one it replaces is deferred.
    void Store(std::size_t slot, std::size_t position, std::unique_ptr<VkeTexture> texture);
    void WaitForUpload();

    VkeDevice* device_;
    SamplerCache* samplers_;
    vk::Fence uploadFence_;
    std::array<std::vector<std::unique_ptr<VkeTexture>>, MaxLoaderSlots> textures_;
    std::array<std::vector<vk::DescriptorImageInfo>, MaxLoaderSlots> imageInfos_;
    std::uint64_t generation_ = 0;
};

} // namespace cvn
