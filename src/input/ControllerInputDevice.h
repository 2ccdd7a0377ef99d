#pragma once
// A device SDL knows as a game controller: SDL's standard buttons and axes,
// bound by a GamepadMapping. Its LED, when it has one, shows the cabinet's
// LED lamp.

#include "input/InputDevice.h"

#include <memory>

namespace cvn {

class ControllerInputDevice final : public InputDevice
{
public:
    // Takes over the open controller.
    ControllerInputDevice(Config& config, std::string_view name, SDL_GameController* controller);
    // Writes the mapping back into the configuration, then closes the controller.
    ~ControllerInputDevice() override;

    bool HandleEvent(const SDL_Event& event) override;
    void SetLed(uint8_t red, uint8_t green, uint8_t blue) override;
    // 255 while gear_reverse is held.
    uint8_t GetGear() const override;

private:
    struct ControllerCloser
    {
        void operator()(SDL_GameController* controller) const
        {
            SDL_GameControllerClose(controller);
        }
    };

    void Open();

    std::unique_ptr<SDL_GameController, ControllerCloser> controller_;
    GamepadMapping mapping_;
};

} // namespace cvn
