#pragma once
// The audio engine's thread. It builds the engine, reports ready and then runs
// the handlers one at a time, each under the audio mutex, whenever one has
// been woken. The constructor returns once the engine runs; an exception that
// ends the engine's start-up (a missing audio ROM, a device that does not
// open) is rethrown by the constructor instead.

#include "core/StoppableThread.h"
#include "core/ThreadClock.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>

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
    void Stop() { thread_.Stop(); }
    bool IsRunning() const { return thread_.IsRunning(); }
    // Calls inspect on the caller's thread under the audio mutex, so between
    // two handler runs; false, without calling it, when no engine runs. Tests
    // wait here for what the engine has done rather than for the clock.
    bool WithEngine(const std::function<void(AudioEngine&)>& inspect);

private:
    void ThreadLoop(std::stop_token stop);
    void RunHandlers(AudioEngine& engine, std::stop_token stop);

    static constexpr std::chrono::milliseconds kReadyPoll{10};

    AssetFolder& assets_;
    AudioCommandDispatcher& dispatcher_;
    AudioThreadOptions options_;
    std::mutex mutex_;
    // Also woken by a stop request.
    std::condition_variable_any wake_;
    // Under mutex_: the running engine, null before it is ready and once it stops.
    AudioEngine* engine_ = nullptr;
    std::atomic<bool> ready_{false};
    std::atomic<bool> failed_{false};
    // Written by the audio thread before it sets failed_.
    std::exception_ptr startupFailure_;
    // Last: it stops before the members its loop reads go.
    StoppableThread thread_{[this](std::stop_token stop) {
        ThreadLoop(stop);
    }};
};

} // namespace cvn
