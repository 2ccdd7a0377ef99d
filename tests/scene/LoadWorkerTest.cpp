/*
 * Exercises TransferManager and its worker thread. Submit hands back job ids counting from 1, the
 * worker loads the named folders, IsDone and Take hand each LoadResult over once, and
 * InstallLoadResult moves the uploaded textures and models into the scene. The fixture builds the
 * manager after the GPU fixture is set up and destroys it before that fixture tears down. The
 * tests cover the load flags, thousands of queued jobs, a running job blocked by a hook, stopping
 * with queued or no work, a folder that fails to read, and ownership barriers between queue
 * families.
 */
#include "SceneGpuFixture.h"

#include "fixtures/TexturesRomWriter.h"
#include "scene/GpuAssetServices.h"
#include "scene/LoadPlan.h"
#include "scene/SceneLookups.h"
#include "scene/TransferManager.h"
#include "support/LogCapture.h"
#include "support/PollUntil.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <future>
#include <thread>

namespace cvn {
namespace {

using namespace std::chrono_literals;

// A second folder: one drawable object and two textures of its own names.
fixtures::RomFolder SmallFolder()
{
    // After the resize, only the sample's first object remains, under a new name, and the texture
    // list is replaced by two new ones.
    fixtures::RomFolder folder = fixtures::SampleRomFolder();
    folder.objects.resize(1);
    folder.objects[0].name = "SMALLCUBE";
    folder.textures = {fixtures::MakeTexture("SMALLTEX", 10, 16, 8),
                       fixtures::MakeTexture("SMALLTWO", 3, 8, 8)};
    return folder;
}

class LoadWorkerTest : public test::SceneGpuTest
{
protected:
    void SetUp() override
    {
        test::SceneGpuTest::SetUp();
        sandbox.Write("STATIC", fixtures::SampleRomFolder());
        sandbox.Write("SMALL", SmallFolder());
        manager = std::make_unique<TransferManager>(*device, samplers.get());
    }
    void TearDown() override
    {
        // The manager goes first, while the device it was built on still exists.
        manager.reset();
        test::SceneGpuTest::TearDown();
    }

    std::unique_ptr<LoadResult> Wait(std::int32_t id)
    {
        // The thousands of jobs below are waited for from the last.
        static_cast<void>(test::PollUntil([&] { return manager->IsDone(id); }, 60s));
        // PollUntil's result is discarded: on a timeout Take returns null, which the callers'
        // ASSERT_NE reports.
        return manager->Take(id);
    }

    std::unique_ptr<TransferManager> manager;
};

TEST_F(LoadWorkerTest, TexturesAndModelsOfTwoFolders)
{
    EXPECT_EQ(TransferManager::Get(), manager.get());
    // With flags 11, both textures and models are uploaded.
    const std::int32_t id = manager->Submit({"STATIC", "SMALL"}, 11);
    EXPECT_EQ(id, 1);
    std::unique_ptr<LoadResult> result = Wait(id);
    ASSERT_NE(result, nullptr);
    EXPECT_FALSE(result->failed);
    EXPECT_EQ(result->id, 1);
    ASSERT_EQ(result->assets.size(), 2u);
    // Take hands the result over once: afterwards the job is no longer done and a second Take
    // returns null.
    EXPECT_FALSE(manager->IsDone(id));
    EXPECT_EQ(manager->Take(id), nullptr);

    // A separate loader reads STATIC again to give decoded texels and a mesh to compare the
    // uploads against.
    ObjectLoader reference(0, "STATIC", true);
    const LoadedAsset& sample = result->assets[0];
    EXPECT_EQ(sample.loader->GetIndex(), 0);
    EXPECT_EQ(sample.loader->GetFolderName(), "STATIC");
    ASSERT_EQ(sample.models.size(), 4u);
    EXPECT_NE(sample.models[0], nullptr);
    EXPECT_EQ(sample.models[1], nullptr) << "EMPTY has no levels";
    EXPECT_EQ(sample.models[2], nullptr) << "STICK is not drawable";
    ASSERT_EQ(sample.textures.size(), 7u);
    for (std::int32_t t = 0; t < 7; ++t) {
        SCOPED_TRACE(t);
        const VkeTexture& texture = *sample.textures[static_cast<std::size_t>(t)];
        const TextureEntry& decoded = reference.GetTextureLoader().GetLoadedTexture(t);
        EXPECT_EQ(texture.GetLayout(), vk::ImageLayout::eShaderReadOnlyOptimal);
        EXPECT_EQ(texture.GetDescriptorInfo().imageLayout, vk::ImageLayout::eShaderReadOnlyOptimal);
        ASSERT_EQ(texture.GetMipLevels(), decoded.levels.size());
        for (std::uint32_t level = 0; level < texture.GetMipLevels(); ++level) {
            EXPECT_EQ(ReadLevel(texture, level), decoded.levels[level].texels);
        }
        // The job's own loader has dropped its texels once they were uploaded.
        EXPECT_TRUE(sample.loader->GetTextureLoader().GetEntrySlot(t).levels[0].texels.empty())
            << "texels freed without flag 4";
    }
    ObjectMesh mesh;
    BuildObjectMesh(mesh, reference, reference.GetObject(0));
    const std::vector<std::uint8_t> vertices = ReadBuffer(*sample.models[0]->GetVertexBuffer());
    ASSERT_EQ(vertices.size(), mesh.vertices.size() * sizeof(ObjectVertex));
    EXPECT_EQ(std::memcmp(vertices.data(), mesh.vertices.data(), vertices.size()), 0);

    const ObjectModel* smallModel = result->assets[1].models[0].get();
    const VkeTexture* smallTexture = result->assets[1].textures[0].get();
    // Installing returns the loader indices in folder order and moves the assets out of the
    // result.
    EXPECT_EQ(InstallLoadResult(*result), (std::vector<std::int32_t>{0, 1}));
    EXPECT_TRUE(result->assets.empty());
    EXPECT_EQ(GetObjectModel(FindObject("SMALLCUBE")), smallModel);
    EXPECT_EQ(smallModel->GetLoaderIndex(), 1);
    ObjectHandle texture = 0;
    FindTexture("SMALLTEX", &texture);
    EXPECT_EQ(texture, MakeObjectHandle(0, 1));
    EXPECT_EQ(GetGpuTexture(texture), smallTexture);
    EXPECT_EQ(textureManager->GetImageInfos(1)[0], smallTexture->GetDescriptorInfo());
    // Loading SMALL again returns its existing index and leaves its texture as it was.
    EXPECT_EQ(LoadObjectLoader("SMALL"), 1);
    EXPECT_EQ(GetGpuTexture(texture), smallTexture) << "a later load uploads nothing again";
}

TEST_F(LoadWorkerTest, FlagsChooseWhatIsLoaded)
{
    const std::int32_t textures = manager->Submit({"STATIC"}, 9);
    // Flags 9 differ from 11 only in the bit worth 2 and load no models; 13 adds the bit worth 4
    // and keeps the decoded texels.
    const std::int32_t kept = manager->Submit({"STATIC"}, 13);
    const std::int32_t directory = manager->Submit({"STATIC"}, 0);
    const std::int32_t empty = manager->Submit({}, 11);
    EXPECT_EQ(empty, 4);
    // Every object drawable with indices: the list is exactly as long as sized.
    const std::int32_t small = manager->Submit({"SMALL"}, 11);

    std::unique_ptr<LoadResult> r = Wait(textures);
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(r->assets[0].models.empty());
    EXPECT_EQ(r->assets[0].textures.size(), 7u);
    // StagingCount depends on the flags passed in, not the job's: 9 counts the 7 textures, 11 adds
    // 8 for models, 3 counts nothing.
    EXPECT_EQ(r->StagingCount(9), 7u);
    EXPECT_EQ(r->StagingCount(11), 7u + 8u);
    EXPECT_EQ(r->StagingCount(3), 0u);
    EXPECT_EQ(r->stagingBuffers, 7u);

    r = Wait(kept);
    ASSERT_NE(r, nullptr);
    EXPECT_FALSE(r->assets[0].loader->GetTextureLoader().GetEntrySlot(0).levels[0].texels.empty());

    r = Wait(directory);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->assets[0].loader->GetObjectCount(), 4);
    EXPECT_TRUE(r->assets[0].models.empty());
    EXPECT_TRUE(r->assets[0].textures.empty());
    // A directory-only result still installs its loader, but gives it no textures.
    EXPECT_EQ(InstallLoadResult(*r), std::vector<std::int32_t>{0});
    EXPECT_TRUE(textureManager->GetTextures(0).empty());

    r = Wait(empty);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->id, empty);
    EXPECT_TRUE(r->assets.empty());

    r = Wait(small);
    ASSERT_NE(r, nullptr);
    // SMALL's two textures plus two buffers for its one model.
    EXPECT_EQ(r->StagingCount(11), 2u + 2u * 1u);
    EXPECT_EQ(r->stagingBuffers, r->StagingCount(11));
}

TEST_F(LoadWorkerTest, ThousandsOfJobsAllComplete)
{
    constexpr std::int32_t kJobs = 2000;
    for (std::int32_t i = 1; i <= kJobs; ++i) {
        ASSERT_EQ(manager->Submit({}, 0), i);
    }
    // Results stay stored until taken, so they can be collected in reverse order.
    for (std::int32_t i = kJobs; i >= 1; --i) {
        const std::unique_ptr<LoadResult> r = Wait(i);
        ASSERT_NE(r, nullptr) << "job " << i;
        EXPECT_EQ(r->id, i);
    }
}

TEST_F(LoadWorkerTest, SubmitNeverWaitsForARunningJob)
{
    std::promise<void> started;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    // The hook runs on the worker before each job; job 1 blocks in it until released.
    manager->GetWorker().beforeJob = [&, released](const LoadJob& job) {
        if (job.id == 1) {
            started.set_value();
            released.wait();
        }
    };
    manager->Submit({}, 0);
    started.get_future().wait();
    const std::int32_t second = manager->Submit({"SMALL"}, 9); // returns with job 1 held
    EXPECT_FALSE(manager->IsDone(1));
    release.set_value();
    // Once released, the held job and the queued one both complete.
    EXPECT_NE(Wait(1), nullptr);
    EXPECT_NE(Wait(second), nullptr);
}

TEST_F(LoadWorkerTest, StopLeavesQueuedJobsUnrun)
{
    std::thread stopper;
    std::promise<void> stopping;
    manager->GetWorker().beforeJob = [&](const LoadJob& job) {
        if (job.id == 1) {
            // Stop joins this thread, so another thread asks for it; the job
            // goes on once the stop is requested.
            stopper = std::thread([&] { manager->Stop(); });
            while (manager->GetWorker().IsRunning()) {
                std::this_thread::sleep_for(1ms);
            }
            stopping.set_value();
        }
    };
    manager->Submit({}, 0);
    manager->Submit({}, 0);
    manager->Submit({}, 0);
    stopping.get_future().wait();
    stopper.join();
    // Only the running job finishes and is stored; jobs 2 and 3 are never run.
    EXPECT_TRUE(manager->IsDone(1)) << "the running job is stored";
    EXPECT_FALSE(manager->IsDone(2));
    EXPECT_FALSE(manager->IsDone(3));
}

// A worker waiting for work must wake for the stop, or Stop never returns.
TEST_F(LoadWorkerTest, StopWakesAnIdleWorkerOnce)
{
    ASSERT_NE(Wait(manager->Submit({}, 0)), nullptr);
    // The sleep gives the worker time to go back to waiting before Stop is called.
    std::this_thread::sleep_for(50ms); // the worker is back in its wait
    std::future<void> stopped = std::async(std::launch::async, [&] { manager->Stop(); });
    const std::future_status status = stopped.wait_for(30s);
    if (status != std::future_status::ready) {
        manager->GetWorker().Notify(); // let the stop end before the test fails
    }
    ASSERT_EQ(status, std::future_status::ready) << "the idle worker slept through the stop";
    EXPECT_FALSE(manager->GetWorker().IsRunning());
    // Submit still returns an id after the stop, but no worker runs the job.
    const std::int32_t late = manager->Submit({}, 0);
    manager->Stop(); // a second stop returns at once
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(manager->IsDone(late)) << "nothing runs after the stop";
}

TEST_F(LoadWorkerTest, ADamagedFolderFailsItsOwnJobOnly)
{
    sandbox.Write("BROKEN", fixtures::SampleRomFolder());
    {
        // Cutting objects.rom to a few bytes makes reading that folder fail.
        std::ofstream cut(sandbox / "BROKEN" / "objects.rom", std::ios::binary | std::ios::trunc);
        cut << "short";
    }
    test::LogCapture log;
    const std::int32_t before = manager->Submit({"SMALL"}, 11);
    const std::int32_t broken = manager->Submit({"SMALL", "BROKEN"}, 11);
    const std::int32_t after = manager->Submit({"SMALL"}, 11);
    std::unique_ptr<LoadResult> r = Wait(broken);
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(r->failed);
    EXPECT_TRUE(r->assets.empty());
    EXPECT_FALSE(r->error.empty());
    EXPECT_TRUE(InstallLoadResult(*r).empty());
    // SMALL shares the failed job, yet no loader is installed from it.
    EXPECT_EQ(ObjectLoaderCount(), 0);
    for (const std::int32_t ok : {before, after}) {
        r = Wait(ok);
        ASSERT_NE(r, nullptr);
        EXPECT_FALSE(r->failed);
        EXPECT_EQ(r->assets.size(), 1u);
    }
    // The log names job 2, the broken job.
    EXPECT_TRUE(log.Contains("Load job 2 failed"));
}

TEST_F(LoadWorkerTest, BarriersAcrossQueueFamilies)
{
    // Lavapipe has one family: the other path's barriers, built for families 1 and 0.
    ObjectLoader loader(0, "SMALL", true);
    VkeTexture texture(*device);
    const std::unique_ptr<VkeBuffer> staging =
        texture.CreateStaging(loader.GetTextureLoader().GetLoadedTexture(0));
    const vk::ImageMemoryBarrier toTransfer = texture.BarrierToTransferDst();
    EXPECT_EQ(toTransfer.image, texture.GetImage()) << "taken after CreateStaging";
    EXPECT_EQ(toTransfer.newLayout, vk::ImageLayout::eTransferDstOptimal);
    // false selects the separate-families path: family 1 releases to family 0, with no destination
    // access on the release side.
    const vk::ImageMemoryBarrier release = texture.BarrierToShaderRead(false, 1, 0);
    EXPECT_EQ(release.srcQueueFamilyIndex, 1u);
    EXPECT_EQ(release.dstQueueFamilyIndex, 0u);
    EXPECT_EQ(release.dstAccessMask, vk::AccessFlags());
    // The acquire half has no source access and makes the image shader-readable.
    const vk::ImageMemoryBarrier acquire = texture.OwnershipAcquireBarrier(1, 0);
    EXPECT_EQ(acquire.srcAccessMask, vk::AccessFlags());
    EXPECT_EQ(acquire.dstAccessMask, vk::AccessFlagBits::eShaderRead);
    EXPECT_EQ(acquire.newLayout, vk::ImageLayout::eShaderReadOnlyOptimal);

    ObjectMesh mesh;
    BuildObjectMesh(mesh, loader, loader.GetObject(0));
    ObjectModel model(*device);
    std::vector<vk::BufferMemoryBarrier> releases;
    std::vector<vk::BufferMemoryBarrier> acquires;
    vk::CommandBuffer commands = device->BeginSingleTimeCommands();
    ObjectModel::StagingBuffers buffers =
        model.RecordUpload(std::move(mesh), commands, false, 1, 0, releases, acquires);
    commands.end();
    device->FreeCommandBuffer(commands);
    ASSERT_EQ(releases.size(), 2u);
    ASSERT_EQ(acquires.size(), 2u);
    EXPECT_EQ(releases[0].buffer, model.GetVertexBuffer()->GetBuffer());
    EXPECT_EQ(releases[0].srcQueueFamilyIndex, 1u);
    EXPECT_EQ(acquires[1].buffer, model.GetIndexBuffer()->GetBuffer());
    EXPECT_EQ(acquires[1].dstQueueFamilyIndex, 0u);
}

} // namespace
} // namespace cvn
