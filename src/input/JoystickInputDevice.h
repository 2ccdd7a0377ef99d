#pragma once
// Joysticks that SDL does not know as game controllers, bound by a
// JoystickMapping of button, axis and hat numbers: wheel-and-pedal sets
// (SDL's wheel type, with an optional H-shifter) and every other joystick.
// A haptic device is opened only to report it: no force is ever played.

#include "input/InputDevice.h"

#include <array>
#include <memory>

namespace cvn {

// Hats 0..7 keep their state; higher ones are ignored.
inline constexpr size_t kMaxHats = 8;

class JoystickInputDevice : public InputDevice
{
public:
    // Writes the mapping back into the configuration, then closes the haptic
    // device and the joystick.
    ~JoystickInputDevice() override;

    bool HandleEvent(const SDL_Event& event) override;

protected:
    // Takes over the open joystick; a generic joystick new to the
    // configuration starts with an empty mapping, a wheel with the default one.
    JoystickInputDevice(Config& config, std::string_view name, SDL_Joystick* joystick,
                        bool generic);

    virtual bool HandleButton(const SDL_Event& event);

    const JoystickMapping& Mapping() const { return mapping_; }

private:
    struct JoystickCloser
    {
        void operator()(SDL_Joystick* joystick) const { SDL_JoystickClose(joystick); }
    };
    struct HapticCloser
    {
        void operator()(SDL_Haptic* haptic) const { SDL_HapticClose(haptic); }
    };

    void Open();
    bool HandleHat(const SDL_JoyHatEvent& event);
    bool HandleAxis(const SDL_JoyAxisEvent& event);

    std::unique_ptr<SDL_Joystick, JoystickCloser> joystick_;
    std::unique_ptr<SDL_Haptic, HapticCloser> haptic_;
    std::array<uint8_t, kMaxHats> lastHat_{};
    JoystickMapping mapping_;
};

// A wheel-and-pedal set. Pressing a button bound to gear1..gear4 switches it to
// the H-shifter, whose held gear the game then reads; a sequential shift
// switches back.
class WheelInputDevice final : public JoystickInputDevice
{
public:
    WheelInputDevice(Config& config, std::string_view name, SDL_Joystick* joystick);

    bool IsWheel() const override { return true; }
    bool UsesHShifter() const override { return hShifter_; }

protected:
    bool HandleButton(const SDL_Event& event) override;

private:
    bool hShifter_ = false;
};

class GenericJoystickInputDevice final : public JoystickInputDevice
{
public:
    GenericJoystickInputDevice(Config& config, std::string_view name, SDL_Joystick* joystick);

    // 255 while gear_reverse is held.
    uint8_t GetGear() const override;
};

} // namespace cvn
