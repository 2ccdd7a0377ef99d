#pragma once
// Handler 1, the default handler: woken after every output block, it applies
// the voices' changes and renders the channels' next 64 samples. Its start
// opens the device and its stop closes it. It takes no commands.

#include "audio/AudioHandler.h"

namespace cvn {

class AudioMixerState;
class AudioOutput;
class SoundMixer;

class AudioOutputHandler final : public AudioHandler
{
public:
    AudioOutputHandler(AudioMixerState& state, SoundMixer& mixer, AudioOutput& output);

    void Start(AudioCommandDispatcher& dispatcher) override;
    void Run(AudioHandler& defaultHandler) override;
    void Stop() override;

private:
    AudioMixerState& state_;
    SoundMixer& mixer_;
    AudioOutput& output_;
};

} // namespace cvn
