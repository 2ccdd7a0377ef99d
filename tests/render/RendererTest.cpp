// The frame loop on lavapipe under Xvfb: presentation, MSAA, resizes, the clear colour.
#include "DispatchHook.h"
#include "GpuTestEnvironment.h"

#include "render/VkeRenderer.h"

#include "support/LogCapture.h"
#include "support/XWindowControl.h"

#include <chrono>
#include <cstdlib>
#include <map>
#include <sstream>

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

// The multisampled colour and the depth attachments are cleared and never
// stored: the best-practices checks find them transient and nothing to keep.
TEST_F(RendererTest, AttachmentsThatAreNeverStoredAreTransient)
{
    const char* findings = std::getenv("CVN_VALIDATION_LOG");
    ASSERT_NE(findings, nullptr) << "runs inside tests/support/with-display.sh";
    const test::ScopedEnv checks("VK_LAYER_ENABLES",
                                 "VK_VALIDATION_FEATURE_ENABLE_BEST_PRACTICES_EXT");
    for (int samples : {1, 4}) {
        SCOPED_TRACE(samples);
        StartGpu("msaa_samples = " + std::to_string(samples));
        {
            VkeRenderer renderer(*window, *device, *config);
            for (int i = 0; i < 5; ++i) {
                Frame(renderer);
            }
            device->WaitIdle();
        }
        TearDown();
    }
    std::istringstream lines(test::ReadFile(findings));
    int bestPractices = 0;
    for (std::string line; std::getline(lines, line);) {
        bestPractices += line.find("BestPractices") != std::string::npos;
        EXPECT_EQ(line.find("ransient"), std::string::npos) << line;
    }
    EXPECT_GT(bestPractices, 0) << "the best-practices checks were on";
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

// The program's window as far as the renderer sees it, with a size and a
// resized flag of the test's choosing; the surface is the real window's.
class FakeWindow final : public VkeWindow
{
public:
    explicit FakeWindow(VkeWindow& real) : real_(real) {}
    SDL_Window* GetSdlWindow() const override { return real_.GetSdlWindow(); }
    void CreateSurface(VkInstance instance, VkSurfaceKHR* surface) override
    {
        real_.CreateSurface(instance, surface);
    }
    int GetWidth() const override { return real_.GetWidth(); }
    int GetHeight() const override { return real_.GetHeight(); }
    bool WasResized() const override { return resized; }
    void ResetResizedFlag() override { resized = false; }

    bool resized = false;

private:
    VkeWindow& real_;
};

// The window system need not report a resize as an out-of-date surface: the
// window's own flag is enough to rebuild.
TEST_F(RendererTest, TheResizedFlagAloneRebuildsTheSwapChain)
{
    StartGpu();
    FakeWindow fake(*window);
    VkeRenderer renderer(fake, *device, *config);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(Frame(renderer));
    }
    const vk::SwapchainKHR before = renderer.GetSwapChain().GetHandle();
    fake.resized = true;
    ASSERT_TRUE(Frame(renderer)) << "presentation itself succeeds";
    EXPECT_NE(renderer.GetSwapChain().GetHandle(), before);
    EXPECT_FALSE(fake.resized);
    const vk::SwapchainKHR rebuilt = renderer.GetSwapChain().GetHandle();
    ASSERT_TRUE(Frame(renderer));
    EXPECT_EQ(renderer.GetSwapChain().GetHandle(), rebuilt) << "no flag, no rebuild";
    device->WaitIdle();
}

// A presentation has consumed the semaphore it waits on only once its image is
// acquired again; until then that semaphore must not be signalled again.
// Every presentation of an image therefore waits on that image's semaphore.
std::map<VkSemaphore, uint32_t> gPresentedImage;
int gSemaphoreReuses = 0;
PFN_vkQueuePresentKHR gQueuePresent = nullptr;

VKAPI_ATTR VkResult VKAPI_CALL RecordingPresent(VkQueue queue, const VkPresentInfoKHR* info)
{
    for (uint32_t i = 0; i < info->waitSemaphoreCount; ++i) {
        const auto [entry, added] =
            gPresentedImage.try_emplace(info->pWaitSemaphores[i], info->pImageIndices[0]);
        gSemaphoreReuses += !added && entry->second != info->pImageIndices[0];
        entry->second = info->pImageIndices[0];
    }
    return gQueuePresent(queue, info);
}

TEST_F(RendererTest, EachImageHasARenderFinishedSemaphoreOfItsOwn)
{
    StartGpu();
    VkeRenderer renderer(*window, *device, *config);
    ASSERT_GT(renderer.GetSwapChain().ImageCount(), size_t{MaxFramesInFlight})
        << "with as many images as frames in flight the two ways agree";
    test::DispatchHook present(VULKAN_HPP_DEFAULT_DISPATCHER.vkQueuePresentKHR, &RecordingPresent);
    gQueuePresent = present.Original();
    gPresentedImage.clear();
    gSemaphoreReuses = 0;
    for (int i = 0; i < 24; ++i) {
        Frame(renderer);
    }
    device->WaitIdle();
    EXPECT_EQ(gSemaphoreReuses, 0);
    EXPECT_GT(gPresentedImage.size(), size_t{MaxFramesInFlight}) << "more images were shown";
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
