/*
 * Routes the game's input reads either to a ControlSource installed by a test or to the published
 * InputManager's active device, and keeps the global words the game logic polls.
 * SampleCabinetInputs copies the device's four analog values into relaxed atomics. SampleBrake and
 * SampleClutch later turn the stored brake and clutch into 4096 form on demand, so they reflect
 * the most recent tick's sample. GetPlayerGear combines the automatic flag, the gear left by
 * ReadGearSelection, the reverse control and the clutch. SetLamps keeps a single lamp word with
 * atomic or/and operations and forwards the LED lamp to the manager.
 */
#include "input/CabinetInputs.h"

#include "input/InputRounding.h"
#include "input/WheelPosition.h"

namespace cvn {
namespace {

// Only this mode value refreshes the two switch words; any other mode leaves their previous
// contents.
constexpr int16_t kReadSwitchesMode = 2;

} // namespace

// A game call made before the game published the manager finds no device: it
// answers like the fallback device.
namespace {

// When set, this source takes precedence over gInputManager for the held, pressed and released
// queries and for the gear selection.
const ControlSource* gControlSource = nullptr;

} // namespace

void SetControlSource(const ControlSource* source)
{
    gControlSource = source;
}

bool IsControlHeld(ControlBits mask)
{
    if (gControlSource != nullptr) {
        return (gControlSource->Held() & mask) != 0;
    }
    // With neither a source nor a manager, every query answers false.
    return gInputManager != nullptr && gInputManager->IsHeld(mask);
}

bool IsControlPressed(ControlBits mask)
{
    if (gControlSource != nullptr) {
        return (gControlSource->Pressed() & mask) != 0;
    }
    return gInputManager != nullptr && gInputManager->IsPressed(mask);
}

bool IsControlReleased(ControlBits mask)
{
    if (gControlSource != nullptr) {
        return (gControlSource->Released() & mask) != 0;
    }
    return gInputManager != nullptr && gInputManager->IsReleased(mask);
}

InputManager* gInputManager = nullptr;

std::atomic<float> gAccelerator{0.0f};
std::atomic<int16_t> gAccelerator4096{0};
std::atomic<float> gBrakeValue{0.0f};
std::atomic<float> gClutchValue{0.0f};
std::atomic<float> gWheelValue{0.0f};
uint16_t gBrake4096 = 0;
uint16_t gClutch4096 = 0;
uint8_t gGearSelection = 0;
uint16_t gAutoTransmission = 0;
uint32_t gSwitchWord0 = 0;
uint32_t gSwitchWord1 = 0;
std::atomic<uint32_t> LampBits{0};

void ResetCabinetInputs()
{
    ResetWheelPosition();
    // Until this runs, gInputManager stays null, SampleCabinetInputs returns at once and the
    // control queries answer false unless a source is installed.
    gInputManager = InputManager::GetRegistered();
}

void SampleCabinetInputs()
{
    if (gInputManager == nullptr) {
        return;
    }
    const float accelerator = gInputManager->Accelerator();
    // The rounded 4096 form is stored beside the raw value, so 0.25 becomes 1024 and a full pedal
    // 4096.
    gAccelerator4096.store(RoundScaled(accelerator, kPedalFull), std::memory_order_relaxed);
    gAccelerator.store(accelerator, std::memory_order_relaxed);
    gBrakeValue.store(gInputManager->Brake(), std::memory_order_relaxed);
    gClutchValue.store(gInputManager->Clutch(), std::memory_order_relaxed);
    gWheelValue.store(gInputManager->Wheel(), std::memory_order_relaxed);
}

int SampleBrake()
{
    // The value read is the one SampleCabinetInputs last stored, not a fresh read of the device.
    gBrake4096 =
        static_cast<uint16_t>(RoundScaled(gBrakeValue.load(std::memory_order_relaxed), kPedalFull));
    return gBrake4096;
}

int SampleClutch()
{
    gClutch4096 = static_cast<uint16_t>(
        RoundScaled(gClutchValue.load(std::memory_order_relaxed), kPedalFull));
    return gClutch4096;
}

void ReadGearSelection()
{
    // An installed source supplies the gear directly, skipping the manager's H-shifter logic.
    if (gControlSource != nullptr) {
        gGearSelection = gControlSource->Gear();
        return;
    }
    if (gInputManager == nullptr) {
        gGearSelection = 0;
        return;
    }
    // Devices without an H-shifter report their own gear, which for a pad or generic joystick is
    // 255 while reverse is held.
    if (!gInputManager->UsesHShifter()) {
        gGearSelection = gInputManager->Gear();
        return;
    }
    constexpr std::array<ControlBits, 4> kGears{kControlGear1, kControlGear2, kControlGear3,
                                                kControlGear4};
    // The loop returns at the first held gear, so holding gear2 and gear3 together selects 2; with
    // none held the selection stays 0.
    gGearSelection = 0;
    for (size_t i = 0; i < kGears.size(); ++i) {
        if (gInputManager->IsHeld(kGears[i])) {
            gGearSelection = static_cast<uint8_t>(i + 1);
            return;
        }
    }
}

uint16_t GetPlayerGear(uint16_t* gearOut, int16_t* autoOut)
{
    if (autoOut != nullptr) {
        *autoOut = static_cast<int16_t>(gAutoTransmission);
    }
    // With the automatic gearbox the gear request is 4 and the clutch word is forced to 0 instead
    // of being sampled.
    if (gAutoTransmission != 0) {
        *gearOut = kGearOutAutomatic;
        gClutch4096 = 0;
    } else {
        *gearOut = gGearSelection;
        SampleClutch();
    }
    // Reverse is checked last, so it overrides both the automatic value and the manual selection.
    if (IsControlHeld(kControlGearReverse)) {
        *gearOut = kGearOutReverse;
    }
    return gClutch4096;
}

void ReadSwitches(int16_t mode)
{
    if (mode == kReadSwitchesMode) {
        gSwitchWord0 = ReadSwitchWord0();
        gSwitchWord1 = ReadSwitchWord1();
    }
}

uint32_t ReadSwitchWord0()
{
    return 0;
}

uint32_t ReadSwitchWord1()
{
    return 0;
}

uint32_t SetLamps(int32_t bits)
{
    const auto word = static_cast<uint32_t>(bits);
    uint32_t lamps = 0;
    if (bits >= 0) {
        // fetch_or returns the old word, so or-ing word again gives the new one: lamps 0x10 lit,
        // SetLamps(0x100) stores and returns 0x110 and turns the LEDs on.
        lamps = LampBits.fetch_or(word, std::memory_order_relaxed) | word;
        if ((word & kLampLed) != 0 && gInputManager != nullptr) {
            gInputManager->SetLedColour(kLedOn);
        }
    } else {
        // A negative argument acts as a keep mask: SetLamps(~0x100) clears only the LED lamp, and
        // since 0x100 is absent from the mask the LEDs are switched off. SetLamps(-1) keeps every
        // lamp and leaves the LEDs untouched.
        lamps = LampBits.fetch_and(word, std::memory_order_relaxed) & word;
        if ((word & kLampLed) == 0 && gInputManager != nullptr) {
            gInputManager->SetLedColour(kLedOff);
        }
    }
    return lamps;
}

void ResetCabinetInputState()
{
    gInputManager = nullptr;
    gControlSource = nullptr;
    gAccelerator.store(0.0f);
    gAccelerator4096.store(0);
    gBrakeValue.store(0.0f);
    gClutchValue.store(0.0f);
    gWheelValue.store(0.0f);
    gBrake4096 = 0;
    gClutch4096 = 0;
    gGearSelection = 0;
    gAutoTransmission = 0;
    gSwitchWord0 = 0;
    gSwitchWord1 = 0;
    LampBits.store(0);
    // The wheel filter is reset here too, matching what ResetCabinetInputs does at a game reset.
    ResetWheelPosition();
}

} // namespace cvn
