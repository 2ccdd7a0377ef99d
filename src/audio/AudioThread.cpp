#include "audio/AudioThread.h"

#include "audio/AudioEngine.h"

#include <spdlog/spdlog.h>

#include <memory>

namespace cvn {

AudioThread::AudioThread(AssetFolder& assets, AudioCommandDispatcher& dispatcher,
                         AudioThreadOptions options)
    : assets_(assets), dispatcher_(dispatcher), options_(std::move(options))
{
    Start();
    while (!ready_.load(std::memory_order_acquire)) {
        if (failed_.load(std::memory_order_acquire)) {
            thread_.join();
            running_.store(false);
            std::rethrow_exception(startupFailure_);
        }
        std::this_thread::sleep_for(kReadyPoll);
    }
}

AudioThread::~AudioThread()
{
    Stop();
}

void AudioThread::Start()
{
    if (running_.exchange(true)) {
        return;
    }
    thread_ = std::thread(&AudioThread::ThreadLoop, this);
}

void AudioThread::Stop()
{
    running_.store(false);
    {
        // Taken so that the wake-up cannot fall between the loop's test and its wait.
        std::lock_guard lock(mutex_);
    }
    wake_.notify_all();
    if (thread_.joinable()) {
        thread_.join();
    }
}

void AudioThread::ThreadLoop()
{
    std::unique_ptr<AudioEngine> engine;
    try {
        spdlog::info("Initializing audio...");
        ThreadClock& clock = options_.clock != nullptr ? *options_.clock : SystemThreadClock();
        engine = std::make_unique<AudioEngine>(assets_, dispatcher_, AudioWakeSignal{mutex_, wake_},
                                               clock);
        if (options_.onReady) {
            std::lock_guard lock(mutex_);
            options_.onReady(*engine);
        }
    } catch (...) {
        engine.reset();
        startupFailure_ = std::current_exception();
        failed_.store(true, std::memory_order_release);
        return;
    }
    ready_.store(true, std::memory_order_release);
    spdlog::info("Audio initialized!");
    RunHandlers(*engine);
    // The loop holds no lock here: stopping the output and the tick timer
    // waits for their callbacks, which take the mutex.
    engine.reset();
}

void AudioThread::RunHandlers(AudioEngine& engine)
{
    while (running_.load(std::memory_order_relaxed)) {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [&] {
            return !running_.load(std::memory_order_relaxed) || engine.registry.AnyPending();
        });
        if (!running_.load(std::memory_order_relaxed)) {
            return;
        }
        engine.registry.RunNext();
    }
}

} // namespace cvn
