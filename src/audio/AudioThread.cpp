#include "audio/AudioThread.h"

namespace cvn {

AudioThread::AudioThread(AssetFolder& assets, AudioCommandDispatcher& dispatcher)
    : assets_(assets), dispatcher_(dispatcher)
{
}

AudioThread::~AudioThread() = default;

void AudioThread::Stop() {}

} // namespace cvn
