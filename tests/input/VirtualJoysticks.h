#pragma once
// SDL's virtual joysticks for the input tests: SDL's joystick, game-controller
// and haptic subsystems on the dummy video driver, and devices that attach,
// move and detach as real ones would.

#include "input/InputManager.h"

#include <SDL.h>

#include <array>
#include <string>

namespace cvn::test {

// SDL up for the lifetime of the object (mappings added to it go with it).
class SdlJoysticks
{
public:
    SdlJoysticks();
    ~SdlJoysticks();
    SdlJoysticks(const SdlJoysticks&) = delete;
    SdlJoysticks& operator=(const SdlJoysticks&) = delete;
};

struct VirtualDeviceDesc
{
    SDL_JoystickType type = SDL_JOYSTICK_TYPE_UNKNOWN;
    std::string name = "Virtual Stick";
    uint16_t vendor = 0;
    uint16_t product = 0;
    int axes = 2;
    int buttons = 4;
    int hats = 0;
    // Raw values the axes rest at, from axis 0 on (the rest stay at 0).
    std::vector<int16_t> rest;
};

inline VirtualDeviceDesc WheelDesc(uint16_t vendor = 0x1234, uint16_t product = 0xabcd)
{
    // Wheel at the centre, the three pedals released.
    return {SDL_JOYSTICK_TYPE_WHEEL, "Wheel\xE2\x84\xA2 Pro", vendor, product, 4, 20, 1,
            {0, 32767, 32767, 32767}};
}

inline VirtualDeviceDesc PadDesc(uint16_t vendor = 0x0f0d, uint16_t product = 0x00c1)
{
    // Triggers released.
    return {SDL_JOYSTICK_TYPE_GAMECONTROLLER, "Virtual Pad", vendor, product, 6, 15, 0,
            {0, 0, 0, 0, -32768, -32768}};
}

// One attached virtual device. The test keeps its own handle open to move it.
class VirtualDevice
{
public:
    explicit VirtualDevice(const VirtualDeviceDesc& desc);
    ~VirtualDevice();
    VirtualDevice(const VirtualDevice&) = delete;
    VirtualDevice& operator=(const VirtualDevice&) = delete;

    SDL_JoystickID Id() const { return id_; }
    SDL_JoystickGUID Guid() const;
    std::string GuidText() const;
    void SetAxis(int axis, int16_t value);
    void SetButton(int button, bool down);
    void Detach();
    // The colour SDL last sent to the device's LED (-1 before any).
    std::array<int, 3> Led() const { return led_; }

private:
    static int SDLCALL SetLed(void* userdata, Uint8 red, Uint8 green, Uint8 blue);

    std::string name_;
    SDL_Joystick* handle_ = nullptr;
    SDL_JoystickID id_ = -1;
    std::array<int, 3> led_{-1, -1, -1};
};

// Hands every pending SDL event to the manager.
void Pump(InputManager& manager);

// Hand-built events of one device.
SDL_Event JoyButton(SDL_JoystickID id, uint8_t button, bool down);
SDL_Event JoyAxis(SDL_JoystickID id, uint8_t axis, int16_t value);
SDL_Event JoyHat(SDL_JoystickID id, uint8_t hat, uint8_t value);
SDL_Event PadButton(SDL_JoystickID id, SDL_GameControllerButton button, bool down);
SDL_Event PadAxis(SDL_JoystickID id, SDL_GameControllerAxis axis, int16_t value);
SDL_Event DeviceEvent(Uint32 type, Sint32 which);

} // namespace cvn::test
