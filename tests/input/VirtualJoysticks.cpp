/*
 * Brings SDL's joystick subsystems up without a display and drives virtual devices through them.
 * Each VirtualDevice attaches itself through SDL's virtual-joystick API and keeps an open handle
 * for setting axes and buttons. It also records the LED colour SDL sends back through a callback
 * that is handed the object itself. Detach removes the device and closes the handle, and the
 * destructor calls it, so a device goes away with its object. Pump drains SDL's event queue into
 * an InputManager. The free builders each fill one SDL_Event member, so events can be injected
 * without a device.
 */
#include "input/VirtualJoysticks.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>

namespace cvn::test {
namespace {

constexpr Uint32 kSubsystems =
    SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER | SDL_INIT_HAPTIC | SDL_INIT_EVENTS;
// A 16-byte GUID prints as 32 hex digits, plus the terminating null.
constexpr size_t kGuidTextSize = 33;

} // namespace

SdlJoysticks::SdlJoysticks()
{
    // Set with overwrite before SDL_Init, so nothing needs a real display.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    if (SDL_Init(kSubsystems) != 0) {
        throw std::runtime_error(std::string("SDL_Init: ") + SDL_GetError());
    }
    // Nothing from an earlier test is left in the queue.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

SdlJoysticks::~SdlJoysticks()
{
    SDL_Quit();
}

VirtualDevice::VirtualDevice(const VirtualDeviceDesc& desc) : name_(desc.name)
{
    SDL_VirtualJoystickDesc virt{};
    virt.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    virt.type = static_cast<Uint16>(desc.type);
    virt.naxes = static_cast<Uint16>(desc.axes);
    virt.nbuttons = static_cast<Uint16>(desc.buttons);
    virt.nhats = static_cast<Uint16>(desc.hats);
    virt.vendor_id = desc.vendor;
    virt.product_id = desc.product;
    virt.name = name_.c_str();
    // SetLed casts this pointer back, so the object must stay where it is; copying is deleted for
    // that reason.
    virt.userdata = this;
    virt.SetLED = &VirtualDevice::SetLed;
    // The result is a device index, not an instance id; the stable id is read from the opened
    // handle below.
    const int index = SDL_JoystickAttachVirtualEx(&virt);
    if (index < 0) {
        throw std::runtime_error(std::string("SDL_JoystickAttachVirtualEx: ") + SDL_GetError());
    }
    handle_ = SDL_JoystickOpen(index);
    if (handle_ == nullptr) {
        throw std::runtime_error(std::string("SDL_JoystickOpen: ") + SDL_GetError());
    }
    id_ = SDL_JoystickInstanceID(handle_);
    // Rest values go in after the open, since they need the handle; axes past the end of rest stay
    // at 0.
    for (size_t axis = 0; axis < desc.rest.size(); ++axis) {
        SetAxis(static_cast<int>(axis), desc.rest[axis]);
    }
}

VirtualDevice::~VirtualDevice()
{
    Detach();
}

SDL_JoystickGUID VirtualDevice::Guid() const
{
    return SDL_JoystickGetGUID(handle_);
}

std::string VirtualDevice::GuidText() const
{
    std::array<char, kGuidTextSize> text{};
    SDL_JoystickGetGUIDString(Guid(), text.data(), static_cast<int>(text.size()));
    return text.data();
}

void VirtualDevice::SetAxis(int axis, int16_t value)
{
    // A failing ASSERT inside this void helper returns from the helper only. The test goes on,
    // marked failed.
    ASSERT_EQ(SDL_JoystickSetVirtualAxis(handle_, axis, value), 0) << SDL_GetError();
}

void VirtualDevice::SetButton(int button, bool down)
{
    ASSERT_EQ(SDL_JoystickSetVirtualButton(handle_, button, down ? 1 : 0), 0) << SDL_GetError();
}

void VirtualDevice::Detach()
{
    if (handle_ == nullptr) {
        return;
    }
    // Device indices shift as devices come and go, so the current index is looked up by the
    // instance id.
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        if (SDL_JoystickGetDeviceInstanceID(i) == id_) {
            SDL_JoystickDetachVirtual(i);
            break;
        }
    }
    // Clearing the handle makes a second Detach, such as the one in the destructor, do nothing.
    SDL_JoystickClose(handle_);
    handle_ = nullptr;
}

int SDLCALL VirtualDevice::SetLed(void* userdata, Uint8 red, Uint8 green, Uint8 blue)
{
    static_cast<VirtualDevice*>(userdata)->led_ = {red, green, blue};
    return 0;
}

void Pump(InputManager& manager)
{
    SDL_Event event;
    // Polls until the queue is empty, so events queued while earlier ones are handled are
    // delivered too.
    while (SDL_PollEvent(&event) != 0) {
        manager.HandleEvent(event);
    }
}

SDL_Event JoyButton(SDL_JoystickID id, uint8_t button, bool down)
{
    SDL_Event e{};
    e.type = down ? SDL_JOYBUTTONDOWN : SDL_JOYBUTTONUP;
    e.jbutton.which = id;
    e.jbutton.button = button;
    e.jbutton.state = down ? SDL_PRESSED : SDL_RELEASED;
    return e;
}

SDL_Event JoyAxis(SDL_JoystickID id, uint8_t axis, int16_t value)
{
    SDL_Event e{};
    e.type = SDL_JOYAXISMOTION;
    e.jaxis.which = id;
    e.jaxis.axis = axis;
    e.jaxis.value = value;
    return e;
}

SDL_Event JoyHat(SDL_JoystickID id, uint8_t hat, uint8_t value)
{
    SDL_Event e{};
    e.type = SDL_JOYHATMOTION;
    e.jhat.which = id;
    e.jhat.hat = hat;
    e.jhat.value = value;
    return e;
}

SDL_Event PadButton(SDL_JoystickID id, SDL_GameControllerButton button, bool down)
{
    SDL_Event e{};
    e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
    e.cbutton.which = id;
    e.cbutton.button = static_cast<Uint8>(button);
    e.cbutton.state = down ? SDL_PRESSED : SDL_RELEASED;
    return e;
}

SDL_Event PadAxis(SDL_JoystickID id, SDL_GameControllerAxis axis, int16_t value)
{
    SDL_Event e{};
    e.type = SDL_CONTROLLERAXISMOTION;
    e.caxis.which = id;
    e.caxis.axis = static_cast<Uint8>(axis);
    e.caxis.value = value;
    return e;
}

SDL_Event DeviceEvent(Uint32 type, Sint32 which)
{
    SDL_Event e{};
    e.type = type;
    // For added events, SDL fills which with a device index; for removed events, with an instance
    // id.
    e.jdevice.which = which;
    return e;
}

} // namespace cvn::test
