#pragma once
// The audio engine's thread. Until the engine is part of the build it starts
// nothing and is ready at once.

#include "assets/AssetFolder.h"
#include "audio/AudioCommandDispatcher.h"

namespace cvn {

class AudioThread
{
public:
    AudioThread(AssetFolder& assets, AudioCommandDispatcher& dispatcher);
    ~AudioThread();
    AudioThread(const AudioThread&) = delete;
    AudioThread& operator=(const AudioThread&) = delete;

    void Stop();

private:
    AssetFolder& assets_;
    AudioCommandDispatcher& dispatcher_;
};

} // namespace cvn
