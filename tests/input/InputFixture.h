#pragma once
// An input manager over SDL's virtual joysticks, with its own configuration
// file and simulation mutex, and the game's input words reset around each test.

#include "core/Config.h"
#include "input/CabinetInputs.h"
#include "input/InputManager.h"
#include "input/VirtualJoysticks.h"
#include "input/WheelPosition.h"

#include "support/FakeDisplays.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <mutex>

namespace cvn::test {

// The default wheel bindings: buttons and axes of a wheel-and-pedals joystick.
inline constexpr uint8_t kWheelClutchAxis = 1;
inline constexpr uint8_t kWheelAcceleratorAxis = 2;
inline constexpr uint8_t kWheelReverse = 2;
inline constexpr uint8_t kWheelGearUp = 4;
inline constexpr uint8_t kWheelGearDown = 5;
inline constexpr uint8_t kWheelRadio = 10;
inline constexpr uint8_t kWheelGear2 = 13;
inline constexpr uint8_t kWheelGear3 = 14;

class InputFixture : public testing::Test
{
protected:
    InputFixture()
    {
        ResetCabinetInputState();
        ResetWheelSelectorState();
    }
    ~InputFixture() override
    {
        ResetCabinetInputState();
        ResetWheelSelectorState();
    }

    void Send(const SDL_Event& event) { manager.HandleEvent(event); }
    const InputDevice& Active() const { return manager.ActiveDevice(); }
    // Counts the log lines holding text.
    size_t LogCount(const std::string& text) const
    {
        const std::string all = log.Text();
        size_t count = 0;
        for (size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + 1)) {
            ++count;
        }
        return count;
    }

    SdlJoysticks sdl;
    TempDir temp;
    FakeDisplays displays{OneHdDisplay()};
    LogCapture log;
    Config config{temp / "corvane.toml"};
    std::mutex simulationMutex;
    InputManager manager{&config, simulationMutex, temp / "no-gamecontrollerdb.txt"};
};

} // namespace cvn::test
