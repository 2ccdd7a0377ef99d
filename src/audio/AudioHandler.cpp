/*
 * Consumes one run at the end of a handler's run; the idle handler's run does nothing else.
 */
#include "audio/AudioHandler.h"

#include "audio/AudioCommand.h"

namespace cvn {

void AudioHandler::ConsumeRun()
{
    // Extra runs go first. With one wake and one extra run, the wake survives, so the handler
    // stays pending and runs again.
    uint32_t extra = extraRunCount_.load(std::memory_order_relaxed);
    while (extra != 0) {
        if (extraRunCount_.compare_exchange_weak(extra, extra - 1, std::memory_order_relaxed)) {
            return;
        }
    }
    // A failed weak exchange reloads the count and retries; when both counts are zero, nothing
    // changes.
    uint32_t wakes = wakeCount_.load(std::memory_order_relaxed);
    while (wakes != 0 &&
           !wakeCount_.compare_exchange_weak(wakes, wakes - 1, std::memory_order_relaxed)) {
    }
}

IdleAudioHandler::IdleAudioHandler() : AudioHandler(kIdleAudioHandlerId) {}

void IdleAudioHandler::Start(AudioCommandDispatcher&) {}

void IdleAudioHandler::Run(AudioHandler&)
{
    ConsumeRun();
}

void IdleAudioHandler::Stop() {}

} // namespace cvn
