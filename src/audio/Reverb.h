#pragma once
// The four-channel mix's reverb: two cross-fed delay lines fed by quad floats
// 1 and 3, whose wet output goes back into all four. It fades out by itself
// after quiet blocks and comes back at full strength with the first loud one.
//
// The audio thread selects presets and wet targets while the output thread
// runs Process; one lock keeps the two apart.

#include "audio/ReverbPresets.h"

#include <array>
#include <cstdint>
#include <mutex>
#include <span>

namespace cvn {

// The reverb's state, as tests and the car sounds read it.
struct ReverbLevels
{
    int preset = 0;
    int32_t activity = 0;
    float wet1 = 0.0f;
    float wet2 = 0.0f;
    float target1 = 1.0f;
    float target2 = 1.0f;
    float gain = 1.0f;
};

class Reverb
{
public:
    // No preset, activity 0, wet levels and targets 0; the gain stays.
    void Reset();
    // 0: off. 1..12: the preset on clean lines. Other numbers change nothing.
    void Select(int preset);
    // Activity 0: no wet signal until the next preset is selected; the
    // preset number stays.
    void Silence();
    void SetWetTargets(float target1, float target2);
    ReverbLevels Levels() const;

    // Adds the wet signal to a block of frames of four floats, when active.
    void Process(std::span<float> quadFrames);

private:
    mutable std::mutex lock_;
    const ReverbPreset* preset_ = nullptr;
    int presetNumber_ = 0;
    int32_t activity_ = 0;
    std::array<float, kReverbLineALength> lineA_{};
    std::array<float, kReverbLineBLength> lineB_{};
    std::size_t positionA_ = 0;
    std::size_t positionB_ = 0;
    float wet1_ = 0.0f;
    float wet2_ = 0.0f;
    float target1_ = 1.0f;
    float target2_ = 1.0f;
    float gain_ = 1.0f;
};

} // namespace cvn
