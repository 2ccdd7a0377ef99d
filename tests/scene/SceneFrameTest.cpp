#include "SceneGpuFixture.h"

#include "fixtures/TexturesRomWriter.h"
#include "render/ImageDecoding.h"
#include "render/VkeRenderer.h"
#include "scene/GpuAssetServices.h"
#include "scene/ResetWorld.h"
#include "scene/SceneColours.h"
#include "scene/SceneFrame.h"
#include "scene/SceneLookups.h"
#include "scene/ScreenLayout.h"
#include "scene/WorldObjects.h"
#include "support/XWindowControl.h"

#include <gtest/gtest.h>

#include <chrono>

namespace cvn {
namespace {

constexpr std::uint16_t kRed565 = 0xF800;
constexpr std::uint16_t kGreen565 = 0x07E0;

fixtures::RomTexture Solid(const std::string& name, std::uint16_t texel)
{
    fixtures::RomTexture texture = fixtures::MakeTexture(name, 10, 8, 8);
    texture.texels.clear();
    for (int i = 0; i < 64; ++i) {
        texture.texels.push_back(static_cast<std::uint8_t>(texel >> 8));
        texture.texels.push_back(static_cast<std::uint8_t>(texel));
    }
    return texture;
}

// A square of side 20 in the xy plane, both windings, its texture
// coordinates spread over the texture.
fixtures::RomFolder SceneFolder()
{
    fixtures::RomFolder folder;
    fixtures::RomLod wall{.switch_distance = 0.0f,
                          .flags = 0,
                          .vertices = {{0, 0, 0, 0, 0, 0, 255},
                                       {20, 0, 0, 255, 0, 0, 255},
                                       {20, 20, 0, 255, 255, 0, 255},
                                       {0, 20, 0, 0, 255, 0, 255}},
                          .faces = {{0, 1, 2, 0}, {0, 2, 3, 0}, {2, 1, 0, 0}, {3, 2, 0, 0}},
                          .normals = {{0, 0, -1}, {0, 0, -1}, {0, 0, -1}, {0, 0, -1}}};
    folder.objects = {
        {.name = "WALL", .bounding_radius = 15.0f, .draw_distance = 1000.0f, .lods = {wall}}};
    folder.textures = {Solid("REDWALL", kRed565), Solid("GREENBOX", kGreen565)};
    return folder;
}

bool Greenish(std::uint32_t rgb)
{
    return ((rgb >> 8) & 0xFF) > 0x80 && ((rgb >> 16) & 0xFF) < 0x40 && (rgb & 0xFF) < 0x40;
}

class SceneFrameTest : public test::SceneGpuTest
{
protected:
    void SetUp() override
    {
        test::SceneGpuTest::SetUp();
        sandbox.Write("SCENE", SceneFolder());
        renderer = std::make_unique<VkeRenderer>(*window, *device, *config);
        for (auto& queue : frameQueues) {
            queue = std::make_unique<VkeDeletionQueue>(*device);
        }
        VkeDescriptorAllocator::Builder frameAllocator(*device);
        frameAllocator.SetMaxSets(1000)
            .AddPoolRatio(vk::DescriptorType::eCombinedImageSampler, 1.0f)
            .AddPoolRatio(vk::DescriptorType::eUniformBuffer, 1.0f);
        for (auto& allocator : frameAllocators) {
            allocator = frameAllocator.Build();
        }
        globalAllocator = VkeDescriptorAllocator::Builder(*device)
                              .SetMaxSets(2)
                              .AddPoolRatio(vk::DescriptorType::eUniformBuffer, 1.0f)
                              .Build();
        missing =
            std::make_unique<VkeTexture>(*device, *samplers, kMissingTexturePng, kImageTypePng);
        const vk::Extent2D extent = renderer->GetSwapChain().GetExtent();
        SetScreenLayout(extent.width, extent.height, 0.0f);
        ResetWorld();
        frame = std::make_unique<SceneFrame>(
            SceneFrameServices{*device,
                               *renderer,
                               {frameQueues[0].get(), frameQueues[1].get()},
                               {frameAllocators[0].get(), frameAllocators[1].get()},
                               *globalAllocator,
                               *samplers,
                               *missing,
                               textureManager.get(),
                               modelManager.get(),
                               1.0f});
    }

    void TearDown() override
    {
        if (device) {
            device->WaitIdle();
            ClearBlits();
            ResetWorld();
            frame.reset();
            ClearObjectLoaders();
            device->WaitIdle();
            for (auto& queue : frameQueues) {
                queue->Flush();
            }
            releases->Flush();
            textureManager->currentDeletionQueue = releases.get();
            modelManager->currentDeletionQueue = releases.get();
            missing.reset();
            frameAllocators = {};
            globalAllocator.reset();
            frameQueues = {};
            renderer.reset();
        }
        test::SceneGpuTest::TearDown();
    }

    // Draws until the X server shows what the probe wants, or 10 s passed.
    std::uint32_t DrawUntil(test::XWindowControl& x11, int x, int y, bool (*wanted)(std::uint32_t))
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        std::uint32_t pixel = 0;
        do {
            frame->Render();
            device->WaitIdle();
            pixel = x11.ReadPixel(x, y);
        } while (!wanted(pixel) && std::chrono::steady_clock::now() < deadline);
        return pixel;
    }

    std::unique_ptr<VkeRenderer> renderer;
    std::array<std::unique_ptr<VkeDeletionQueue>, 2> frameQueues;
    std::array<std::unique_ptr<VkeDescriptorAllocator>, 2> frameAllocators;
    std::unique_ptr<VkeDescriptorAllocator> globalAllocator;
    std::unique_ptr<VkeTexture> missing;
    std::unique_ptr<SceneFrame> frame;
};

TEST_F(SceneFrameTest, WorldUnderBlitsAndBlitsAlone)
{
    test::XWindowControl x11;
    ASSERT_TRUE(x11.Connected());
    ASSERT_TRUE(x11.FindWindow("Corvane GPU test"));
    const std::int32_t loader = LoadObjectLoader("SCENE");
    ASSERT_EQ(loader, 0);
    SetClearColor(0.0f, 0.0f, 1.0f);

    const float position[3] = {-10.0f, -10.0f, 30.0f};
    const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    const std::int32_t wall = CreateObject(FindObject("WALL"), position, identity, 1, -1, 0);
    const BlitPtr green = CreateBlit("GREENBOX", 10, 10, kFindThrow);
    green->width = 60.0f;
    green->height = 60.0f;
    green->Commit();
    const BlitPtr missingBlit = CreateBlit("NOSUCH", 240, 10, kFindQuiet);
    missingBlit->width = 60.0f;
    missingBlit->height = 60.0f;
    missingBlit->Commit();

    const auto blue = [](std::uint32_t rgb) {
        return rgb == 0x0000FFu;
    };
    // A window not yet presented to reads black, so wait for the clear colour
    // first. The wall covers the centre (its lit colour is not probed yet).
    ASSERT_EQ(DrawUntil(x11, 5, 230, blue), 0x0000FFu) << "cleared to the clear colour";
    EXPECT_NE(x11.ReadPixel(160, 120), 0x0000FFu) << "the wall covers the centre";
    EXPECT_TRUE(Greenish(x11.ReadPixel(40, 40))) << std::hex << x11.ReadPixel(40, 40);
    EXPECT_NE(x11.ReadPixel(270, 40), 0x0000FFu) << "the missing texture is drawn";
    EXPECT_NE(GetWorldObject(wall).flags & kObjectVisible, 0u);
    EXPECT_EQ(frame->World().Lists().opaque_count, 1u);

    RemoveObject(wall);
    EXPECT_EQ(DrawUntil(x11, 160, 120, blue), 0x0000FFu) << "an empty world draws only blits";
    EXPECT_TRUE(Greenish(x11.ReadPixel(40, 40)));
}

} // namespace
} // namespace cvn
