/*
 * Implements the handler's ring under a shared mutex, with every change taken exclusively.
 */
#include "audio/AudioCommandBuffer.h"

#include <mutex>

namespace cvn {

void AudioCommandBuffer::Push(const AudioCommand& command)
{
    std::unique_lock lock(lock_);
    ring_[write_] = command;
    write_ = (write_ + 1) % kCapacity;
    // When the ring is full the write has just replaced the oldest entry, so the read index moves
    // to write_ and the count stays at 32.
    if (count_ == kCapacity) {
        read_ = write_;
    } else {
        ++count_;
    }
}

std::optional<AudioCommand> AudioCommandBuffer::Pop()
{
    std::unique_lock lock(lock_);
    if (count_ == 0) {
        return std::nullopt;
    }
    const AudioCommand command = ring_[read_];
    read_ = (read_ + 1) % kCapacity;
    --count_;
    return command;
}

bool AudioCommandBuffer::NotEmpty() const
{
    std::shared_lock lock(lock_);
    return count_ != 0;
}

void AudioCommandBuffer::Clear()
{
    std::unique_lock lock(lock_);
    // Entries are left in place; resetting the indices makes them unreachable.
    read_ = write_ = count_ = 0;
}

} // namespace cvn
