#include "audio/AudioThread.h"

namespace cvn {

AudioThread::AudioThread(AudioCommandDispatcher& dispatcher) : dispatcher_(dispatcher) {}

AudioThread::~AudioThread() = default;

void AudioThread::Stop() {}

} // namespace cvn
