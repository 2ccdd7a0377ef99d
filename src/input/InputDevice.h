#pragma once
// One input device: the SDL events of one joystick, wheel or game controller
// turned into what the game reads (held control bits, the bits pressed and
// released this frame, three pedals, the steering value and a gear). Each
// device works on its own copy of its [input] mapping. The base class is also
// the keyboard device, which never accepts an event.
//
// Everything runs on the main thread, except that the simulation thread reads
// the four analog values; those are single words written and read whole.

#include "core/AxisMapping.h"
#include "core/Config.h"
#include "core/InputAction.h"

#include <SDL.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

namespace cvn {

inline constexpr SDL_JoystickID kNoInstanceId = -1;
inline constexpr uint8_t kMaxGear = 4;
// What GetGear reports while reverse is held on a pad or generic joystick.
inline constexpr uint8_t kGearReverseHeld = 255;

// The binding of key in a mapping's table, or null.
template <typename Table, typename Key>
const typename Table::mapped_type* FindBinding(const Table& table, Key key)
{
    auto it = table.find(key);
    return it == table.end() ? nullptr : &it->second;
}

// Every byte outside 0x20..0x7E removed (a character of several UTF-8 bytes
// vanishes whole).
[[nodiscard]] std::string RemoveNonPrintable(std::string_view text);

class InputDevice
{
public:
    InputDevice(Config& config, std::string_view name, SDL_JoystickID instanceId);
    virtual ~InputDevice() = default;
    InputDevice(const InputDevice&) = delete;
    InputDevice& operator=(const InputDevice&) = delete;

    // Clears this frame's pressed and released bits.
    void BeginFrame();
    // True when the event belongs to this device and its mapping knows it.
    virtual bool HandleEvent(const SDL_Event& event);
    virtual bool IsWheel() const { return false; }
    virtual bool UsesHShifter() const { return false; }
    virtual void SetLed(uint8_t red, uint8_t green, uint8_t blue);
    virtual uint8_t GetGear() const { return gear_; }
    void ResetGear() { gear_ = 1; }

    const std::string& GetName() const { return name_; }
    const std::string& GetIdentifier() const { return identifier_; }
    SDL_JoystickID GetInstanceId() const { return instanceId_; }
    ControlBits Held() const { return held_; }
    ControlBits Pressed() const { return pressed_; }
    ControlBits Released() const { return released_; }
    float Accelerator() const { return Analog(AxisInputAccelerator); }
    float Brake() const { return Analog(AxisInputBrake); }
    float Clutch() const { return Analog(AxisInputClutch); }
    float Wheel() const { return Analog(AxisInputWheel); }

protected:
    // "{:04X}-{:04X}" of the USB ids when both are known, else the GUID text.
    void Identify(uint16_t vendor, uint16_t product, SDL_JoystickGUID guid);
    // The bits go down (held, pressed) or up (released).
    void ApplyBits(ControlBits bits, bool down);
    // The action's bits go down or up; a pedal action also sets its pedal to
    // fully pressed or released.
    void ApplyAction(InputAction action, bool down);
    // Sets a pedal (accelerator, brake, clutch) or the wheel from an axis.
    void ApplyAxis(AxisInput input, float value);
    // A mapped axis moved: its pedal takes the pedal curve, the wheel the
    // steering curve.
    void ApplyAxisMapping(const AxisMapping& mapping, int16_t raw);
    // A press of gear_up or gear_down steps the sequential gear within 0..4.
    void StepGear(InputAction action);
    // A button of a pad or generic joystick: false for one mapped to none;
    // otherwise the action goes down or up and a press steps the gear.
    bool HandleMappedButton(InputAction action, bool down);
    // The gear of a pad or generic joystick: 255 while gear_reverse is held.
    uint8_t GearOrReverse() const
    {
        return (held_ & kControlGearReverse) != 0 ? kGearReverseHeld : gear_;
    }

    Config& config_;
    std::string name_;
    std::string identifier_;
    SDL_JoystickID instanceId_;
    uint8_t gear_ = 1;

private:
    float Analog(AxisInput input) const
    {
        return analog_[static_cast<size_t>(input)].load(std::memory_order_relaxed);
    }

    // Indexed by AxisInput: accelerator, brake, clutch (0..1), wheel (-1..1).
    std::array<std::atomic<float>, 4> analog_{};
    ControlBits held_ = 0;
    ControlBits pressed_ = 0;
    ControlBits released_ = 0;
};

// The answer to every query while nothing is connected: no bits, values 0, gear 0.
class NoneInputDevice final : public InputDevice
{
public:
    explicit NoneInputDevice(Config& config);
};

} // namespace cvn
