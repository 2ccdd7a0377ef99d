// Meshes built from hand-made objects: copies for faces of a second texture,
// ranges, back-references, texture lists, hashes, and the faults of the data.
#include "scene/ObjectMesh.h"

#include "assets/ObjectLoader.h"
#include "fixtures/AssetFolderFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <random>

namespace cvn {
namespace {

using testing::AllOf;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::ThrowsMessage;

// Checked against mesh.loader_index and used as the loader half of the test object's handle.
constexpr std::int32_t kLoaderIndex = 6;
// Valid texture indices are 0..49; the fault test uses 50 to go one past the end.
constexpr std::int32_t kTextureCount = 50;

// Sides per texture index: square, 2:1 wide, 1:4 tall, cycling.
TextureNameRecord TextureSides(std::int32_t index)
{
    // For example index 3 is 64 × 64, index 5 is 16 × 64 and index 1 or 4 is 64 × 32, so textures
    // 3 and 5 have different s scales.
    switch (index % 3) {
    case 0:
        return {fmt::format("T{}", index), 64, 64};
    case 1:
        return {fmt::format("T{}", index), 64, 32};
    default:
        return {fmt::format("T{}", index), 16, 64};
    }
}

// A loader with kTextureCount textures and no files behind it: meshes only
// read the texture descriptions.
class ObjectMeshTest : public testing::Test
{
protected:
    ObjectMeshTest() : loader(kLoaderIndex, "HAND/MADE", false)
    {
        // Reserve, then one description per index in order, each with format 3.
        TextureLoader& textures = loader.GetTextureLoader();
        textures.Reserve(kTextureCount);
        for (std::int32_t i = 0; i < kTextureCount; ++i) {
            const TextureNameRecord sides = TextureSides(i);
            textures.AddTexture(i, sides.name, sides, TextureRecord{.format = 3});
        }
    }

    LoadedObject Object(std::vector<ObjectLod> levels)
    {
        // Entry 4 in loader 6; the mesh name joins the loader's folder name and the object name,
        // giving HAND/MADE/SHAPE.
        return {.handle = MakeObjectHandle(4, kLoaderIndex),
                .owner_folder = &loader.GetFolderName(),
                .name = "SHAPE",
                .levels = std::move(levels)};
    }

    ObjectMesh Build(const LoadedObject& object)
    {
        ObjectMesh mesh;
        BuildObjectMesh(mesh, loader, object);
        return mesh;
    }

    // The scales a mesh multiplies the raw s and t of a vertex by for the texture of the face that
    // uses it.
    float SScale(std::uint16_t texture)
    {
        return loader.GetTextureLoader().GetInfo(texture).s_scale;
    }
    float TScale(std::uint16_t texture)
    {
        return loader.GetTextureLoader().GetInfo(texture).t_scale;
    }

    ObjectLoader loader;
};

ObjectVertexRecord Vertex(float x, float s, float t, std::uint8_t shade = 255,
                          std::int16_t backReference = 0)
{
    // Distinct x values give distinct positions; the default shade of 255 becomes 1.0 in the mesh.
    return {.position = {x, x + 1.0f, x + 2.0f},
            .texcoord = {s, t},
            .back_reference = backReference,
            .shade = shade};
}

// A level of n vertices with the given faces and a normal per vertex.
ObjectLod Level(std::size_t n, std::vector<ObjectFaceRecord> faces)
{
    // Vertex i gets position (i, i+1, i+2), texcoord (10i, 20i) and normal (0, i, 1); vertex 2 is
    // (2, 3, 4), (20, 40), (0, 2, 1).
    ObjectLod level;
    for (std::size_t i = 0; i < n; ++i) {
        const auto x = static_cast<float>(i);
        level.vertices.push_back(Vertex(x, 10.0f * x, 20.0f * x));
        level.normals.push_back({0.0f, x, 1.0f});
    }
    level.faces = std::move(faces);
    return level;
}

std::vector<std::uint16_t> Indices(const ObjectMesh& mesh)
{
    return mesh.indices;
}

TEST_F(ObjectMeshTest, OneTextureMakesNoCopies)
{
    // Both faces use texture 3, so the four vertices are built once each and six indices follow
    // the faces in order.
    const ObjectMesh mesh = Build(Object({Level(4, {{0, 1, 2, 3}, {0, 2, 3, 3}})}));
    EXPECT_EQ(mesh.name, "HAND/MADE/SHAPE");
    EXPECT_EQ(mesh.loader_index, kLoaderIndex);
    ASSERT_EQ(mesh.ranges.size(), 1u);
    EXPECT_EQ(mesh.ranges[0].vertex_count, 4u);
    EXPECT_EQ(mesh.ranges[0].index_count, 6u);
    EXPECT_EQ(mesh.vertices.size(), 4u);
    EXPECT_THAT(Indices(mesh), ElementsAre(0, 1, 2, 0, 2, 3));
    EXPECT_THAT(mesh.textures, ElementsAre(3));
    for (const ObjectVertex& vertex : mesh.vertices) {
        EXPECT_EQ(vertex.textureSlot, 0);
    }
    const ObjectVertex& v2 = mesh.vertices[2];
    EXPECT_EQ(v2.position, (std::array<float, 3>{2.0f, 3.0f, 4.0f}));
    EXPECT_EQ(v2.normal, (std::array<float, 3>{0.0f, 2.0f, 1.0f}));
    EXPECT_EQ(v2.shade, 1.0f);
    EXPECT_EQ(v2.texCoord, (std::array<float, 2>{20.0f * SScale(3), 40.0f * TScale(3)}));
}

TEST_F(ObjectMeshTest, AVertexSharedByTwoTexturesIsSplit)
{
    // Vertex 0 is used by a texture-3 face first, then by a texture-5 face.
    const ObjectMesh mesh = Build(Object({Level(5, {{0, 1, 2, 3}, {0, 3, 4, 5}})}));
    ASSERT_EQ(mesh.ranges[0].vertex_count, 6u);
    EXPECT_EQ(mesh.vertices.size(), 6u);
    // Vertex 0 first meets texture 3, so the texture-5 face gets a copy appended after the five
    // originals, at index 5.
    EXPECT_THAT(Indices(mesh), ElementsAre(0, 1, 2, 5, 3, 4));
    EXPECT_THAT(mesh.textures, ElementsAre(3, 5));
    EXPECT_EQ(mesh.vertices[0].textureSlot, 0) << "the vertex keeps texture 3";
    EXPECT_EQ(mesh.vertices[5].textureSlot, 1) << "its copy has texture 5";
    EXPECT_EQ(mesh.vertices[5].position, mesh.vertices[0].position);
    // Both from vertex record 0 (s = t = 0 there, so take vertex 1's to see scales).
    const ObjectMesh shifted = Build(Object({Level(5, {{1, 0, 2, 3}, {1, 3, 4, 5}})}));
    EXPECT_EQ(shifted.vertices[1].texCoord,
              (std::array<float, 2>{10.0f * SScale(3), 20.0f * TScale(3)}));
    EXPECT_EQ(shifted.vertices[5].texCoord,
              (std::array<float, 2>{10.0f * SScale(5), 20.0f * TScale(5)}));
    EXPECT_NE(SScale(3), SScale(5));
}

TEST_F(ObjectMeshTest, CopiesOfOneLevelShiftTheLaterLevels)
{
    // Vertex 3 is first used by the texture-2 face, so it needs no copy there and gets just one
    // for texture 3.
    const ObjectMesh mesh = Build(Object({
        Level(4, {{0, 1, 2, 1}, {0, 2, 3, 2}, {1, 2, 3, 3}}),
        Level(3, {{0, 1, 2, 4}}),
    }));
    ASSERT_EQ(mesh.ranges.size(), 2u);
    // Copies 4..8: (0, tex 2), (2, tex 2), (1, tex 3), (2, tex 3), (3, tex 3);
    // vertex 3 was first used with texture 2.
    EXPECT_EQ(mesh.ranges[0].vertex_count, 9u);
    EXPECT_EQ(mesh.ranges[1].first_vertex, 9u);
    EXPECT_EQ(mesh.ranges[1].vertex_count, 3u);
    EXPECT_EQ(mesh.ranges[1].first_index, 9u);
    EXPECT_EQ(mesh.vertices.size(), 12u);
    // The second level's indices restart at 0; ranges[1].first_vertex of 9 carries the offset
    // instead.
    EXPECT_THAT(Indices(mesh), ElementsAre(0, 1, 2, 4, 5, 3, 6, 7, 8, 0, 1, 2));
    EXPECT_EQ(mesh.vertices[8].position, mesh.vertices[3].position);
    // Vertex 9 is the second level's vertex 0, built from its own record.
    EXPECT_EQ(mesh.vertices[9].position, (std::array<float, 3>{0.0f, 1.0f, 2.0f}));
    EXPECT_THAT(mesh.textures, ElementsAre(1, 2, 3, 4));
    EXPECT_EQ(mesh.vertices[3].textureSlot, 1);
    EXPECT_EQ(mesh.vertices[8].textureSlot, 2);
}

TEST_F(ObjectMeshTest, TwoLevelsWithTwoCopiesInTheFirst)
{
    // The texture-2 face uses vertex 0 twice but makes only one copy of it, plus one of vertex 1:
    // 3 + 2 = 5.
    const ObjectMesh mesh = Build(Object({
        Level(3, {{0, 1, 2, 1}, {0, 1, 0, 2}}),
        Level(3, {{0, 1, 2, 1}}),
    }));
    EXPECT_EQ(mesh.ranges[0].vertex_count, 5u);
    EXPECT_EQ(mesh.ranges[1].first_vertex, 3u + 2u);
}

TEST_F(ObjectMeshTest, ABackReferenceRepeatsPositionAndNormalOnly)
{
    ObjectLod level = Level(3, {{0, 1, 2, 1}});
    // A back reference of -1 points at the vertex before, so vertex 2 repeats vertex 1.
    level.vertices[2] = Vertex(99.0f, 7.0f, 9.0f, 51, -1);
    const ObjectMesh mesh = Build(Object({level}));
    const ObjectVertex& repeated = mesh.vertices[1];
    const ObjectVertex& vertex = mesh.vertices[2];
    EXPECT_EQ(vertex.position, repeated.position);
    EXPECT_EQ(vertex.normal, repeated.normal);
    // Shade and texcoord still come from vertex 2's own record: 51/255 and (7, 9) scaled by
    // texture 1.
    EXPECT_EQ(vertex.shade, 51.0f / 255.0f);
    EXPECT_EQ(vertex.texCoord, (std::array<float, 2>{7.0f * SScale(1), 9.0f * TScale(1)}));
}

TEST_F(ObjectMeshTest, TextureListIsSortedAndSlotsArePositions)
{
    // Textures 7 and 2 sort to [2, 7]; a vertex's slot is its texture's position there: 7 gives 1,
    // 2 gives 0.
    const ObjectMesh mesh = Build(Object({Level(9, {{0, 1, 2, 7}, {3, 4, 5, 2}, {6, 7, 8, 7}})}));
    EXPECT_THAT(mesh.textures, ElementsAre(2, 7));
    EXPECT_EQ(mesh.vertices[0].textureSlot, 1);
    EXPECT_EQ(mesh.vertices[3].textureSlot, 0);
    EXPECT_EQ(mesh.vertices[8].textureSlot, 1);
}

TEST_F(ObjectMeshTest, WithoutFacesThereAreNoIndices)
{
    ObjectLod level = Level(3, {});
    // Only vertex 0 keeps a normal record.
    level.normals.resize(1);
    const ObjectMesh mesh = Build(Object({level}));
    EXPECT_TRUE(mesh.indices.empty());
    EXPECT_TRUE(mesh.textures.empty());
    EXPECT_EQ(mesh.ranges[0].index_count, 0u);
    for (const ObjectVertex& vertex : mesh.vertices) {
        // With no faces the texture list is empty, so every slot is its length, 0.
        EXPECT_EQ(vertex.textureSlot, 0) << "no face: the list's length";
    }
    // Unused vertices scale by texture 0; the ones without a normal record get none.
    EXPECT_EQ(mesh.vertices[2].texCoord,
              (std::array<float, 2>{20.0f * SScale(0), 40.0f * TScale(0)}));
    EXPECT_EQ(mesh.vertices[2].normal, (std::array<float, 3>{0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(mesh.vertices[0].normal, (std::array<float, 3>{0.0f, 0.0f, 1.0f}));
}

TEST_F(ObjectMeshTest, AnObjectWithoutLevelsHasNoVertices)
{
    // No levels: no vertex, no range.
    const ObjectMesh mesh = Build(Object({}));
    EXPECT_FALSE(mesh.HasVertices());
    EXPECT_TRUE(mesh.ranges.empty());
}

TEST_F(ObjectMeshTest, HashesFollowTheContents)
{
    LoadedObject object = Object({Level(4, {{0, 1, 2, 3}, {0, 2, 3, 3}})});
    const ObjectMesh before = Build(object);
    const ObjectMesh again = Build(object);
    // Building the same object twice gives the same hashes.
    EXPECT_EQ(before.vertex_hash, again.vertex_hash);
    EXPECT_EQ(before.index_hash, again.index_hash);

    // The game changes the textures of both faces: new scales, same indices.
    for (ObjectFaceRecord& face : object.levels[0].faces) {
        face.texture = 4;
    }
    // Texture 4 is 64 × 32 and texture 3 is 64 × 64, so texcoords change while the faces map to
    // the same indices.
    const ObjectMesh retextured = Build(object);
    EXPECT_NE(retextured.vertex_hash, before.vertex_hash);
    EXPECT_EQ(retextured.index_hash, before.index_hash);

    // One face only: vertices 0 and 2 are split, the indices change too.
    object.levels[0].faces[1].texture = 3;
    const ObjectMesh split = Build(object);
    EXPECT_NE(split.index_hash, before.index_hash);

    // -0.0 is +0.0.
    ObjectVertex zero{};
    ObjectVertex negativeZero{};
    // The hash treats -0.0 and +0.0 as equal, while index order counts.
    negativeZero.position[1] = -0.0f;
    EXPECT_EQ(HashObjectVertices(std::span(&zero, 1)),
              HashObjectVertices(std::span(&negativeZero, 1)));
    EXPECT_NE(HashObjectIndices(std::vector<std::uint16_t>{1, 2}),
              HashObjectIndices(std::vector<std::uint16_t>{2, 1}));
}

TEST_F(ObjectMeshTest, DataFaultsNameTheFileTheObjectAndTheFault)
{
    struct Fault
    {
        const char* expected;
        std::function<void(LoadedObject&)> damage;
    };
    // Each case damages the same two-level base object: level 0 with four vertices and two
    // texture-3 faces, level 1 with three vertices and one texture-1 face.
    const std::vector<Fault> faults = {
        {"face 0 of level 1 names vertex 3 of 3",
         [](LoadedObject& o) {
             // Level 1 has vertices 0..2, so index 3 is one past the end.
             o.levels[1].faces[0].c = 3;
         }},
        {"face 1 of level 0 names texture 50 of 50",
         [](LoadedObject& o) {
             o.levels[0].faces[1].texture = kTextureCount;
         }},
        {"vertex 0 of level 0 repeats vertex -1",
         [](LoadedObject& o) {
             // Vertex 0 plus -1 gives -1, before the first vertex.
             o.levels[0].vertices[0].back_reference = -1;
         }},
        {"vertex 1 of level 0 repeats vertex 2, outside the 1 vertices built so far",
         [](LoadedObject& o) {
             // Vertex 1 plus 1 gives 2, while only vertex 0 is built so far.
             o.levels[0].vertices[1].back_reference = 1;
         }},
        {"level 0 has 65537 vertices with its copies, more than 65536",
         [](LoadedObject& o) {
             // 65536 vertices plus one copy of vertex 0 for texture 9 gives 65537, one more than
             // 16-bit indices can reach.
             o.levels[0].vertices.resize(65536);
             o.levels[0].faces.push_back({0, 0, 0, 9}); // vertex 0 again: one copy
         }},
        {"uses 46 textures, more than the 45 a model can bind",
         [](LoadedObject& o) {
             // The 46 new faces use textures 0..45, which already include the base faces' texture
             // 3, so 46 distinct textures.
             o.levels[0].vertices.resize(46 * 3);
             for (std::uint16_t t = 0; t < 46; ++t) {
                 const auto v = static_cast<std::uint16_t>(3 * t);
                 o.levels[0].faces.push_back(
                     {v, static_cast<std::uint16_t>(v + 1), static_cast<std::uint16_t>(v + 2), t});
             }
         }},
    };
    for (const Fault& fault : faults) {
        SCOPED_TRACE(fault.expected);
        LoadedObject object =
            Object({Level(4, {{0, 1, 2, 3}, {0, 2, 3, 3}}), Level(3, {{0, 1, 2, 1}})});
        fault.damage(object);
        // Each message starts with the loader's objects.rom path and the quoted object name, then
        // the fault.
        EXPECT_THAT([&] { Build(object); },
                    ThrowsMessage<std::runtime_error>(
                        AllOf(HasSubstr("HAND/MADE/objects.rom: object \"SHAPE\": "),
                              HasSubstr(fault.expected))));
    }
}

// Thousands of objects of the sample folder with random damage: each builds
// or is refused with std::runtime_error.
TEST(ObjectMeshMutation, DamagedObjectsBuildOrAreRefused)
{
    // The fixed seed makes the 20000 rounds the same on every run.
    constexpr int kRounds = 20000;
    fixtures::AssetSandbox sandbox;
    sandbox.Write("STATIC", fixtures::SampleRomFolder());
    ObjectLoader loader(0, "STATIC", true);
    std::mt19937 random(4711);
    auto pick = [&](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    // Back references at and around zero and at the int16 extremes; face fields at and around 0
    // and at the top of uint16.
    const std::int16_t edges[] = {-32768, -4, -1, 0, 1, 2, 3, 4, 5, 32767};
    const std::uint16_t wideEdges[] = {0, 1, 2, 3, 4, 6, 7, 8, 0xFFFE, 0xFFFF};
    int built = 0;
    int refused = 0;
    for (int round = 0; round < kRounds; ++round) {
        // One of the sample folder's four objects per round; one with no levels stops the damage
        // loop at once.
        LoadedObject object = loader.GetObject(pick(0, 3));
        for (int damage = pick(1, 4); damage > 0 && !object.levels.empty(); --damage) {
            ObjectLod& level = object.levels[static_cast<std::size_t>(
                pick(0, static_cast<int>(object.levels.size()) - 1))];
            // Cases 1 and 2 both overwrite a face field, so face damage is twice as likely as each
            // other kind.
            switch (pick(0, 5)) {
            case 0:
                if (!level.vertices.empty()) {
                    level
                        .vertices[static_cast<std::size_t>(
                            pick(0, static_cast<int>(level.vertices.size()) - 1))]
                        .back_reference = edges[pick(0, 9)];
                }
                break;
            case 1:
            case 2:
                if (!level.faces.empty()) {
                    ObjectFaceRecord& face = level.faces[static_cast<std::size_t>(
                        pick(0, static_cast<int>(level.faces.size()) - 1))];
                    std::uint16_t* fields[] = {&face.a, &face.b, &face.c, &face.texture};
                    *fields[pick(0, 3)] = wideEdges[pick(0, 9)];
                }
                break;
            case 3:
                level.normals.resize(static_cast<std::size_t>(pick(0, 5)));
                break;
            case 4:
                // A face over vertices 0..4 and textures 0..7, which may name vertices the level
                // lacks.
                level.faces.push_back({static_cast<std::uint16_t>(pick(0, 4)),
                                       static_cast<std::uint16_t>(pick(0, 4)),
                                       static_cast<std::uint16_t>(pick(0, 4)),
                                       static_cast<std::uint16_t>(pick(0, 7))});
                break;
            default:
                // Cutting the level to 0..6 vertices leaves faces naming vertices that are gone.
                level.vertices.resize(static_cast<std::size_t>(pick(0, 6)));
                break;
            }
        }
        try {
            ObjectMesh mesh;
            BuildObjectMesh(mesh, loader, object);
            ++built;
            // Every index of a built mesh must lie below its vertex count; any exception other
            // than runtime_error escapes and fails the test.
            for (std::uint16_t index : mesh.indices) {
                ASSERT_LT(index, mesh.vertices.size());
            }
        } catch (const std::runtime_error&) {
            ++refused;
        }
    }
    RecordProperty("built", built);
    RecordProperty("refused", refused);
    // Each outcome must come up in more than a tenth of the rounds, 2000, so the damage both
    // passes and fails often.
    EXPECT_GT(built, kRounds / 10);
    EXPECT_GT(refused, kRounds / 10);
}

} // namespace
} // namespace cvn
