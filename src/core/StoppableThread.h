#pragma once
// A thread that runs one loop until it is asked to stop. The timing threads and
// the engine's worker threads share it: Start and Stop may come in any order
// and any number of times, and a Stop before any Start does nothing.

#include "platform/ThreadName.h"

#include <functional>
#include <stop_token>
#include <string>
#include <thread>

namespace cvn {

class StoppableThread
{
public:
    // The loop runs until its stop token says stop.
    using Loop = std::function<void(std::stop_token)>;

    // name: the thread's name for debuggers and /proc (15 bytes are kept).
    explicit StoppableThread(Loop loop, std::string name = {})
        : loop_(std::move(loop)), name_(std::move(name))
    {
    }
    ~StoppableThread() { Stop(); }
    StoppableThread(const StoppableThread&) = delete;
    StoppableThread& operator=(const StoppableThread&) = delete;

    // Does nothing when running.
    void Start()
    {
        if (!thread_.joinable()) {
            thread_ = std::jthread([this](std::stop_token stop) {
                if (!name_.empty()) {
                    SetCurrentThreadName(name_);
                }
                loop_(std::move(stop));
            });
        }
    }

    // Asks the loop to stop and waits for it; does nothing when not running.
    void Stop()
    {
        if (thread_.joinable()) {
            thread_.request_stop();
            thread_.join();
        }
    }

    bool IsRunning() const { return thread_.joinable(); }

private:
    Loop loop_;
    std::string name_;
    std::jthread thread_;
};

} // namespace cvn
