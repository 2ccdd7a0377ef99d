/*
 * Opens an SDL device fed by SDL_QueueAudio and runs a thread that mixes and queues one 64-frame
 * block per period. Four-channel mixes are folded down to the device's stereo.
 */
#include "audio/AudioOutput.h"

#include "audio/AudioMixerState.h"
#include "audio/OutputPacing.h"
#include "audio/SoundMixer.h"

#include <SDL.h>
#include <spdlog/spdlog.h>

#include <array>
#include <stdexcept>

namespace cvn {
namespace {

// The device buffer is requested in frames: four of the engine's blocks.
constexpr uint16_t kDeviceBufferFrames = 256;
// Each queued block is 128 floats of 4 bytes, so 512 bytes.
constexpr uint32_t kBlockBytes = kStereoBlockFloats * sizeof(float);
// Mixed levels (16-bit range) to the device's -1..1.
constexpr float kSampleScale = 1.0f / 32767.0f;
// Each output side takes its front channel at 0.55 and its rear at 0.45.
constexpr float kFrontShare = 0.55f * kSampleScale;
constexpr float kRearShare = 0.45f * kSampleScale;

} // namespace

AudioOutput::AudioOutput(AudioMixerState& state, SoundMixer& mixer, ThreadClock& clock)
    : state_(state), mixer_(mixer), clock_(clock)
{
}

AudioOutput::~AudioOutput()
{
    Close();
}

void AudioOutput::Open()
{
    const char* driver = SDL_GetCurrentAudioDriver();
    spdlog::info("SDL: Using \"{}\" audio driver...", driver != nullptr ? driver : "");
    SDL_AudioSpec desired{};
    desired.freq = kAudioSampleRate;
    desired.format = AUDIO_F32LSB;
    desired.channels = kChannelCount;
    desired.samples = kDeviceBufferFrames;
    SDL_AudioSpec obtained{};
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &desired, &obtained, 0);
    if (device == 0) {
        const std::string error = SDL_GetError();
        spdlog::error("SDL: An error occurred while opening an audio device. Error: {}", error);
        throw std::runtime_error(error);
    }
    device_ = device;
    // The thread starts only once device_ holds the open device it queues to.
    thread_.Start();
}

void AudioOutput::Unpause()
{
    if (device_ != 0) {
        SDL_PauseAudioDevice(device_, 0);
    }
}

void AudioOutput::Pause()
{
    if (device_ != 0) {
        SDL_PauseAudioDevice(device_, 1);
    }
}

void AudioOutput::Close()
{
    // The thread stops first, so no block is queued to a closed device.
    thread_.Stop();
    if (device_ != 0) {
        SDL_CloseAudioDevice(device_);
        device_ = 0;
    }
}

void AudioOutput::ClearQueued()
{
    if (device_ != 0) {
        SDL_ClearQueuedAudio(device_);
    }
}

void AudioOutput::RenderBlock(std::span<float, kStereoBlockFloats> target)
{
    if (state_.fourChannel.load(std::memory_order_relaxed)) {
        std::array<float, kQuadBlockFloats> quad;
        mixer_.MixQuad(quad);
        for (std::size_t i = 0; i < kAudioBlockFrames; ++i) {
            const float* q = &quad[kQuadChannels * i];
            // Left takes 0.55 of quad channel 2 and 0.45 of channel 1; right takes 0.55 of channel
            // 0 and 0.45 of channel 3. All four at 32767 give 1.0.
            target[kStereoChannels * i] = kFrontShare * q[2] + kRearShare * q[1];
            target[kStereoChannels * i + 1] = kFrontShare * q[0] + kRearShare * q[3];
        }
    } else {
        std::array<float, kStereoBlockFloats> stereo;
        mixer_.MixStereo(stereo);
        for (std::size_t i = 0; i < kStereoBlockFloats; ++i) {
            target[i] = stereo[i] * kSampleScale;
        }
    }
    // The callback runs on the output thread, after the block is mixed.
    if (callback_) {
        callback_();
    }
}

void AudioOutput::ThreadLoop(std::stop_token stop)
{
    // Due times are the first start plus whole steps of 2902494 ns, so a slow block does not push
    // later ones back. Each step is about 0.33 ns shorter than the exact 64/22050 s period.
    int64_t blockStart = clock_.NowNs();
    double share = kInitialOutputSleepShare;
    std::array<float, kStereoBlockFloats> block;
    while (!stop.stop_requested()) {
        share = PaceOutputBlock(clock_, blockStart, share);
        block.fill(0.0f);
        RenderBlock(block);
        // A failed queue only loses this block.
        (void)SDL_QueueAudio(device_, block.data(), kBlockBytes);
        blockStart += kBlockStepNs;
    }
}

} // namespace cvn
