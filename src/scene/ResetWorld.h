#pragma once
// Back to an empty world: the game reset and every change of the world's
// behaviour table start from here.

namespace cvn {

class GameHost;

// The game reset passes its host; the scene changes pass none.
void ResetWorld(GameHost* host = nullptr);

} // namespace cvn
