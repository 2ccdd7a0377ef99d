/*
 * Drives an X display through Xlib for window tests: a State behind a unique pointer holds the
 * open display and the window that the last FindWindow located. FindWindow walks the window tree
 * depth first from the root and compares each window's name bytes with the title. Resize,
 * ReadPixel and ReadImage all act on that stored window, so FindWindow must run first; a failed
 * search stores 0.
 */
#include "XWindowControl.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstring>

namespace cvn::test {

struct XWindowControl::State
{
    Display* display = nullptr;
    ::Window found = 0;
};

namespace {

::Window Search(Display* display, ::Window root, const std::string& title)
{
    // The name's bytes, whatever their type: STRING, or the UTF-8 that the
    // window library gives its message boxes.
    XTextProperty name{};
    // Only a named window is compared, over exactly nitems bytes, so the title must equal the
    // whole name and a prefix does not match; the name is freed before any return.
    if (XGetWMName(display, root, &name) != 0 && name.value != nullptr) {
        const bool match =
            title == std::string(reinterpret_cast<const char*>(name.value), name.nitems);
        XFree(name.value);
        if (match) {
            return root;
        }
    }
    ::Window parent = 0;
    ::Window rootReturn = 0;
    ::Window* children = nullptr;
    unsigned count = 0;
    ::Window found = 0;
    if (XQueryTree(display, root, &rootReturn, &parent, &children, &count) != 0) {
        // The loop stops at the first subtree that yields a match, so the first match in
        // depth-first child order wins.
        for (unsigned i = 0; i < count && found == 0; ++i) {
            found = Search(display, children[i], title);
        }
        XFree(children);
    }
    return found;
}

} // namespace

XWindowControl::XWindowControl(const char* display) : state_(std::make_unique<State>())
{
    state_->display = XOpenDisplay(display);
}

XWindowControl::~XWindowControl()
{
    if (state_->display != nullptr) {
        XCloseDisplay(state_->display);
    }
}

bool XWindowControl::Connected() const
{
    return state_->display != nullptr;
}

std::optional<WindowSize> XWindowControl::FindWindow(const std::string& title)
{
    // Each call overwrites the stored window, so after a miss the later calls act on window 0.
    state_->found = Search(state_->display, DefaultRootWindow(state_->display), title);
    if (state_->found == 0) {
        return std::nullopt;
    }
    XWindowAttributes attributes{};
    XGetWindowAttributes(state_->display, state_->found, &attributes);
    return WindowSize{attributes.width, attributes.height};
}

void XWindowControl::Resize(int width, int height)
{
    XResizeWindow(state_->display, state_->found, static_cast<unsigned>(width),
                  static_cast<unsigned>(height));
    XSync(state_->display, False);
}

} // namespace cvn::test

namespace cvn::test {

uint32_t XWindowControl::ReadPixel(int x, int y)
{
    XImage* image = XGetImage(state_->display, state_->found, x, y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr) {
        // 0xFFFFFFFF has bits above the low 24 set, so callers can tell a failed read from any
        // colour the mask below can give.
        return 0xFFFFFFFF;
    }
    // Only the low 24 bits are kept, which the header documents as 0xRRGGBB.
    const auto pixel = static_cast<uint32_t>(XGetPixel(image, 0, 0)) & 0xFFFFFF;
    XDestroyImage(image);
    return pixel;
}

WindowImage XWindowControl::ReadImage()
{
    XWindowAttributes attributes{};
    // A window that cannot be queried yields an empty image with width and height 0.
    if (XGetWindowAttributes(state_->display, state_->found, &attributes) == 0) {
        return {};
    }
    XImage* image =
        XGetImage(state_->display, state_->found, 0, 0, static_cast<unsigned>(attributes.width),
                  static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (image == nullptr) {
        return {};
    }
    WindowImage read{attributes.width, attributes.height, {}};
    read.pixels.reserve(static_cast<std::size_t>(read.width) *
                        static_cast<std::size_t>(read.height));
    // Rows go top first and each row left to right, the row-major order that WindowImage::At
    // indexes as y * width + x.
    for (int y = 0; y < read.height; ++y) {
        for (int x = 0; x < read.width; ++x) {
            read.pixels.push_back(static_cast<uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFF);
        }
    }
    XDestroyImage(image);
    return read;
}

} // namespace cvn::test
