#pragma once
// The sound board's 145 effect definitions, one per effect sub-command.

#include <array>
#include <cstdint>

namespace cvn {

enum class EffectType : uint8_t
{
    Start = 0,
    Positional = 1,
    Listener = 5,
    StopEffect = 10,
    StopByKey = 11,
    StopAll = 12,
    StartWithArguments = 13,
    // Does nothing as a command; the car sounds take its sample and level.
    CarLayer = 15,
    LoopedUpdate = 16,
};

struct EffectDefinition
{
    uint8_t type = 0;
    // Sample descriptor; for a stop effect, the effect it stops.
    int32_t sample = 0;
    // Kept to 8 bits by SetLevel.
    int32_t level = 0;
    // Kept to 9 bits by the voice.
    uint32_t pan = 0;
    uint32_t priority = 0;

    EffectType Type() const { return static_cast<EffectType>(type); }
};

inline constexpr std::size_t kEffectCount = 145;

extern const std::array<EffectDefinition, kEffectCount> kEffectDefinitions;

} // namespace cvn
