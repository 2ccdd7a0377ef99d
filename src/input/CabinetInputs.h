#pragma once
// The arcade cabinet's inputs and lamps as the game logic reads and drives them:
// the active device's pedals and wheel sampled into the game's input words every
// simulation tick, the pedals in the game's 4096 = full form, the gear the
// player selects, the cabinet switch words (no such switches exist: always 0)
// and the lamp word, whose lamp 0x100 lights every game controller's LED.
//
// Threads: SampleCabinetInputs runs on the simulation thread under the
// simulation mutex; SetLamps on the main and the simulation thread (both hold
// the mutex while the game runs); the rest on the main thread. The words both
// threads touch are relaxed atomics, read and written whole.

#include "input/InputManager.h"

#include <atomic>
#include <cstdint>

namespace cvn {

inline constexpr float kPedalFull = 4096.0f;

inline constexpr uint32_t kLampAbort = 0x08;
inline constexpr uint32_t kLampRadio = 0x10;
inline constexpr uint32_t kLampView3 = 0x20;
inline constexpr uint32_t kLampView2 = 0x40;
inline constexpr uint32_t kLampView1 = 0x80;
// The only lamp with an output: the game controllers' LEDs.
inline constexpr uint32_t kLampLed = 0x100;

inline constexpr std::array<uint8_t, 3> kLedOn{32, 16, 0};
inline constexpr std::array<uint8_t, 3> kLedOff{0, 0, 0};

inline constexpr uint16_t kGearOutReverse = 0xFFFF;
inline constexpr uint16_t kGearOutAutomatic = 4;

// Null until ResetCabinetInputs publishes the registered manager.
extern InputManager* gInputManager;

extern std::atomic<float> gAccelerator;       // 0..1
extern std::atomic<int16_t> gAccelerator4096; // gAccelerator x 4096, rounded
extern std::atomic<float> gBrakeValue;        // 0..1
extern std::atomic<float> gClutchValue;       // 0..1
extern std::atomic<float> gWheelValue;        // -1 (full left) .. 1 (full right)
extern uint16_t gBrake4096;                   // written by SampleBrake
extern uint16_t gClutch4096;                  // written by SampleClutch
// 0..4, or 255 while a pad or generic joystick holds gear_reverse.
extern uint8_t gGearSelection;
// 1 automatic, 0 manual; set by the select screens.
extern uint16_t gAutoTransmission;
extern uint32_t gSwitchWord0;
extern uint32_t gSwitchWord1;
extern std::atomic<uint32_t> LampBits;

// At every game reset, before any other call here: the wheel filter back to 0
// and gInputManager set to the registered manager.
void ResetCabinetInputs();
// Every simulation tick: the active device's pedals and wheel into the words
// above. Does nothing before ResetCabinetInputs.
void SampleCabinetInputs();
// gBrake4096 from gBrakeValue; returns it.
int SampleBrake();
// gClutch4096 from gClutchValue; returns it.
int SampleClutch();
// gGearSelection from the active device: the lowest held gear1..gear4 of a
// wheel in H-shifter use (0 when none), else the device's gear.
void ReadGearSelection();
// The local car's gear request into gearOut (4 with the automatic gearbox,
// 0xFFFF while gear_reverse is held in either) and gAutoTransmission into
// autoOut when given; returns the clutch in 4096 form (0 with the automatic).
uint16_t GetPlayerGear(uint16_t* gearOut, int16_t* autoOut);
// Mode 2 reads both switch words; other modes do nothing.
void ReadSwitches(int16_t mode);
[[nodiscard]] uint32_t ReadSwitchWord0();
[[nodiscard]] uint32_t ReadSwitchWord1();
// A non-negative argument lights its lamps, a negative one keeps only the lamps
// set in it. Naming lamp 0x100 (lighting it, or a mask without it) sets every
// controller LED on or off, whether the lamp changed or not. Returns the word.
uint32_t SetLamps(int32_t bits);

// What the game reads of the controls: the active device of gInputManager
// unless a test puts its own source in.
class ControlSource
{
public:
    [[nodiscard]] virtual ControlBits Held() const = 0;
    [[nodiscard]] virtual ControlBits Pressed() const = 0;
    [[nodiscard]] virtual ControlBits Released() const = 0;
    // What ReadGearSelection takes as the selected gear.
    [[nodiscard]] virtual uint8_t Gear() const = 0;

protected:
    ~ControlSource() = default;
};
// Null returns to the active device.
void SetControlSource(const ControlSource* source);

// The active device holds a control of mask, pressed one this frame or
// released one this frame; false before ResetCabinetInputs.
[[nodiscard]] bool IsControlHeld(ControlBits mask);
[[nodiscard]] bool IsControlPressed(ControlBits mask);
[[nodiscard]] bool IsControlReleased(ControlBits mask);

// Everything back to the state at program start (for tests).
void ResetCabinetInputState();

} // namespace cvn
