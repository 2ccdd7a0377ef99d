/*
 * Tests TextureLoader through an ObjectLoader that reads a folder written into a sandbox. Loading
 * the directory reads the records, and a texture's texels are decoded on demand by
 * GetLoadedTexture, GetTextureByName or DecodeAll. Each test writes the folder and loads the
 * directory before any texture call. Decoded entries are compared with DecodeTexels run over the
 * described bytes. Other tests cut the textures file or patch record fields in objects.rom, then
 * check the error messages, which slots stay undecoded after a failure, and the freeing of texels.
 */
#include "assets/TextureLoader.h"

#include "assets/ObjectLoader.h"
#include "assets/TexelDecoder.h"
#include "fixtures/AssetFolderFixture.h"
#include "fixtures/ByteWriter.h"
#include "fixtures/ObjectsRomWriter.h"
#include "fixtures/TexturesRomWriter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace cvn {
namespace {

namespace fs = std::filesystem;
using fixtures::AssetSandbox;
using fixtures::RomFolder;
using fixtures::RomTexture;
using testing::HasSubstr;

// Folder name under the sandbox, which error messages also give as the loader's name.
constexpr const char* kFolder = "HUD";
// Byte position of the data offset inside a texture record of objects.rom, used when patching it.
constexpr std::size_t kDataOffsetField = 8;

class TextureLoaderTest : public testing::Test
{
protected:
    // Writes the folder and returns its loader with the directory read.
    ObjectLoader& Load(const RomFolder& folder)
    {
        sandbox.Write(kFolder, folder);
        // The 3 passed here reappears as the second argument of MakeObjectHandle in the expected
        // texture handles.
        loader = std::make_unique<ObjectLoader>(3, kFolder, false);
        loader->LoadDirectory();
        return *loader;
    }
    // Valid only after Load, since it goes through loader.
    TextureLoader& Textures() { return loader->GetTextureLoader(); }
    fs::path TexturesPath() const { return sandbox / kFolder / "textures.rom"; }

    AssetSandbox sandbox;
    std::unique_ptr<ObjectLoader> loader;
};

RomFolder OneTexture(RomTexture texture)
{
    RomFolder folder;
    folder.textures = {std::move(texture)};
    return folder;
}

TEST_F(TextureLoaderTest, DecodesEveryFormatAtItsOffsets)
{
    // Each decoded level must equal DecodeTexels over consecutive slices of the described texels,
    // with width and height halving per level and the slices covering the texels exactly.
    const RomFolder sample = fixtures::SampleRomFolder();
    Load(sample);
    ASSERT_EQ(Textures().GetTextureCount(), 7);
    for (std::int32_t i = 0; i < 7; ++i) {
        const RomTexture& described = sample.textures[static_cast<std::size_t>(i)];
        SCOPED_TRACE(described.name);
        const TextureInfo& info = Textures().GetInfo(i);
        const TextureEntry& entry = Textures().GetTextureByName(described.name);
        // Lookup by name and by slot must reach the same entry object.
        EXPECT_EQ(&entry, &Textures().GetEntrySlot(i));
        EXPECT_EQ(entry.handle, MakeObjectHandle(i, 3));
        // The entry points at the loader's folder name rather than holding a string of its own.
        EXPECT_EQ(entry.owner_folder, &Textures().GetFolderName());
        EXPECT_EQ(entry.name, described.name);
        EXPECT_EQ(entry.width, described.width);
        EXPECT_EQ(entry.height, described.height);
        EXPECT_EQ(entry.small_lod, described.small_lod);
        EXPECT_EQ(entry.large_lod, described.large_lod);
        EXPECT_EQ(entry.format, described.format);
        EXPECT_EQ(entry.size_flags, described.size_flags);
        EXPECT_EQ(entry.texture_flags, described.texture_flags);
        EXPECT_EQ(entry.aspect, info.aspect);
        EXPECT_EQ(entry.s_scale, info.s_scale);
        EXPECT_EQ(entry.t_scale, info.t_scale);
        EXPECT_EQ(entry.chroma_key, info.chroma_key);
        EXPECT_EQ(entry.ncc, described.ncc);

        const std::vector<MipLevel> mips = info.MipLevels();
        ASSERT_EQ(entry.levels.size(), mips.size());
        std::size_t at = 0;
        for (std::size_t l = 0; l < mips.size(); ++l) {
            const TextureLevel& level = entry.levels[l];
            EXPECT_EQ(level.lod, described.large_lod - static_cast<int>(l));
            EXPECT_EQ(level.width, described.width >> l);
            EXPECT_EQ(level.height, described.height >> l);
            const std::size_t texels = std::size_t{level.width} * level.height;
            const std::span<const std::uint8_t> raw(described.texels.data() + at, mips[l].size);
            EXPECT_EQ(level.texels,
                      DecodeTexels(described.format, raw, texels, info.ncc, info.chroma_key));
            at += mips[l].size;
        }
        EXPECT_EQ(at, described.texels.size());
    }
}

TEST_F(TextureLoaderTest, SixteenBitTexelsAndLevelsFromTheFile)
{
    RomTexture texture{.name = "RGB", .width = 2, .height = 2, .large_lod = 1, .format = 10};
    // Five texels fill two levels: four for 2 x 2 at LOD 1 and one for 1 x 1 at LOD 0, where
    // 0x0800 is red 1 and decodes to (9, 1, 0).
    texture.texels = fixtures::Texels16({0xF800, 0x07E0, 0x001F, 0xFFFF, 0x0800});
    Load(OneTexture(texture));
    const TextureEntry& entry = Textures().GetLoadedTexture(0);
    ASSERT_EQ(entry.levels.size(), 2u);
    EXPECT_EQ(entry.levels[0].lod, 1);
    EXPECT_EQ(entry.levels[0].texels, (std::vector<std::uint8_t>{255, 1, 0, 255, 0, 255, 0, 255, 0,
                                                                 1, 255, 255, 255, 255, 255, 255}));
    EXPECT_EQ(entry.levels[1].lod, 0);
    EXPECT_EQ(entry.levels[1].width, 1);
    EXPECT_EQ(entry.levels[1].texels, (std::vector<std::uint8_t>{9, 1, 0, 255}));
}

TEST_F(TextureLoaderTest, ChromaKeyOfFormatOneAsStoredInTheFile)
{
    // Texel 0x08 decodes to (0, 10, 50); the file keeps format 1's key as
    // R << 16 | G << 8 | B, format 9's as B << 16 | G << 8 | R.
    RomFolder folder = fixtures::SampleRomFolder();
    RomTexture& yiq = folder.textures[0];
    yiq.width = yiq.height = 2;
    yiq.large_lod = 0;
    yiq.texels = {0x08, 0x00, 0x08, 0xF0};
    // TextureInfo turns this into 0x320A00, so both 0x08 texels become transparent while 0x00 and
    // 0xF0 stay opaque.
    yiq.chroma_key = 0x12000A32;
    RomTexture& ayiq = folder.textures[4];
    ayiq.width = ayiq.height = 1;
    ayiq.large_lod = 0;
    ayiq.texels = fixtures::Texels16({0x8008});
    // Used as stored, so texel 0x8008 is keyed to all zero despite its alpha of 0x80.
    ayiq.chroma_key = 0x320A00;
    Load(folder);

    EXPECT_EQ(Textures().GetInfo(0).chroma_key, 0x320A00u);
    EXPECT_EQ(
        Textures().GetLoadedTexture(0).levels[0].texels,
        (std::vector<std::uint8_t>{0, 0, 0, 0, 0, 0, 0, 255, 0, 0, 0, 0, 255, 255, 255, 255}));
    EXPECT_EQ(Textures().GetLoadedTexture(4).levels[0].texels,
              (std::vector<std::uint8_t>{0, 0, 0, 0}));
}

TEST_F(TextureLoaderTest, UnsupportedFormatFailsOnlyWhenDecoded)
{
    RomFolder folder = fixtures::SampleRomFolder();
    folder.textures[3].format = 5;
    Load(folder);
    EXPECT_EQ(Textures().GetInfo(3).format, 5);
    EXPECT_THAT([&] { Textures().GetLoadedTexture(3); },
                testing::ThrowsMessage<std::runtime_error>(
                    testing::StrEq("Unsupported texture format: 0x05")));
    // A failed decode leaves the slot with its undecoded markers and no handle.
    EXPECT_EQ(Textures().GetEntrySlot(3).format, kNotDecoded);
    EXPECT_EQ(Textures().GetEntrySlot(3).handle, kNoObjectHandle);

    // DecodeAll stops at the failing texture: slot 2 before it is decoded, slot 4 after it is not.
    EXPECT_THROW(Textures().DecodeAll(), std::runtime_error);
    EXPECT_EQ(Textures().GetEntrySlot(2).format, 3);
    EXPECT_EQ(Textures().GetEntrySlot(4).format, kNotDecoded);
}

TEST_F(TextureLoaderTest, LevelRanges)
{
    RomFolder folder = fixtures::SampleRomFolder();
    // large + 1 = small: decoded without levels, and no format check.
    folder.textures[1].small_lod = 4;
    folder.textures[1].large_lod = 3;
    folder.textures[1].format = 0x42;
    // A small LOD two above the large one is an error naming the file and the texture, not an
    // empty texture.
    folder.textures[2].small_lod = 5;
    folder.textures[2].large_lod = 3;
    Load(folder);
    const TextureEntry& empty = Textures().GetLoadedTexture(1);
    EXPECT_EQ(empty.format, 0x42);
    EXPECT_TRUE(empty.levels.empty());
    EXPECT_THAT([&] { Textures().GetLoadedTexture(2); },
                testing::ThrowsMessage<std::runtime_error>(testing::AllOf(
                    HasSubstr(TexturesPath().string() + ": "),
                    HasSubstr("texture \"GREY\" has large LOD 3 below small LOD 5"))));
}

TEST_F(TextureLoaderTest, ShortOrMissingTexturesFileRaisesTheStreamFailure)
{
    const RomFolder sample = fixtures::SampleRomFolder();
    Load(sample);
    const std::string bytes = test::ReadFile(TexturesPath());
    const std::int32_t lastOffset = fixtures::TexelOffsets(sample).back();
    // Keeps only 10 bytes past the last level's offset, so that 256-byte level cannot be read.
    test::WriteFile(TexturesPath(), bytes.substr(0, static_cast<std::size_t>(lastOffset) + 10));

    EXPECT_THAT([&] { Textures().DecodeAll(); },
                testing::ThrowsMessage<std::ios_base::failure>(
                    HasSubstr("level 2 of texture \"ARGB1555\" (256 bytes at offset " +
                              std::to_string(lastOffset) + ") runs past the end of the file")));
    // Textures before the failing one stay decoded, and slot 6 does not.
    EXPECT_EQ(Textures().GetEntrySlot(5).format, 10);
    EXPECT_EQ(Textures().GetEntrySlot(6).format, kNotDecoded);

    fs::remove(TexturesPath());
    // With the file gone, an undecoded texture fails whether asked for by index or by name.
    EXPECT_THROW(Textures().GetLoadedTexture(6), std::ios_base::failure);
    EXPECT_THROW(Textures().GetTextureByName("ARGB1555"), std::ios_base::failure);
    // Decoded textures are served without the file.
    EXPECT_NO_THROW(Textures().GetTextureByName("YIQ"));
}

TEST_F(TextureLoaderTest, TexelsPastTheEndOfTheFile)
{
    const RomFolder sample = fixtures::SampleRomFolder();
    Load(sample);
    std::string objects = test::ReadFile(sandbox / kFolder / "objects.rom");
    // An offset of 1 << 30 lies past the file and fails as a stream error, while -5 throws a
    // runtime_error naming the offset.
    fixtures::PatchI32(objects, fixtures::TextureRecordOffset(sample, 1) + kDataOffsetField,
                       1 << 30);
    fixtures::PatchI32(objects, fixtures::TextureRecordOffset(sample, 2) + kDataOffsetField, -5);
    test::WriteFile(sandbox / kFolder / "objects.rom", objects);
    // A fresh loader reads the patched objects.rom.
    ObjectLoader damaged(0, kFolder, false);
    damaged.LoadDirectory();
    EXPECT_THROW(damaged.GetTextureLoader().GetLoadedTexture(1), std::ios_base::failure);
    EXPECT_THAT([&] { damaged.GetTextureLoader().GetLoadedTexture(2); },
                testing::ThrowsMessage<std::runtime_error>(HasSubstr("negative offset (-5)")));
}

TEST_F(TextureLoaderTest, NamesAndIndices)
{
    RomFolder folder = fixtures::SampleRomFolder();
    folder.textures[5].name = "ALPHA";
    Load(folder);
    EXPECT_TRUE(Textures().HasTexture("ALPHA"));
    // Names are matched case-sensitively.
    EXPECT_FALSE(Textures().HasTexture("alpha"));
    // The name given to record 5 resolves to the handle of index 1.
    EXPECT_EQ(Textures().GetTextureByName("ALPHA").handle, MakeObjectHandle(1, 3));
    EXPECT_THAT([&] { Textures().GetTextureByName("NOPE"); },
                testing::ThrowsMessage<std::runtime_error>(
                    testing::StrEq("Unable to find texture \"NOPE\" in loader \"HUD\"")));
    // Indices outside 0..6 throw.
    EXPECT_THROW(Textures().GetInfo(7), std::runtime_error);
    EXPECT_THROW(Textures().GetEntrySlot(-1), std::runtime_error);
    // Slot 0 was never requested, so its entry still holds the undecoded markers.
    EXPECT_EQ(Textures().GetEntrySlot(0).handle, kNoObjectHandle);
    EXPECT_EQ(Textures().GetEntrySlot(0).aspect, kNotDecoded);
}

TEST_F(TextureLoaderTest, FreedTexelsAreNotDecodedAgain)
{
    Load(fixtures::SampleRomFolder());
    Textures().GetLoadedTexture(0);
    // The buffer address shows that DecodeAll leaves texels it has already decoded in place.
    const std::uint8_t* kept = Textures().GetEntrySlot(0).levels[0].texels.data();
    Textures().DecodeAll();
    EXPECT_EQ(Textures().GetEntrySlot(0).levels[0].texels.data(), kept);

    // After freeing, and with the file removed, texture 2 still returns its levels, sizes and
    // format, but with released texel storage and no read of the file.
    loader->FreeTextureTexels();
    fs::remove(TexturesPath());
    const TextureEntry& freed = Textures().GetLoadedTexture(2);
    ASSERT_EQ(freed.levels.size(), 4u);
    EXPECT_EQ(freed.format, 3);
    for (const TextureLevel& level : freed.levels) {
        EXPECT_TRUE(level.texels.empty());
        EXPECT_EQ(level.texels.capacity(), 0u);
    }
    EXPECT_EQ(freed.levels[3].width, 8);
    EXPECT_EQ(freed.levels[3].lod, 2);
}

// A 0 x 0 record is an empty placeholder: square, decoded without levels
// whatever its LODs and format, and the folder loads around it.
TEST_F(TextureLoaderTest, EmptyTexturesDecodeWithoutLevels)
{
    RomFolder folder = fixtures::SampleRomFolder();
    // Appended as index 7, with its small LOD above its large LOD and an unknown format, either of
    // which fails for a texture that is not empty.
    folder.textures.push_back(
        {.name = "EMPTY", .width = 0, .height = 0, .small_lod = 5, .large_lod = 2, .format = 0x42});
    Load(folder);
    const TextureInfo& info = Textures().GetInfo(7);
    EXPECT_TRUE(info.IsEmpty());
    EXPECT_EQ(info.aspect, kSquareAspect);
    EXPECT_TRUE(info.MipLevels().empty());
    const TextureEntry& entry = Textures().GetTextureByName("EMPTY");
    EXPECT_EQ(entry.handle, MakeObjectHandle(7, 3));
    EXPECT_EQ(entry.width, 0);
    EXPECT_EQ(entry.height, 0);
    EXPECT_TRUE(entry.levels.empty());
    EXPECT_NO_THROW(Textures().DecodeAll());
    // The sample textures around it still decode, and slot 6 keeps its three levels.
    EXPECT_EQ(Textures().GetEntrySlot(6).levels.size(), 3u);
}

// Sixteen records of one 128 x 128 texture: the file is decoded four times
// over, and the fifth record is refused.
TEST_F(TextureLoaderTest, RecordsSharingTheirTexelsAreDecodedAFewTimesAtMost)
{
    RomFolder folder;
    for (int i = 0; i < 16; ++i) {
        folder.textures.push_back(fixtures::MakeTexture("T" + std::to_string(i), 3, 128, 128));
        // Only the first record carries texel bytes; the rest are patched below to data offset 0
        // so that all sixteen read the same bytes.
        if (i > 0) {
            folder.textures.back().texels.clear();
        }
    }
    sandbox.Write(kFolder, folder);
    std::string objects = test::ReadFile(sandbox / kFolder / "objects.rom");
    for (std::size_t i = 1; i < folder.textures.size(); ++i) {
        fixtures::PatchI32(objects, fixtures::TextureRecordOffset(folder, i) + kDataOffsetField, 0);
    }
    test::WriteFile(sandbox / kFolder / "objects.rom", objects);
    loader = std::make_unique<ObjectLoader>(3, kFolder, false);
    loader->LoadDirectory();

    EXPECT_THAT([&] { Textures().DecodeAll(); },
                testing::ThrowsMessage<std::runtime_error>(testing::AllOf(
                    HasSubstr(TexturesPath().string() + ": level 0 of texture \"T4\""),
                    HasSubstr("past 4 times the file's size"))));
    // The refusal stops DecodeAll: T3 keeps its one level and T4 stays undecoded.
    EXPECT_EQ(Textures().GetEntrySlot(3).levels.size(), 1u);
    EXPECT_EQ(Textures().GetEntrySlot(4).format, kNotDecoded);
}

} // namespace
} // namespace cvn
