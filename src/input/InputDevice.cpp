/*
 * Holds the state every device shares: the held bits and this frame's pressed and released edges,
 * the four analog values in relaxed atomics, and a sequential gear. Subclasses call the protected
 * helpers from their HandleEvent. A button press goes through HandleMappedButton to ApplyAction,
 * which sets the control bits and, for pedal actions, the matching analog value, and then steps
 * the gear. BeginFrame must run once per frame before events are handled, so the pressed and
 * released bits describe only that frame.
 */
#include "input/InputDevice.h"

#include <fmt/format.h>

#include <array>

namespace cvn {
namespace {

// The kept range is printable ASCII, so "Pad\tX" becomes "PadX".
constexpr char kFirstPrintable = 0x20;
constexpr char kLastPrintable = 0x7E;
// Room for SDL's 32 hex digits of a GUID plus the terminating null.
constexpr size_t kGuidTextSize = 33;

// ApplyAction turns a pedal action into its axis by subtracting InputActionAccelerator; these
// checks keep that subtraction landing on the brake and clutch axes.
static_assert(InputActionBrake - InputActionAccelerator == AxisInputBrake &&
              InputActionClutch - InputActionAccelerator == AxisInputClutch);

} // namespace

std::string RemoveNonPrintable(std::string_view text)
{
    std::string result;
    for (char c : text) {
        // Bytes of 0x80 and above fall outside the range whether char is signed or not, so every
        // byte of a multi-byte character is dropped.
        if (c >= kFirstPrintable && c <= kLastPrintable) {
            result += c;
        }
    }
    return result;
}

InputDevice::InputDevice(Config& config, std::string_view name, SDL_JoystickID instanceId)
    : config_(config), name_(RemoveNonPrintable(name)), instanceId_(instanceId)
{
}

void InputDevice::BeginFrame()
{
    // held_ is not cleared here, so a control held across frames stays held.
    pressed_ = 0;
    released_ = 0;
}

bool InputDevice::HandleEvent(const SDL_Event&)
{
    return false;
}

void InputDevice::SetLed(uint8_t, uint8_t, uint8_t) {}

void InputDevice::Identify(uint16_t vendor, uint16_t product, SDL_JoystickGUID guid)
{
    // A zero vendor or product id means the ids are unknown, and the GUID text is used instead.
    if (vendor != 0 && product != 0) {
        identifier_ = fmt::format("{:04X}-{:04X}", vendor, product);
        return;
    }
    std::array<char, kGuidTextSize> text{};
    SDL_JoystickGetGUIDString(guid, text.data(), static_cast<int>(text.size()));
    identifier_ = text.data();
}

void InputDevice::ApplyBits(ControlBits bits, bool down)
{
    if (down) {
        // A press and a release within one frame leave both the pressed and the released bit set
        // while held ends up cleared.
        held_ |= bits;
        pressed_ |= bits;
    } else {
        held_ &= ~bits;
        released_ |= bits;
    }
}

void InputDevice::ApplyAction(InputAction action, bool down)
{
    ApplyBits(GetActionMask(action), down);
    // The pedal actions come in the order of their axis inputs.
    if (action >= InputActionAccelerator && action <= InputActionClutch) {
        // Pressing a button bound to brake sets the brake axis to 1.0, and releasing it sets the
        // axis to 0.0, overwriting any value the pedal axis gave.
        ApplyAxis(static_cast<AxisInput>(action - InputActionAccelerator), down ? 1.0f : 0.0f);
    }
}

void InputDevice::ApplyAxis(AxisInput input, float value)
{
    analog_[static_cast<size_t>(input)].store(value, std::memory_order_relaxed);
}

void InputDevice::ApplyAxisMapping(const AxisMapping& mapping, int16_t raw)
{
    // The wheel is mapped around its centre to -1..1, while the pedals use the plain map to 0..1.
    ApplyAxis(mapping.input,
              mapping.input == AxisInputWheel ? mapping.MapCentred(raw) : mapping.Map(raw));
}

bool InputDevice::HandleMappedButton(InputAction action, bool down)
{
    if (action == InputActionNone) {
        return false;
    }
    ApplyAction(action, down);
    // Only presses step the gear; releases change bits alone.
    if (down) {
        StepGear(action);
    }
    return true;
}

void InputDevice::StepGear(InputAction action)
{
    // The gear stays within 0..kMaxGear: gear_up at 4 and gear_down at 0 are ignored.
    if (action == InputActionGearUp && gear_ < kMaxGear) {
        ++gear_;
    } else if (action == InputActionGearDown && gear_ > 0) {
        --gear_;
    }
}

NoneInputDevice::NoneInputDevice(Config& config) : InputDevice(config, "None", kNoInstanceId)
{
    // Gear 0 instead of the default 1, so the empty device reports neutral.
    gear_ = 0;
}

} // namespace cvn
