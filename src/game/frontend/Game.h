#pragma once
// The game's start-up and its per-frame update on the main thread.

namespace cvn {

class GameHost;

// Once, before the first frame: resets the game clock and every game module,
// starts the clock thread and takes the settings from the configuration.
void InitGame(GameHost& host);

// Once per frame, holding the simulation mutex for the whole update.
void UpdateGame(GameHost& host);

} // namespace cvn
