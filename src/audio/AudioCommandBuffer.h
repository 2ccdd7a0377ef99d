#pragma once
// One audio handler's queue of commands: a ring of 32 that the game threads
// push to and the audio thread drains. When it is full the oldest command is
// overwritten, so a sender never waits for the audio side.

#include "audio/AudioCommand.h"

#include <array>
#include <cstdint>
#include <optional>
#include <shared_mutex>

namespace cvn {

class AudioCommandBuffer
{
public:
    static constexpr std::size_t kCapacity = 32;

    explicit AudioCommandBuffer(uint8_t handlerId) : handlerId_(handlerId) {}
    // A copy is a new, empty buffer for the same handler.
    AudioCommandBuffer(const AudioCommandBuffer& other) : handlerId_(other.handlerId_) {}
    AudioCommandBuffer& operator=(const AudioCommandBuffer&) = delete;

    uint8_t HandlerId() const { return handlerId_; }

    void Push(const AudioCommand& command);
    // The oldest command; nothing when the ring is empty.
    std::optional<AudioCommand> Pop();
    bool NotEmpty() const;
    void Clear();

private:
    const uint8_t handlerId_;
    mutable std::shared_mutex lock_;
    std::array<AudioCommand, kCapacity> ring_{};
    std::size_t read_ = 0;
    std::size_t write_ = 0;
    std::size_t count_ = 0;
};

} // namespace cvn
