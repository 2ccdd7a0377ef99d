#pragma once
// Handler 9, the car sounds: the viewed car's engine as up to four looped
// layers whose pitch follows the rpm and whose levels follow rpm and load,
// the engines of other cars as keyed positional sounds (through the effects
// engine), and the reverb's preset and wet levels.
//
// Kept from the arcade: a stopped engine's layer voices stay taken until the
// next reset of the engine, and the key table of other cars only empties at a
// reset (an eighth car gets no engine sound until then).

#include "audio/EngineSoundTables.h"
#include "audio/QueuedCommandHandler.h"

#include <array>
#include <cstdint>

namespace cvn {

class AudioMixerState;
class AudioRom;
class SoundEffects;
class VoiceControlPool;
struct VoiceControl;

inline constexpr std::size_t kCarSoundKeyCount = 7;
inline constexpr int32_t kNoCarSoundKey = -1;
inline constexpr int32_t kEngineRunning = 6;
inline constexpr int32_t kEngineLoadMin = -80;
inline constexpr int32_t kEngineLoadMax = 399;
inline constexpr int32_t kEngineRpmMax = 9999;

struct EngineLayer
{
    float volume = 0.0f;
    float pitch = 0.0f;
    VoiceControl* voice = nullptr;
};

struct EngineSound
{
    int32_t state = 0;
    // -1: none yet.
    int32_t descriptor = -1;
    int32_t load = 0;
    int32_t rpm = 0;
    std::array<EngineLayer, kEngineLayerCount> layers{};
};

class CarSounds
{
public:
    CarSounds(const AudioRom& rom, AudioMixerState& mixerState, VoiceControlPool& voices,
              SoundEffects& effects);

    // Engine off, key table free.
    void Reset();
    void Handle(const AudioCommand& command, AudioHandler& handler,
                const AudioHandler& defaultHandler);

    const EngineSound& Engine() const { return engine_; }
    const std::array<int32_t, kCarSoundKeyCount>& Keys() const { return keys_; }

private:
    void StopEngine();
    void UpdateEngine(std::size_t descriptor, uint16_t rpm, uint16_t load);
    float LayerLevel(const EngineSoundDescriptor& desc, std::size_t layer) const;
    void OtherCar(const AudioCommand& command);
    void SetWetLevels(int16_t level2, int16_t level1);

    const AudioRom& rom_;
    AudioMixerState& mixerState_;
    VoiceControlPool& voices_;
    SoundEffects& effects_;
    EngineSound engine_;
    std::array<int32_t, kCarSoundKeyCount> keys_{};
};

class CarSoundHandler final : public QueuedCommandHandler
{
public:
    CarSoundHandler(const AudioRom& rom, AudioMixerState& mixerState, VoiceControlPool& voices,
                    SoundEffects& effects);

    void Start(AudioCommandDispatcher& dispatcher) override;
    CarSounds& Sounds() { return sounds_; }

protected:
    void Handle(const AudioCommand& command, AudioHandler& defaultHandler) override;

private:
    CarSounds sounds_;
};

} // namespace cvn
