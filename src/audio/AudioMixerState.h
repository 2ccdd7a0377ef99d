#pragma once
// The mix-wide settings: the main and secondary volume indices, the priority
// threshold below which a channel mixes at the secondary volume, the channel
// layout and the reverb. The control handler writes them on the audio thread
// while the output thread mixes; a change shows from the next block.

#include "audio/Reverb.h"

#include <atomic>
#include <cstdint>

namespace cvn {

inline constexpr int32_t kDefaultMainVolumeIndex = 120;
inline constexpr int32_t kDefaultSecondaryVolumeIndex = 30;

class AudioMixerState
{
public:
    // Main 120, secondary 30, threshold 0.
    void ResetVolumes();
    // The volume table's entry; indices outside 0..255 read the nearest end.
    static float Volume(int32_t index);

    std::atomic<int32_t> mainVolumeIndex{kDefaultMainVolumeIndex};
    std::atomic<int32_t> secondaryVolumeIndex{kDefaultSecondaryVolumeIndex};
    std::atomic<uint32_t> priorityThreshold{0};
    // Four channels with reverb; otherwise plain stereo.
    std::atomic<bool> fourChannel{false};
    Reverb reverb;
};

} // namespace cvn
