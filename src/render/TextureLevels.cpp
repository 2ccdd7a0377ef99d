#include "render/TextureLevels.h"

#include "assets/TexelFormats.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstring>

namespace cvn {
namespace {

// Any accepted format code: the texels are RGBA already.
constexpr uint8_t kMissingTextureFormat = kFormatRgb565;

uint32_t MipSide(uint32_t side, size_t level)
{
    // The shift can reach 0 on the shorter side, so the side is floored at 1. For example, side 2
    // at level 3 gives 1.
    return std::max<uint32_t>(1, side >> level);
}

// floor(log2(largest side)) + 1.
size_t FullChainLength(uint32_t width, uint32_t height)
{
    size_t levels = 1;
    // Counts halvings of the larger side down to 1. For example, 8 goes 8, 4, 2, which is 3 steps,
    // so the chain has 4 levels. An 8x2 texture has 8x2, 4x1, 2x1 and 1x1.
    for (uint32_t side = std::max(width, height); side > 1; side >>= 1) {
        ++levels;
    }
    return levels;
}

} // namespace

std::span<const TextureLevel> UsableLevels(const TextureEntry& entry)
{
    // Levels from the first zero side onward are dropped even if later ones are non-zero. For
    // example, 8x2, 4x1, 2x0 keeps two levels.
    const auto firstEmpty =
        std::find_if(entry.levels.begin(), entry.levels.end(), [](const TextureLevel& level) {
            return level.width == 0 || level.height == 0;
        });
    return {entry.levels.data(), static_cast<size_t>(firstEmpty - entry.levels.begin())};
}

std::optional<std::string> FindTextureEntryFault(const TextureEntry& entry, uint32_t maxDimension)
{
    if (entry.levels.empty()) {
        return "it has no mip levels";
    }
    const std::span<const TextureLevel> levels = UsableLevels(entry);
    if (levels.empty()) {
        // No usable level while levels exist means level 0 itself has a zero side.
        return fmt::format("mip level 0 is {}x{}", entry.levels[0].width, entry.levels[0].height);
    }
    const uint32_t width = levels[0].width;
    const uint32_t height = levels[0].height;
    if (width > maxDimension || height > maxDimension) {
        return fmt::format("{}x{} is larger than the GPU allows ({})", width, height, maxDimension);
    }
    for (size_t i = 0; i < levels.size(); ++i) {
        const TextureLevel& level = levels[i];
        // Level 0 always passes this test, since MipSide(width, 0) is width. Later levels must
        // equal the halved, floored size.
        if (level.width != MipSide(width, i) || level.height != MipSide(height, i)) {
            return fmt::format("mip level {} is {}x{} instead of {}x{}", i, level.width,
                               level.height, MipSide(width, i), MipSide(height, i));
        }
        // The width is widened to size_t before the multiply, so a large level's byte count is
        // computed in size_t.
        const size_t bytes = size_t{level.width} * level.height * kRgba8TexelBytes;
        if (level.texels.size() != bytes) {
            return fmt::format("mip level {} holds {} bytes instead of {}", i, level.texels.size(),
                               bytes);
        }
    }
    // Repeated 1x1 levels pass the loop, so the length is checked separately. A 4x4 texture allows
    // 3 levels, and a fourth 1x1 level is caught here.
    if (levels.size() > FullChainLength(width, height)) {
        return fmt::format("{} mip levels are more than a {}x{} texture has", levels.size(), width,
                           height);
    }
    return std::nullopt;
}

vk::DeviceSize LevelBytes(const TextureEntry& entry)
{
    vk::DeviceSize total = 0;
    // Sums the real texel sizes, which match the computed sizes only for entries without a fault.
    for (const TextureLevel& level : UsableLevels(entry)) {
        total += level.texels.size();
    }
    return total;
}

std::vector<vk::BufferImageCopy> MakeCopyRegions(const TextureEntry& entry)
{
    const std::span<const TextureLevel> levels = UsableLevels(entry);
    std::vector<vk::BufferImageCopy> regions;
    vk::DeviceSize offset = 0;
    for (size_t i = 0; i < levels.size(); ++i) {
        const TextureLevel& level = levels[i];
        // A row length and image height of 0 tell Vulkan the buffer data is tightly packed at the
        // region's extent. Each level goes to its own mip level, array layer 0.
        regions.emplace_back(offset, 0, 0,
                             vk::ImageSubresourceLayers(vk::ImageAspectFlagBits::eColor,
                                                        static_cast<uint32_t>(i), 0, 1),
                             vk::Offset3D{0, 0, 0}, vk::Extent3D{level.width, level.height, 1});
        // For example, an 8x2 then 4x1 chain puts level 0 at offset 0 and level 1 at offset 64.
        offset += vk::DeviceSize{level.width} * level.height * kRgba8TexelBytes;
    }
    return regions;
}

std::vector<uint8_t> PackPictureRows(const DecodedImage& picture)
{
    const auto view = boost::gil::const_view(picture);
    // Each pixel is taken as 4 bytes. Row by row copying drops any padding the view keeps between
    // rows.
    const size_t rowBytes = static_cast<size_t>(view.width()) * kRgba8TexelBytes;
    std::vector<uint8_t> texels(rowBytes * static_cast<size_t>(view.height()));
    for (std::ptrdiff_t y = 0; y < view.height(); ++y) {
        std::memcpy(texels.data() + static_cast<size_t>(y) * rowBytes, &view.row_begin(y)[0],
                    rowBytes);
    }
    return texels;
}

const TextureEntry& GetMissingTextureEntry()
{
    // The static local is built on the first call only. C++ runs its initializer once, even when
    // threads call this at the same time.
    static const TextureEntry entry = [] {
        const std::unique_ptr<DecodedImage> picture =
            DecodeImage(kMissingTexturePng, kImageTypePng);
        TextureEntry missing;
        missing.name = "missing texture";
        // Narrowed to 16 bits, so the embedded picture must fit that range.
        missing.width = static_cast<uint16_t>(picture->width());
        missing.height = static_cast<uint16_t>(picture->height());
        missing.format = kMissingTextureFormat;
        missing.levels.push_back({PackPictureRows(*picture), 0, missing.width, missing.height});
        return missing;
    }();
    return entry;
}

} // namespace cvn
