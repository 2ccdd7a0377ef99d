#pragma once
// One sound command on its way from the game to an audio handler.

#include <array>
#include <cstdint>

namespace cvn {

inline constexpr std::size_t kMaxAudioCommandArgs = 8;

struct AudioCommand
{
    // The game's sound word; in a handler's queue, the handler's sub-command.
    uint16_t code = 0;
    std::array<uint16_t, kMaxAudioCommandArgs> args{};
    uint8_t argCount = 0;
};

// Handler ids, as the command table and the handler registry know them.
inline constexpr uint8_t kAudioOutputHandlerId = 1;
inline constexpr uint8_t kIdleAudioHandlerId = 2;
inline constexpr uint8_t kAudioControlHandlerId = 4;
inline constexpr uint8_t kSoundEffectHandlerId = 6;
inline constexpr uint8_t kMusicHandlerId = 7;
inline constexpr uint8_t kCarSoundHandlerId = 9;

} // namespace cvn
