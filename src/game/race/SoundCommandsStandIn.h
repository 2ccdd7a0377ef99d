#pragma once
// STAND-IN for the game's sound command layer (SendSoundCommand) until the
// audio side provides it; the real header replaces this include. It records
// the words the race sends so tests can see them.

#include <cstdint>
#include <vector>

namespace cvn {

// Sends one 16-bit sound command word; 0 when sent.
int SendSoundCommand(std::uint16_t word);

std::vector<std::uint16_t>& SentSoundCommands();

} // namespace cvn
