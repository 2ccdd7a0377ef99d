#pragma once
// Carries the game's sound commands to the audio engine. Until the engine is
// part of the build there is nothing to carry them to.

namespace cvn {

class AudioCommandDispatcher
{
public:
    AudioCommandDispatcher();
    ~AudioCommandDispatcher();
    AudioCommandDispatcher(const AudioCommandDispatcher&) = delete;
    AudioCommandDispatcher& operator=(const AudioCommandDispatcher&) = delete;

    // The one dispatcher; null before its constructor and after its destructor.
    static AudioCommandDispatcher* Get();
};

} // namespace cvn
