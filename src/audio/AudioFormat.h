#pragma once
// The output's fixed format: 22050 frames a second in blocks of 64.

#include <cstddef>
#include <cstdint>

namespace cvn {

inline constexpr int kAudioSampleRate = 22050;
inline constexpr std::size_t kAudioBlockFrames = 64;
inline constexpr std::size_t kStereoChannels = 2;
inline constexpr std::size_t kQuadChannels = 4;
inline constexpr std::size_t kStereoBlockFloats = kAudioBlockFrames * kStereoChannels;
inline constexpr std::size_t kQuadBlockFloats = kAudioBlockFrames * kQuadChannels;
// One block's duration: the period as a double and the whole nanoseconds the
// output schedule advances by.
inline constexpr double kBlockPeriodNs =
    static_cast<double>(kAudioBlockFrames) * 1e9 / static_cast<double>(kAudioSampleRate);
inline constexpr int64_t kBlockStepNs = 2902494;

} // namespace cvn
