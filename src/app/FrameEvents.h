#pragma once
// The main loop's event step: quit and Escape end the loop, Alt+Return switches
// between windowed and full screen, everything else goes to the input devices,
// and the quit control held on the active device ends the loop too. The frame
// in which the loop is told to end is still completed.

#include "core/DisplayConfig.h"

#include <SDL.h>

namespace cvn {

class FrameEventHandler
{
public:
    virtual ~FrameEventHandler() = default;
    virtual void SwitchFullScreen() = 0;
    virtual void Forward(SDL_Event& event) = 0;
    virtual bool QuitHeld() = 0;
};

// Polls every pending event; false when the loop must end after this frame.
bool PollFrameEvents(FrameEventHandler& handler);

// The mode Alt+Return switches to: windowed from either full screen mode,
// exclusive full screen from either windowed mode.
DisplayMode ToggledDisplayMode(DisplayMode current);

} // namespace cvn
