#pragma once
// The game's start-up, its reset and its per-frame update on the main thread.

namespace cvn {

class GameHost;

// Once, before the first frame: resets the game clock and every game module,
// starts the clock thread and takes the settings from the configuration.
void InitGame(GameHost& host);

// Every game module back to its start, in a fixed order, and attract mode.
void ResetGame(GameHost* host);

// Once per frame, holding the simulation mutex for the whole update: the mode
// machine's frame, then the frame counter. An exception leaves the update
// with the mutex free.
void UpdateGame(GameHost& host);

// Once, after the last frame and while the scene is still up: lets go of what
// the game holds in it (a movie still playing keeps a blit and a texture), so
// that nothing is left for the exit handlers, which run after the scene's own
// globals are gone.
void EndGame();

} // namespace cvn
