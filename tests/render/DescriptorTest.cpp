// Descriptor set layouts, the growing pool allocator and the writer on lavapipe.
#include "GpuTestEnvironment.h"

#include "render/ShaderPrograms.h"
#include "render/VkeDescriptorWriter.h"

namespace cvn {
namespace {

using DT = vk::DescriptorType;
using SS = vk::ShaderStageFlagBits;

// Each test starts the GPU and builds the scene set layout from that device in SetUp; TearDown
// drops the layout first, before the base class resets the device it was made from.
class DescriptorTest : public test::GpuTest
{
protected:
    void SetUp() override
    {
        StartGpu();
        sceneLayout = CreateSceneSetLayout(*device);
    }
    void TearDown() override
    {
        sceneLayout.reset();
        GpuTest::TearDown();
    }
    // 1,000 sets a pool and one descriptor of each kind the programs use a set.
    std::unique_ptr<VkeDescriptorAllocator> FrameAllocator()
    {
        return VkeDescriptorAllocator::Builder(*device)
            .SetMaxSets(1000)
            .AddPoolRatio(DT::eCombinedImageSampler, 1.0f)
            .AddPoolRatio(DT::eUniformBuffer, 1.0f)
            .AddPoolRatio(DT::eStorageBuffer, 1.0f)
            .Build();
    }
    // Asserts that each of count scene-set allocations returns a set; a failed assertion leaves
    // only this helper, so the caller's later expectations still run.
    void AllocateScenes(VkeDescriptorAllocator& allocator, int count)
    {
        for (int i = 0; i < count; ++i) {
            ASSERT_TRUE(allocator.Allocate(*sceneLayout, 0));
        }
    }

    std::unique_ptr<VkeDescriptorSetLayout> sceneLayout;
};

// A pool moves to the full list only when an allocation in it fails, and each new pool takes the
// current size while the next size grows by half: the built pool holds 1000 sets and reports 1500,
// so set 1001 fails there, makes a 1500-set pool and leaves 2250.
TEST_F(DescriptorTest, PoolsGrowAsTheyFillAndAreReusedAfterAReset)
{
    std::unique_ptr<VkeDescriptorAllocator> allocator = FrameAllocator();
    EXPECT_EQ(allocator->GetReadyPoolCount(), 1u);
    EXPECT_EQ(allocator->GetSetsPerPool(), 1500u);

    AllocateScenes(*allocator, 1000);
    EXPECT_EQ(allocator->GetFullPoolCount(), 0u);
    AllocateScenes(*allocator, 1);
    EXPECT_EQ(allocator->GetFullPoolCount(), 1u) << "the first pool holds 1000 sets";
    EXPECT_EQ(allocator->GetReadyPoolCount(), 1u);
    EXPECT_EQ(allocator->GetSetsPerPool(), 2250u);

    // Reset returns the full pool to the ready list, so both the 1000-set and the 1500-set pool
    // serve again.
    allocator->Reset();
    EXPECT_EQ(allocator->GetFullPoolCount(), 0u);
    EXPECT_EQ(allocator->GetReadyPoolCount(), 2u);
    // 2500 sets exactly fill both pools, but the one filled last saw no failure and so stays
    // ready; the next set fails in it, makes a 2250-set pool, and 2250 × 1.5 gives 3375.
    AllocateScenes(*allocator, 2500);
    EXPECT_EQ(allocator->GetReadyPoolCount(), 1u) << "the second pool holds 1500 sets";
    EXPECT_EQ(allocator->GetFullPoolCount(), 1u);
    AllocateScenes(*allocator, 1);
    EXPECT_EQ(allocator->GetFullPoolCount(), 2u);
    EXPECT_EQ(allocator->GetSetsPerPool(), 3375u) << "a pool of 2250 sets was made";
}

TEST_F(DescriptorTest, SamplerArraysFillAPoolBeforeItsSets)
{
    std::unique_ptr<VkeDescriptorSetLayout> model =
        CreateProgramSetLayout(*device, ShaderProgram::Model);
    std::unique_ptr<VkeDescriptorAllocator> allocator = FrameAllocator();
    // 1 storage buffer and 8 + 45 samplers a set: 1000 samplers last 18 sets.
    for (int i = 0; i < 18; ++i) {
        allocator->Allocate(*model, 0);
    }
    EXPECT_EQ(allocator->GetFullPoolCount(), 0u);
    // 18 × 53 = 954 samplers fit in the pool's 1000; the 19th set would need 1007, so it fails
    // there and the pool is marked full even though its storage buffers are far from used up.
    allocator->Allocate(*model, 0);
    EXPECT_EQ(allocator->GetFullPoolCount(), 1u);
}

TEST_F(DescriptorTest, ASetNoFreshPoolCanHoldIsAnError)
{
    std::unique_ptr<VkeDescriptorSetLayout> blit =
        CreateProgramSetLayout(*device, ShaderProgram::Blit);
    // The global allocator's pools hold uniform buffers only.
    std::unique_ptr<VkeDescriptorAllocator> global = VkeDescriptorAllocator::Builder(*device)
                                                         .SetMaxSets(2)
                                                         .AddPoolRatio(DT::eUniformBuffer, 1.0f)
                                                         .Build();
    try {
        global->Allocate(*blit, 0);
        FAIL() << "allocated";
    } catch (const vk::OutOfPoolMemoryError& e) {
        EXPECT_NE(std::string(e.what()).find("Error allocating descriptor sets"),
                  std::string::npos);
    }
    // The throw comes after a fresh pool was tried as well; both the first and the fresh pool stay
    // with the allocator and still serve the two scene sets below.
    EXPECT_EQ(global->GetReadyPoolCount() + global->GetFullPoolCount(), 2u) << "no pool lost";
    AllocateScenes(*global, 2);
}

TEST_F(DescriptorTest, LayoutsCountTheirDescriptors)
{
    std::unique_ptr<VkeDescriptorSetLayout> model =
        CreateProgramSetLayout(*device, ShaderProgram::Model);
    EXPECT_EQ(model->GetBindings().size(), 3u);
    EXPECT_EQ(model->GetBindings()[2].descriptorCount, 45u);
    EXPECT_EQ(model->GetVariableDescriptorCount(), 0u);
    // CountDescriptors totals the descriptors per type over all bindings: the two sampler bindings
    // of 8 and 45 merge into one entry of 53, and the storage buffer stays 1.
    EXPECT_EQ(model->CountDescriptors(0),
              (std::vector<vk::DescriptorPoolSize>{{DT::eStorageBuffer, 1},
                                                   {DT::eCombinedImageSampler, 53}}));
    // A binding never added is a reserved one of its own number.
    std::unique_ptr<VkeDescriptorSetLayout> gap =
        VkeDescriptorSetLayout::Builder(*device, 3)
            .AddBinding(2, DT::eUniformBuffer, SS::eVertex, 1)
            .Build();
    // The builder given 3 reserves three bindings; binding 1 was never added, yet it keeps its own
    // number with a count of 0, so it takes no descriptors.
    EXPECT_EQ(gap->GetBindings()[1].binding, 1u);
    EXPECT_EQ(gap->GetBindings()[1].descriptorCount, 0u);
    // A binding number must be below the count given to the builder: with a count of 1, binding 1
    // throws out_of_range.
    EXPECT_THROW(VkeDescriptorSetLayout::Builder(*device, 1)
                     .AddBinding(1, DT::eUniformBuffer, SS::eVertex, 1),
                 std::out_of_range);
}

TEST_F(DescriptorTest, WriterRefusesWritesTheLayoutCannotTake)
{
    std::unique_ptr<VkeDescriptorSetLayout> model =
        CreateProgramSetLayout(*device, ShaderProgram::Model);
    std::unique_ptr<VkeDescriptorAllocator> allocator = FrameAllocator();
    VkeDescriptorWriter writer(*model, *allocator);
    const std::vector<vk::DescriptorImageInfo> empty(2);
    // Each bad write is refused as it is made: two default image infos for the object textures
    // give invalid_argument, binding 3 lies past the layout's three bindings, and nine images
    // exceed the env-map binding's count.
    EXPECT_THROW(writer.WriteImages(kObjectTextureBinding, empty), std::invalid_argument);
    EXPECT_THROW(writer.WriteImage(3, vk::DescriptorImageInfo()), std::out_of_range);
    EXPECT_THROW(writer.WriteImages(kEnvMapBinding, std::vector<vk::DescriptorImageInfo>(9)),
                 std::out_of_range);
    EXPECT_THROW(writer.SetMissingImage(vk::DescriptorImageInfo()), std::invalid_argument);
    // Nothing was collected: the set is allocated and left unwritten.
    EXPECT_TRUE(writer.Build());
}

} // namespace
} // namespace cvn
