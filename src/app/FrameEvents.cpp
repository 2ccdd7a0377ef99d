/*
 * Implements the per-frame event pump and the display-mode toggle it triggers through the handler.
 */
#include "app/FrameEvents.h"

namespace cvn {

DisplayMode ToggledDisplayMode(DisplayMode current)
{
    // Either full-screen mode maps to windowed, and every other mode maps to
    // DisplayModeFullScreenWindowed. For example, DisplayModeWindowed gives
    // DisplayModeFullScreenWindowed.
    return current == DisplayModeFullScreen || current == DisplayModeFullScreenWindowed
               ? DisplayModeWindowed
               : DisplayModeFullScreenWindowed;
}

bool PollFrameEvents(FrameEventHandler& handler)
{
    bool running = true;
    SDL_Event event;
    // Every pending event is drained before returning, even after a quit, so nothing is left
    // queued for the next frame.
    while (SDL_PollEvent(&event) != 0) {
        const bool keyDown = event.type == SDL_KEYDOWN;
        // Quit and Escape are not forwarded to the input devices.
        if (event.type == SDL_QUIT || (keyDown && event.key.keysym.sym == SDLK_ESCAPE)) {
            running = false;
        } else if (keyDown && event.key.keysym.sym == SDLK_RETURN &&
                   (event.key.keysym.mod & (KMOD_LALT | KMOD_RALT)) != 0) {
            handler.SwitchFullScreen();
        } else {
            handler.Forward(event);
        }
        // The quit control is checked after each event, so a held quit binding also ends the loop.
        if (handler.QuitHeld()) {
            running = false;
        }
    }
    return running;
}

} // namespace cvn
