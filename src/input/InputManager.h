#pragma once
// The input devices and the control word the game reads. Until the devices are
// part of the build, no device is known and no control is ever held.

#include "core/Config.h"

#include <SDL.h>

#include <cstdint>

namespace cvn {

inline constexpr uint32_t kControlQuit = 0x800;

class InputManager
{
public:
    explicit InputManager(Config* config);
    ~InputManager();
    InputManager(const InputManager&) = delete;
    InputManager& operator=(const InputManager&) = delete;

    // Start of a main-loop frame, before its events.
    void BeginFrame();
    void HandleEvent(SDL_Event& event);
    // True when any of the control bits is held on the active device.
    bool IsHeld(uint32_t bits) const;

private:
    Config* config_;
};

} // namespace cvn
