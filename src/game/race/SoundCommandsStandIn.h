#pragma once
// STAND-IN for the game's sound command layer (SendSoundCommand) until the
// audio side provides it; the real header replaces this include. It records
// the words the race sends so tests can see them.

#include <cstdint>
#include <vector>

namespace cvn {

// The engine sound of the race's car choice (0..3).
extern std::uint16_t gEngineSoundIndex;

// Sends one 16-bit sound command word; 0 when sent.
int SendSoundCommand(std::uint16_t word);
// A word with two arguments; only the word is recorded.
int SendSoundCommand2(std::uint16_t word, std::int32_t first, std::int32_t second);

std::vector<std::uint16_t>& SentSoundCommands();

} // namespace cvn
