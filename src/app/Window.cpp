/*
 * Wraps the single SDL window that the Vulkan renderer draws into. The constructor copies position
 * and size from the configuration, lays out the screen for that size, creates the window with
 * flags chosen from the configured display mode, and then registers an SDL event watch. The watch
 * passes this window's resize and move events to HandleWindowEvent. That handler writes them back
 * into both the object and the configuration, relays a size change to the screen layout and then
 * to the resize handler. SetMode switches full screen in place rather than recreating the window.
 */
#include "app/Window.h"

#include "scene/ScreenLayout.h"

#include <SDL_vulkan.h>
#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <stdexcept>

namespace cvn {
namespace {

[[noreturn]] void ThrowSdlError(const std::string& text)
{
    spdlog::error("{}", text);
    throw std::runtime_error(text);
}

// SDL reports sizes as int while the screen layout takes unsigned values, so the cast happens here
// once for both callers.
void LayOut(int width, int height, float hudBias)
{
    SetScreenLayout(static_cast<uint32_t>(width), static_cast<uint32_t>(height), hudBias);
}

} // namespace

// FullScreen takes the desktop's own resolution, while FullScreenWindowed uses
// SDL_WINDOW_FULLSCREEN. Any other mode, plain windowed included, gets a resizable window.
uint32_t Window::CreationFlags(DisplayMode mode)
{
    switch (mode) {
    case DisplayModeWindowedMaximized:
        return SDL_WINDOW_VULKAN | SDL_WINDOW_MAXIMIZED | SDL_WINDOW_RESIZABLE | SDL_WINDOW_SHOWN;
    case DisplayModeFullScreen:
        return SDL_WINDOW_VULKAN | SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_SHOWN;
    case DisplayModeFullScreenWindowed:
        return SDL_WINDOW_VULKAN | SDL_WINDOW_FULLSCREEN | SDL_WINDOW_SHOWN;
    default:
        return SDL_WINDOW_VULKAN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_SHOWN;
    }
}

// Any mode that is not one of the two full-screen ones gives 0, which SDL_SetWindowFullscreen
// takes as windowed.
uint32_t Window::FullscreenFlags(DisplayMode mode)
{
    switch (mode) {
    case DisplayModeFullScreenWindowed:
        return SDL_WINDOW_FULLSCREEN;
    case DisplayModeFullScreen:
        return SDL_WINDOW_FULLSCREEN_DESKTOP;
    default:
        return 0;
    }
}

Window::Window(Config* config, std::string title)
    : config_(config), title_(std::move(title)), x_(config->display.x), y_(config->display.y),
      width_(config->display.screen_width), height_(config->display.screen_height)
{
    Create();
}

Window::~Window()
{
    // The event watch would otherwise outlive the object it points at.
    SDL_DelEventWatch(&Window::OnEvent, this);
    SDL_DestroyWindow(window_);
}

void Window::Create()
{
    // The layout follows the configured size before the window exists, so it is in place before
    // the first size event arrives.
    LayOut(width_, height_, config_->display.hud_position_bias);
    window_ = SDL_CreateWindow(title_.c_str(), x_, y_, width_, height_,
                               CreationFlags(config_->display.mode));
    if (window_ == nullptr) {
        ThrowSdlError(fmt::format("SDL: Failed to create window: {}", SDL_GetError()));
    }
    // The watch is registered only once creation has succeeded. After a throw there is no watch
    // left pointing at a half-built object.
    SDL_AddEventWatch(&Window::OnEvent, this);
}

void Window::SetMode(DisplayMode mode)
{
    if (SDL_SetWindowFullscreen(window_, FullscreenFlags(mode)) != 0) {
        ThrowSdlError(fmt::format("SDL: Failed to change full screen setting: {}", SDL_GetError()));
    }
    // The mode is recorded only after SDL succeeded, so a throw leaves the configuration as it
    // was.
    config_->display.mode = mode;
}

void Window::CreateSurface(VkInstance instance, VkSurfaceKHR* surface)
{
    VkSurfaceKHR created = VK_NULL_HANDLE;
    // The caller's handle is written only on success; a failure throws and leaves it untouched.
    if (SDL_Vulkan_CreateSurface(window_, instance, &created) != SDL_TRUE) {
        ThrowSdlError("SDL: Failed to create surface for Vulkan");
    }
    *surface = created;
}

int Window::OnEvent(void* userData, SDL_Event* event)
{
    if (event->type == SDL_WINDOWEVENT) {
        // A watch sees every event of every window, and SDL ignores its return value.
        HandleWindowEvent(*static_cast<Window*>(userData), *event);
    }
    return 0;
}

void Window::HandleWindowEvent(Window& window, const SDL_Event& event)
{
    // Events for any other SDL window are dropped here.
    if (event.window.windowID != SDL_GetWindowID(window.window_)) {
        return;
    }
    DisplayConfig& display = window.config_->display;
    switch (event.window.event) {
    // SIZE_CHANGED comes for every size change and RESIZED only for changes made from outside, so
    // both can arrive for one resize. Handling both twice just repeats the same layout and handler
    // call.
    case SDL_WINDOWEVENT_RESIZED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        // This flag stays set until the renderer calls ResetResizedFlag.
        window.resized_ = true;
        window.width_ = event.window.data1;
        window.height_ = event.window.data2;
        display.screen_width = window.width_;
        display.screen_height = window.height_;
        LayOut(window.width_, window.height_, display.hud_position_bias);
        if (window.resizeHandler_) {
            window.resizeHandler_();
        }
        break;
    case SDL_WINDOWEVENT_MOVED:
        window.x_ = event.window.data1;
        window.y_ = event.window.data2;
        display.x = window.x_;
        display.y = window.y_;
        break;
    default:
        break;
    }
}

} // namespace cvn
