#pragma once
// The music handler's 69 commands: which sequence each starts (with its parts'
// program addresses, priorities and channel lists) or stops, or which sound
// register it sets.

#include <array>
#include <cstdint>
#include <span>

namespace cvn {

struct MusicPart
{
    uint32_t address = 0;
    uint8_t priority = 0;
    uint8_t channel = 0;
};

enum class MusicCommandType : uint8_t
{
    None = 0,
    SetRegister = 1,
    Stop = 5,
    Start = 8,
};

struct MusicCommand
{
    MusicCommandType type = MusicCommandType::None;
    // Start: 255 (0 would refuse a sequence already playing); stop: the
    // sequence it stops; register: the value.
    uint8_t argument = 0;
    uint8_t sequence = 0;
    uint32_t soundRegister = 0;
    std::span<const MusicPart> parts;
};

inline constexpr std::size_t kMusicCommandCount = 69;
// The start argument that lets a sequence restart while it plays.
inline constexpr uint8_t kRestartAllowed = 255;

extern const std::array<MusicCommand, kMusicCommandCount> kMusicCommands;

} // namespace cvn
