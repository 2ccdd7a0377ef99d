#pragma once
// The audio engine's thread. It builds the engine, reports ready and then runs
// the handlers one at a time, each under the audio mutex, whenever one has
// been woken. The constructor returns once the engine runs; an exception that
// ends the engine's start-up (a missing audio ROM, a device that does not
// open) is rethrown by the constructor instead.

#include "core/ThreadClock.h"

#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

namespace cvn {

class AssetFolder;
class AudioCommandDispatcher;
class AudioEngine;

struct AudioThreadOptions
{
    // The tick timer's and the output's time; the system clock when null.
    ThreadClock* clock = nullptr;
    // Runs once on the audio thread, under the audio mutex, when the engine is
    // built and before the constructor returns (tests reach the engine here).
    std::function<void(AudioEngine&)> onReady;
};

class AudioThread
{
public:
    AudioThread(AssetFolder& assets, AudioCommandDispatcher& dispatcher,
                AudioThreadOptions options = {});
    ~AudioThread();
    AudioThread(const AudioThread&) = delete;
    AudioThread& operator=(const AudioThread&) = delete;

    // Ends the loop, stops the engine and joins; nothing when not running.
    void Stop();
    bool IsRunning() const { return running_.load(std::memory_order_relaxed); }

private:
    void Start();
    void ThreadLoop();
    void RunHandlers(AudioEngine& engine);

    static constexpr std::chrono::milliseconds kReadyPoll{10};

    AssetFolder& assets_;
    AudioCommandDispatcher& dispatcher_;
    AudioThreadOptions options_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::atomic<bool> running_{false};
    std::atomic<bool> ready_{false};
    std::atomic<bool> failed_{false};
    // Written by the audio thread before it sets failed_.
    std::exception_ptr startupFailure_;
    std::thread thread_;
};

} // namespace cvn
