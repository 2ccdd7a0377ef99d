#pragma once
// The program's one SDL window: created in the configured mode, switched
// between windowed and full screen on request, and writing moves, resizes and
// mode changes back to the configuration. After every size change the screen
// layout follows the new size, then the resize handler runs.

#include "core/Config.h"
#include "render/VkeWindow.h"

#include <functional>
#include <string>

namespace cvn {

class Window final : public VkeWindow
{
public:
    // Throws std::runtime_error when SDL cannot create the window.
    Window(Config* config, std::string title);
    ~Window() override;
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Throws std::runtime_error when SDL cannot switch; the mode stays then.
    void SetMode(DisplayMode mode);

    SDL_Window* GetSdlWindow() const override { return window_; }
    void CreateSurface(VkInstance instance, VkSurfaceKHR* surface) override;
    int GetWidth() const override { return width_; }
    int GetHeight() const override { return height_; }
    bool WasResized() const override { return resized_; }
    void ResetResizedFlag() override { resized_ = false; }

    // Runs after every size change, once the screen layout has followed it.
    void SetResizeHandler(std::function<void()> handler) { resizeHandler_ = std::move(handler); }

    int GetX() const { return x_; }
    int GetY() const { return y_; }

    // SDL window flags for a display mode at creation.
    static uint32_t CreationFlags(DisplayMode mode);
    // SDL_SetWindowFullscreen flags for a display mode.
    static uint32_t FullscreenFlags(DisplayMode mode);

private:
    void Create();
    static int OnEvent(void* userData, SDL_Event* event);
    static void HandleWindowEvent(Window& window, const SDL_Event& event);

    Config* config_;
    std::string title_;
    int x_;
    int y_;
    int width_;
    int height_;
    bool resized_ = false;
    SDL_Window* window_ = nullptr;
    std::function<void()> resizeHandler_;
};

} // namespace cvn
