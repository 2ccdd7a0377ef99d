#pragma once
// What every GPU test needs: SDL video, a window from a temporary
// configuration, the Vulkan loader, and the device on lavapipe.

#include "app/VulkanLoader.h"
#include "app/Window.h"
#include "core/Config.h"
#include "render/VkeDevice.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace cvn::test {

class GpuTest : public testing::Test
{
protected:
    // configText: the [display] lines of the configuration.
    void StartGpu(const std::string& displayLines = "")
    {
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS), 0) << SDL_GetError();
        WriteFile(temp / "corvane.toml",
                  "[display]\nmode = \"windowed\"\nscreen_width = " + std::to_string(screenWidth) +
                      "\nscreen_height = " + std::to_string(screenHeight) + "\n" + displayLines +
                      "\n[gameplay]\nmetric = false\nshow_damage = true\n");
        config = std::make_unique<Config>(temp / "corvane.toml");
        window = std::make_unique<Window>(config.get(), "Corvane GPU test");
        LoadVulkanLibrary();
        device = std::make_unique<VkeDevice>(*window);
    }
    void TearDown() override
    {
        device.reset();
        window.reset();
        config.reset();
        SDL_Quit();
    }

    // The window's size; a test may change it before StartGpu.
    int screenWidth = 320;
    int screenHeight = 240;
    TempDir temp;
    std::unique_ptr<Config> config;
    std::unique_ptr<Window> window;
    std::unique_ptr<VkeDevice> device;
};

} // namespace cvn::test
