/*
 * Resets the mix-wide volume settings and turns a volume index into the table's float.
 */
#include "audio/AudioMixerState.h"

#include "audio/VolumeTable.h"

#include <algorithm>

namespace cvn {

void AudioMixerState::ResetVolumes()
{
    mainVolumeIndex.store(kDefaultMainVolumeIndex, std::memory_order_relaxed);
    secondaryVolumeIndex.store(kDefaultSecondaryVolumeIndex, std::memory_order_relaxed);
    priorityThreshold.store(0, std::memory_order_relaxed);
}

float AudioMixerState::Volume(int32_t index)
{
    const int32_t last = static_cast<int32_t>(kVolumeTableSize) - 1;
    // Clamping keeps any index inside the table: -5 reads entry 0, and an index past the end reads
    // the last entry.
    return VolumeTable()[static_cast<std::size_t>(std::clamp(index, 0, last))];
}

} // namespace cvn
