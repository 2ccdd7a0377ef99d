/*
 * Ties handler 1 to the output. Start resets the mix settings and opens the device, each run
 * applies the voices, and stop pauses and closes the device.
 */
#include "audio/AudioOutputHandler.h"

#include "audio/AudioCommand.h"
#include "audio/AudioMixerState.h"
#include "audio/AudioOutput.h"
#include "audio/SoundMixer.h"

namespace cvn {

AudioOutputHandler::AudioOutputHandler(AudioMixerState& state, SoundMixer& mixer,
                                       AudioOutput& output)
    : AudioHandler(kAudioOutputHandlerId), state_(state), mixer_(mixer), output_(output)
{
}

void AudioOutputHandler::Start(AudioCommandDispatcher&)
{
    // Settings are reset before Open, so the output thread's first block mixes with the defaults.
    state_.reverb.Reset();
    state_.ResetVolumes();
    output_.Open();
    output_.Unpause();
}

void AudioOutputHandler::Run(AudioHandler&)
{
    mixer_.ApplyVoices();
    ConsumeRun();
}

void AudioOutputHandler::Stop()
{
    output_.Pause();
    output_.Close();
}

} // namespace cvn
