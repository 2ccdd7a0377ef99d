#pragma once
// Handler 4, the audio control: the main and secondary mix volumes, the
// priority threshold that decides which voices get the main volume, and the
// reset of the whole engine that the game sends before every new screen or
// race. It has no state of its own.

#include "audio/QueuedCommandHandler.h"

namespace cvn {

class AudioMixerState;
class AudioOutput;
class AudioTickTimer;
class CarSounds;
class MusicSequencer;
class SoundEffects;
class SoundMixer;
class VoiceControlPool;

// The engine parts the control handler drives.
struct AudioControlParts
{
    AudioMixerState& mixerState;
    AudioTickTimer& tickTimer;
    AudioOutput& output;
    VoiceControlPool& voices;
    SoundMixer& mixer;
    MusicSequencer& sequencer;
    SoundEffects& effects;
    CarSounds& carSounds;
};

namespace control_command {
inline constexpr uint16_t kSecondaryVolume = 0;
inline constexpr uint16_t kMainVolume = 2;
inline constexpr uint16_t kResetAll = 20;
inline constexpr uint16_t kThresholdOff = 21;
inline constexpr uint16_t kThresholdHigh = 22;
} // namespace control_command

inline constexpr uint32_t kHighVolumeThreshold = 250;

class AudioControl
{
public:
    explicit AudioControl(AudioControlParts parts) : parts_(parts) {}

    void Handle(const AudioCommand& command);
    // Stops everything: the tick paused, the queued output dropped, every
    // engine, voice and channel reset, the tick restarted from 0. Volumes,
    // threshold and reverb preset stay.
    void ResetAll();

private:
    AudioControlParts parts_;
};

class AudioControlHandler final : public QueuedCommandHandler
{
public:
    explicit AudioControlHandler(AudioControlParts parts)
        : QueuedCommandHandler(kAudioControlHandlerId), control_(parts)
    {
    }

protected:
    void Handle(const AudioCommand& command, AudioHandler&) override { control_.Handle(command); }

private:
    AudioControl control_;
};

} // namespace cvn
