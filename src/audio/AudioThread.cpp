/*
 * Builds, runs and destroys the audio engine on one thread, while the constructor waits until the
 * engine is ready or has failed. The loop runs pending handlers under the shared mutex until a
 * stop is requested.
 */
#include "audio/AudioThread.h"

#include "audio/AudioEngine.h"

#include <spdlog/spdlog.h>

#include <memory>

namespace cvn {

AudioThread::AudioThread(AssetFolder& assets, AudioCommandDispatcher& dispatcher,
                         AudioThreadOptions options)
    : assets_(assets), dispatcher_(dispatcher), options_(std::move(options))
{
    thread_.Start();
    // Polls every kReadyPoll. On failure the thread is joined before its exception is rethrown
    // here.
    while (!ready_.load(std::memory_order_acquire)) {
        if (failed_.load(std::memory_order_acquire)) {
            thread_.Stop();
            std::rethrow_exception(startupFailure_);
        }
        std::this_thread::sleep_for(kReadyPoll);
    }
}

AudioThread::~AudioThread()
{
    Stop();
}

bool AudioThread::WithEngine(const std::function<void(AudioEngine&)>& inspect)
{
    // inspect runs with the mutex held, so no handler runs meanwhile. It is not called before
    // startup finishes or after the loop ends.
    std::lock_guard lock(mutex_);
    if (engine_ == nullptr) {
        return false;
    }
    inspect(*engine_);
    return true;
}

void AudioThread::ThreadLoop(std::stop_token stop)
{
    std::unique_ptr<AudioEngine> engine;
    try {
        spdlog::info("Initializing audio...");
        ThreadClock& clock = options_.clock != nullptr ? *options_.clock : SystemThreadClock();
        engine = std::make_unique<AudioEngine>(assets_, dispatcher_, AudioWakeSignal{mutex_, wake_},
                                               clock);
        // onReady sees the engine before engine_ publishes it. If onReady throws, the catch
        // destroys the engine after this lock has been released.
        std::lock_guard lock(mutex_);
        if (options_.onReady) {
            options_.onReady(*engine);
        }
        engine_ = engine.get();
    } catch (...) {
        engine.reset();
        startupFailure_ = std::current_exception();
        failed_.store(true, std::memory_order_release);
        return;
    }
    ready_.store(true, std::memory_order_release);
    spdlog::info("Audio initialized!");
    RunHandlers(*engine, stop);
    {
        std::lock_guard lock(mutex_);
        engine_ = nullptr;
    }
    // The loop holds no lock here: stopping the output and the tick timer
    // waits for their callbacks, which take the mutex.
    engine.reset();
}

void AudioThread::RunHandlers(AudioEngine& engine, std::stop_token stop)
{
    while (!stop.stop_requested()) {
        std::unique_lock lock(mutex_);
        // A stop request wakes the wait too.
        if (!wake_.wait(lock, stop, [&] { return engine.registry.AnyPending(); })) {
            return;
        }
        engine.registry.RunNext();
    }
}

} // namespace cvn
