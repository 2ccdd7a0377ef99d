/*
 * Exercises ObjectLoader on ROM folders built by the fixture writers: reading the directory,
 * loading objects lazily into slots, renumbering handles, and refusing truncated or malformed
 * files. Each test writes a RomFolder into the sandbox and often patches the written objects.rom.
 * It builds a loader with false, so nothing is read before LoadDirectory. Directory tables are
 * read once and kept, while each object not yet loaded opens the file again when requested.
 * Refusals name the file path and the fault, and leave the failed slot at kNoObjectHandle.
 */
#include "assets/ObjectLoader.h"

#include "core/LittleEndian.h"
#include "fixtures/AssetFolderFixture.h"
#include "fixtures/ByteWriter.h"
#include "fixtures/ObjectsRomWriter.h"
#include "fixtures/TexturesRomWriter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

namespace cvn {
namespace {

namespace fs = std::filesystem;
using fixtures::AssetSandbox;
using fixtures::RomFolder;
using testing::HasSubstr;

constexpr const char* kFolder = "TRACKS/TRACK1";

// Write puts both ROM files of a RomFolder in place; WriteObjects replaces only objects.rom, for
// tests that patch the written bytes.
class ObjectLoaderTest : public testing::Test
{
protected:
    void Write(const RomFolder& folder) { sandbox.Write(kFolder, folder); }
    fs::path ObjectsPath() const { return sandbox / kFolder / "objects.rom"; }
    void WriteObjects(const std::string& bytes) const { test::WriteFile(ObjectsPath(), bytes); }

    AssetSandbox sandbox;
};

TEST_F(ObjectLoaderTest, ReadsTheDirectoryWithoutGeometry)
{
    const RomFolder sample = fixtures::SampleRomFolder();
    Write(sample);
    // The first argument is the loader index carried by every handle. With false the constructor
    // reads nothing, so the count stays 0 until LoadDirectory.
    ObjectLoader loader(5, kFolder, false);
    EXPECT_EQ(loader.GetObjectCount(), 0);
    loader.LoadDirectory();

    EXPECT_EQ(loader.GetHeaderName(), "sample asset folder");
    EXPECT_EQ(loader.GetObjectCount(), 4);
    EXPECT_EQ(loader.GetTextureCount(), 7);
    EXPECT_EQ(loader.GetSubObjectCount(), 3);
    EXPECT_EQ(loader.GetTextureLoader().GetTextureCount(), 7);

    const ObjectEntry& cube = loader.GetEntry(0);
    // A handle joins the entry's index with the loader's index, here 0 and 5.
    EXPECT_EQ(cube.handle, MakeObjectHandle(0, 5));
    EXPECT_EQ(cube.name, "CUBE");
    EXPECT_FLOAT_EQ(cube.bounding_radius, 2.5f);
    EXPECT_EQ(cube.sub_object_count, 2);
    EXPECT_EQ(cube.first_sub_object, 0);
    EXPECT_FLOAT_EQ(cube.draw_distance, 500.0f);
    // Directory entries carry each level's switch distance, counts and flags, but no geometry.
    ASSERT_EQ(cube.lods.size(), 2u);
    EXPECT_FLOAT_EQ(cube.lods[0].switch_distance, 100.0f);
    EXPECT_EQ(cube.lods[0].vertex_count, 3);
    EXPECT_EQ(cube.lods[1].face_count, 2);
    EXPECT_EQ(cube.lods[1].flags, 1u);

    // Name lookups are case-sensitive, and FindEntry returns a pointer into the entry table or
    // null.
    EXPECT_EQ(loader.FindEntry("PANEL"), &loader.GetEntry(3));
    EXPECT_EQ(loader.FindEntry("panel"), nullptr);
    EXPECT_TRUE(loader.HasObject("STICK"));
    EXPECT_FALSE(loader.HasObject("NOPE"));
    EXPECT_TRUE(loader.GetEntry(1).lods.empty());

    // Directory only: every slot is still the default one.
    for (std::int32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(loader.GetObjectSlot(i).handle, kNoObjectHandle);
        EXPECT_TRUE(loader.GetObjectSlot(i).levels.empty());
    }
}

TEST_F(ObjectLoaderTest, LoadsLevelsAsStored)
{
    Write(fixtures::SampleRomFolder());
    ObjectLoader loader(2, kFolder, false);
    loader.LoadDirectory();

    // Loads the object into its slot on first request and returns the slot itself; owner_folder
    // points at the loader's own folder name.
    const LoadedObject& cube = loader.GetObjectByName("CUBE");
    EXPECT_EQ(&cube, &loader.GetObjectSlot(0));
    EXPECT_EQ(cube.handle, MakeObjectHandle(0, 2));
    EXPECT_EQ(cube.owner_folder, &loader.GetFolderName());
    EXPECT_EQ(cube.name, "CUBE");
    EXPECT_FLOAT_EQ(cube.draw_distance, 500.0f);
    EXPECT_EQ(cube.sub_object_count, 2);
    ASSERT_EQ(cube.levels.size(), 2u);

    // Levels keep the file's order and values, so the second level's switch distance of 0 comes
    // back unchanged.
    const ObjectLod& fine = cube.levels[1];
    EXPECT_FLOAT_EQ(fine.switch_distance, 0.0f);
    EXPECT_EQ(fine.flags, 1u);
    ASSERT_EQ(fine.vertices.size(), 4u);
    const ObjectVertexRecord& v = fine.vertices[3];
    EXPECT_EQ(v.position, (std::array<float, 3>{0.0f, 1.0f, 0.0f}));
    EXPECT_EQ(v.texcoord, (std::array<float, 2>{0.0f, 255.0f}));
    // Signed vertex fields such as back_reference keep their negative values.
    EXPECT_EQ(v.back_reference, -3);
    EXPECT_EQ(v.shade, 64);
    ASSERT_EQ(fine.faces.size(), 2u);
    EXPECT_EQ(fine.faces[1].a, 0);
    EXPECT_EQ(fine.faces[1].b, 2);
    EXPECT_EQ(fine.faces[1].c, 3);
    EXPECT_EQ(fine.faces[1].texture, 1);
    ASSERT_EQ(fine.normals.size(), 4u);
    EXPECT_FLOAT_EQ(fine.normals[2].z, 1.0f);
}

TEST_F(ObjectLoaderTest, DrawableObjects)
{
    Write(fixtures::SampleRomFolder());
    ObjectLoader loader(0, kFolder, false);
    loader.LoadDirectory();
    loader.LoadAllObjects();
    // LoadAllObjects fills every slot. An object with no levels counts as drawable, while one
    // whose level has only two vertices does not.
    EXPECT_TRUE(loader.GetObject(0).IsDrawable());
    // Without levels: loaded, and drawable.
    EXPECT_EQ(loader.GetObject(1).handle, MakeObjectHandle(1, 0));
    EXPECT_TRUE(loader.GetObject(1).levels.empty());
    EXPECT_TRUE(loader.GetObject(1).IsDrawable());
    // A level of two vertices.
    EXPECT_FALSE(loader.GetObject(2).IsDrawable());
}

// Both entries keep the same name; name lookups stop at the first one, and the later object still
// loads by index.
TEST_F(ObjectLoaderTest, DuplicateNamesKeepBothEntriesAndFindTheFirst)
{
    RomFolder folder = fixtures::SampleRomFolder();
    folder.objects[2].name = "CUBE";
    Write(folder);
    ObjectLoader loader(0, kFolder, false);
    loader.LoadDirectory();
    EXPECT_EQ(loader.GetEntry(2).name, "CUBE");
    EXPECT_EQ(loader.FindEntry("CUBE"), &loader.GetEntry(0));
    EXPECT_EQ(&loader.GetObjectByName("CUBE"), &loader.GetObjectSlot(0));
    EXPECT_EQ(loader.GetObject(2).name, "CUBE");
}

// The sub-object table holds three records, so index 3 and -1 both throw std::runtime_error, and
// the message for 3 names the record.
TEST_F(ObjectLoaderTest, SubObjectRecords)
{
    Write(fixtures::SampleRomFolder());
    ObjectLoader loader(0, kFolder, false);
    loader.LoadDirectory();
    const SubObjectRecord& record = loader.GetSubObjectRecord(1);
    EXPECT_EQ(record.values, (std::array<std::int16_t, 8>{-1, -2, -3, 1, 0, 0, 0, 0}));
    EXPECT_EQ(record.BehaviourType(), 1);
    EXPECT_EQ(loader.GetSubObjectRecord(2).BehaviourType(), 2);
    EXPECT_EQ(loader.GetEntry(3).first_sub_object, 2);
    EXPECT_THAT([&] { loader.GetSubObjectRecord(3); },
                testing::ThrowsMessage<std::runtime_error>(HasSubstr("sub-object record 3")));
    EXPECT_THROW(loader.GetSubObjectRecord(-1), std::runtime_error);
}

// A -2 written to the file reads back as -2, not as a large positive index.
TEST_F(ObjectLoaderTest, FirstSubObjectIsSignExtended)
{
    RomFolder folder = fixtures::SampleRomFolder();
    folder.objects[1].first_sub_object = -2;
    Write(folder);
    ObjectLoader loader(0, kFolder, false);
    loader.LoadDirectory();
    EXPECT_EQ(loader.GetEntry(1).first_sub_object, -2);
}

// An empty object table still lets the textures and sub-object table load, but GetObjectSlot(0)
// throws because no slot exists.
TEST_F(ObjectLoaderTest, NoObjectsStillReadsTexturesAndSubObjects)
{
    RomFolder folder = fixtures::SampleRomFolder();
    folder.objects.clear();
    Write(folder);
    ObjectLoader loader(0, kFolder, false);
    loader.LoadDirectory();
    EXPECT_EQ(loader.GetObjectCount(), 0);
    EXPECT_FALSE(loader.HasObject("CUBE"));
    EXPECT_THROW(loader.GetObjectSlot(0), std::runtime_error);
    EXPECT_EQ(loader.GetTextureLoader().GetTextureCount(), 7);
    EXPECT_EQ(loader.GetTextureLoader().GetInfo(6).name, "ARGB1555");
    EXPECT_EQ(loader.GetSubObjectRecord(0).BehaviourType(), 0);
}

// A second LoadDirectory opens the file again but keeps the first tables. The entry stays at the
// same address with its old name, even though the file now holds only OTHER.
TEST_F(ObjectLoaderTest, SecondLoadDirectoryKeepsTheTablesButOpensTheFile)
{
    Write(fixtures::SampleRomFolder());
    ObjectLoader loader(0, kFolder, false);
    loader.LoadDirectory();
    const ObjectEntry* cube = &loader.GetEntry(0);

    RomFolder other = fixtures::SampleRomFolder();
    other.objects.resize(1);
    other.objects[0].name = "OTHER";
    Write(other);
    loader.LoadDirectory();
    EXPECT_EQ(loader.GetObjectCount(), 4);
    EXPECT_EQ(&loader.GetEntry(0), cube);
    EXPECT_EQ(cube->name, "CUBE");

    fs::remove(ObjectsPath());
    // A missing file throws std::ios_base::failure and leaves the tables as they were.
    EXPECT_THROW(loader.LoadDirectory(), std::ios_base::failure);
    EXPECT_EQ(loader.GetObjectCount(), 4);
}

// Each unloaded object reopens the file. A failed open leaves its slot at kNoObjectHandle, and
// once the file is back the same loader succeeds.
TEST_F(ObjectLoaderTest, LazyLoadingAfterTheFileDisappeared)
{
    Write(fixtures::SampleRomFolder());
    const std::string bytes = test::ReadFile(ObjectsPath());
    ObjectLoader loader(0, kFolder, false);
    loader.LoadDirectory();
    fs::remove(ObjectsPath());

    EXPECT_THAT([&] { loader.GetObject(0); },
                testing::ThrowsMessage<std::ios_base::failure>(
                    HasSubstr((ObjectsPath()).string() + ": unable to open the file")));
    EXPECT_EQ(loader.GetObjectSlot(0).handle, kNoObjectHandle);
    EXPECT_THROW(loader.LoadAllObjects(), std::ios_base::failure);

    WriteObjects(bytes);
    const LoadedObject& cube = loader.GetObject(0);
    fs::remove(ObjectsPath());
    // Loaded objects are served without opening the file.
    EXPECT_EQ(&loader.GetObject(0), &cube);
    EXPECT_EQ(&loader.GetObjectByName("CUBE"), &cube);
    EXPECT_THROW(loader.GetObject(3), std::ios_base::failure);
}

// MakeObjectHandle puts the object index in the high 32 bits and the loader index in the low 32
// bits, as 0x0000000300000007 shows for (3, 7). SetIndex rewrites the loader half of every entry,
// slot and texture handle.
TEST_F(ObjectLoaderTest, SetIndexRenumbersEveryHandle)
{
    Write(fixtures::SampleRomFolder());
    ObjectLoader loader(0, kFolder, false);
    loader.LoadDirectory();
    loader.GetObject(0);
    loader.GetTextureLoader().GetLoadedTexture(1);

    loader.SetIndex(7);
    EXPECT_EQ(MakeObjectHandle(3, 7), 0x0000000300000007u);
    EXPECT_EQ(loader.GetIndex(), 7);
    EXPECT_EQ(loader.GetEntry(3).handle, MakeObjectHandle(3, 7));
    EXPECT_EQ(loader.GetObjectSlot(0).handle, MakeObjectHandle(0, 7));
    EXPECT_EQ(loader.GetObject(3).handle, MakeObjectHandle(3, 7));
    // Unloaded slots keep their high half.
    EXPECT_EQ(loader.GetObjectSlot(2).handle, 0xFFFFFFFF00000007u);

    TextureLoader& textures = loader.GetTextureLoader();
    EXPECT_EQ(textures.GetIndex(), 7);
    EXPECT_EQ(textures.GetInfo(5).handle, MakeObjectHandle(5, 7));
    // Texture handles change too, both for the texture loaded before SetIndex and for textures
    // loaded afterwards.
    EXPECT_EQ(textures.GetEntrySlot(1).handle, MakeObjectHandle(1, 7));
    EXPECT_EQ(textures.GetLoadedTexture(4).handle, MakeObjectHandle(4, 7));
    EXPECT_EQ(GetHandleIndex(MakeObjectHandle(4, 7)), 4);
    EXPECT_EQ(GetHandleLoaderIndex(MakeObjectHandle(4, 7)), 7);
}

// With true the constructor reads both files completely, so objects and textures are still served
// after the folder is deleted.
TEST_F(ObjectLoaderTest, LoadNowReadsEverything)
{
    Write(fixtures::SampleRomFolder());
    ObjectLoader loader(1, kFolder, true);
    fs::remove_all(sandbox / kFolder);
    EXPECT_EQ(loader.GetObject(3).levels.size(), 1u);
    EXPECT_EQ(loader.GetTextureLoader().GetTextureByName("AI44").levels.size(), 1u);
}

// Valid object indices are 0 to 3, so 4 and -1 throw; an unknown name gets a message naming it and
// the folder.
TEST_F(ObjectLoaderTest, UnknownNamesAndIndices)
{
    Write(fixtures::SampleRomFolder());
    ObjectLoader loader(0, kFolder, false);
    loader.LoadDirectory();
    EXPECT_THAT([&] { loader.GetObjectByName("NOPE"); },
                testing::ThrowsMessage<std::runtime_error>(
                    testing::StrEq("Unable to find object \"NOPE\" in loader \"TRACKS/TRACK1\"")));
    EXPECT_THROW(loader.GetObject(4), std::runtime_error);
    EXPECT_THROW(loader.GetObject(-1), std::runtime_error);
    EXPECT_THROW(loader.GetEntry(4), std::runtime_error);
}

// Arrays with a count of zero are accepted wherever their offset points, even at 1 << 30, far past
// the end. Here that holds for STICK's face array and for the sub-object table.
TEST_F(ObjectLoaderTest, EmptyArraysMayLieAnywherePastTheStart)
{
    Write(fixtures::SampleRomFolder());
    std::string bytes = test::ReadFile(ObjectsPath());
    constexpr std::size_t kFaceOffset = 5;
    // STICK has no faces.
    fixtures::PatchI32(bytes, fixtures::LodFieldOffset(2, 0, kFaceOffset), 1 << 30);
    fixtures::PatchI32(bytes, kHeaderSubObjectOffsetField, 1 << 30);
    fixtures::PatchI32(bytes, kHeaderSubObjectCountField, 0);
    WriteObjects(bytes);
    ObjectLoader loader(0, kFolder, false);
    loader.LoadDirectory();
    EXPECT_EQ(loader.GetSubObjectCount(), 0);
    EXPECT_TRUE(loader.GetObject(2).levels[0].faces.empty());
}

// No sandbox exists here, so no AssetFolder is registered and LoadDirectory refuses with a fixed
// message.
TEST(ObjectLoaderWithoutAssets, RefusesToOpenFiles)
{
    ASSERT_EQ(AssetFolder::Get(), nullptr);
    ObjectLoader loader(0, kFolder, false);
    EXPECT_THAT([&] { loader.LoadDirectory(); }, testing::ThrowsMessage<std::runtime_error>(
                                                     testing::StrEq("No asset folder is open")));
}

// Names that fill their field with no NUL are cut to the field width: an 80-character header name
// keeps 76 characters, and 19- and 21-character names keep 16.
TEST_F(ObjectLoaderTest, NamesWithoutANulTakeTheWholeField)
{
    RomFolder folder = fixtures::SampleRomFolder();
    folder.header_name = std::string(80, 'H');
    folder.objects[0].name = "ABCDEFGHIJKLMNOPQRS";
    folder.textures[0].name = "TEXTURENAMEWITHOUTNUL";
    Write(folder);
    ObjectLoader loader(0, kFolder, false);
    loader.LoadDirectory();
    EXPECT_EQ(loader.GetHeaderName(), std::string(76, 'H'));
    EXPECT_EQ(loader.GetEntry(0).name, "ABCDEFGHIJKLMNOP");
    EXPECT_TRUE(loader.GetTextureLoader().HasTexture("TEXTURENAMEWITHO"));
}

// Normal arrays are taken at the written count; two normals for four vertices, or none at all,
// load without error.
TEST_F(ObjectLoaderTest, NormalsAreKeptAsTheFileHoldsThem)
{
    // One normal per face instead of one per vertex.
    RomFolder folder = fixtures::SampleRomFolder();
    folder.objects[3].lods[0].normals.resize(2);
    folder.objects[0].lods[0].normals.clear();
    Write(folder);
    ObjectLoader loader(0, kFolder, true);
    EXPECT_EQ(loader.GetObject(3).levels[0].normals.size(), 2u);
    EXPECT_EQ(loader.GetObject(3).levels[0].vertices.size(), 4u);
    EXPECT_TRUE(loader.GetObject(0).levels[0].normals.empty());
}

// Each cut copy of the objects file goes to a fresh loader. Cuts in the header, records or tables
// fail in LoadDirectory, while dropping the last 4 bytes only damages object 3's normals.
TEST_F(ObjectLoaderTest, ATruncatedFileRaisesTheStreamFailure)
{
    Write(fixtures::SampleRomFolder());
    const std::string bytes = test::ReadFile(ObjectsPath());
    struct Case
    {
        const char* what;
        std::size_t length;
        bool directory;
    };
    const fixtures::RomFolder sample = fixtures::SampleRomFolder();
    const std::size_t textureRecords = fixtures::TextureRecordOffset(sample, 0);
    // The sub-object table's offset is read from the written header, so that case follows the
    // fixture's layout.
    const auto subObjects = static_cast<std::size_t>(
        ReadI32(reinterpret_cast<const std::uint8_t*>(bytes.data()) + kHeaderSubObjectOffsetField));
    const Case cases[] = {
        {"empty file", 0, true},
        {"half a header", 50, true},
        {"inside the object records", 104 + 140 + 3, true},
        {"inside the texture records", textureRecords + 10, true},
        {"inside the sub-object table", subObjects + 20, true},
        {"inside the last normal array", bytes.size() - 4, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteObjects(bytes.substr(0, c.length));
        ObjectLoader loader(0, kFolder, false);
        if (c.directory) {
            EXPECT_THAT([&] { loader.LoadDirectory(); },
                        testing::ThrowsMessage<std::ios_base::failure>(
                            HasSubstr("runs past the end of the file")));
        } else {
            loader.LoadDirectory();
            EXPECT_NO_THROW(loader.GetObject(0));
            // Object 0 lies before the cut and loads; object 3 fails, and its slot keeps
            // kNoObjectHandle.
            EXPECT_THROW(loader.GetObject(3), std::ios_base::failure);
            EXPECT_EQ(loader.GetObjectSlot(3).handle, kNoObjectHandle);
        }
    }
}

// Each case damages one field, in the description or in the written bytes; the
// loader refuses the file with a message naming the file and the fault.
TEST_F(ObjectLoaderTest, MalformedDataIsRefused)
{
    using fixtures::LodCountOffset;
    using fixtures::LodFieldOffset;
    using fixtures::PatchI32;
    using Edit = std::function<void(RomFolder&)>;
    using Damage = std::function<void(std::string&)>;
    // A case either edits the description before writing or patches the written bytes. atDirectory
    // says whether the fault surfaces in LoadDirectory or only when object 0 is loaded.
    struct Case
    {
        const char* fault;
        Edit edit;
        Damage damage;
        bool atDirectory;
    };
    constexpr std::size_t kVertexCount = 2;
    constexpr std::size_t kFaceOffset = 5;
    // Returns a damage that writes one 32-bit value at the given offset.
    auto field = [](std::size_t offset, std::int32_t value) -> Damage {
        return [=](std::string& b) {
            PatchI32(b, offset, value);
        };
    };
    // Counts are bounded: objects and textures to 0..4096, levels to 0..4. A vertex count of 1000
    // is reported as 24000 bytes, so each vertex record takes 24 bytes.
    const Case cases[] = {
        {"object count 4097 is outside 0..4096", {}, field(kHeaderObjectCountField, 4097), true},
        {"object count -1 is outside 0..4096", {}, field(kHeaderObjectCountField, -1), true},
        {"texture count 5000 is outside 0..4096", {}, field(kHeaderTextureCountField, 5000), true},
        {"LOD count of object 1 \"EMPTY\" 5 is outside 0..4",
         {},
         field(LodCountOffset(1), 5),
         true},
        {"LOD count of object 0 \"CUBE\" -1 is outside 0..4",
         {},
         field(LodCountOffset(0), -1),
         true},
        {"sub-object table has a negative count (-3)",
         {},
         field(kHeaderSubObjectCountField, -3),
         true},
        {"object-name table has a negative offset (-24)",
         {},
         field(kHeaderObjectNameOffsetField, -24),
         true},
        {"texture-name table (140 bytes at offset 99999) runs past the end",
         {},
         field(kHeaderTextureNameOffsetField, 99999),
         true},
        {"vertex array of level 1 of object \"CUBE\" has a negative count (-4)",
         {},
         field(LodFieldOffset(0, 1, kVertexCount), -4),
         false},
        {"face array of level 0 of object \"CUBE\" has a negative offset (-8)",
         {},
         field(LodFieldOffset(0, 0, kFaceOffset), -8),
         false},
        {"vertex array of level 0 of object \"CUBE\" (24000 bytes",
         {},
         field(LodFieldOffset(0, 0, kVertexCount), 1000),
         false},
        {"face 1 of level 1 of object \"CUBE\" names vertex 0, 2 or 4 of 4 vertices",
         [](RomFolder& f) { f.objects[0].lods[1].faces[1].c = 4; },
         {},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        RomFolder folder = fixtures::SampleRomFolder();
        if (c.edit) {
            c.edit(folder);
        }
        Write(folder);
        if (c.damage) {
            std::string bytes = test::ReadFile(ObjectsPath());
            c.damage(bytes);
            WriteObjects(bytes);
        }

        ObjectLoader loader(0, kFolder, false);
        const auto expected = testing::ThrowsMessage<std::runtime_error>(
            testing::AllOf(HasSubstr(ObjectsPath().string() + ": "), HasSubstr(c.fault)));
        // Either stage must throw a std::runtime_error whose message holds the path, a colon, and
        // the case's fault text.
        if (c.atDirectory) {
            EXPECT_THAT([&] { loader.LoadDirectory(); }, expected);
        } else {
            loader.LoadDirectory();
            EXPECT_THAT([&] { loader.GetObject(0); }, expected);
            // The object that failed to load leaves no partly filled slot behind.
            EXPECT_EQ(loader.GetObjectSlot(0).handle, kNoObjectHandle);
        }
    }
}

// Sides not equal or in ratio 2, 4 or 8 raise std::invalid_argument, naming the
// file and the texture, before any texture is added.
TEST_F(ObjectLoaderTest, TextureSidesOutOfRatioAreInvalidArguments)
{
    struct Case
    {
        const char* fault;
        std::function<void(RomFolder&)> edit;
    };
    // 96x32 is a ratio of 3, and a side of 0 gives no ratio, so both are refused.
    const Case cases[] = {
        {"texture 2 \"GREY\" of 96x32 texels: incompatible width and height for determining "
         "aspect ratio",
         [](RomFolder& f) {
             f.textures[2].width = 96;
         }},
        {"texture 1 \"ALPHA\" of 0x8 texels: incompatible width and height",
         [](RomFolder& f) {
             f.textures[1].width = 0;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        RomFolder folder = fixtures::SampleRomFolder();
        c.edit(folder);
        Write(folder);
        ObjectLoader loader(0, kFolder, false);
        EXPECT_THAT([&] { loader.LoadDirectory(); },
                    testing::ThrowsMessage<std::invalid_argument>(testing::AllOf(
                        HasSubstr(ObjectsPath().string() + ": "), HasSubstr(c.fault))));
        // No texture was added, because the sides are checked before the table is filled.
        EXPECT_EQ(loader.GetTextureLoader().GetTextureCount(), 0);
    }
}

// Eight objects whose one level names the same 1000 vertices: the file is read
// four times over, and the fifth object is refused.
TEST_F(ObjectLoaderTest, LevelsSharingTheirArraysAreReadAFewTimesAtMost)
{
    // These are field indices within a level record: 2 holds the vertex count and 3 the vertex
    // offset.
    constexpr std::size_t kVertexCount = 2;
    constexpr std::size_t kVertexOffset = 3;
    RomFolder folder;
    // Only BIG owns vertex data; the seven others start with one empty level each and are then
    // patched to name BIG's 1000 vertices.
    folder.objects.push_back(
        {.name = "BIG", .lods = {{.vertices = std::vector<fixtures::RomVertex>(1000)}}});
    for (int i = 1; i < 8; ++i) {
        folder.objects.push_back({.name = "SHARE" + std::to_string(i), .lods = {{}}});
    }
    Write(folder);
    std::string bytes = test::ReadFile(ObjectsPath());
    // Reads BIG's vertex array offset from the written file, so the copies point at the same
    // bytes.
    const std::int32_t vertices = ReadI32(reinterpret_cast<const std::uint8_t*>(
        &bytes[fixtures::LodFieldOffset(0, 0, kVertexOffset)]));
    for (std::size_t i = 1; i < folder.objects.size(); ++i) {
        fixtures::PatchI32(bytes, fixtures::LodFieldOffset(i, 0, kVertexCount), 1000);
        fixtures::PatchI32(bytes, fixtures::LodFieldOffset(i, 0, kVertexOffset), vertices);
    }
    WriteObjects(bytes);

    ObjectLoader loader(0, kFolder, false);
    loader.LoadDirectory();
    // Each load of a shared array reads it again, about 24000 bytes at 24 bytes per vertex, close
    // to the whole file size. Objects 0 to 3 fit within four times the file's size, and object 4,
    // SHARE4, passes it.
    EXPECT_THAT(
        [&] { loader.LoadAllObjects(); },
        testing::ThrowsMessage<std::runtime_error>(testing::AllOf(
            HasSubstr(ObjectsPath().string() + ": vertex array of level 0 of object \"SHARE4\""),
            HasSubstr("past 4 times the file's size"))));
    // Objects loaded before the refusal keep their data, while the refused one stays at
    // kNoObjectHandle.
    EXPECT_EQ(loader.GetObjectSlot(3).levels.at(0).vertices.size(), 1000u);
    EXPECT_EQ(loader.GetObjectSlot(4).handle, kNoObjectHandle);
}

// A height of 3 breaks the ratio rule, so the texture directory fails after the object directory
// has been read.
TEST_F(ObjectLoaderTest, AFailedDirectoryStepLeavesItsTablesEmpty)
{
    RomFolder folder = fixtures::SampleRomFolder();
    folder.textures[5].height = 3;
    Write(folder);
    ObjectLoader loader(0, kFolder, false);
    EXPECT_THROW(loader.LoadDirectory(), std::invalid_argument);
    // The object directory was read before the texture directory failed.
    EXPECT_TRUE(loader.HasObject("CUBE"));
    EXPECT_EQ(loader.GetTextureLoader().GetTextureCount(), 0);
    EXPECT_FALSE(loader.GetTextureLoader().HasTexture("YIQ"));

    // With the height restored, a second LoadDirectory on the same loader fills the texture table
    // and reads the sub-object table.
    folder.textures[5].height = 16;
    Write(folder);
    loader.LoadDirectory();
    EXPECT_EQ(loader.GetTextureLoader().GetTextureCount(), 7);
    EXPECT_EQ(loader.GetSubObjectRecord(2).BehaviourType(), 2);
}

} // namespace
} // namespace cvn
