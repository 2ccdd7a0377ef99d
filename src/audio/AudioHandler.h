#pragma once
// An audio handler: one part of the audio engine that the audio thread runs
// when it has been woken (by a command, an output block or a 4 ms tick).
// Wakes are counted; every Run ends by consuming one run, an extra run
// before a wake, so a handler that asked for extra runs stays pending.

#include <atomic>
#include <cstdint>

namespace cvn {

class AudioCommandBuffer;
class AudioCommandDispatcher;

class AudioHandler
{
public:
    explicit AudioHandler(uint8_t id) : id_(id) {}
    virtual ~AudioHandler() = default;
    AudioHandler(const AudioHandler&) = delete;
    AudioHandler& operator=(const AudioHandler&) = delete;

    // Registers the handler's command buffer, if it has one, and resets its engine.
    virtual void Start(AudioCommandDispatcher& dispatcher) = 0;
    // Does the handler's work; the default handler is the output handler.
    virtual void Run(AudioHandler& defaultHandler) = 0;
    virtual void Stop() = 0;

    uint8_t Id() const { return id_; }
    // Notifiers call this while they hold the audio thread's mutex.
    void Wake() { wakeCount_.fetch_add(1, std::memory_order_relaxed); }
    void AddExtraRun() { extraRunCount_.fetch_add(1, std::memory_order_relaxed); }
    bool IsPending() const { return wakeCount_.load(std::memory_order_relaxed) != 0; }
    uint32_t WakeCount() const { return wakeCount_.load(std::memory_order_relaxed); }
    uint32_t ExtraRunCount() const { return extraRunCount_.load(std::memory_order_relaxed); }
    // The end of every run.
    void ConsumeRun();

protected:
    AudioCommandBuffer* buffer_ = nullptr;

private:
    const uint8_t id_;
    std::atomic<uint32_t> wakeCount_{0};
    std::atomic<uint32_t> extraRunCount_{0};
};

// Handler 2: registered, never woken, does nothing.
class IdleAudioHandler final : public AudioHandler
{
public:
    IdleAudioHandler();
    void Start(AudioCommandDispatcher& dispatcher) override;
    void Run(AudioHandler& defaultHandler) override;
    void Stop() override;
};

} // namespace cvn
