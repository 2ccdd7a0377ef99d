/*
 * Wraps one SDL game controller as an InputDevice, owning its handle through a unique_ptr that
 * closes it. Construction identifies the pad by USB ids or GUID and then fetches its
 * GamepadMapping from the configuration by that identifier. Button and axis events of its own
 * instance id are translated through the mapping into the base class helpers. The destructor
 * stores the possibly changed mapping back into the configuration.
 */
#include "input/ControllerInputDevice.h"

#include <spdlog/spdlog.h>

namespace cvn {

// Open must run before the mapping lookup, because Identify inside it sets identifier_, which is
// the key of that lookup.
ControllerInputDevice::ControllerInputDevice(Config& config, std::string_view name,
                                             SDL_GameController* controller)
    : InputDevice(config, name, SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller))),
      controller_(controller)
{
    Open();
    mapping_ = config_.GetGamepadMapping(identifier_, name_);
}

ControllerInputDevice::~ControllerInputDevice()
{
    // insert_or_assign overwrites any stored mapping for this identifier, so of two pads with the
    // same ids the one destroyed last decides what is kept. The controller handle closes only
    // afterwards, when the member is destroyed.
    config_.gamepads.insert_or_assign(identifier_, mapping_);
}

void ControllerInputDevice::Open()
{
    SDL_GameController* controller = controller_.get();
    Identify(SDL_GameControllerGetVendor(controller), SDL_GameControllerGetProduct(controller),
             SDL_JoystickGetGUID(SDL_GameControllerGetJoystick(controller)));
    // Probed for the log only: no rumble or force is ever played.
    if (SDL_GameControllerHasRumble(controller) == SDL_TRUE) {
        spdlog::info("SDL: Rumble available on device \"{}\".", name_);
    } else {
        spdlog::info("SDL: Rumble not available on device \"{}\".", name_);
    }
}

bool ControllerInputDevice::HandleEvent(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
        // Rejecting another instance's events lets the manager offer them to the next device in
        // its list.
        if (event.cbutton.which != instanceId_) {
            return false;
        }
        const InputAction* action = FindBinding(mapping_.buttons, event.cbutton.button);
        // Buttons without a binding, or bound to none, answer false, so they never make this
        // device the active one.
        return action != nullptr &&
               HandleMappedButton(*action, event.type == SDL_CONTROLLERBUTTONDOWN);
    }
    case SDL_CONTROLLERAXISMOTION: {
        if (event.caxis.which != instanceId_) {
            return false;
        }
        const AxisMapping* axis = FindBinding(mapping_.axes, event.caxis.axis);
        if (axis == nullptr) {
            return false;
        }
        // A bound axis always answers true, so even a small stick movement makes this pad the
        // active device.
        ApplyAxisMapping(*axis, event.caxis.value);
        return true;
    }
    default:
        return false;
    }
}

void ControllerInputDevice::SetLed(uint8_t red, uint8_t green, uint8_t blue)
{
    // Pads without an LED ignore the colour.
    if (SDL_GameControllerHasLED(controller_.get()) == SDL_TRUE) {
        SDL_GameControllerSetLED(controller_.get(), red, green, blue);
    }
}

uint8_t ControllerInputDevice::GetGear() const
{
    // Reports the sequential gear stepped by gear_up and gear_down.
    return GearOrReverse();
}

} // namespace cvn
