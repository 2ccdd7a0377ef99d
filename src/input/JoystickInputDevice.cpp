/*
 * Joystick devices turn SDL joystick button, hat and axis events into control bits, pedal values
 * and gears through a JoystickMapping looked up by the device's identifier. Each device claims
 * only events whose instance id matches its own. HandleEvent sends buttons through the virtual
 * HandleButton, which the wheel overrides to track the H-shifter. The mapping lives for the
 * device's lifetime and goes back into the configuration when the device is destroyed.
 */
#include "input/JoystickInputDevice.h"

#include <spdlog/spdlog.h>

namespace cvn {
namespace {

// The four directions a hat change is split into, each tested on its own.
constexpr std::array<uint8_t, 4> kHatDirectionBits{kHatUp, kHatRight, kHatDown, kHatLeft};

// Relies on Gear1..Gear4 being contiguous in InputAction.
bool IsHShifterGear(InputAction action)
{
    return action >= InputActionGear1 && action <= InputActionGear4;
}

} // namespace

JoystickInputDevice::JoystickInputDevice(Config& config, std::string_view name,
                                         SDL_Joystick* joystick, bool generic)
    : InputDevice(config, name, SDL_JoystickInstanceID(joystick)), joystick_(joystick)
{
    // Open runs first: it passes vendor, product and GUID to Identify before the mapping is looked
    // up by identifier_.
    Open();
    mapping_ = config_.GetJoystickMapping(identifier_, name_, generic);
}

JoystickInputDevice::~JoystickInputDevice()
{
    // insert_or_assign overwrites an entry already stored under the same identifier, so the device
    // destroyed last decides what is kept.
    config_.joysticks.insert_or_assign(identifier_, mapping_);
}

void JoystickInputDevice::Open()
{
    SDL_Joystick* joystick = joystick_.get();
    Identify(SDL_JoystickGetVendor(joystick), SDL_JoystickGetProduct(joystick),
             SDL_JoystickGetGUID(joystick));
    // SDL reports a negative value on error; anything but 1 counts as no haptics.
    if (SDL_JoystickIsHaptic(joystick) != 1) {
        spdlog::info("SDL: Haptics not available on device \"{}\".", name_);
        return;
    }
    haptic_.reset(SDL_HapticOpenFromJoystick(joystick));
    if (haptic_) {
        spdlog::info("SDL: Haptics available on device \"{}\".", name_);
    } else {
        spdlog::error("SDL: ERROR while opening haptics on \"{}\": {}", name_, SDL_GetError());
    }
}

bool JoystickInputDevice::HandleEvent(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP:
        // An event from another joystick returns false, so the manager goes on offering it to the
        // next device.
        return event.jbutton.which == instanceId_ && HandleButton(event);
    case SDL_JOYHATMOTION:
        return event.jhat.which == instanceId_ && HandleHat(event.jhat);
    case SDL_JOYAXISMOTION:
        return event.jaxis.which == instanceId_ && HandleAxis(event.jaxis);
    default:
        return false;
    }
}

bool JoystickInputDevice::HandleButton(const SDL_Event& event)
{
    const InputAction* action = FindBinding(mapping_.buttons, event.jbutton.button);
    // An unbound button is not accepted, so pressing it does not make this device the active one.
    return action != nullptr && HandleMappedButton(*action, event.type == SDL_JOYBUTTONDOWN);
}

bool JoystickInputDevice::HandleHat(const SDL_JoyHatEvent& event)
{
    if (event.hat >= kMaxHats) {
        return false;
    }
    const uint8_t before = lastHat_[event.hat];
    bool applied = false;
    for (uint8_t direction : kHatDirectionBits) {
        // Only directions whose bit differs from the last value seen are handled; with up held and
        // the hat moving to up plus right, only right is applied.
        if (((before ^ event.value) & direction) == 0) {
            continue;
        }
        const InputAction* action = FindBinding(mapping_.hats, MakeHatKey(event.hat, direction));
        if (action == nullptr || *action == InputActionNone) {
            continue;
        }
        // Directions change bits only: no pedal value, no gear step.
        ApplyBits(GetActionMask(*action), (event.value & direction) != 0);
        applied = true;
    }
    // Stored even when nothing was applied, so the next event is compared against the hat's real
    // state.
    lastHat_[event.hat] = event.value;
    return applied;
}

bool JoystickInputDevice::HandleAxis(const SDL_JoyAxisEvent& event)
{
    const AxisMapping* axis = FindBinding(mapping_.axes, event.axis);
    if (axis == nullptr) {
        return false;
    }
    // Any bound axis is accepted, even when its value has not changed, and so makes the device
    // active.
    ApplyAxisMapping(*axis, event.value);
    return true;
}

WheelInputDevice::WheelInputDevice(Config& config, std::string_view name, SDL_Joystick* joystick)
    : JoystickInputDevice(config, name, joystick, false)
{
}

bool WheelInputDevice::HandleButton(const SDL_Event& event)
{
    const InputAction* found = FindBinding(Mapping().buttons, event.jbutton.button);
    if (found == nullptr || *found == InputActionNone) {
        return false;
    }
    const InputAction action = *found;
    const bool down = event.type == SDL_JOYBUTTONDOWN;
    // The action's bits are applied on both press and release; the shifter mode and gear steps
    // react to presses only.
    ApplyAction(action, down);
    // Releasing a gear1..gear4 button leaves the shifter mode as it is.
    if (down && IsHShifterGear(action)) {
        hShifter_ = true;
    } else if (down && (action == InputActionGearUp || action == InputActionGearDown)) {
        hShifter_ = false;
        StepGear(action);
    }
    return true;
}

GenericJoystickInputDevice::GenericJoystickInputDevice(Config& config, std::string_view name,
                                                       SDL_Joystick* joystick)
    : JoystickInputDevice(config, name, joystick, true)
{
}

uint8_t GenericJoystickInputDevice::GetGear() const
{
    return GearOrReverse();
}

} // namespace cvn
