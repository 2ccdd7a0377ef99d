/*
 * Runs the reverb under one mutex. Select clears both delay lines and points at a preset, and
 * SetWetTargets sets the levels the wet gains glide toward. Process mixes the lines into each
 * frame, writes new line values, and then updates activity and gain from how loud the block's
 * input was. Activity starts at 1 and counts the quiet blocks since the last loud one, while gain
 * drops by a preset step per quiet block until a loud block brings both back.
 */
#include "audio/Reverb.h"

#include "audio/AudioFormat.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace cvn {
namespace {

constexpr float kWetGlide = 0.01f;
constexpr float kQuietSum = 0.6f;
constexpr float kDecayStepsPerBlock = 64.0f;

// A line that took an infinity or NaN would ring with it for good.
float LineValue(float value)
{
    return std::isfinite(value) ? value : 0.0f;
}

} // namespace

void Reverb::Reset()
{
    std::lock_guard lock(lock_);
    preset_ = nullptr;
    presetNumber_ = 0;
    activity_ = 0;
    wet1_ = wet2_ = target1_ = target2_ = 0.0f;
}

void Reverb::Select(int preset)
{
    std::lock_guard lock(lock_);
    if (preset == 0) {
        preset_ = nullptr;
        presetNumber_ = 0;
        activity_ = 0;
        return;
    }
    const ReverbPreset* found = FindReverbPreset(preset);
    if (found == nullptr) {
        return;
    }
    // Lines and positions are cleared so a newly selected preset never rings with the previous
    // one's contents.
    lineA_.fill(0.0f);
    lineB_.fill(0.0f);
    positionA_ = positionB_ = 0;
    preset_ = found;
    presetNumber_ = preset;
    activity_ = 1;
}

void Reverb::Silence()
{
    std::lock_guard lock(lock_);
    activity_ = 0;
}

void Reverb::SetWetTargets(float target1, float target2)
{
    std::lock_guard lock(lock_);
    target1_ = target1;
    target2_ = target2;
}

ReverbLevels Reverb::Levels() const
{
    std::lock_guard lock(lock_);
    return {presetNumber_, activity_, wet1_, wet2_, target1_, target2_, gain_};
}

void Reverb::Process(std::span<float> quadFrames)
{
    std::lock_guard lock(lock_);
    if (activity_ == 0 || preset_ == nullptr) {
        return;
    }
    const ReverbPreset& p = *preset_;
    // The wet levels move 1% of the remaining distance each block: from 0 toward a target of 1
    // they reach 0.01, then 0.0199.
    wet1_ += (target1_ - wet1_) * kWetGlide;
    wet2_ += (target2_ - wet2_) * kWetGlide;
    const auto lengthA = static_cast<std::size_t>(p.lengthA);
    const auto lengthB = static_cast<std::size_t>(p.lengthB);
    float inputSum = 0.0f;
    // Steps four floats per frame, and a trailing partial frame is left untouched.
    for (std::size_t f = 0; f + kQuadChannels <= quadFrames.size(); f += kQuadChannels) {
        float* q = &quadFrames[f];
        // Both lines are read, and the dry floats 1 and 3 kept, before anything is written.
        const float a = lineA_[positionA_];
        const float b = lineB_[positionB_];
        const float r1 = q[1];
        const float r3 = q[3];
        // Line A feeds floats 0 and 2 and line B feeds 1 and 3, with the two wet levels crossed
        // between the pairs.
        q[0] += wet1_ * gain_ * a;
        q[1] += wet2_ * gain_ * b;
        q[2] += wet2_ * gain_ * a;
        q[3] += wet1_ * gain_ * b;
        const float s = r1 + r3;
        // Each line takes back its own output and the other line's output, plus the dry input sum.
        lineA_[positionA_] = LineValue(p.aToA * a + p.inputGain * s + p.bToA * b);
        lineB_[positionB_] = LineValue(p.bToB * b + p.inputGain * s + p.aToB * a);
        // Wraps at the preset's lengths, which LinesFit keeps between 1 and each array's size.
        positionA_ = (positionA_ + 1) % lengthA;
        positionB_ = (positionB_ + 1) % lengthB;
        inputSum += std::fabs(s);
    }
    // A block whose summed absolute input stays under 0.6 counts as quiet. With a decayStep of
    // 5e-05, gain falls by 0.0032 per quiet block and reaches 0 after about 313 blocks.
    if (inputSum < kQuietSum) {
        // Saturates rather than wrapping during very long silences.
        if (activity_ < std::numeric_limits<int32_t>::max()) {
            ++activity_;
        }
        gain_ = std::max(0.0f, gain_ - kDecayStepsPerBlock * p.decayStep);
    } else {
        activity_ = 1;
        gain_ = 1.0f;
    }
}

} // namespace cvn
