/*
 * Tests the texture metadata helpers. GetAspectScales maps a width and height to an aspect code
 * and to s and t scales. TextureInfo copies a texture record and derives its aspect and chroma
 * key, and MipLevels lays out levels from the large LOD down to the small LOD. MakeInfo sets only
 * the sizes, format, LOD range and data offset under a fixed handle and name, and ExpectMips
 * compares every field of each level, where each offset is the previous offset plus the previous
 * size.
 */
#include "assets/TextureInfo.h"

#include "assets/VectorTooLong.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace cvn {
namespace {

TextureInfo MakeInfo(std::uint16_t width, std::uint16_t height, std::uint8_t format,
                     std::uint8_t smallLod, std::uint8_t largeLod, std::int32_t offset = 0)
{
    return TextureInfo(
        MakeObjectHandle(1, 2), "T", {"T", width, height},
        {.small_lod = smallLod, .large_lod = largeLod, .format = format, .data_offset = offset});
}

TEST(TextureAspect, SidesGiveTheAspectCodeAndScales)
{
    struct Case
    {
        std::uint16_t w, h;
        std::uint8_t aspect;
        float s, t;
    };
    // Codes run from 0, where the width is eight times the height, through 3 for square, to 6 for
    // the reverse. The longer side's scale is 1/256 and the shorter's is 1/(256 / ratio), so 1 x 1
    // scales like 256 x 256.
    const Case cases[] = {
        {256, 256, 3, 1 / 256.0f, 1 / 256.0f},
        {1, 1, 3, 1 / 256.0f, 1 / 256.0f},
        // An empty placeholder: its sides are equal.
        {0, 0, 3, 1 / 256.0f, 1 / 256.0f},
        {256, 128, 2, 1 / 256.0f, 1 / 128.0f},
        {256, 64, 1, 1 / 256.0f, 1 / 64.0f},
        {256, 32, 0, 1 / 256.0f, 1 / 32.0f},
        {128, 256, 4, 1 / 128.0f, 1 / 256.0f},
        {64, 256, 5, 1 / 64.0f, 1 / 256.0f},
        {32, 256, 6, 1 / 32.0f, 1 / 256.0f},
        // The quotient is an integer division, as on the arcade.
        {5, 2, 2, 1 / 256.0f, 1 / 128.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        const AspectScales scales = GetAspectScales(c.w, c.h);
        EXPECT_EQ(scales.aspect, c.aspect);
        EXPECT_EQ(scales.s_scale, c.s);
        EXPECT_EQ(scales.t_scale, c.t);
    }
}

TEST(TextureAspect, OtherSidesAreRefused)
{
    // Quotients of 3, 16 and 65535 are refused, as is a zero side unless both are zero; 3 x 2 is
    // refused although 5 x 2 passes.
    const std::pair<std::uint16_t, std::uint16_t> cases[] = {{96, 32}, {256, 16}, {3, 2},
                                                             {0, 8},   {8, 0},    {65535, 1}};
    for (const auto& [w, h] : cases) {
        SCOPED_TRACE(testing::Message() << w << "x" << h);
        EXPECT_THAT([&] { GetAspectScales(w, h); },
                    testing::ThrowsMessage<std::invalid_argument>(testing::StrEq(
                        "incompatible width and height for determining aspect ratio")));
    }
}

TEST(TextureInfoRecord, CopiesTheRecordsAndSwapsTheKeyOfFormatOne)
{
    // Format 1's key has bytes 0 and 2 swapped and byte 3 cleared, so 0xAABBCCDD becomes
    // 0x00DDCCBB; the key of format 9 is kept as stored.
    TextureRecord record{.small_lod = 1,
                         .large_lod = 4,
                         .format = 1,
                         .size_flags = 1,
                         .data_offset = 4096,
                         .texture_flags = 0x80,
                         .chroma_key = 0xAABBCCDD};
    // The last NCC byte is set so the copy is checked up to the table's end.
    record.ncc[47] = 9;
    const TextureInfo yiq(MakeObjectHandle(3, 1), "SKY", {"SKY", 64, 128}, record);
    EXPECT_EQ(yiq.handle, MakeObjectHandle(3, 1));
    EXPECT_EQ(yiq.name, "SKY");
    EXPECT_EQ(yiq.width, 64);
    EXPECT_EQ(yiq.height, 128);
    EXPECT_EQ(yiq.small_lod, 1);
    EXPECT_EQ(yiq.large_lod, 4);
    EXPECT_EQ(yiq.size_flags, 1);
    EXPECT_EQ(yiq.data_offset, 4096);
    EXPECT_EQ(yiq.texture_flags, 0x80);
    EXPECT_EQ(yiq.ncc[47], 9);
    // 64 x 128 is twice as tall as wide, giving code 4.
    EXPECT_EQ(yiq.aspect, 4);
    EXPECT_EQ(yiq.chroma_key, 0x00DDCCBBu);

    record.format = 9;
    EXPECT_EQ(TextureInfo(0, "A", {"A", 8, 8}, record).chroma_key, 0xAABBCCDDu);
}

// Expected values of one level, in the order ExpectMips compares them.
struct Mip
{
    std::int32_t lod;
    std::int64_t offset;
    std::uint64_t size;
    std::int32_t width, height;
};

void ExpectMips(const TextureInfo& info, const std::vector<Mip>& expected)
{
    const std::vector<MipLevel> levels = info.MipLevels();
    ASSERT_EQ(levels.size(), expected.size());
    for (std::size_t i = 0; i < levels.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(levels[i].lod, expected[i].lod);
        EXPECT_EQ(levels[i].offset, expected[i].offset);
        EXPECT_EQ(levels[i].size, expected[i].size);
        EXPECT_EQ(levels[i].width, expected[i].width);
        EXPECT_EQ(levels[i].height, expected[i].height);
    }
}

TEST(TextureMipLevels, EightBitSquare)
{
    // One byte per texel: each level holds a quarter of the previous one, 1000 + 65536 = 66536,
    // then 66536 + 16384 = 82920, down to one byte at LOD 0.
    ExpectMips(MakeInfo(256, 256, 3, 0, 8, 1000), {{8, 1000, 65536, 256, 256},
                                                   {7, 66536, 16384, 128, 128},
                                                   {6, 82920, 4096, 64, 64},
                                                   {5, 87016, 1024, 32, 32},
                                                   {4, 88040, 256, 16, 16},
                                                   {3, 88296, 64, 8, 8},
                                                   {2, 88360, 16, 4, 4},
                                                   {1, 88376, 4, 2, 2},
                                                   {0, 88380, 1, 1, 1}});
}

TEST(TextureMipLevels, SixteenBit)
{
    // Two bytes per texel: 64 x 64 x 2 = 8192 at LOD 6, stopping at small LOD 3 with 8 x 8 x 2 =
    // 128.
    ExpectMips(MakeInfo(64, 64, 10, 3, 6, 16), {{6, 16, 8192, 64, 64},
                                                {5, 8208, 2048, 32, 32},
                                                {4, 10256, 512, 16, 16},
                                                {3, 10768, 128, 8, 8}});
}

TEST(TextureMipLevels, NonSquare)
{
    // One byte per texel: 256 x 64 = 16384, and both sides halve on each level.
    ExpectMips(MakeInfo(256, 64, 4, 5, 7),
               {{7, 0, 16384, 256, 64}, {6, 16384, 4096, 128, 32}, {5, 20480, 1024, 64, 16}});
    // The shorter side runs out first: those levels hold no bytes.
    ExpectMips(MakeInfo(8, 2, 11, 0, 3),
               {{3, 0, 32, 8, 2}, {2, 32, 8, 4, 1}, {1, 40, 0, 2, 0}, {0, 40, 0, 1, 0}});
}

// After n halvings a level holds (24 >> n) × (12 >> n) bytes, so level 1 is 6 × 3 = 18; only at
// LOD 0 does this differ from width × height × 2.
TEST(TextureMipLevels, RowBytesHalveForOddSixteenBitWidths)
{
    // 12 × 2 = 24 row bytes: level 3 is 1 × 1 texel but 24 >> 3 = 3 bytes.
    ExpectMips(MakeInfo(12, 12, 9, 0, 3),
               {{3, 0, 288, 12, 12}, {2, 288, 72, 6, 6}, {1, 360, 18, 3, 3}, {0, 378, 3, 1, 1}});
}

TEST(TextureMipLevels, LevelRangeEdges)
{
    // A small LOD equal to the large one gives a single level.
    EXPECT_EQ(MakeInfo(8, 8, 3, 2, 2).MipLevels().size(), 1u);
    // A small LOD one above the large one gives no levels.
    EXPECT_TRUE(MakeInfo(8, 8, 3, 3, 2).MipLevels().empty());
    // Two above throws length_error instead of returning an empty list.
    EXPECT_THAT([] { MakeInfo(8, 8, 3, 4, 2).MipLevels(); },
                testing::ThrowsMessage<std::length_error>(testing::StrEq("vector too long")));
    // Far more levels than halvings: the sizes reach 0 and stay there.
    const std::vector<MipLevel> many = MakeInfo(65535, 65535, 10, 0, 255).MipLevels();
    ASSERT_EQ(many.size(), 256u);
    EXPECT_EQ(many[15].width, 1);
    EXPECT_EQ(many[16].size, 0u);
    EXPECT_EQ(many[255].size, 0u);
    EXPECT_EQ(many[255].offset, many[16].offset);
}

} // namespace
} // namespace cvn
