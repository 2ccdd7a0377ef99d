/*
 * Tests the device-free swap-chain choices: the surface format, the present mode with its log
 * text, the extent, the image count and the MSAA sample count, including the fallbacks and the
 * inputs that throw.
 */
#include "render/SwapChainChoices.h"

#include <gtest/gtest.h>

namespace cvn {
namespace {

TEST(SwapChainChoices, SurfaceFormat)
{
    const std::vector<vk::SurfaceFormatKHR> preferred{
        {vk::Format::eR8G8B8A8Unorm, vk::ColorSpaceKHR::eSrgbNonlinear},
        {vk::Format::eB8G8R8A8Srgb, vk::ColorSpaceKHR::eExtendedSrgbLinearEXT},
        {vk::Format::eB8G8R8A8Srgb, vk::ColorSpaceKHR::eSrgbNonlinear}};
    // The B8G8R8A8 sRGB format wins only with the sRGB nonlinear colour space, even when it is
    // listed last; the same format with another colour space does not count.
    EXPECT_EQ(ChooseSurfaceFormat(preferred), preferred[2]);
    const std::vector<vk::SurfaceFormatKHR> other{
        {vk::Format::eR8G8B8A8Unorm, vk::ColorSpaceKHR::eDisplayP3NonlinearEXT},
        {vk::Format::eB8G8R8A8Unorm, vk::ColorSpaceKHR::eSrgbNonlinear}};
    // Without that pair the first reported format is taken, and an empty list throws.
    EXPECT_EQ(ChooseSurfaceFormat(other), other[0]);
    EXPECT_THROW(ChooseSurfaceFormat({}), std::runtime_error);
}

TEST(SwapChainChoices, PresentMode)
{
    using M = vk::PresentModeKHR;
    const std::vector<M> modes{M::eImmediate, M::eFifo};
    PresentModeChoice fifo = ChoosePresentMode(modes, M::eFifo);
    EXPECT_EQ(fifo.mode, M::eFifo);
    EXPECT_EQ(fifo.logText, "Present mode: V-Sync (FIFO)");
    PresentModeChoice mailbox = ChoosePresentMode(modes, M::eMailbox);
    // Mailbox is unavailable here, so the choice falls back to FIFO and the log text says the
    // desired mode was not supported.
    EXPECT_EQ(mailbox.mode, M::eFifo);
    EXPECT_EQ(mailbox.logText,
              "Present mode: V-Sync (FIFO) (Desired present mode is not supported)");
    EXPECT_EQ(ChoosePresentMode(modes, M::eImmediate).logText, "Present mode: Immediate");
    // Even with no modes reported at all, the result is FIFO.
    EXPECT_EQ(ChoosePresentMode({}, M::eFifo).mode, M::eFifo);
}

TEST(SwapChainChoices, ExtentAndImageCount)
{
    vk::SurfaceCapabilitiesKHR c;
    // A current extent of 0xFFFFFFFF on both sides lets the swap chain pick its size, so the
    // requested size is clamped: 5000x3000 becomes 4096x3000.
    c.currentExtent = vk::Extent2D{0xFFFFFFFF, 0xFFFFFFFF};
    c.minImageExtent = vk::Extent2D{1, 1};
    c.maxImageExtent = vk::Extent2D{4096, 4096};
    EXPECT_EQ(ChooseExtent(c, {5000, 3000}), (vk::Extent2D{4096, 3000}));
    c.minImageExtent = vk::Extent2D{5000, 1};
    // When the minimum width exceeds the maximum, the clamp yields the maximum.
    EXPECT_EQ(ChooseExtent(c, {100, 100}), (vk::Extent2D{4096, 100})) << "the maximum wins";
    c.currentExtent = vk::Extent2D{1280, 720};
    // A defined current extent is used as it stands, whatever size is asked for.
    EXPECT_EQ(ChooseExtent(c, {5000, 3000}), (vk::Extent2D{1280, 720}));

    c.minImageCount = 2;
    c.maxImageCount = 0;
    // A maximum of 0 means no upper limit, so the count is one above the minimum: 2 gives 3; a
    // maximum of 2 then caps it back at 2.
    EXPECT_EQ(ChooseImageCount(c), 3u);
    c.maxImageCount = 2;
    EXPECT_EQ(ChooseImageCount(c), 2u);
}

TEST(SwapChainChoices, SampleCountFallsBackToASupportedPowerOfTwo)
{
    using S = vk::SampleCountFlagBits;
    const vk::SampleCountFlags upTo4 = S::e1 | S::e2 | S::e4;
    // 8 is not in the supported set, so the highest supported count below it, 4, is chosen, and
    // the flag is set so the caller can warn.
    SampleCountChoice lowered = ChooseSampleCount(8, upTo4);
    EXPECT_EQ(lowered.samples, S::e4);
    EXPECT_TRUE(lowered.loweredFromRequest);
    SampleCountChoice kept = ChooseSampleCount(4, upTo4);
    EXPECT_EQ(kept.samples, S::e4);
    EXPECT_FALSE(kept.loweredFromRequest);
    // A request of 64 against a device that supports only 1 sample falls all the way down to 1.
    EXPECT_EQ(ChooseSampleCount(64, S::e1).samples, S::e1);
    // With no supported sample count at all, nothing can be chosen and it throws.
    EXPECT_THROW(ChooseSampleCount(4, vk::SampleCountFlags()), std::runtime_error);
}

} // namespace
} // namespace cvn
