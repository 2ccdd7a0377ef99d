#pragma once
// The SDL audio device and the output thread that paces the whole engine:
// every 64 frames of 22050 Hz it mixes one block from the channels' rendered
// samples, queues it to the device as stereo floats and calls the block
// callback, which wakes the output handler to render the next block. The
// schedule is absolute: a late block does not move the later ones.

#include "audio/AudioFormat.h"
#include "core/StoppableThread.h"
#include "core/ThreadClock.h"

#include <cstdint>
#include <functional>
#include <span>

namespace cvn {

class AudioMixerState;
class SoundMixer;

class AudioOutput
{
public:
    using BlockCallback = std::function<void()>;

    AudioOutput(AudioMixerState& state, SoundMixer& mixer,
                ThreadClock& clock = SystemThreadClock());
    ~AudioOutput();
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    // Opens the default device (paused) and starts the output thread; throws
    // std::runtime_error with SDL's message when the device does not open.
    void Open();
    void Unpause();
    void Pause();
    // Stops the thread and closes the device; nothing when not open.
    void Close();
    // Drops the audio the device still holds.
    void ClearQueued();

    // Mixes one block into 128 stereo floats, then calls the block callback.
    void RenderBlock(std::span<float, kStereoBlockFloats> target);
    // Set before Open.
    void SetBlockCallback(BlockCallback callback) { callback_ = std::move(callback); }

    uint32_t DeviceId() const { return device_; }
    static constexpr uint8_t kChannelCount = kStereoChannels;

private:
    void ThreadLoop(std::stop_token stop);

    AudioMixerState& state_;
    SoundMixer& mixer_;
    ThreadClock& clock_;
    BlockCallback callback_;
    uint32_t device_ = 0;
    // Last: it stops before the members its loop reads go.
    StoppableThread thread_{[this](std::stop_token stop) {
        ThreadLoop(stop);
    }};
};

} // namespace cvn
