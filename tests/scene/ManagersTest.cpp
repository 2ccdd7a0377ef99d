// The texture and model managers on lavapipe: a synchronous folder load reads
// back as decoded and built, and the managers' slots keep their rules.
#include "SceneGpuFixture.h"

#include "fixtures/TexturesRomWriter.h"
#include "scene/GpuAssetServices.h"
#include "support/LogCapture.h"

#include <gmock/gmock.h>

#include <cstring>

namespace cvn {
namespace {

using testing::HasSubstr;
using testing::ThrowsMessage;

// Ten triangles "T0".."T9" (texture 0), then an object without levels.
fixtures::RomFolder ManyObjects()
{
    // Objects 0..9 each give a drawable model, as the trim test's count of ten pairs of buffers
    // shows; object 10 has no levels and gets no model.
    fixtures::RomFolder folder;
    for (int i = 0; i < 10; ++i) {
        folder.objects.push_back(
            {.name = "T" + std::to_string(i),
             .lods = {{.vertices = {{0, 0, 0, 0, 0}, {1, 0, 0, 255, 0}, {0, 1, 0, 0, 255}},
                       .faces = {{0, 1, 2, 0}},
                       .normals = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}}}}});
    }
    folder.objects.push_back({.name = "NOTHING"});
    // Eight textures, so MANY's texture slot holds eight entries once fully downloaded, and
    // FreshTextures can take at most eight.
    for (int i = 0; i < 8; ++i) {
        folder.textures.push_back(fixtures::MakeTexture("X" + std::to_string(i), 3, 8, 8));
    }
    return folder;
}

// Each test starts with STATIC (the sample folder: seven textures and four objects, of which
// objects 1 and 2 build no model) and MANY on disk; the device, samplers, managers and release
// queue come from the base fixture.
class ManagersTest : public test::SceneGpuTest
{
protected:
    void SetUp() override
    {
        SceneGpuTest::SetUp();
        sandbox.Write("STATIC", fixtures::SampleRomFolder());
        sandbox.Write("MANY", ManyObjects());
    }
    // A registered loader of the folder with its directory read.
    std::shared_ptr<ObjectLoader> Registered(const std::string& folder)
    {
        // The first folder registered in a test takes index 0, which is why the tests below read
        // slot 0 of both managers.
        std::shared_ptr<ObjectLoader> loader = GetOrCreateObjectLoader(folder);
        loader->LoadDirectory();
        return loader;
    }
    // Textures built outside the managers from MANY's first count decoded entries, for SetTextures
    // to install; count must not pass MANY's eight.
    std::vector<std::unique_ptr<VkeTexture>> FreshTextures(std::size_t count)
    {
        const std::shared_ptr<ObjectLoader> many = Registered("MANY");
        std::vector<std::unique_ptr<VkeTexture>> textures;
        for (std::size_t i = 0; i < count; ++i) {
            textures.push_back(std::make_unique<VkeTexture>(
                *device, *samplers,
                many->GetTextureLoader().GetLoadedTexture(static_cast<std::int32_t>(i))));
        }
        return textures;
    }
};

TEST_F(ManagersTest, LoadObjectLoaderReadsBackAsDecodedAndBuilt)
{
    // The first folder of the registry is index 0; the load both uploads the textures and builds
    // the models before returning.
    const std::int32_t index = LoadObjectLoader("STATIC");
    EXPECT_EQ(index, 0);
    const std::shared_ptr<ObjectLoader> loader = GetObjectLoader(index);
    // The same folder, decoded and read on its own.
    ObjectLoader reference(0, "STATIC", true);

    const auto& textures = textureManager->GetTextures(index);
    const auto& infos = textureManager->GetImageInfos(index);
    ASSERT_EQ(textures.size(), 7u);
    ASSERT_EQ(infos.size(), 7u);
    for (std::int32_t t = 0; t < 7; ++t) {
        SCOPED_TRACE(t);
        const VkeTexture& texture = *textures[static_cast<std::size_t>(t)];
        const TextureEntry& decoded = reference.GetTextureLoader().GetLoadedTexture(t);
        // The manager's descriptor list is kept in step with its textures, entry by entry.
        EXPECT_EQ(infos[static_cast<std::size_t>(t)], texture.GetDescriptorInfo());
        EXPECT_EQ(texture.GetLayout(), vk::ImageLayout::eShaderReadOnlyOptimal);
        // The GPU image has exactly as many mip levels as the decoder produced, and each level
        // reads back byte-equal to the reference's texels.
        ASSERT_EQ(texture.GetMipLevels(), decoded.levels.size());
        for (std::uint32_t level = 0; level < texture.GetMipLevels(); ++level) {
            EXPECT_EQ(ReadLevel(texture, level), decoded.levels[level].texels) << "level " << level;
        }
        // The registered loader drops its texels once they are on the GPU, while the reference
        // loader still holds its own.
        EXPECT_TRUE(loader->GetTextureLoader().GetEntrySlot(t).levels[0].texels.empty())
            << "texels freed after the upload";
    }

    const auto& models = modelManager->GetModels(index);
    // One model slot per object; EMPTY and STICK stay null, so only objects 0 and 3 are compared.
    ASSERT_EQ(models.size(), 4u);
    EXPECT_EQ(models[1], nullptr) << "EMPTY has no levels";
    EXPECT_EQ(models[2], nullptr) << "STICK is not drawable";
    for (std::int32_t o : {0, 3}) {
        SCOPED_TRACE(o);
        const ObjectModel& model = *models[static_cast<std::size_t>(o)];
        ObjectMesh mesh;
        // The reference mesh, built on the CPU by the same BuildObjectMesh, is what the vertex and
        // 16-bit index buffers must match byte for byte.
        BuildObjectMesh(mesh, reference, reference.GetObject(o));
        const std::vector<std::uint8_t> vertices = ReadBuffer(*model.GetVertexBuffer());
        ASSERT_EQ(vertices.size(), mesh.vertices.size() * sizeof(ObjectVertex));
        EXPECT_EQ(std::memcmp(vertices.data(), mesh.vertices.data(), vertices.size()), 0);
        const std::vector<std::uint8_t> indices = ReadBuffer(*model.GetIndexBuffer());
        ASSERT_EQ(indices.size(), mesh.indices.size() * sizeof(std::uint16_t));
        EXPECT_EQ(std::memcmp(indices.data(), mesh.indices.data(), indices.size()), 0);
        EXPECT_EQ(model.GetTextures(), mesh.textures);
        EXPECT_EQ(model.GetName(), "STATIC/" + reference.GetObject(o).name);
    }

    // A second load finds the folder on the GPU: the same images, nothing replaced.
    const vk::Image firstImage = textures[0]->GetImage();
    // Kept from the first load to prove that a repeated load neither rebuilds nor queues anything
    // for release.
    const ObjectModel* firstModel = models[0].get();
    EXPECT_EQ(LoadObjectLoader("STATIC"), index);
    EXPECT_EQ(textureManager->GetTextures(index)[0]->GetImage(), firstImage);
    EXPECT_EQ(modelManager->GetModels(index)[0].get(), firstModel);
    EXPECT_EQ(releases->Size(), 0u);
}

TEST_F(ManagersTest, AFolderLoadedWithoutModelsGetsThemLater)
{
    // Only the textures are uploaded by hand and only the textures bit is marked, so the folder
    // counts as loaded without models.
    const std::shared_ptr<ObjectLoader> loader = Registered("STATIC");
    loader->GetTextureLoader().DecodeAll();
    DownloadTextures(*loader);
    MarkObjectLoaderUploaded(0, kLoaderTexturesUploaded);
    const vk::Image image = textureManager->GetTextures(0)[0]->GetImage();
    // The load keeps the existing images, as the same image handle shows, and builds just the
    // missing models.
    EXPECT_EQ(LoadObjectLoader("STATIC"), 0);
    EXPECT_EQ(textureManager->GetTextures(0)[0]->GetImage(), image);
    EXPECT_NE(modelManager->GetModels(0)[0], nullptr);
}

TEST_F(ManagersTest, TextureSlots)
{
    test::LogCapture log;
    const std::shared_ptr<ObjectLoader> many = Registered("MANY");
    // Entry 5 of the loader at index 0, downloaded before slot 0 was prepared.
    TextureEntry& entry = many->GetTextureLoader().GetLoadedTexture(5);

    // Downloading into a slot that was never prepared grows it, with a warning.
    // Nothing is retired, so the generation stays.
    const std::uint64_t generation = textureManager->Generation();
    // The unprepared slot grows to index plus one: 5 + 1 = 6 entries, slots 0..4 left null with
    // default descriptor infos.
    VkeTexture* texture = textureManager->DownloadTexture(entry);
    EXPECT_EQ(textureManager->Generation(), generation);
    EXPECT_TRUE(log.Contains("[W] DownloadTexture: Resizing texture vector when it should have "
                             "been prepped to begin with (Index: 5 - Name: MANY/X5)"));
    // A second download of the same entry returns the texture already installed instead of
    // creating one.
    EXPECT_EQ(textureManager->DownloadTexture(entry), texture) << "once";
    const auto& textures = textureManager->GetTextures(0);
    const auto& infos = textureManager->GetImageInfos(0);
    ASSERT_EQ(textures.size(), 6u);
    ASSERT_EQ(infos.size(), 6u);
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(textures[i], nullptr);
        EXPECT_EQ(infos[i], vk::DescriptorImageInfo());
    }
    EXPECT_EQ(infos[5], texture->GetDescriptorInfo());

    // Prepare sizes a slot to at least the count and never shrinks it: 8 stays 8 after Prepare(1,
    // 3).
    textureManager->Prepare(1, 8);
    EXPECT_EQ(textureManager->GetTextures(1).size(), 8u);
    EXPECT_EQ(textureManager->GetImageInfos(1).size(), 8u);
    textureManager->Prepare(1, 3);
    EXPECT_EQ(textureManager->GetTextures(1).size(), 8u);

    // A release keeps the size, defers the texture and moves the generation (its
    // handle may come back); a second one queues nothing and moves nothing.
    const std::uint64_t before = Allocations();
    // The handle names entry 5 in loader slot 0; the texture goes to the release queue, not freed
    // at once, so Allocations stays put until the flush.
    textureManager->ReleaseTexture(MakeObjectHandle(5, 0));
    const std::uint64_t released = textureManager->Generation();
    EXPECT_NE(released, generation);
    EXPECT_EQ(textures.size(), 6u);
    EXPECT_EQ(textures[5], nullptr);
    EXPECT_EQ(infos[5], vk::DescriptorImageInfo());
    // A second release of the same entry, and one of entry 9 past the slot's six entries, change
    // neither the generation nor the queue.
    textureManager->ReleaseTexture(MakeObjectHandle(5, 0));
    textureManager->ReleaseTexture(MakeObjectHandle(9, 0));
    EXPECT_EQ(textureManager->Generation(), released);
    EXPECT_EQ(releases->Size(), 1u);
    EXPECT_EQ(Allocations(), before);
    FlushReleases();
    EXPECT_EQ(Allocations(), before - 1);

    // The slot of the loader: everything uploaded, the texels freed.
    DownloadTextures(*many);
    EXPECT_EQ(textures.size(), 8u);
    EXPECT_TRUE(many->GetTextureLoader().GetEntrySlot(5).levels[0].texels.empty());
    const std::uint64_t loaded = textureManager->Generation();
    // Releasing the slot empties both lists and queues all eight textures; allocations are before
    // - 1 + 8 until the flush brings them back to before - 1.
    textureManager->ReleaseSlot(0);
    EXPECT_NE(textureManager->Generation(), loaded);
    EXPECT_TRUE(textureManager->GetTextures(0).empty());
    EXPECT_TRUE(textureManager->GetImageInfos(0).empty());
    EXPECT_EQ(releases->Size(), 8u);
    EXPECT_EQ(Allocations(), before - 1 + 8);
    FlushReleases();
    EXPECT_EQ(Allocations(), before - 1);
}

TEST_F(ManagersTest, SetTexturesInstallsAndDefersWhatItReplaces)
{
    // SetTextures replaces the list wholesale: the ten prepared slots become the four given, and
    // only non-null textures it replaces are queued.
    textureManager->Prepare(2, 10);
    textureManager->SetTextures(2, FreshTextures(4));
    const auto& infos = textureManager->GetImageInfos(2);
    ASSERT_EQ(infos.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(infos[i], textureManager->GetTextures(2)[i]->GetDescriptorInfo());
    }
    EXPECT_EQ(releases->Size(), 0u);
    const std::uint64_t generation = textureManager->Generation();
    // Replacing the four installed textures queues those four and moves the generation.
    textureManager->SetTextures(2, FreshTextures(2));
    EXPECT_NE(textureManager->Generation(), generation);
    EXPECT_EQ(releases->Size(), 4u) << "the replaced textures wait for the flush";
    EXPECT_EQ(textureManager->GetImageInfos(2).size(), 2u);
}

TEST_F(ManagersTest, ModelSlots)
{
    test::LogCapture log;
    const std::shared_ptr<ObjectLoader> many = Registered("MANY");
    const LoadedObject& seven = many->GetObject(7);

    // Object 7 in an unprepared slot grows the model list to 7 + 1 = 8 and warns.
    ObjectModel* model = modelManager->DownloadModel(seven);
    ASSERT_NE(model, nullptr);
    EXPECT_TRUE(log.Contains("[W] DownloadModel: Resizing model vector when it should have been "
                             "prepped to begin with (Object: MANY/T7)"));
    EXPECT_EQ(modelManager->DownloadModel(seven), model) << "built once";
    const auto& models = modelManager->GetModels(0);
    ASSERT_EQ(models.size(), 8u);
    for (std::size_t i = 0; i < 7; ++i) {
        EXPECT_EQ(models[i], nullptr);
    }

    // Updating a model never downloaded downloads it, with a warning.
    log.Clear();
    // UpdateModel of an object never downloaded falls back to downloading it; the reported size is
    // 8 because the list already reached that length.
    modelManager->UpdateModel(many->GetObject(3));
    EXPECT_TRUE(log.Contains("[W] UpdateModel(MANY/T3): Attempted to update a model that wasn't "
                             "downloaded - Loader Index: (0, 3) - New vector size: 8"));
    EXPECT_NE(models[3], nullptr);
    EXPECT_EQ(modelManager->DownloadModel(many->GetObject(3)), models[3].get());

    // After Prepare(0, 10) the same fallback reports size 10, showing the warning gives the list's
    // current length.
    modelManager->Prepare(0, 10);
    modelManager->UpdateModel(many->GetObject(4));
    EXPECT_TRUE(log.Contains("Loader Index: (0, 4) - New vector size: 10"));

    // The object without levels gets no model.
    EXPECT_EQ(modelManager->DownloadModel(many->GetObject(10)), nullptr);

    const std::uint64_t before = Allocations();
    // Models 7, 3 and 4 exist, each with a vertex and an index buffer: 3 × 2 = 6 buffers queued,
    // freed only at the flush.
    modelManager->ReleaseModels(0);
    EXPECT_TRUE(modelManager->GetModels(0).empty());
    EXPECT_EQ(releases->Size(), 3u * 2u) << "vertex and index buffer of three models";
    EXPECT_EQ(Allocations(), before);
    FlushReleases();
    EXPECT_EQ(Allocations(), before - 6);
}

TEST_F(ManagersTest, DownloadModelsSkipsWhatCannotBeDrawn)
{
    const std::shared_ptr<ObjectLoader> loader = Registered("STATIC");
    loader->LoadAllObjects();
    // Objects 1 and 2 of STATIC give no model, so their slots stay null while 0 and 3 are built.
    DownloadModels(*loader);
    const auto& models = modelManager->GetModels(0);
    ASSERT_EQ(models.size(), 4u);
    EXPECT_NE(models[0], nullptr);
    EXPECT_EQ(models[1], nullptr);
    EXPECT_EQ(models[2], nullptr);
    EXPECT_NE(models[3], nullptr);
    EXPECT_EQ(releases->Size(), 0u);

    // Again: the models it replaces wait for the flush.
    DownloadModels(*loader);
    EXPECT_EQ(releases->Size(), 4u);

    // Slot 0 of the new list is left null; only slot 1 holds a model, built for object 3.
    std::vector<std::unique_ptr<ObjectModel>> installed(2);
    installed[1] = ObjectModel::Create(*device, *loader, loader->GetObject(3));
    // Installing the list replaces the two rebuilt models, 4 more buffers queued (8 in all), and
    // the slot shrinks to the given length of 2.
    modelManager->SetModels(0, std::move(installed));
    EXPECT_EQ(releases->Size(), 8u);
    EXPECT_EQ(modelManager->GetModels(0).size(), 2u);
}

TEST_F(ManagersTest, SlotsOutsideTheManagersAreRefused)
{
    // The message's range 0..139 means MaxLoaderSlots is 140; both -1 and 140 fall outside it.
    const auto refused = ThrowsMessage<std::runtime_error>(HasSubstr("is outside 0..139"));
    for (std::int32_t slot : {-1, MaxLoaderSlots}) {
        SCOPED_TRACE(slot);
        EXPECT_THAT([&] { textureManager->Prepare(slot, 1); }, refused);
        EXPECT_THAT([&] { textureManager->ReleaseSlot(slot); }, refused);
        EXPECT_THAT([&] { textureManager->ReleaseTexture(MakeObjectHandle(0, slot)); }, refused);
        EXPECT_THAT([&] { textureManager->SetTextures(slot, {}); }, refused);
        EXPECT_THAT([&] { static_cast<void>(textureManager->GetImageInfos(slot)); }, refused);
        EXPECT_THAT([&] { modelManager->Prepare(slot, 1); }, refused);
        EXPECT_THAT([&] { modelManager->ReleaseModels(slot); }, refused);
        EXPECT_THAT([&] { modelManager->SetModels(slot, {}); }, refused);
        // For DownloadModel and UpdateModel the slot comes from the loader half of the object's
        // handle.
        LoadedObject object;
        object.handle = MakeObjectHandle(0, slot);
        EXPECT_THAT([&] { modelManager->DownloadModel(object); }, refused);
        EXPECT_THAT([&] { modelManager->UpdateModel(object); }, refused);
    }
}

// A trim gives the dropped loaders' slots back to the managers, newest first,
// and the pinned loaders keep theirs.
TEST_F(ManagersTest, ATrimReleasesTheDroppedLoadersNewestFirst)
{
    sandbox.Write("MORE", ManyObjects());
    // STATIC is loaded at 0, HUD and TRACKS/TRACK1 are registered at 1 and 2 without loading, and
    // the saved count pins these three.
    EXPECT_EQ(LoadObjectLoader("STATIC"), 0);
    GetOrCreateObjectLoader("HUD");
    GetOrCreateObjectLoader("TRACKS/TRACK1");
    EXPECT_EQ(SaveObjectLoaderCount(), 3);
    // MANY and MORE come after the saved count, so the trim drops them.
    EXPECT_EQ(LoadObjectLoader("MANY"), 3);
    EXPECT_EQ(LoadObjectLoader("MORE"), 4);
    ASSERT_EQ(releases->Size(), 0u);

    test::LogCapture log;
    TrimObjectLoaders();
    const std::string text = log.Text();
    const std::size_t fourth = text.find("Releasing object loader 4 (MORE)");
    const std::size_t third = text.find("Releasing object loader 3 (MANY)");
    ASSERT_NE(fourth, std::string::npos) << text;
    ASSERT_NE(third, std::string::npos) << text;
    // The loader at index 4 is released before index 3, newest first.
    EXPECT_LT(fourth, third);
    for (std::int32_t slot : {3, 4}) {
        EXPECT_TRUE(textureManager->GetTextures(slot).empty()) << slot;
        EXPECT_TRUE(modelManager->GetModels(slot).empty()) << slot;
    }
    // Each dropped folder queues 8 textures plus 10 × 2 buffers = 28, NOTHING giving none; two
    // folders give 56.
    constexpr std::size_t kPerFolder = 8 + 10 * 2; // textures, then two buffers per triangle
    EXPECT_EQ(releases->Size(), 2 * kPerFolder);
    EXPECT_EQ(textureManager->GetTextures(0).size(), 7u) << "the pinned loader keeps its slot";
    // Index 3 is free again, so the next added loader takes it.
    EXPECT_EQ(AddObjectLoader(std::make_unique<ObjectLoader>(0, "MANY", false)), 3);
}

TEST_F(ManagersTest, AccessorsFollowTheManagersLifetimes)
{
    // Each accessor returns the live manager while it exists and null once it is destroyed.
    EXPECT_EQ(TextureManager::Get(), textureManager.get());
    EXPECT_EQ(ModelManager::Get(), modelManager.get());
    modelManager.reset();
    textureManager.reset();
    EXPECT_EQ(TextureManager::Get(), nullptr);
    EXPECT_EQ(ModelManager::Get(), nullptr);
    // With both managers gone, these releases must return without throwing.
    ReleaseLoaderTextures(0);
    ReleaseLoaderModels(0);
}

} // namespace
} // namespace cvn
