#pragma once
// Finds and resizes a top-level window on the X display, as a window manager
// or a user would. Kept apart from the tests since Xlib's macros clash with GoogleTest.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace cvn::test {

struct WindowSize
{
    int width = 0;
    int height = 0;
};

// A window's pixels as 0xRRGGBB, rows top first.
struct WindowImage
{
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;

    uint32_t At(int x, int y) const
    {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                      static_cast<std::size_t>(x)];
    }
};

class XWindowControl
{
public:
    // Opens `display`, or $DISPLAY without one; Connected() tells whether
    // that worked.
    explicit XWindowControl(const char* display = nullptr);
    ~XWindowControl();
    XWindowControl(const XWindowControl&) = delete;
    XWindowControl& operator=(const XWindowControl&) = delete;

    bool Connected() const;
    // The size of the first window titled so, if one exists.
    std::optional<WindowSize> FindWindow(const std::string& title);
    // Resizes the window last found.
    void Resize(int width, int height);
    // The 0xRRGGBB colour of a pixel of the window last found.
    uint32_t ReadPixel(int x, int y);
    // Every pixel of the window last found; empty when it cannot be read.
    WindowImage ReadImage();

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace cvn::test
