/*
 * Applies control sub-commands to the shared mixer state and resets the engine's parts in a fixed
 * order.
 */
#include "audio/AudioControl.h"

#include "audio/AudioMixerState.h"
#include "audio/AudioOutput.h"
#include "audio/AudioTickTimer.h"
#include "audio/CarSounds.h"
#include "audio/MusicSequencer.h"
#include "audio/SoundEffects.h"
#include "audio/SoundMixer.h"
#include "audio/VoiceControl.h"

namespace cvn {

void AudioControl::Handle(const AudioCommand& command)
{
    AudioMixerState& state = parts_.mixerState;
    switch (command.code) {
    case control_command::kSecondaryVolume:
        // Each setting is a single relaxed atomic store, with no ordering against any other state.
        state.secondaryVolumeIndex.store(command.args[0], std::memory_order_relaxed);
        break;
    case control_command::kMainVolume:
        state.mainVolumeIndex.store(command.args[0], std::memory_order_relaxed);
        break;
    case control_command::kResetAll:
        // Only this command silences the reverb; a direct call to ResetAll leaves it sounding.
        state.reverb.Silence();
        ResetAll();
        break;
    case control_command::kThresholdOff:
        state.priorityThreshold.store(0, std::memory_order_relaxed);
        break;
    case control_command::kThresholdHigh:
        state.priorityThreshold.store(kHighVolumeThreshold, std::memory_order_relaxed);
        break;
    default:
        break;
    }
}

void AudioControl::ResetAll()
{
    // The tick is paused first so it cannot wake the music, car and effect handlers while they are
    // being reset, and it is resumed last.
    parts_.tickTimer.Pause();
    parts_.output.ClearQueued();
    parts_.sequencer.Reset();
    parts_.effects.Reset();
    parts_.carSounds.Reset();
    parts_.voices.Reset();
    // Takes the mixer lock: the output thread may be mixing.
    parts_.mixer.Reset();
    parts_.tickTimer.Resume();
}

} // namespace cvn
