// The frame loop on lavapipe under Xvfb: presentation, MSAA, resizes, the clear colour.
#include "GpuTestEnvironment.h"

#include "render/VkeRenderer.h"

#include "support/LogCapture.h"
#include "support/XWindowControl.h"

#include <chrono>

namespace cvn {
namespace {

class RendererTest : public test::GpuTest
{
protected:
    // One frame that only clears; false when the frame was skipped.
    static bool Frame(VkeRenderer& renderer)
    {
        SDL_PumpEvents();
        vk::CommandBuffer commands = renderer.BeginFrame();
        if (!commands) {
            return false;
        }
        renderer.BeginSwapChainRenderPass(commands);
        renderer.EndSwapChainRenderPass(commands);
        renderer.EndFrame();
        return true;
    }
    test::LogCapture log;
};

TEST_F(RendererTest, PresentsFramesWithoutAndWithMultisampling)
{
    for (int samples : {1, 4}) {
        SCOPED_TRACE(samples);
        StartGpu("msaa_samples = " + std::to_string(samples));
        {
            VkeRenderer renderer(*window, *device, *config);
            EXPECT_EQ(static_cast<int>(renderer.GetSwapChain().GetSampleCount()), samples);
            EXPECT_TRUE(log.Contains("[I] Present mode: V-Sync (FIFO)"));
            int presented = 0;
            uint32_t previousSlot = renderer.GetFrameIndex();
            for (int i = 0; i < 200; ++i) {
                if (Frame(renderer)) {
                    ++presented;
                    EXPECT_NE(renderer.GetFrameIndex(), previousSlot);
                    previousSlot = renderer.GetFrameIndex();
                }
            }
            EXPECT_GE(presented, 195);
            device->WaitIdle();
        }
        TearDown();
    }
}

TEST_F(RendererTest, UnsupportedSampleCountFallsBackAndIsWrittenBack)
{
    StartGpu("msaa_samples = 8");
    VkeRenderer renderer(*window, *device, *config);
    EXPECT_EQ(renderer.GetSwapChain().GetSampleCount(), vk::SampleCountFlagBits::e4);
    EXPECT_TRUE(log.Contains("[W] The specified MSAA sample count provided was not supported by "
                             "your device. Fellback to a value of 4."));
    EXPECT_EQ(config->display.msaa_samples, 4);
    device->WaitIdle();
}

TEST_F(RendererTest, ResizeRebuildsTheSwapChainAtTheNewSize)
{
    StartGpu();
    VkeRenderer renderer(*window, *device, *config);
    EXPECT_EQ(renderer.GetSwapChain().GetExtent(), (vk::Extent2D{320, 240}));
    Frame(renderer);
    SDL_SetWindowSize(window->GetSdlWindow(), 400, 300);
    // The X server confirms the new size through events; give it a few seconds.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // X may report the size more than once; each report marks the window resized
    // until the next frame has rebuilt for it.
    while ((renderer.GetSwapChain().GetExtent().width != 400 || window->WasResized()) &&
           std::chrono::steady_clock::now() < deadline) {
        Frame(renderer);
    }
    EXPECT_EQ(renderer.GetSwapChain().GetExtent(), (vk::Extent2D{400, 300}));
    EXPECT_FALSE(window->WasResized());
    EXPECT_EQ(config->display.screen_width, 400);
    for (int i = 0; i < 5; ++i) {
        Frame(renderer);
    }
    device->WaitIdle();
}

TEST_F(RendererTest, ClearsToTheClearColour)
{
    StartGpu("msaa_samples = 4");
    VkeRenderer renderer(*window, *device, *config);
    test::XWindowControl x11;
    ASSERT_TRUE(x11.Connected());
    ASSERT_TRUE(x11.FindWindow("Corvane GPU test"));
    const std::pair<std::array<float, 3>, uint32_t> cases[] = {
        {{1.0f, 0.0f, 1.0f}, 0xFF00FF},
        {{0.0f, 1.0f, 0.0f}, 0x00FF00},
    };
    for (auto [rgb, expected] : cases) {
        renderer.SetClearColor(rgb);
        // Presentation reaches the X server asynchronously: draw until it shows.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        do {
            Frame(renderer);
            device->WaitIdle();
        } while (x11.ReadPixel(10, 10) != expected && std::chrono::steady_clock::now() < deadline);
        EXPECT_EQ(x11.ReadPixel(10, 10), expected);
        EXPECT_EQ(x11.ReadPixel(300, 200), expected);
    }
}

} // namespace
} // namespace cvn
