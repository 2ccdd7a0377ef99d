#pragma once
// One sampled 2D R8G8B8A8_SRGB image with its view, a sampler shared through
// the SamplerCache and the descriptor image info that descriptor writes use.
// Made from a decoded picture or from a decoded game texture with all its mip
// levels, synchronously; or piece by piece by the batch uploads: the empty
// texture, CreateStaging, BarrierToTransferDst, RecordCopy, BarrierToShaderRead
// (and OwnershipAcquireBarrier across queue families), then after the fence
// SetLayout, CreateImageView, SamplerInfoFromFlags, CreateSampler and
// UpdateDescriptorInfo. An entry that cannot become an image (see
// TextureLevels.h) is uploaded as the missing texture instead, with a warning.
// Destroying a texture frees the GPU objects at once.

#include "assets/TextureEntry.h"
#include "render/SamplerCache.h"
#include "render/VkeBuffer.h"

#include <memory>
#include <span>

namespace cvn {

class VkeTexture
{
public:
    // An empty texture for the batch uploads.
    explicit VkeTexture(VkeDevice& device);
    // Decodes and uploads a picture (image type 0: PNG), one level.
    VkeTexture(VkeDevice& device, SamplerCache& samplers, std::span<const unsigned char> encoded,
               int32_t imageType);
    // Uploads a decoded game texture with all its levels.
    VkeTexture(VkeDevice& device, SamplerCache& samplers, const TextureEntry& entry);
    ~VkeTexture();
    VkeTexture(const VkeTexture&) = delete;
    VkeTexture& operator=(const VkeTexture&) = delete;

    // Throws std::runtime_error for a format code that cannot be uploaded;
    // sets the format and returns the bytes per texel.
    uint32_t CheckFormat(const TextureEntry& entry);
    // Creates the image and a staging buffer holding every level; records nothing.
    std::unique_ptr<VkeBuffer> CreateStaging(const TextureEntry& entry);
    // Take the barriers after CreateStaging: they name the image and its levels.
    vk::ImageMemoryBarrier BarrierToTransferDst() const;
    void RecordCopy(const TextureEntry& entry, vk::CommandBuffer commands,
                    const VkeBuffer& staging) const;
    // Same family: the whole transition; otherwise the release half of an
    // ownership transfer from sourceFamily to destinationFamily.
    vk::ImageMemoryBarrier BarrierToShaderRead(bool sameFamily, uint32_t sourceFamily,
                                               uint32_t destinationFamily) const;
    // The acquire half, recorded on the graphics queue.
    vk::ImageMemoryBarrier OwnershipAcquireBarrier(uint32_t sourceFamily,
                                                   uint32_t destinationFamily) const;
    // Address modes U and V from bits 6 and 7 of the texture flags (set: clamp).
    static void SamplerInfoFromFlags(vk::SamplerCreateInfo& info, const TextureEntry& entry);
    void CreateImageView(vk::ImageViewType type);
    // Completes the description and takes the shared sampler, replacing any held.
    void CreateSampler(SamplerCache& samplers, vk::SamplerCreateInfo info);
    void UpdateDescriptorInfo();
    void SetLayout(vk::ImageLayout layout) { layout_ = layout; }

    const vk::DescriptorImageInfo& GetDescriptorInfo() const { return descriptorInfo_; }
    vk::Image GetImage() const { return image_; }
    vk::ImageView GetImageView() const { return imageView_; }
    vk::Sampler GetSampler() const { return sampler_ ? sampler_->sampler : vk::Sampler(); }
    vk::Format GetFormat() const { return format_; }
    vk::ImageLayout GetLayout() const { return layout_; }
    uint32_t GetMipLevels() const { return mipLevels_; }
    uint32_t GetWidth() const { return width_; }
    uint32_t GetHeight() const { return height_; }

private:
    // The entry itself, or the missing texture when the entry cannot be uploaded.
    const TextureEntry& UploadSource(const TextureEntry& entry) const;
    void CreateImage();
    vk::ImageMemoryBarrier MakeBarrier(vk::AccessFlags sourceAccess,
                                       vk::AccessFlags destinationAccess, vk::ImageLayout oldLayout,
                                       vk::ImageLayout newLayout, uint32_t sourceFamily,
                                       uint32_t destinationFamily) const;
    void Destroy();

    VkeDevice* device_;
    vk::DescriptorImageInfo descriptorInfo_;
    VkImage image_ = VK_NULL_HANDLE;
    VkeAllocationHandle allocation_ = nullptr;
    vk::ImageView imageView_;
    std::shared_ptr<SamplerHolder> sampler_;
    vk::Format format_ = vk::Format::eUndefined;
    vk::ImageLayout layout_ = vk::ImageLayout::eUndefined;
    uint32_t mipLevels_ = 1;
    uint32_t arrayLayers_ = 1;
    uint32_t width_ = 0;
    uint32_t height_ = 0;
    uint32_t depth_ = 1;
};

} // namespace cvn
