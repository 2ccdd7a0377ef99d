// Texture uploads on lavapipe: every level reads back exactly, entries that
// cannot become an image are drawn as the missing texture, refused formats
// create nothing.
#include "GpuTestEnvironment.h"
#include "ImageReadback.h"

#include "render/ImageDecoding.h"
#include "render/TextureLevels.h"
#include "render/VkeTexture.h"

#include "support/LogCapture.h"

namespace cvn {
namespace {

using L = vk::ImageLayout;

// Bit 6 of texture_flags. The first test shows it makes the sampler clamp to edge along U, while V
// and W still repeat.
constexpr int32_t kClampU = 1 << 6;

// An entry of the given square level sizes, every texel different.
TextureEntry PatternEntry(std::initializer_list<uint16_t> sides, uint8_t format = 10)
{
    // Format 10 is the one the first test sees uploaded as eR8G8B8A8Srgb.
    TextureEntry entry;
    entry.name = "PATTERN";
    entry.format = format;
    uint8_t level = 0;
    for (uint16_t side : sides) {
        // size_t{side} widens the product before it is multiplied, so a 65535-wide level does not
        // overflow int. A 64-sided level holds 64*64*kRgba8TexelBytes bytes.
        std::vector<uint8_t> texels(size_t{side} * side * kRgba8TexelBytes);
        for (size_t i = 0; i < texels.size(); ++i) {
            // Each level starts its sequence 50 higher, so equal-sized levels still differ. For
            // example, byte 251 of level 0 is 251*7 mod 256 = 221, plus 251/251 = 1, giving 222.
            texels[i] = static_cast<uint8_t>(i * 7 + i / 251 + level * 50);
        }
        entry.levels.push_back({std::move(texels), 0, side, side});
        ++level;
    }
    return entry;
}

class TextureTest : public test::GpuTest
{
protected:
    void SetUp() override
    {
        StartGpu();
        // The cache is built on the device and config, so it can only exist once StartGpu has made
        // them.
        samplers = std::make_unique<SamplerCache>(*device, *config);
    }
    void TearDown() override
    {
        // The cache, built on the test device, is released before the base class tears the GPU
        // down.
        samplers.reset();
        GpuTest::TearDown();
    }
    std::vector<uint8_t> Level(const VkeTexture& texture, uint32_t level)
    {
        // Each level is read at the base size halved per level, floored at 1. Level 2 of a 64x64
        // texture is 16x16, and level 6 of 256x64 is 4x1.
        return test::ReadImageLevel(*device, texture.GetImage(), texture.GetLayout(),
                                    std::max(1u, texture.GetWidth() >> level),
                                    std::max(1u, texture.GetHeight() >> level), level);
    }
    // The description a texture's sampler must have been made from.
    vk::SamplerCreateInfo ExpectedSampler(vk::SamplerAddressMode u, float maxLod)
    {
        vk::SamplerCreateInfo info;
        info.addressModeU = u;
        // U is set before the defaults and compareOp and maxLod after them. The test therefore
        // fixes those three fields whatever ApplyDefaults puts there.
        samplers->ApplyDefaults(info);
        info.compareOp = vk::CompareOp::eAlways;
        info.maxLod = maxLod;
        return info;
    }
    void ExpectMissingTexture(const VkeTexture& texture)
    {
        EXPECT_EQ(texture.GetMipLevels(), 1u);
        EXPECT_EQ(texture.GetWidth(), 128u);
        // The missing texture has one level, 128 texels wide, and it must read back exactly as
        // level 0 of GetMissingTextureEntry.
        EXPECT_EQ(Level(texture, 0), GetMissingTextureEntry().levels[0].texels);
    }
    // Two equal stats strings taken around a failing call show that it left no allocation behind.
    std::string AllocatorStats() { return device->GetAllocator().BuildStatsString(false); }
    // The batch upload of one texture, in the order the texture manager and
    // the load worker use the pieces.
    void UploadInPieces(VkeTexture& texture, const TextureEntry& entry)
    {
        // The staging buffer holds every level and must outlive the recorded copy.
        std::unique_ptr<VkeBuffer> staging = texture.CreateStaging(entry);
        // The barrier must cover all mip levels, or the copies into the upper levels would meet an
        // undefined layout.
        const vk::ImageMemoryBarrier toTransfer = texture.BarrierToTransferDst();
        EXPECT_EQ(toTransfer.image, texture.GetImage());
        EXPECT_EQ(toTransfer.subresourceRange.levelCount, texture.GetMipLevels());
        vk::CommandBuffer commands = device->BeginSingleTimeCommands();
        commands.pipelineBarrier(vk::PipelineStageFlagBits::eTopOfPipe,
                                 vk::PipelineStageFlagBits::eTransfer, {}, {}, {}, toTransfer);
        texture.RecordCopy(entry, commands, *staging);
        // Passing true with both families ignored asks for a plain layout change to shader-read,
        // with no hand-over between queues.
        commands.pipelineBarrier(
            vk::PipelineStageFlagBits::eTransfer, vk::PipelineStageFlagBits::eFragmentShader, {},
            {}, {},
            texture.BarrierToShaderRead(true, VK_QUEUE_FAMILY_IGNORED, VK_QUEUE_FAMILY_IGNORED));
        device->EndSingleTimeCommands(commands, true);
        // The staging buffer is freed only after the single-time commands have ended, because the
        // copy reads from it.
        staging.reset();
        // The texture records the layout the barrier moved it to. Level() passes that layout to
        // the readback.
        texture.SetLayout(L::eShaderReadOnlyOptimal);
        texture.CreateImageView(vk::ImageViewType::e2D);
        vk::SamplerCreateInfo info;
        VkeTexture::SamplerInfoFromFlags(info, entry);
        texture.CreateSampler(*samplers, info);
        // The descriptor info is built last, from the view and sampler made just before it.
        texture.UpdateDescriptorInfo();
    }

    std::unique_ptr<SamplerCache> samplers;
    // Collects the log lines that the tests search for warnings.
    test::LogCapture log;
};

TEST_F(TextureTest, ThreeLevelsUploadAndReadBackExactly)
{
    TextureEntry entry = PatternEntry({64, 32, 16});
    entry.texture_flags = kClampU;
    VkeTexture texture(*device, *samplers, entry);
    // Three given levels give three mip levels, with the size taken from level 0.
    EXPECT_EQ(texture.GetMipLevels(), 3u);
    EXPECT_EQ(texture.GetWidth(), 64u);
    EXPECT_EQ(texture.GetHeight(), 64u);
    EXPECT_EQ(texture.GetFormat(), vk::Format::eR8G8B8A8Srgb);
    EXPECT_EQ(texture.GetLayout(), L::eShaderReadOnlyOptimal);
    for (uint32_t level = 0; level < 3; ++level) {
        EXPECT_EQ(Level(texture, level), entry.levels[level].texels) << "level " << level;
    }
    EXPECT_EQ(texture.GetDescriptorInfo(),
              vk::DescriptorImageInfo(texture.GetSampler(), texture.GetImageView(),
                                      L::eShaderReadOnlyOptimal));
    // Clamped along U, repeated along V and W, linear, LOD 0 to 3.
    EXPECT_EQ(
        samplers->GetSampler(ExpectedSampler(vk::SamplerAddressMode::eClampToEdge, 3.0f))->sampler,
        texture.GetSampler());
    // Size 1 shows that the lookup built from ExpectedSampler found the texture's own sampler and
    // added none.
    EXPECT_EQ(samplers->Size(), 1u);

    // Equal flags and level counts share the sampler; bit 7 clamps V instead.
    VkeTexture same(*device, *samplers, PatternEntry({8, 4, 2}));
    // The same three levels without bit 6 give a different sampler.
    EXPECT_NE(same.GetSampler(), texture.GetSampler()) << "U repeats";
    TextureEntry clampedU = PatternEntry({16, 8, 4});
    // kClampU | 0x3F is 0x7F: bits 0 to 5 set besides bit 6.
    clampedU.texture_flags = kClampU | 0x3F;
    EXPECT_EQ(VkeTexture(*device, *samplers, clampedU).GetSampler(), texture.GetSampler())
        << "the other flag bits do not count";
    TextureEntry clampedV = PatternEntry({16, 8, 4});
    clampedV.texture_flags = 1 << 7;
    EXPECT_NE(VkeTexture(*device, *samplers, clampedV).GetSampler(), texture.GetSampler());
}

TEST_F(TextureTest, BatchPiecesUploadTheSameTexture)
{
    const TextureEntry entry = PatternEntry({8, 4, 2, 1});
    // Built without an entry, the texture has no image until the pieces create one.
    VkeTexture texture(*device);
    EXPECT_FALSE(texture.GetImage());
    UploadInPieces(texture, entry);
    for (uint32_t level = 0; level < 4; ++level) {
        // Four levels, from 8x8 down to 1x1, each read back byte for byte.
        EXPECT_EQ(Level(texture, level), entry.levels[level].texels) << "level " << level;
    }
    EXPECT_EQ(texture.GetDescriptorInfo(),
              vk::DescriptorImageInfo(texture.GetSampler(), texture.GetImageView(),
                                      L::eShaderReadOnlyOptimal));
}

TEST_F(TextureTest, OwnershipTransferBarriersNameBothFamilies)
{
    VkeTexture texture(*device);
    // In the release half, the destination access mask is empty and only the transfer write is
    // made available.
    const vk::ImageMemoryBarrier release = texture.BarrierToShaderRead(false, 1, 0);
    EXPECT_EQ(release.srcAccessMask, vk::AccessFlagBits::eTransferWrite);
    EXPECT_EQ(release.dstAccessMask, vk::AccessFlags());
    EXPECT_EQ(release.srcQueueFamilyIndex, 1u);
    EXPECT_EQ(release.dstQueueFamilyIndex, 0u);
    // The acquire names the same source and destination families as the release. It makes the
    // image readable by shaders and moves it from transfer-dst to shader-read.
    const vk::ImageMemoryBarrier acquire = texture.OwnershipAcquireBarrier(1, 0);
    EXPECT_EQ(acquire.srcAccessMask, vk::AccessFlags());
    EXPECT_EQ(acquire.dstAccessMask, vk::AccessFlagBits::eShaderRead);
    EXPECT_EQ(acquire.oldLayout, L::eTransferDstOptimal);
    EXPECT_EQ(acquire.newLayout, L::eShaderReadOnlyOptimal);
    EXPECT_EQ(acquire.srcQueueFamilyIndex, 1u);
    EXPECT_EQ(acquire.dstQueueFamilyIndex, 0u);
}

TEST_F(TextureTest, RefusedFormatsCreateNothing)
{
    const std::string before = AllocatorStats();
    const std::pair<uint8_t, std::string> cases[] = {
        {0, "0x00"}, {5, "0x05"}, {8, "0x08"}, {12, "0x0C"}, {0xFF, "0xFF"}};
    for (const auto& [format, text] : cases) {
        try {
            VkeTexture texture(*device, *samplers, PatternEntry({4}, format));
            // Reached only if the constructor did not throw.
            ADD_FAILURE() << "format " << int{format};
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()),
                      "Unsupported texture format when uploading to the GPU: " + text);
        }
    }
    // Unchanged stats and an empty sampler cache show that a refused format allocates nothing.
    EXPECT_EQ(AllocatorStats(), before);
    EXPECT_EQ(samplers->Size(), 0u);
}

TEST_F(TextureTest, LevelsWithASideOfZeroAreLeftOut)
{
    TextureEntry wide;
    wide.name = "WIDE";
    wide.format = 10;
    for (uint16_t shift = 0; shift < 9; ++shift) {
        const uint16_t w = 256 >> shift;
        const uint16_t h = 64 >> shift;
        // Level sizes are 256x64, 128x32 and so on. From shift 7 the height 64>>7 is 0, so levels
        // 7 and 8 are 2x0 and 1x0.
        wide.levels.push_back({std::vector<uint8_t>(size_t{w} * h * 4, 0x40), 0, w, h});
    }
    VkeTexture texture(*device, *samplers, wide);
    // Only the seven levels with both sides non-zero are kept, and dropping them logs no warning.
    EXPECT_EQ(texture.GetMipLevels(), 7u);
    EXPECT_EQ(texture.GetWidth(), 256u);
    EXPECT_EQ(texture.GetHeight(), 64u);
    // Level 6 is 4x1.
    EXPECT_EQ(Level(texture, 6), wide.levels[6].texels);
    EXPECT_FALSE(log.Contains("cannot be uploaded"));
}

TEST_F(TextureTest, EntriesThatCannotBecomeAnImageUploadTheMissingTexture)
{
    TextureEntry wide;
    wide.name = "FLAT";
    const std::string folder = "TRACKS/TRACK1";
    wide.owner_folder = &folder;
    wide.format = 10;
    // Level 0 is 16 wide, 0 high and holds no texels.
    wide.levels.push_back({{}, 0, 16, 0});
    TextureEntry noLevels;
    noLevels.name = "NOLEVELS";
    // The entry has a size but no levels, and no owner_folder, which the log prints as "".
    noLevels.width = 16;
    noLevels.height = 16;
    TextureEntry freed = PatternEntry({16, 8});
    for (TextureLevel& level : freed.levels) {
        // The sides stay 16 and 8, but every level loses its bytes.
        level.texels.clear();
    }

    VkeTexture fromWide(*device, *samplers, wide);
    ExpectMissingTexture(fromWide);
    // The warning names the entry, its owner folder and the reason, here the level's sides.
    EXPECT_TRUE(log.Contains("[W] Texture \"FLAT\" of \"TRACKS/TRACK1\" cannot be uploaded (mip "
                             "level 0 is 16x0); drawing the missing texture instead"));
    VkeTexture fromEmpty(*device, *samplers, noLevels);
    ExpectMissingTexture(fromEmpty);
    EXPECT_TRUE(log.Contains("\"NOLEVELS\" of \"\" cannot be uploaded (it has no mip levels)"));
    // A 0 x 0 placeholder is drawn the same way, but it is not damage.
    TextureEntry placeholder;
    placeholder.name = "EMPTY";
    placeholder.format = 10;
    VkeTexture fromPlaceholder(*device, *samplers, placeholder);
    ExpectMissingTexture(fromPlaceholder);
    // An entry with no levels and no size is drawn as the missing texture without a warning.
    EXPECT_FALSE(log.Contains("\"EMPTY\""));

    // The batch pieces make the same choice.
    VkeTexture batch(*device);
    UploadInPieces(batch, freed);
    ExpectMissingTexture(batch);
    // Level 0 of 16x16 should hold 16*16*4 = 1024 bytes.
    EXPECT_TRUE(log.Contains("(mip level 0 holds 0 bytes instead of 1024)"));
}

TEST_F(TextureTest, PicturesUploadAsOneRepeatingLevel)
{
    VkeTexture texture(*device, *samplers, kMissingTexturePng, kImageTypePng);
    ExpectMissingTexture(texture);
    EXPECT_EQ(texture.GetLayout(), L::eShaderReadOnlyOptimal);
    // A decoded picture has one level, repeats along U, and has maxLod 1.
    EXPECT_EQ(samplers->GetSampler(ExpectedSampler(vk::SamplerAddressMode::eRepeat, 1.0f))->sampler,
              texture.GetSampler());

    const std::string before = AllocatorStats();
    // An image type other than kImageTypePng is refused with invalid_argument.
    EXPECT_THROW(VkeTexture(*device, *samplers, kMissingTexturePng, 1), std::invalid_argument);
    const std::array<unsigned char, 8> garbage{1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_ANY_THROW(VkeTexture(*device, *samplers, garbage, kImageTypePng));
    // Neither refused picture leaves an allocation behind.
    EXPECT_EQ(AllocatorStats(), before);
}

} // namespace
} // namespace cvn
