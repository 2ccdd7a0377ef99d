/*
 * Keeps the GPU textures of each loader slot beside a parallel array of descriptor image infos,
 * both indexed by texture position. Textures arrive in three ways: one at a time on first use
 * (DownloadTexture), a whole loader in one fenced submission (DownloadTextures), or as a finished
 * set (SetTextures). Every single-position write goes through Store, which keeps the two arrays in
 * step. Whatever leaves a slot is pushed onto currentDeletionQueue and bumps generation_. The
 * constructor and destructor set and clear the instance returned by Get.
 */
#include "scene/TextureManager.h"

#include "assets/ObjectLoader.h"

#include <spdlog/spdlog.h>

#include <algorithm>

namespace cvn {
namespace {

TextureManager* gTextureManager = nullptr;

} // namespace

TextureManager::TextureManager(VkeDevice& device, VkeDeletionQueue* deletionQueue,
                               SamplerCache* samplers)
    : currentDeletionQueue(deletionQueue), device_(&device), samplers_(samplers)
{
    // This one fence is reused by every DownloadTextures call. It is reset at the start of each
    // call and waited on before the staging buffers are released.
    uploadFence_ = device.GetDevice().createFence(vk::FenceCreateInfo());
    gTextureManager = this;
}

TextureManager::~TextureManager()
{
    device_->GetDevice().destroyFence(uploadFence_);
    gTextureManager = nullptr;
}

TextureManager* TextureManager::Get()
{
    return gTextureManager;
}

// Prepare only grows the slot. With count 10, a slot of 4 gains positions 4..9 as null textures
// with zeroed infos, while a slot of 12 stays at 12. Each array is grown on its own, so both reach
// at least count.
void TextureManager::Prepare(std::int32_t slot, std::size_t count)
{
    const std::size_t s = CheckLoaderSlot(slot, "TextureManager::Prepare");
    if (textures_[s].size() < count) {
        textures_[s].resize(count);
    }
    if (imageInfos_[s].size() < count) {
        imageInfos_[s].resize(count);
    }
}

void TextureManager::Store(std::size_t slot, std::size_t position,
                           std::unique_ptr<VkeTexture> texture)
{
    // The info is written before the swap, so a null texture leaves a zeroed entry at that
    // position.
    imageInfos_[slot][position] =
        texture ? texture->GetDescriptorInfo() : vk::DescriptorImageInfo();
    // After the swap, texture holds the position's previous occupant. Only a real predecessor
    // bumps the generation and is deferred, so filling an empty position leaves the generation
    // unchanged.
    std::swap(textures_[slot][position], texture);
    if (texture) {
        ++generation_;
        currentDeletionQueue->PushTexture(std::move(texture));
    }
}

VkeTexture* TextureManager::DownloadTexture(const TextureEntry& entry)
{
    // The handle carries both the loader slot and the position, and both are range-checked before
    // any indexing.
    const std::size_t s =
        CheckLoaderSlot(GetHandleLoaderIndex(entry.handle), "TextureManager::DownloadTexture");
    const std::size_t k =
        CheckSlotPosition(GetHandleIndex(entry.handle), "TextureManager::DownloadTexture");
    std::vector<std::unique_ptr<VkeTexture>>& textures = textures_[s];
    // A texture already uploaded is returned as it is, and the entry is not read again.
    if (k < textures.size() && textures[k]) {
        return textures[k].get();
    }
    if (k >= textures.size()) {
        spdlog::warn("DownloadTexture: Resizing texture vector when it should have been prepped "
                     "to begin with (Index: {:d} - Name: {})",
                     k,
                     (entry.owner_folder ? *entry.owner_folder : std::string()) + "/" + entry.name);
        textures.resize(k + 1);
    }
    auto texture = std::make_unique<VkeTexture>(*device_, *samplers_, entry);
    // Store writes imageInfos_[s][k], so that array must reach k as well, even when textures was
    // already long enough.
    if (imageInfos_[s].size() <= k) {
        imageInfos_[s].resize(k + 1);
    }
    Store(s, k, std::move(texture));
    // Store moved the new texture into the slot, so the pointer is read back from there.
    return textures[k].get();
}

void TextureManager::DownloadTextures(ObjectLoader& loader)
{
    const std::size_t s = CheckLoaderSlot(loader.GetIndex(), "TextureManager::DownloadTextures");
    TextureLoader& textureLoader = loader.GetTextureLoader();
    const auto count = static_cast<std::size_t>(loader.GetTextureCount());
    const vk::Device device = device_->GetDevice();
    // The previous upload left the fence signalled, so it must be unsignalled before this
    // submission receives it.
    device.resetFences(uploadFence_);

    // The new textures take their places only once they are complete, so a
    // failure leaves the slot as it was.
    std::vector<std::unique_ptr<VkeTexture>> fresh;
    std::vector<std::unique_ptr<VkeBuffer>> staging;
    std::vector<vk::ImageMemoryBarrier> toTransfer;
    std::vector<vk::ImageMemoryBarrier> toShaderRead;
    fresh.reserve(count);
    staging.reserve(count);
    toTransfer.reserve(count);
    toShaderRead.reserve(count);
    for (std::size_t j = 0; j < count; ++j) {
        const TextureEntry& entry = textureLoader.GetEntrySlot(static_cast<std::int32_t>(j));
        fresh.push_back(std::make_unique<VkeTexture>(*device_));
        staging.push_back(fresh.back()->CreateStaging(entry));
        // The image exists only once its staging buffer was made.
        toTransfer.push_back(fresh.back()->BarrierToTransferDst());
    }

    // The order here is barrier to transfer layout, then copies, then barrier to shader-read, then
    // submit and wait. The copies read the staging buffers, so those buffers are cleared only
    // after the wait.
    vk::CommandBuffer commands = device_->BeginSingleTimeCommands();
    try {
        if (!toTransfer.empty()) {
            commands.pipelineBarrier(vk::PipelineStageFlagBits::eTopOfPipe,
                                     vk::PipelineStageFlagBits::eTransfer, {}, {}, {}, toTransfer);
        }
        for (std::size_t j = 0; j < count; ++j) {
            fresh[j]->RecordCopy(textureLoader.GetEntrySlot(static_cast<std::int32_t>(j)), commands,
                                 *staging[j]);
            // The true argument and the ignored queue families make this a plain layout change on
            // one queue, with no ownership transfer.
            toShaderRead.push_back(fresh[j]->BarrierToShaderRead(true, VK_QUEUE_FAMILY_IGNORED,
                                                                 VK_QUEUE_FAMILY_IGNORED));
        }
        if (!toShaderRead.empty()) {
            commands.pipelineBarrier(vk::PipelineStageFlagBits::eTransfer,
                                     vk::PipelineStageFlagBits::eFragmentShader, {}, {}, {},
                                     toShaderRead);
        }
        device_->EndAndSubmit(commands, uploadFence_, {}, {});
    } catch (...) {
        device_->FreeCommandBuffer(commands);
        throw;
    }
    WaitForUpload();
    device_->FreeCommandBuffer(commands);
    staging.clear();

    // Views, samplers and descriptor infos are created only after the GPU has finished. The layout
    // is recorded as shader-read to match the last barrier.
    for (std::size_t j = 0; j < count; ++j) {
        const TextureEntry& entry = textureLoader.GetEntrySlot(static_cast<std::int32_t>(j));
        VkeTexture& texture = *fresh[j];
        texture.SetLayout(vk::ImageLayout::eShaderReadOnlyOptimal);
        texture.CreateImageView(vk::ImageViewType::e2D);
        vk::SamplerCreateInfo samplerInfo;
        VkeTexture::SamplerInfoFromFlags(samplerInfo, entry);
        texture.CreateSampler(*samplers_, samplerInfo);
        texture.UpdateDescriptorInfo();
    }
    // loader.GetIndex() is the same slot as s. Prepare makes positions 0..count-1 valid for Store.
    Prepare(loader.GetIndex(), count);
    for (std::size_t j = 0; j < count; ++j) {
        // Each Store defers whatever the position held before, such as a texture an earlier
        // DownloadTexture uploaded for this loader.
        Store(s, j, std::move(fresh[j]));
    }
    // The texels are dropped only once every texture is in place; an exception raised earlier
    // keeps them.
    loader.FreeTextureTexels();
}

void TextureManager::WaitForUpload()
{
    // The wait has no time limit. The bindings raise their own exception for error results, which
    // leaves only eTimeout to convert here.
    const vk::Result result = device_->GetDevice().waitForFences(uploadFence_, VK_TRUE, UINT64_MAX);
    if (result == vk::Result::eTimeout) {
        throw vk::SystemError(vk::make_error_code(result),
                              "Failed while waiting for texture transfer fences");
    }
}

void TextureManager::SetTextures(std::int32_t slot,
                                 std::vector<std::unique_ptr<VkeTexture>>&& textures)
{
    const std::size_t s = CheckLoaderSlot(slot, "TextureManager::SetTextures");
    // Passing the slot's own vector skips the replacement and only rebuilds the infos.
    if (&textures != &textures_[s]) {
        ++generation_;
        // The old textures are deferred and the generation is bumped even when the slot was empty.
        currentDeletionQueue->PushTextures(textures_[s]);
        textures_[s] = std::move(textures);
    }
    std::vector<vk::DescriptorImageInfo>& infos = imageInfos_[s];
    // The infos are rebuilt to the textures' length, with null textures giving zeroed infos, so
    // the two arrays always end up the same size.
    infos.resize(textures_[s].size());
    std::transform(textures_[s].begin(), textures_[s].end(), infos.begin(),
                   [](const std::unique_ptr<VkeTexture>& texture) {
                       return texture ? texture->GetDescriptorInfo() : vk::DescriptorImageInfo();
                   });
}

void TextureManager::ReleaseTexture(ObjectHandle handle)
{
    const std::size_t s =
        CheckLoaderSlot(GetHandleLoaderIndex(handle), "TextureManager::ReleaseTexture");
    const std::int32_t k = GetHandleIndex(handle);
    // A negative or too-large position is ignored silently, unlike an out-of-range slot, which
    // raises.
    if (k >= 0 && static_cast<std::size_t>(k) < textures_[s].size()) {
        Store(s, static_cast<std::size_t>(k), nullptr);
    }
}

void TextureManager::ReleaseSlot(std::int32_t slot)
{
    const std::size_t s = CheckLoaderSlot(slot, "TextureManager::ReleaseSlot");
    // The generation is bumped unconditionally, even when the slot holds nothing.
    ++generation_;
    currentDeletionQueue->PushTextures(textures_[s]);
    textures_[s].clear();
    imageInfos_[s].clear();
}

const std::vector<vk::DescriptorImageInfo>& TextureManager::GetImageInfos(std::int32_t slot) const
{
    return imageInfos_[CheckLoaderSlot(slot, "TextureManager::GetImageInfos")];
}

const std::vector<std::unique_ptr<VkeTexture>>& TextureManager::GetTextures(std::int32_t slot) const
{
    return textures_[CheckLoaderSlot(slot, "TextureManager::GetTextures")];
}

} // namespace cvn
