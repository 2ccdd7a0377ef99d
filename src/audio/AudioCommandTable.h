#pragma once
// The sound board's command table: for each of the 256 sound words (by their
// low 8 bits) the handler that plays it, how many argument words follow and
// the handler's own sub-command.

#include <cstdint>

namespace cvn {

struct AudioCommandEntry
{
    uint8_t handler = 0;
    uint8_t argCount = 0;
    uint8_t subCommand = 0;
};

inline constexpr uint16_t kSoundWordFlag = 0x8000;
inline constexpr uint16_t kAudioCommandCount = 256;

[[nodiscard]] const AudioCommandEntry& LookupAudioCommand(uint8_t index);

} // namespace cvn
