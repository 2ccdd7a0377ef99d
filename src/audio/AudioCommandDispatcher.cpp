/*
 * Keeps a process-wide pointer to the live dispatcher and routes sound words from any thread.
 * SendCommand checks a word against the command table, replaces its code with the handler's
 * sub-command, pushes it into that handler's buffer and then calls the notify callback. Buffers
 * are appended under registerMutex_ and published through an atomic count, which lets FindBuffer
 * run without the mutex. SetNotify swaps the callback under an exclusive lock while senders call
 * it under a shared one.
 */
#include "audio/AudioCommandDispatcher.h"

#include "audio/AudioCommandTable.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <stdexcept>
#include <utility>

namespace cvn {
namespace {

std::atomic<AudioCommandDispatcher*> gDispatcher{nullptr};

// Strips the 0x8000 flag so the remainder can be checked against the 256 entries; 0x8105, for
// example, leaves 0x105, which is rejected.
constexpr uint16_t kWordIndexMask = 0x7FFF;

} // namespace

AudioCommandDispatcher::AudioCommandDispatcher()
{
    gDispatcher.store(this);
}

AudioCommandDispatcher::~AudioCommandDispatcher()
{
    // Cleared first so Get stops handing out the pointer; SetNotify then waits for any running
    // callback to finish.
    gDispatcher.store(nullptr);
    SetNotify({});
}

AudioCommandDispatcher* AudioCommandDispatcher::Get()
{
    return gDispatcher.load();
}

AudioCommandBuffer* AudioCommandDispatcher::RegisterHandler(uint8_t handlerId)
{
    std::lock_guard lock(registerMutex_);
    // A repeated id gets its existing buffer back instead of a new slot, so kMaxBuffers counts
    // distinct ids only.
    if (AudioCommandBuffer* buffer = FindBuffer(handlerId)) {
        buffer->Clear();
        return buffer;
    }
    // Relaxed is enough here, because only holders of registerMutex_ ever write the count.
    const std::size_t count = bufferCount_.load(std::memory_order_relaxed);
    if (count == kMaxBuffers) {
        throw std::runtime_error(
            fmt::format("No room for the command buffer of audio handler ID: {:d}", handlerId));
    }
    buffers_[count] = std::make_unique<AudioCommandBuffer>(handlerId);
    // Publishes the filled slot to senders that read the count.
    bufferCount_.store(count + 1, std::memory_order_release);
    return buffers_[count].get();
}

AudioCommandBuffer* AudioCommandDispatcher::FindBuffer(uint8_t handlerId) const
{
    const std::size_t count = bufferCount_.load(std::memory_order_acquire);
    for (std::size_t i = 0; i < count; ++i) {
        if (buffers_[i]->HandlerId() == handlerId) {
            return buffers_[i].get();
        }
    }
    return nullptr;
}

void AudioCommandDispatcher::Send(uint16_t word)
{
    SendCommand(AudioCommand{.code = word});
}

void AudioCommandDispatcher::SendCommand(const AudioCommand& command)
{
    if ((command.code & kSoundWordFlag) == 0 ||
        (command.code & kWordIndexMask) >= kAudioCommandCount) {
        spdlog::error("Error: Received unexpected command value 0x{:04X}", command.code);
        return;
    }
    // The cast keeps the low 8 bits; the check above has already put them below 256 and confirmed
    // the flag.
    const AudioCommandEntry& entry = LookupAudioCommand(static_cast<uint8_t>(command.code));
    if (command.argCount != entry.argCount) {
        spdlog::error("Error: Received command value 0x{:04X} with mismatched number of "
                      "arguments. Expected {:d} but got {:d}",
                      command.code, entry.argCount, command.argCount);
        return;
    }
    AudioCommandBuffer* buffer = FindBuffer(entry.handler);
    if (buffer == nullptr) {
        throw std::runtime_error(fmt::format(
            "Attempted to find command buffer for unregistered handler ID: {:d}", entry.handler));
    }
    // The queued copy carries the handler's sub-command, while args and argCount travel unchanged
    // and the caller's word stays as it was.
    AudioCommand queued = command;
    queued.code = entry.subCommand;
    buffer->Push(queued);

    // Outside the ring's lock; the shared lock only keeps SetNotify from
    // destroying the callback while it runs.
    std::shared_lock lock(notifyMutex_);
    if (notify_) {
        notify_(entry.handler);
    }
}

void AudioCommandDispatcher::SetNotify(NotifyCallback callback)
{
    NotifyCallback old;
    {
        std::unique_lock lock(notifyMutex_);
        // The old callback moves into old and is destroyed only after the lock is released, so its
        // destructor never runs while notifyMutex_ is held.
        old = std::exchange(notify_, std::move(callback));
    }
}

} // namespace cvn
