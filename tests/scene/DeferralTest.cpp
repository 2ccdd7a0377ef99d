// While a submitted frame samples a slot's textures and draws its model, every
// way of replacing or releasing them defers the old objects to the deletion
// queue: the validation layer sees nothing destroyed in use, and the old
// objects die at the queue's flush.
#include "SceneGpuFixture.h"

#include "../render/OffscreenTarget.h"
#include "render/ImageDecoding.h"
#include "render/SceneBlock.h"
#include "render/ShaderPrograms.h"
#include "render/VkeDescriptorWriter.h"
#include "scene/GpuAssetServices.h"

#include <functional>

namespace cvn {
namespace {

// Index of the cube among slot 0's models.
constexpr std::int32_t kCube = 0;
// The mesh level that is bound and drawn.
constexpr std::size_t kFineLevel = 1;

class DeferralTest : public test::SceneGpuTest
{
protected:
    void SetUp() override
    {
        // The base fixture must run first, because it provides the device, samplers and sandbox
        // used below.
        SceneGpuTest::SetUp();
        sandbox.Write("STATIC", fixtures::SampleRomFolder());
        target = std::make_unique<test::OffscreenTarget>(*device);
        sceneLayout = CreateSceneSetLayout(*device);
        modelLayout = CreateProgramSetLayout(*device, ShaderProgram::Model);
        // The scene layout is set 0 and the model layout set 1, matching the order in which
        // SubmitFrame binds them.
        pipelineLayout = CreateProgramPipelineLayout(
            *device, ShaderProgram::Model, sceneLayout->GetLayout(), modelLayout->GetLayout());
        pipeline = CreateProgramPipeline(*device, ShaderProgram::Model, *pipelineLayout,
                                         {target->GetRenderPass()});
        allocator = VkeDescriptorAllocator::Builder(*device)
                        .AddPoolRatio(vk::DescriptorType::eCombinedImageSampler, 1.0f)
                        .AddPoolRatio(vk::DescriptorType::eUniformBuffer, 1.0f)
                        .AddPoolRatio(vk::DescriptorType::eStorageBuffer, 1.0f)
                        .Build();
        const SceneUbo scene = MakeSceneUbo(SceneCamera{}, {}, SceneFog{});
        const ObjectUbo object{kIdentityMat4, kIdentityMat4,      kIdentityMat4, 0, 0,
                               1.0f,          kNoTextureOverride, 0.0f,          -1};
        // Both blocks are written once here, and every frame reuses them.
        sceneBuffer = Uniform(&scene, sizeof scene);
        objectBuffer = Uniform(&object, sizeof object, vk::BufferUsageFlagBits::eStorageBuffer);
        // Its descriptor fills image bindings the model leaves unwritten.
        missing =
            std::make_unique<VkeTexture>(*device, *samplers, kMissingTexturePng, kImageTypePng);
        // Created unsignalled; each frame's submit signals it.
        frameDone = device->GetDevice().createFence({});
    }
    void TearDown() override
    {
        // Skipped when the base SetUp made no device. The members are released roughly in the
        // reverse order of SetUp.
        if (device) {
            device->GetDevice().destroyFence(frameDone);
            missing.reset();
            objectBuffer.reset();
            sceneBuffer.reset();
            allocator.reset();
            pipeline.reset();
            pipelineLayout.reset();
            modelLayout.reset();
            sceneLayout.reset();
            target.reset();
        }
        SceneGpuTest::TearDown();
    }
    std::unique_ptr<VkeBuffer>
    Uniform(const void* block, vk::DeviceSize size,
            vk::BufferUsageFlags usage = vk::BufferUsageFlagBits::eUniformBuffer)
    {
        // A single host-visible, mapped buffer aligned to minUniformBufferOffsetAlignment.
        auto buffer = std::make_unique<VkeBuffer>(
            *device, size, 1, usage, vk::MemoryPropertyFlagBits::eHostVisible,
            device->GetProperties().limits.minUniformBufferOffsetAlignment,
            AllocationMapped | AllocationHostSequentialWrite);
        buffer->WriteToBuffer(block);
        // The flush makes the written block visible to the device when the memory is not coherent.
        buffer->Flush();
        return buffer;
    }
    // The folder on the GPU with its texels kept, so that it can be uploaded again.
    void LoadStatic()
    {
        loader = GetOrCreateObjectLoader("STATIC");
        loader->LoadDirectory();
        loader->LoadAllObjects();
        loader->GetTextureLoader().DecodeAll();
        DownloadModels(*loader);
        // Every texture of the folder gets a slot before any is uploaded.
        PrepareLoaderTextures(0, static_cast<std::size_t>(loader->GetTextureCount()));
        for (std::int32_t t = 0; t < loader->GetTextureCount(); ++t) {
            DownloadLoadedTexture(loader->GetTextureLoader().GetEntrySlot(t));
        }
    }
    // Draws the cube with slot 0's textures and submits without waiting.
    void SubmitFrame()
    {
        const ObjectModel& model = *modelManager->GetModels(0)[kCube];
        const std::vector<vk::DescriptorImageInfo>& infos = GetLoaderImageInfos(0);
        std::vector<vk::DescriptorImageInfo> textures;
        for (std::uint16_t t : model.GetTextures()) {
            // The model's texture numbers index slot 0's descriptor infos, so textures follows the
            // model's order.
            textures.push_back(infos[t]);
        }
        // Begins the pass, clearing to blue.
        commands = target->Begin({0.0f, 0.0f, 1.0f});
        const vk::DescriptorSet sceneSet = VkeDescriptorWriter(*sceneLayout, *allocator)
                                               .WriteBuffer(0, sceneBuffer->DescriptorInfo())
                                               .Build();
        const vk::DescriptorSet objectSet =
            VkeDescriptorWriter(*modelLayout, *allocator)
                .SetMissingImage(missing->GetDescriptorInfo())
                .WriteBuffer(kObjectBlockBinding, objectBuffer->DescriptorInfo())
                .WriteImages(kObjectTextureBinding, textures)
                .Build();
        pipeline->Bind(commands);
        commands.bindDescriptorSets(vk::PipelineBindPoint::eGraphics, *pipelineLayout, 0,
                                    {sceneSet, objectSet}, {});
        const ObjectSlotPush slot = 0;
        commands.pushConstants(
            *pipelineLayout, vk::ShaderStageFlagBits::eVertex | vk::ShaderStageFlagBits::eFragment,
            0, sizeof slot, &slot);
        // Depth test and write are set on the command buffer each frame, not taken from the
        // pipeline.
        commands.setDepthTestEnableEXT(VK_TRUE);
        commands.setDepthWriteEnableEXT(VK_TRUE);
        model.Bind(commands, kFineLevel);
        model.Draw(commands, kFineLevel);
        commands.endRenderPass();
        // Returns without waiting, so the replacement runs while the GPU may still read these
        // textures and buffers.
        device->EndAndSubmit(commands, frameDone, {}, {});
    }
    void FinishFrame()
    {
        // Waits with no timeout, because the command buffer and descriptor sets may only be freed
        // after the GPU is done with them.
        const vk::Result waited = device->GetDevice().waitForFences(frameDone, VK_TRUE, UINT64_MAX);
        ASSERT_EQ(waited, vk::Result::eSuccess);
        device->FreeCommandBuffer(commands);
        // The fence is reset for the next iteration's submit.
        device->GetDevice().resetFences(frameDone);
        // Frees this frame's descriptor sets.
        allocator->Reset();
    }

    std::unique_ptr<test::OffscreenTarget> target;
    std::unique_ptr<VkeDescriptorSetLayout> sceneLayout;
    std::unique_ptr<VkeDescriptorSetLayout> modelLayout;
    vk::UniquePipelineLayout pipelineLayout;
    std::unique_ptr<Pipeline> pipeline;
    std::unique_ptr<VkeDescriptorAllocator> allocator;
    std::unique_ptr<VkeBuffer> sceneBuffer;
    std::unique_ptr<VkeBuffer> objectBuffer;
    std::unique_ptr<VkeTexture> missing;
    vk::Fence frameDone;
    vk::CommandBuffer commands;
    std::shared_ptr<ObjectLoader> loader;
};

TEST_F(DeferralTest, ReplacementsWaitForTheFlush)
{
    struct Replacement
    {
        const char* name;
        std::function<void()> run;
        std::size_t deferred; // objects that go to the queue
    };
    // 7 textures; the cube and the panel have a vertex and an index buffer each.
    const std::vector<Replacement> replacements = {
        {"SetTextures",
         [this] {
             // A second loader of the same folder supplies seven fresh textures that replace slot
             // 0's.
             ObjectLoader other(0, "STATIC", true);
             std::vector<std::unique_ptr<VkeTexture>> textures;
             for (std::int32_t i = 0; i < other.GetTextureCount(); ++i) {
                 textures.push_back(std::make_unique<VkeTexture>(
                     *device, *samplers, other.GetTextureLoader().GetEntrySlot(i)));
             }
             textureManager->SetTextures(0, std::move(textures));
         },
         7},
        {"DownloadTextures", [this] { DownloadTextures(*loader); }, 7},
        {"ClearObjectLoaders and register again",
         [this] {
             loader.reset();
             ClearObjectLoaders();
             // The clear has already queued slot 0's seven textures and four model buffers.
             EXPECT_EQ(releases->Size(), 7u + 4u) << "the clear released the slots";
             // Registering again does not flush the queue, so the old objects are still waiting.
             EXPECT_EQ(LoadObjectLoader("STATIC"), 0);
         },
         7 + 4},
        {"ReleaseSlot and ReleaseModels",
         [] {
             ReleaseLoaderTextures(0);
             ReleaseLoaderModels(0);
         },
         7 + 4},
        {"a growing UpdateModel",
         [this] {
             // Texture 0 on one face of the fine quad splits two of its vertices.
             LoadedObject& cube = loader->GetObject(kCube);
             // Texture 0 is put on one face of the fine quad.
             cube.levels[kFineLevel].faces[0].texture = 0;
             UpdateObjectModel(&cube);
         },
         3}, // the old vertex buffer and the two staging buffers
    };
    for (const Replacement& replacement : replacements) {
        SCOPED_TRACE(replacement.name);
        // The previous iteration's objects are released and flushed while no frame is in flight,
        // so the queue starts empty.
        ClearObjectLoaders();
        FlushReleases();
        LoadStatic();
        SubmitFrame();
        replacement.run();
        // Nothing the running frame uses has been destroyed yet; it is all in the queue.
        EXPECT_EQ(releases->Size(), replacement.deferred);
        FinishFrame();
        // Allocations are counted after the frame finishes and before the flush. For SetTextures,
        // the flush must destroy exactly 7.
        const std::uint64_t before = Allocations();
        FlushReleases();
        EXPECT_EQ(before - Allocations(), replacement.deferred) << "they lived until the flush";
    }
}

} // namespace
} // namespace cvn
