#pragma once
// The one door from the game threads to the audio engine: checks each sound
// word against the command table, queues it for its handler and tells the
// audio thread through the notify callback.
//
// Buffers are registered while the audio engine starts and are never moved or
// removed, so handlers keep pointers to them and senders find them without a
// lock. A handler that registers again (a new audio thread on the same
// dispatcher) gets its old buffer back, emptied.

#include "audio/AudioCommand.h"
#include "audio/AudioCommandBuffer.h"

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>

namespace cvn {

class AudioCommandDispatcher
{
public:
    using NotifyCallback = std::function<void(uint8_t handlerId)>;
    static constexpr std::size_t kMaxBuffers = 15;

    AudioCommandDispatcher();
    ~AudioCommandDispatcher();
    AudioCommandDispatcher(const AudioCommandDispatcher&) = delete;
    AudioCommandDispatcher& operator=(const AudioCommandDispatcher&) = delete;

    // The one dispatcher; null before its constructor and after its destructor.
    static AudioCommandDispatcher* Get();

    // The handler's buffer, new or (for an id seen before) emptied. Throws
    // std::runtime_error when all buffers are taken.
    AudioCommandBuffer* RegisterHandler(uint8_t handlerId);
    // Null when no buffer has that id.
    AudioCommandBuffer* FindBuffer(uint8_t handlerId) const;

    void Send(uint16_t word);
    // A bad word or argument count is logged and dropped. A handler without a
    // buffer throws std::runtime_error.
    void SendCommand(const AudioCommand& command);

    // Replaces the callback; waits until no call of the old one is running.
    void SetNotify(NotifyCallback callback);

private:
    std::array<std::unique_ptr<AudioCommandBuffer>, kMaxBuffers> buffers_;
    std::atomic<std::size_t> bufferCount_{0};
    std::mutex registerMutex_;
    mutable std::shared_mutex notifyMutex_;
    NotifyCallback notify_;
};

} // namespace cvn
