#pragma once
// The audio engine's thread. Until the engine is part of the build it starts
// nothing and is ready at once.

#include "audio/AudioCommandDispatcher.h"

namespace cvn {

class AudioThread
{
public:
    explicit AudioThread(AudioCommandDispatcher& dispatcher);
    ~AudioThread();
    AudioThread(const AudioThread&) = delete;
    AudioThread& operator=(const AudioThread&) = delete;

    void Stop();

private:
    AudioCommandDispatcher& dispatcher_;
};

} // namespace cvn
