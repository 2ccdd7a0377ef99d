// Models on lavapipe: recorded uploads and their barriers, updates that
// reuse or replace buffers, and handing buffers to a deletion queue.
#include "SceneGpuFixture.h"

#include "fixtures/TexturesRomWriter.h"

#include <gmock/gmock.h>

#include <cstring>

namespace cvn {
namespace {

using testing::ThrowsMessage;

// The two families differ, so each barrier's source and destination family indices can be checked
// separately; both cases pass the same pair.
constexpr std::uint32_t kTransferFamily = 1;
constexpr std::uint32_t kGraphicsFamily = 0;

// One quad of two faces with texture 0 and a face-less triangle object.
fixtures::RomFolder QuadFolder()
{
    // QUAD's two faces share vertices 0 and 2 and both use texture 0. POINTS has vertices but no
    // faces, so it builds no index buffer.
    fixtures::RomFolder folder;
    folder.objects = {
        {.name = "QUAD",
         .lods = {{.vertices =
                       {{0, 0, 0, 0, 0}, {1, 0, 0, 255, 0}, {1, 1, 0, 255, 255}, {0, 1, 0, 0, 255}},
                   .faces = {{0, 1, 2, 0}, {0, 2, 3, 0}},
                   .normals = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}}}}},
        {.name = "POINTS", .lods = {{.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}}}}};
    // The textures differ in width (8 against 16), so moving a face from texture 0 to texture 1
    // changes its vertices' texture coordinates.
    folder.textures = {fixtures::MakeTexture("A", 3, 8, 8), fixtures::MakeTexture("B", 3, 16, 8)};
    return folder;
}

class ObjectModelTest : public test::SceneGpuTest
{
protected:
    // The folder must be written before the loader is created, and LoadDirectory must run before
    // any test calls GetObject.
    void SetUp() override
    {
        SceneGpuTest::SetUp();
        sandbox.Write("QUADS", QuadFolder());
        loader = GetOrCreateObjectLoader("QUADS");
        loader->LoadDirectory();
    }
    void TearDown() override
    {
        // The loader is dropped before the base fixture's TearDown, so it never outlives what the
        // base fixture set up.
        loader.reset();
        SceneGpuTest::TearDown();
    }
    // Builds the same mesh the model uploads, as a reference for comparing buffer bytes.
    ObjectMesh Mesh(std::int32_t object)
    {
        ObjectMesh mesh;
        BuildObjectMesh(mesh, *loader, loader->GetObject(object));
        return mesh;
    }

    std::shared_ptr<ObjectLoader> loader;
};

TEST_F(ObjectModelTest, RecordedUploadsAndTheirBarriers)
{
    struct Case
    {
        bool sameFamily;
        std::int32_t object;
        // Expected counts of release and acquire barriers for the case.
        std::size_t releases;
        std::size_t acquires;
    };
    // Same family with QUAD gives two releases and no acquires. Cross-family QUAD gives two of
    // each. Cross-family POINTS gives one of each, since it has no index buffer.
    for (const Case& c : {Case{true, 0, 2, 0}, Case{false, 0, 2, 2}, Case{false, 1, 1, 1}}) {
        SCOPED_TRACE(::testing::Message()
                     << "same family " << c.sameFamily << ", object " << c.object);
        ObjectMesh mesh = Mesh(c.object);
        // Copied before the mesh is moved into RecordUpload, so the upload can still be checked
        // afterwards.
        const std::vector<ObjectVertex> vertices = mesh.vertices;
        ObjectModel model(*device);
        std::vector<vk::BufferMemoryBarrier> release;
        std::vector<vk::BufferMemoryBarrier> acquire;
        vk::CommandBuffer commands = device->BeginSingleTimeCommands();
        ObjectModel::StagingBuffers staging =
            model.RecordUpload(std::move(mesh), commands, c.sameFamily, kTransferFamily,
                               kGraphicsFamily, release, acquire);
        device->EndSingleTimeCommands(commands, true);
        // The staging buffers are dropped only after the recorded commands have ended, because the
        // recorded copies read from them.
        staging = {};

        ASSERT_EQ(release.size(), c.releases);
        ASSERT_EQ(acquire.size(), c.acquires);
        EXPECT_EQ(model.HasIndexBuffer(), c.object == 0);
        const vk::AccessFlags none;
        const vk::AccessFlags vertexRead = vk::AccessFlagBits::eVertexAttributeRead;
        const vk::AccessFlags indexRead = vk::AccessFlagBits::eIndexRead;
        EXPECT_EQ(release[0].buffer, model.GetVertexBuffer()->GetBuffer());
        EXPECT_EQ(release[0].srcAccessMask, vk::AccessFlags(vk::AccessFlagBits::eTransferWrite));
        // Within one family the release barrier carries the read access itself. Across families it
        // carries none, and the acquire barrier carries it instead.
        EXPECT_EQ(release[0].dstAccessMask, c.sameFamily ? vertexRead : none);
        EXPECT_EQ(release[0].srcQueueFamilyIndex, kTransferFamily);
        EXPECT_EQ(release[0].dstQueueFamilyIndex, kGraphicsFamily);
        EXPECT_EQ(release[0].size, model.GetVertexBuffer()->GetBufferSize());
        if (c.releases == 2) {
            EXPECT_EQ(release[1].buffer, model.GetIndexBuffer()->GetBuffer());
            EXPECT_EQ(release[1].dstAccessMask, c.sameFamily ? indexRead : none);
        }
        if (c.acquires > 0) {
            EXPECT_EQ(acquire[0].srcAccessMask, none);
            EXPECT_EQ(acquire[0].dstAccessMask, vertexRead);
            EXPECT_EQ(acquire[0].srcQueueFamilyIndex, kTransferFamily);
        }
        if (c.acquires == 2) {
            EXPECT_EQ(acquire[1].buffer, model.GetIndexBuffer()->GetBuffer());
            EXPECT_EQ(acquire[1].dstAccessMask, indexRead);
        }
        const std::vector<std::uint8_t> bytes = ReadBuffer(*model.GetVertexBuffer());
        EXPECT_EQ(std::memcmp(bytes.data(), vertices.data(), bytes.size()), 0);
        EXPECT_EQ(model.GetName(), c.object == 0 ? "QUADS/QUAD" : "QUADS/POINTS");
    }
    // An empty mesh must throw std::invalid_argument, even when given a null command buffer.
    ObjectModel empty(*device);
    std::vector<vk::BufferMemoryBarrier> none;
    EXPECT_THROW(
        static_cast<void>(empty.RecordUpload(ObjectMesh{}, nullptr, true, 0, 0, none, none)),
        std::invalid_argument);
}

TEST_F(ObjectModelTest, UpdatesReuseBuffersThatAreLargeEnough)
{
    // A reference, so the face edits below are seen both by Update and by Mesh(0).
    LoadedObject& quad = loader->GetObject(0);
    std::unique_ptr<ObjectModel> model = ObjectModel::Create(*device, *loader, quad);
    const vk::Buffer vertexBuffer = model->GetVertexBuffer()->GetBuffer();
    const vk::Buffer indexBuffer = model->GetIndexBuffer()->GetBuffer();
    std::vector<std::unique_ptr<VkeBuffer>> replaced;

    model->Update(*loader, quad, replaced);
    EXPECT_TRUE(replaced.empty()) << "nothing changed";

    // Both faces to texture 1 (other scales): new vertices, the same indices.
    for (ObjectFaceRecord& face : quad.levels[0].faces) {
        face.texture = 1;
    }
    model->Update(*loader, quad, replaced);
    // Four vertices still fit the old vertex buffer, so only the staging buffer used for the
    // rewrite is handed back; the indices are unchanged and need none.
    ASSERT_EQ(replaced.size(), 1u) << "only the vertex staging buffer";
    EXPECT_EQ(model->GetVertexBuffer()->GetBuffer(), vertexBuffer);
    EXPECT_EQ(model->GetIndexBuffer()->GetBuffer(), indexBuffer);
    EXPECT_EQ(model->GetTextures(), (std::vector<std::uint16_t>{1}));
    ObjectMesh mesh = Mesh(0);
    std::vector<std::uint8_t> bytes = ReadBuffer(*model->GetVertexBuffer());
    EXPECT_EQ(std::memcmp(bytes.data(), mesh.vertices.data(), bytes.size()), 0);

    // One face back to texture 0: two vertices are split, so the vertex buffer
    // grows; the six indices change but still fit.
    replaced.clear();
    // Vertices 0 and 2 are shared by both faces, but now need a different texture's coordinates
    // for each face. That gives 4 + 2 = 6 vertices, which outgrows the buffer.
    quad.levels[0].faces[0].texture = 0;
    model->Update(*loader, quad, replaced);
    mesh = Mesh(0);
    ASSERT_EQ(mesh.vertices.size(), 6u);
    EXPECT_NE(model->GetVertexBuffer()->GetBuffer(), vertexBuffer);
    EXPECT_EQ(model->GetIndexBuffer()->GetBuffer(), indexBuffer);
    // The old vertex buffer, its staging buffer, the index staging buffer.
    ASSERT_EQ(replaced.size(), 3u);
    // The replaced vertex buffer comes first in the list, before the staging buffers.
    EXPECT_EQ(replaced[0]->GetBuffer(), vertexBuffer);
    bytes = ReadBuffer(*model->GetVertexBuffer());
    ASSERT_EQ(bytes.size(), mesh.vertices.size() * sizeof(ObjectVertex));
    EXPECT_EQ(std::memcmp(bytes.data(), mesh.vertices.data(), bytes.size()), 0);
    bytes = ReadBuffer(*model->GetIndexBuffer());
    EXPECT_EQ(std::memcmp(bytes.data(), mesh.indices.data(), bytes.size()), 0);
    EXPECT_EQ(model->GetRanges()[0].vertex_count, 6u);

    LoadedObject stranger = quad;
    // Changing only the handle makes Update reject the object as not coming from this loader.
    stranger.handle = MakeObjectHandle(0, 9);
    EXPECT_THAT(
        [&] { model->Update(*loader, stranger, replaced); },
        ThrowsMessage<std::invalid_argument>("Attempted model update from world object that "
                                             "did not come from the same loader"));
}

TEST_F(ObjectModelTest, ModelsWithoutVerticesOrFaces)
{
    // An object with no levels produces no model at all.
    LoadedObject levelless;
    levelless.handle = MakeObjectHandle(5, 0);
    EXPECT_EQ(ObjectModel::Create(*device, *loader, levelless), nullptr);
    std::unique_ptr<ObjectModel> points =
        ObjectModel::Create(*device, *loader, loader->GetObject(1));
    ASSERT_NE(points, nullptr);
    EXPECT_FALSE(points->HasIndexBuffer());
    EXPECT_EQ(points->GetIndexBuffer(), nullptr);
}

TEST_F(ObjectModelTest, ADeletionQueueTakesAModelsBuffers)
{
    std::unique_ptr<ObjectModel> quad = ObjectModel::Create(*device, *loader, loader->GetObject(0));
    std::unique_ptr<ObjectModel> points =
        ObjectModel::Create(*device, *loader, loader->GetObject(1));
    std::unique_ptr<ObjectModel> none;
    VkeDeletionQueue queue(*device);
    // A null model adds nothing to the queue.
    queue.PushModelBuffers(none);
    EXPECT_EQ(queue.Size(), 0u);
    queue.PushModelBuffers(points);
    EXPECT_EQ(queue.Size(), 1u) << "no index buffer";
    // Pushing moves the buffers out of the model, which leaves its vertex buffer null.
    EXPECT_EQ(points->GetVertexBuffer(), nullptr);
    std::vector<std::unique_ptr<ObjectModel>> models;
    models.push_back(std::move(quad));
    models.push_back(nullptr);
    // The null entry is skipped, and QUAD adds its vertex and index buffers, for 1 + 2 = 3
    // entries.
    queue.PushModelsBuffers(std::span(models));
    EXPECT_EQ(queue.Size(), 3u);
    const std::uint64_t before = Allocations();
    models.clear();
    points.reset();
    // Destroying the models frees nothing, because the queue now owns their buffers.
    EXPECT_EQ(Allocations(), before) << "the buffers live in the queue";
    queue.Flush();
    // Flush frees all three queued buffers.
    EXPECT_EQ(Allocations(), before - 3);
}

} // namespace
} // namespace cvn
