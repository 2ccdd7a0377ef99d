#pragma once
// Handler 6, the sound effects: plain and looped samples, keyed sounds placed
// in the world, looped sounds whose pitch and level the game drives, the
// stops, and the listener update that re-places every positional sound
// (attenuation, pan angle, Doppler pitch). The car sounds start their other
// cars' engines here through StartPositional.
//
// Kept from the arcade: a stop only asks the voice to stop (the slot is freed
// at a listener update once the voice has gone quiet), a looped update with a
// key above 64 is dropped, and the Doppler factor uses the board's 1.3252 and
// the 512-step cosine.

#include "audio/AudioCommand.h"
#include "audio/EffectDefinitions.h"
#include "audio/QueuedCommandHandler.h"
#include "audio/SoundSlots.h"

#include <cstdint>

namespace cvn {

class AudioRom;

struct SoundListener
{
    float x = 0.0f;
    float z = 0.0f;
    float speed = 0.0f;
    // 512 steps per turn: the Doppler heading, and the angle taken off every pan.
    int32_t heading = 0;
    int32_t panHeading = 0;
};

// Effect 7's row: the sample and level of other cars' engines.
inline constexpr std::size_t kCarEngineEffect = 7;

class SoundEffects
{
public:
    SoundEffects(const AudioRom& rom, VoiceControlPool& voices);

    // The listener at 0, every slot free.
    void Reset();
    // One effect sub-command; handler is this engine's own (for its extra
    // runs), defaultHandler the output handler.
    void Handle(const AudioCommand& command, AudioHandler& handler,
                const AudioHandler& defaultHandler);
    // A keyed positional start or update for the car sounds. keyWord is
    // key·128 + level scale; pitch in 1/4096; speed as the game sends it;
    // the parameter word's low byte goes to parameter A, the next 7 bits to B.
    void StartPositional(std::size_t effect, uint16_t keyWord, float x, float z, int32_t heading,
                         int32_t pitch, int32_t speed, uint16_t parameterWord);

    const SoundListener& Listener() const { return listener_; }
    SoundSlotList& Slots() { return slots_; }

private:
    void StartPlain(int32_t effect, SlotKind kind, int32_t level, uint32_t pan);
    void StartPositionalEffect(int32_t effect, const AudioCommand& command);
    void UpdateLooped(int32_t effect, const AudioCommand& command);
    void SetListener(const AudioCommand& command);
    void StopEffect(int32_t effect);
    void StopKey(int32_t key);
    void StopAll();
    void UpdateSlots();
    void UpdatePosition(SoundSlot& slot);
    // Starts the slot's voice on the definition's sample, at its base note.
    void StartVoice(VoiceControl& voice, const EffectDefinition& def, int32_t level) const;
    float InverseRadius(int32_t sample) const;
    bool Loops(int32_t sample) const;

    const AudioRom& rom_;
    VoiceControlPool& voices_;
    SoundSlotList slots_;
    SoundListener listener_;
};

class SoundEffectHandler final : public QueuedCommandHandler
{
public:
    SoundEffectHandler(const AudioRom& rom, VoiceControlPool& voices);

    void Start(AudioCommandDispatcher& dispatcher) override;
    SoundEffects& Effects() { return effects_; }

protected:
    void Handle(const AudioCommand& command, AudioHandler& defaultHandler) override;

private:
    SoundEffects effects_;
};

} // namespace cvn
