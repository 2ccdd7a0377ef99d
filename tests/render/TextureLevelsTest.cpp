// Which texture entries can become GPU images, and the copy regions of their levels.
#include "render/TextureLevels.h"

#include <gtest/gtest.h>

#include <utility>

namespace cvn {
namespace {

// The size limit given to the checks, which the last fault message quotes as 16384.
constexpr uint32_t kLimit = 16384;

// An entry whose levels have these sizes and full texel data.
TextureEntry Entry(std::initializer_list<std::pair<uint16_t, uint16_t>> sizes)
{
    TextureEntry entry;
    entry.name = "TEST";
    for (auto [w, h] : sizes) {
        // Each level gets width x height x kRgba8TexelBytes bytes, multiplied in size_t, so its
        // byte count matches its size.
        entry.levels.push_back(
            {std::vector<uint8_t>(size_t{w} * h * kRgba8TexelBytes, 0x7F), 0, w, h});
    }
    return entry;
}

TEST(TextureLevels, EntriesThatCannotBecomeAnImageSayWhy)
{
    TextureEntry freed = Entry({{64, 64}, {32, 32}});
    // Emptying level 0 leaves 0 bytes where 64 x 64 x 4 = 16384 are expected.
    freed.levels[0].texels.clear();
    // Each side of a level must halve: after 64x64, level 1 must be 32x32. A 2x2 chain has only
    // two levels, and 2 x 16384 = 32768 exceeds the limit.
    const std::pair<TextureEntry, std::string> cases[] = {
        {Entry({}), "it has no mip levels"},
        {Entry({{0, 0}}), "mip level 0 is 0x0"},
        {Entry({{16, 0}, {8, 0}}), "mip level 0 is 16x0"},
        {Entry({{64, 64}, {32, 16}}), "mip level 1 is 32x16 instead of 32x32"},
        {freed, "mip level 0 holds 0 bytes instead of 16384"},
        {Entry({{2, 2}, {1, 1}, {1, 1}}), "3 mip levels are more than a 2x2 texture has"},
        {Entry({{kLimit * 2, 1}}), "32768x1 is larger than the GPU allows (16384)"},
    };
    for (const auto& [entry, fault] : cases) {
        SCOPED_TRACE(fault);
        EXPECT_EQ(FindTextureEntryFault(entry, kLimit), fault);
    }
}

TEST(TextureLevels, FullAndPartialChainsAreAccepted)
{
    // Chains may stop before 1x1, and a side that has reached 1 stays 1, as in 4x1, 2x1, 1x1.
    EXPECT_EQ(FindTextureEntryFault(Entry({{64, 64}, {32, 32}, {16, 16}}), kLimit), std::nullopt);
    EXPECT_EQ(FindTextureEntryFault(Entry({{4, 1}, {2, 1}, {1, 1}}), kLimit), std::nullopt);
    EXPECT_EQ(FindTextureEntryFault(Entry({{1, 8}, {1, 4}, {1, 2}, {1, 1}}), kLimit), std::nullopt);
}

TEST(TextureLevels, LevelsWithASideOfZeroAreLeftOut)
{
    // The readers halve both sides, so a wide texture's small levels lose their rows.
    const TextureEntry wide =
        Entry({{256, 64}, {128, 32}, {64, 16}, {32, 8}, {16, 4}, {8, 2}, {4, 1}, {2, 0}, {1, 0}});
    EXPECT_EQ(FindTextureEntryFault(wide, kLimit), std::nullopt);
    // Of nine levels the last two have a height of 0, so seven remain, and the regions and the
    // byte total cover only those.
    EXPECT_EQ(UsableLevels(wide).size(), 7u);
    EXPECT_EQ(MakeCopyRegions(wide).size(), 7u);
    // The seven levels hold 16384 + 4096 + 1024 + 256 + 64 + 16 + 4 = 21844 texels, or 87376
    // bytes.
    EXPECT_EQ(LevelBytes(wide), (256u * 64 + 128 * 32 + 64 * 16 + 32 * 8 + 16 * 4 + 8 * 2 + 4) * 4);
}

TEST(TextureLevels, CopyRegionsFollowTheLevelsBackToBack)
{
    const TextureEntry entry = Entry({{64, 64}, {32, 32}, {16, 16}});
    // 64 x 64 x 4 = 16384, 32 x 32 x 4 = 4096 and 16 x 16 x 4 = 1024 bytes.
    EXPECT_EQ(LevelBytes(entry), 16384u + 4096u + 1024u);
    const std::vector<vk::BufferImageCopy> regions = MakeCopyRegions(entry);
    ASSERT_EQ(regions.size(), 3u);
    // Each offset is the running sum of the earlier levels: 0, then 16384, then 16384 + 4096 =
    // 20480.
    const vk::DeviceSize offsets[] = {0, 16384, 20480};
    for (uint32_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(regions[i].bufferOffset, offsets[i]);
        // A row length and image height of 0 mean the buffer data is packed tightly at the image
        // extent.
        EXPECT_EQ(regions[i].bufferRowLength, 0u);
        EXPECT_EQ(regions[i].bufferImageHeight, 0u);
        EXPECT_EQ(regions[i].imageSubresource,
                  vk::ImageSubresourceLayers(vk::ImageAspectFlagBits::eColor, i, 0, 1));
        EXPECT_EQ(regions[i].imageExtent, (vk::Extent3D{64u >> i, 64u >> i, 1}));
    }
}

TEST(TextureLevels, TheMissingTextureIsAnUploadableCheckerboard)
{
    const TextureEntry& missing = GetMissingTextureEntry();
    // Every call returns the same object, so the entry is built once and shared.
    EXPECT_EQ(&missing, &GetMissingTextureEntry());
    EXPECT_EQ(FindTextureEntryFault(missing, kLimit), std::nullopt);
    ASSERT_EQ(missing.levels.size(), 1u);
    EXPECT_EQ(missing.levels[0].width, 128);
    EXPECT_EQ(missing.levels[0].height, 128);
    EXPECT_EQ(missing.texture_flags, 0);
    const std::vector<uint8_t>& texels = missing.levels[0].texels;
    // The first four bytes, one RGBA8 texel, are pinned to these values.
    EXPECT_EQ(std::vector<uint8_t>(texels.begin(), texels.begin() + 4),
              (std::vector<uint8_t>{255, 0, 220, 255}));
}

} // namespace
} // namespace cvn
