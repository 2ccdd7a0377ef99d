/*
 * Builds sampled R8G8B8A8_SRGB textures on the GPU, either from an encoded picture or from a
 * texture entry with its mip levels. On both uploading paths, a host-visible staging buffer is
 * filled, an image is created from width_, height_, mipLevels_ and arrayLayers_, and the copy is
 * recorded between layout changes into and out of transfer-destination layout. The texture then
 * gets a view, a sampler from the cache and a refreshed descriptor info. Barriers and views cover
 * every level and layer, so they must come after CreateImage has fixed those counts. Both
 * uploading constructors undo partial work through Destroy before rethrowing.
 */
#include "render/VkeTexture.h"

#include "assets/TexelFormats.h"
#include "render/TextureLevels.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <stdexcept>

namespace cvn {
namespace {

// Every image uses this one format, whatever the entry's format code; CheckFormat only decides
// which codes may be uploaded.
constexpr vk::Format kTextureFormat = vk::Format::eR8G8B8A8Srgb;
constexpr int32_t kClampUBit = 1 << 6;
constexpr int32_t kClampVBit = 1 << 7;

// The accepted source codes; any other code makes CheckFormat throw.
bool IsUploadableFormat(uint8_t code)
{
    switch (code) {
    case kFormatYiq:
    case kFormatAlpha8:
    case kFormatIntensity8:
    case kFormatAlphaIntensity44:
    case kFormatAlphaYiq:
    case kFormatRgb565:
    case kFormatArgb1555:
        return true;
    default:
        return false;
    }
}

// For example, flags 0x40 give clamp-to-edge for U (bit 6 set) and repeat for V (bit 7 clear).
vk::SamplerAddressMode AddressMode(int32_t flags, int32_t clampBit)
{
    return (flags & clampBit) != 0 ? vk::SamplerAddressMode::eClampToEdge
                                   : vk::SamplerAddressMode::eRepeat;
}

} // namespace

VkeTexture::VkeTexture(VkeDevice& device) : device_(&device) {}

VkeTexture::VkeTexture(VkeDevice& device, SamplerCache& samplers,
                       std::span<const unsigned char> encoded, int32_t imageType)
    : device_(&device)
{
    // The decoded picture lives only in the inner block, so its memory is released before the GPU
    // objects are made; its size is read first.
    std::vector<uint8_t> texels;
    {
        const std::unique_ptr<DecodedImage> picture = DecodeImage(encoded, imageType);
        width_ = static_cast<uint32_t>(picture->width());
        height_ = static_cast<uint32_t>(picture->height());
        texels = PackPictureRows(*picture);
    }
    try {
        // The staging buffer is sized to the packed texels and lives until the end of the try
        // block, after the copy has been issued.
        VkeBuffer staging(device, texels.size(), vk::BufferUsageFlagBits::eTransferSrc,
                          vk::MemoryPropertyFlagBits::eHostVisible |
                              vk::MemoryPropertyFlagBits::eHostCoherent,
                          AllocationMapped | AllocationHostSequentialWrite);
        staging.WriteToBuffer(texels.data());
        format_ = kTextureFormat;
        // This path never changes mipLevels_ or arrayLayers_, so the image has their defaults: one
        // level and one layer.
        CreateImage();
        // Undefined as the old layout lets the driver discard contents; the new image holds
        // nothing worth keeping.
        device.TransitionImageLayout(image_, format_, vk::ImageLayout::eUndefined,
                                     vk::ImageLayout::eTransferDstOptimal, mipLevels_,
                                     arrayLayers_);
        device.CopyBufferToImage(staging.GetBuffer(), image_, width_, height_, 0, arrayLayers_);
        device.TransitionImageLayout(image_, format_, vk::ImageLayout::eTransferDstOptimal,
                                     vk::ImageLayout::eShaderReadOnlyOptimal, mipLevels_,
                                     arrayLayers_);
        // layout_ must be set before UpdateDescriptorInfo, which copies it into the descriptor
        // info.
        layout_ = vk::ImageLayout::eShaderReadOnlyOptimal;
        CreateImageView(vk::ImageViewType::e2D);
        // A default description leaves both address modes at repeat; only CreateSampler's fixed
        // fields and the cache defaults are added.
        CreateSampler(samplers, vk::SamplerCreateInfo());
        UpdateDescriptorInfo();
    } catch (...) {
        // Destroy frees whatever was made before the throw; the caller still receives the original
        // exception.
        Destroy();
        throw;
    }
}

VkeTexture::VkeTexture(VkeDevice& device, SamplerCache& samplers, const TextureEntry& entry)
    : device_(&device)
{
    try {
        vk::SamplerCreateInfo samplerInfo;
        // The address modes come from the entry's own flags even when CreateStaging later
        // substitutes the missing texture.
        SamplerInfoFromFlags(samplerInfo, entry);
        const std::unique_ptr<VkeBuffer> staging = CreateStaging(entry);
        // The barriers are built after CreateStaging because they name image_ and mipLevels_,
        // which it sets. The lambda captures staging by reference, so the buffer must stay alive
        // while the commands run.
        device.RecordSingleTimeCommands([&](vk::CommandBuffer commands) {
            // No stage or access comes before this barrier: the fresh image has no earlier use to
            // wait for.
            commands.pipelineBarrier(vk::PipelineStageFlagBits::eTopOfPipe,
                                     vk::PipelineStageFlagBits::eTransfer, {}, {}, {},
                                     BarrierToTransferDst());
            RecordCopy(entry, commands, *staging);
            // Transfer writes are made visible to fragment-shader reads, the only stage that
            // samples these textures here.
            commands.pipelineBarrier(
                vk::PipelineStageFlagBits::eTransfer, vk::PipelineStageFlagBits::eFragmentShader,
                {}, {}, {},
                BarrierToShaderRead(true, VK_QUEUE_FAMILY_IGNORED, VK_QUEUE_FAMILY_IGNORED));
        });
        layout_ = vk::ImageLayout::eShaderReadOnlyOptimal;
        CreateImageView(vk::ImageViewType::e2D);
        CreateSampler(samplers, samplerInfo);
        UpdateDescriptorInfo();
    } catch (...) {
        Destroy();
        throw;
    }
}

VkeTexture::~VkeTexture()
{
    Destroy();
}

// The view is destroyed before the image it refers to. Handles are cleared afterwards so that
// nothing in the object names freed objects.
void VkeTexture::Destroy()
{
    // This drops only this texture's share of the sampler, which the cache hands out.
    sampler_.reset();
    if (imageView_) {
        device_->GetDevice().destroyImageView(imageView_);
        imageView_ = nullptr;
    }
    device_->GetAllocator().DestroyImage(image_, allocation_);
    image_ = VK_NULL_HANDLE;
    allocation_ = nullptr;
}

uint32_t VkeTexture::CheckFormat(const TextureEntry& entry)
{
    if (!IsUploadableFormat(entry.format)) {
        // The rejected code is printed as two upper-case hex digits.
        throw std::runtime_error(fmt::format(
            "Unsupported texture format when uploading to the GPU: 0x{:02X}", entry.format));
    }
    // The image is RGBA8 whatever the accepted source code, so the returned size is the RGBA8
    // texel size.
    format_ = kTextureFormat;
    return kRgba8TexelBytes;
}

const TextureEntry& VkeTexture::UploadSource(const TextureEntry& entry) const
{
    const uint32_t maxDimension = device_->GetProperties().limits.maxImageDimension2D;
    return FindTextureEntryFault(entry, maxDimension) ? GetMissingTextureEntry() : entry;
}

std::unique_ptr<VkeBuffer> VkeTexture::CreateStaging(const TextureEntry& entry)
{
    const uint32_t maxDimension = device_->GetProperties().limits.maxImageDimension2D;
    const std::optional<std::string> fault = FindTextureEntryFault(entry, maxDimension);
    // A 0 x 0 entry is a placeholder the data holds on purpose, not damage.
    const bool placeholder = entry.width == 0 && entry.height == 0 && entry.levels.empty();
    // A placeholder still becomes the missing texture; only the warning is skipped.
    if (fault && !placeholder) {
        spdlog::warn("Texture \"{}\" of \"{}\" cannot be uploaded ({}); drawing the missing "
                     "texture instead",
                     entry.name, entry.owner_folder ? *entry.owner_folder : std::string(), *fault);
    }
    const TextureEntry& source = fault ? GetMissingTextureEntry() : entry;
    CheckFormat(source);
    // The image size comes from the first usable level, and the mip count from how many levels are
    // usable.
    const std::span<const TextureLevel> levels = UsableLevels(source);
    mipLevels_ = static_cast<uint32_t>(levels.size());
    width_ = levels[0].width;
    height_ = levels[0].height;
    depth_ = 1;

    // Levels are written back to back from offset 0. For example, levels of 1024 and 256 bytes
    // land at offsets 0 and 1024, which matches the order MakeCopyRegions is expected to read.
    auto staging = std::make_unique<VkeBuffer>(
        *device_, LevelBytes(source), vk::BufferUsageFlagBits::eTransferSrc,
        vk::MemoryPropertyFlagBits::eHostVisible | vk::MemoryPropertyFlagBits::eHostCoherent,
        AllocationMapped | AllocationHostSequentialWrite);
    vk::DeviceSize offset = 0;
    for (const TextureLevel& level : levels) {
        staging->WriteToBuffer(level.texels.data(), level.texels.size(), offset);
        offset += level.texels.size();
    }
    // The image is created last, so it takes the size and level count just computed.
    CreateImage();
    return staging;
}

void VkeTexture::CreateImage()
{
    // The format is the constant, not format_, but every path stores the same constant in format_
    // for the view.
    const vk::ImageCreateInfo info(
        {}, vk::ImageType::e2D, kTextureFormat, vk::Extent3D{width_, height_, depth_}, mipLevels_,
        arrayLayers_, vk::SampleCountFlagBits::e1, vk::ImageTiling::eOptimal,
        vk::ImageUsageFlagBits::eTransferSrc | vk::ImageUsageFlagBits::eTransferDst |
            vk::ImageUsageFlagBits::eSampled,
        vk::SharingMode::eExclusive, {}, vk::ImageLayout::eUndefined);
    device_->CreateImage(info, vk::MemoryPropertyFlagBits::eDeviceLocal, &image_, &allocation_,
                         MemoryUsage::Auto);
}

vk::ImageMemoryBarrier VkeTexture::MakeBarrier(vk::AccessFlags sourceAccess,
                                               vk::AccessFlags destinationAccess,
                                               vk::ImageLayout oldLayout, vk::ImageLayout newLayout,
                                               uint32_t sourceFamily,
                                               uint32_t destinationFamily) const
{
    // The range spans every level and layer, so one barrier moves the whole image.
    return vk::ImageMemoryBarrier(
        sourceAccess, destinationAccess, oldLayout, newLayout, sourceFamily, destinationFamily,
        image_,
        vk::ImageSubresourceRange(vk::ImageAspectFlagBits::eColor, 0, mipLevels_, 0, arrayLayers_));
}

vk::ImageMemoryBarrier VkeTexture::BarrierToTransferDst() const
{
    return MakeBarrier({}, vk::AccessFlagBits::eTransferWrite, vk::ImageLayout::eUndefined,
                       vk::ImageLayout::eTransferDstOptimal, VK_QUEUE_FAMILY_IGNORED,
                       VK_QUEUE_FAMILY_IGNORED);
}

void VkeTexture::RecordCopy(const TextureEntry& entry, vk::CommandBuffer commands,
                            const VkeBuffer& staging) const
{
    // UploadSource repeats CreateStaging's fault test against the same device limit. The regions
    // therefore describe the same entry, or the same missing texture, that filled the buffer.
    const std::vector<vk::BufferImageCopy> regions = MakeCopyRegions(UploadSource(entry));
    staging.RecordCopyToImage(image_, vk::ImageLayout::eTransferDstOptimal, regions, commands);
}

vk::ImageMemoryBarrier VkeTexture::BarrierToShaderRead(bool sameFamily, uint32_t sourceFamily,
                                                       uint32_t destinationFamily) const
{
    if (sameFamily) {
        return MakeBarrier(vk::AccessFlagBits::eTransferWrite, vk::AccessFlagBits::eShaderRead,
                           vk::ImageLayout::eTransferDstOptimal,
                           vk::ImageLayout::eShaderReadOnlyOptimal, VK_QUEUE_FAMILY_IGNORED,
                           VK_QUEUE_FAMILY_IGNORED);
    }
    // This is the release half, so the destination access stays empty. Its layouts match
    // OwnershipAcquireBarrier's, as a queue-family transfer requires.
    return MakeBarrier(vk::AccessFlagBits::eTransferWrite, {}, vk::ImageLayout::eTransferDstOptimal,
                       vk::ImageLayout::eShaderReadOnlyOptimal, sourceFamily, destinationFamily);
}

vk::ImageMemoryBarrier VkeTexture::OwnershipAcquireBarrier(uint32_t sourceFamily,
                                                           uint32_t destinationFamily) const
{
    // This is the acquire half, so the source access stays empty; the writes were already made
    // available by the release half.
    return MakeBarrier({}, vk::AccessFlagBits::eShaderRead, vk::ImageLayout::eTransferDstOptimal,
                       vk::ImageLayout::eShaderReadOnlyOptimal, sourceFamily, destinationFamily);
}

void VkeTexture::SamplerInfoFromFlags(vk::SamplerCreateInfo& info, const TextureEntry& entry)
{
    info.addressModeU = AddressMode(entry.texture_flags, kClampUBit);
    info.addressModeV = AddressMode(entry.texture_flags, kClampVBit);
}

void VkeTexture::CreateImageView(vk::ImageViewType type)
{
    // The view reads format_, so CheckFormat or the picture constructor must have run first.
    imageView_ = device_->GetDevice().createImageView(
        vk::ImageViewCreateInfo({}, image_, type, format_, {},
                                vk::ImageSubresourceRange(vk::ImageAspectFlagBits::eColor, 0,
                                                          mipLevels_, 0, arrayLayers_)));
}

void VkeTexture::CreateSampler(SamplerCache& samplers, vk::SamplerCreateInfo info)
{
    // Linear filtering, the anisotropy, minimum LOD and border come from the cache.
    samplers.ApplyDefaults(info);
    info.mipLodBias = 0.0f;
    info.compareEnable = VK_FALSE;
    info.compareOp = vk::CompareOp::eAlways;
    // For example, 5 levels give maxLod 5.0, so every level from 0 to 4 can be sampled.
    info.maxLod = static_cast<float>(mipLevels_);
    info.unnormalizedCoordinates = VK_FALSE;
    sampler_ = samplers.GetSampler(info);
}

void VkeTexture::UpdateDescriptorInfo()
{
    // GetSampler yields a null sampler when none is held. Call this after the view, the sampler
    // and the layout are final, or the descriptor info keeps stale values.
    descriptorInfo_ = vk::DescriptorImageInfo(GetSampler(), imageView_, layout_);
}

} // namespace cvn
