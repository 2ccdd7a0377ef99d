// The window and the Vulkan instance on a real X display (Xvfb) and lavapipe.
#include "app/Window.h"
#include "app/VulkanLoader.h"
#include "render/VkeDevice.h"
#include "scene/ScreenLayout.h"

#include "support/FakeDisplays.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <regex>

namespace cvn {
namespace {

// Pins the SDL creation flags and full-screen flags each display mode maps to, comparing whole
// values.
TEST(WindowFlags, ByDisplayMode)
{
    EXPECT_EQ(Window::CreationFlags(DisplayModeWindowed), 0x10000024u);
    EXPECT_EQ(Window::CreationFlags(DisplayModeWindowedMaximized), 0x100000A4u);
    EXPECT_EQ(Window::CreationFlags(DisplayModeFullScreen), 0x10001005u);
    EXPECT_EQ(Window::CreationFlags(DisplayModeFullScreenWindowed), 0x10000005u);
    // A value outside the enum gets the same creation flags as DisplayModeWindowed.
    EXPECT_EQ(Window::CreationFlags(static_cast<DisplayMode>(7)), 0x10000024u);
    EXPECT_EQ(Window::FullscreenFlags(DisplayModeFullScreenWindowed), 0x1u);
    EXPECT_EQ(Window::FullscreenFlags(DisplayModeFullScreen), 0x1001u);
    // Both windowed modes ask for no full-screen flags at all.
    EXPECT_EQ(Window::FullscreenFlags(DisplayModeWindowed), 0u);
    EXPECT_EQ(Window::FullscreenFlags(DisplayModeWindowedMaximized), 0u);
}

// Each test gets a fresh SDL video subsystem and a config file in a temporary folder. The file is
// written before the Config is built, so the Config reads a 640x480 windowed setup.
class WindowTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS), 0) << SDL_GetError();
        test::WriteFile(temp / "corvane.toml",
                        "[display]\nmode = \"windowed\"\nscreen_width = 640\nscreen_height = "
                        "480\n[gameplay]\nmetric = false\nshow_damage = true\n");
        config = std::make_unique<Config>(temp / "corvane.toml");
    }
    void TearDown() override
    {
        // The config is released before SDL_Quit, in the reverse order of SetUp.
        config.reset();
        SDL_Quit();
    }
    // Builds a window event aimed at the given window's ID and pushes it onto the SDL queue. a and
    // b land in data1 and data2, which carry the size for a resize and the position for a move.
    static void PushWindowEvent(SDL_Window* window, uint8_t kind, int a, int b)
    {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = SDL_GetWindowID(window);
        e.window.event = kind;
        e.window.data1 = a;
        e.window.data2 = b;
        SDL_PushEvent(&e);
    }

    test::TempDir temp;
    test::LogCapture log;
    std::unique_ptr<Config> config;
};

TEST_F(WindowTest, SizeChangesAndMovesGoBackToTheConfiguration)
{
    Window window(config.get(), "Corvane test");
    ASSERT_NE(window.GetSdlWindow(), nullptr);
    // The layout width already equals the configured 640 right after construction.
    EXPECT_EQ(gScreenLayoutFull.width, 640.0f) << "laid out before the first frame";

    // The checks follow the push with no event polling, so the window reacts when the event is
    // pushed. Its size, the config and the layout all take 800x600.
    PushWindowEvent(window.GetSdlWindow(), SDL_WINDOWEVENT_SIZE_CHANGED, 800, 600);
    EXPECT_TRUE(window.WasResized());
    EXPECT_EQ(window.GetWidth(), 800);
    EXPECT_EQ(config->display.screen_width, 800);
    EXPECT_EQ(config->display.screen_height, 600);
    EXPECT_EQ(gScreenLayoutFull.width, 800.0f);
    // The resized flag stays set until it is cleared explicitly.
    window.ResetResizedFlag();
    EXPECT_FALSE(window.WasResized());

    PushWindowEvent(window.GetSdlWindow(), SDL_WINDOWEVENT_MOVED, 33, 44);
    EXPECT_EQ(config->display.x, 33);
    EXPECT_EQ(config->display.y, 44);
    EXPECT_EQ(window.GetX(), 33);
    // Drops any pushed events still waiting in the queue.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

TEST_F(WindowTest, SetModeStoresTheMode)
{
    Window window(config.get(), "Corvane test");
    window.SetMode(DisplayModeFullScreenWindowed);
    EXPECT_EQ(config->display.mode, DisplayModeFullScreenWindowed);
    window.SetMode(DisplayModeWindowedMaximized);
    EXPECT_EQ(config->display.mode, DisplayModeWindowedMaximized);
    // After switching to windowed-maximized, the SDL window carries no full-screen bit.
    EXPECT_EQ(SDL_GetWindowFlags(window.GetSdlWindow()) & SDL_WINDOW_FULLSCREEN, 0u);
    window.SetMode(DisplayModeWindowed);
    EXPECT_EQ(config->display.mode, DisplayModeWindowed);
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

// Needs a working Vulkan driver; the library is loaded before the device creates the instance and
// the surface for the window.
TEST_F(WindowTest, VulkanInstanceAndSurface)
{
    Window window(config.get(), "Corvane test");
    LoadVulkanLibrary();
    VkeDevice device(window);
    EXPECT_TRUE(device.GetInstance());
    EXPECT_TRUE(device.GetSurface());
    // The captured log must hold the instance-level version line, and any 1.x.y version matches.
    EXPECT_TRUE(std::regex_search(
        log.Text(),
        std::regex(R"(\[I\] Vulkan API version detected \(instance-level\): 1\.\d+\.\d+)")))
        << log.Text();
    std::vector<const char*> extensions = device.GetSdlInstanceExtensions();
    // SDL reports two instance extensions; only the first is checked by name.
    ASSERT_EQ(extensions.size(), 2u);
    EXPECT_STREQ(extensions[0], "VK_KHR_surface");
}

} // namespace
} // namespace cvn
