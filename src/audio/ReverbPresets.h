#pragma once
// The twelve reverb settings of the sound board, numbered 1..12.

#include <cstdint>

namespace cvn {

struct ReverbPreset
{
    int32_t lengthA;
    int32_t lengthB;
    float aToA;
    float bToA;
    float bToB;
    float aToB;
    float inputGain;
    float wetScale2;
    float wetScale1;
    float decayStep;
};

inline constexpr int kReverbPresetCount = 12;
inline constexpr int32_t kReverbLineALength = 2048;
inline constexpr int32_t kReverbLineBLength = 1024;

// Preset 1..12; null for any other number.
[[nodiscard]] const ReverbPreset* FindReverbPreset(int number);

} // namespace cvn
