// The two-line reverb and the volume curve of the mix.
#include "audio/Reverb.h"
#include "audio/AudioFormat.h"
#include "audio/VolumeTable.h"

#include <gtest/gtest.h>

#include <array>

namespace cvn {
namespace {

using QuadBlock = std::array<float, kQuadBlockFloats>;

// Preset 12: both lines 4 long, input gain 0.8, A->A 0.1115723, B->A -6.1e-05,
// B->B -0.3984375, A->B 0.6374512, decay step 5e-05.
constexpr float kAToA = 0.1115723f;
constexpr float kBToA = -6.1e-05f;
constexpr float kBToB = -0.3984375f;
constexpr float kAToB = 0.6374512f;
constexpr float kInput = 0.8f;

TEST(Reverb, FeedsFloatsOneAndThreeThroughBothLines)
{
    Reverb reverb;
    reverb.Select(12);
    QuadBlock block{};
    // With four floats to a frame, index 16 is frame 4 and index 32 is frame 8: one and two line
    // lengths after the impulse.
    block[1] = 1.0f;
    reverb.Process(block);
    // Wet levels glide 1% toward their targets (1.0 at first) once a block.
    const float wet = 0.01f;
    const float a4 = kInput;
    const float b4 = kInput;
    EXPECT_EQ(block[0], 0.0f);
    EXPECT_EQ(block[1], 1.0f) << "the first frame reads clean lines";
    // Floats 0 and 2 carry line A and floats 1 and 3 carry line B, each scaled by the wet level.
    EXPECT_FLOAT_EQ(block[16 + 0], wet * a4);
    EXPECT_FLOAT_EQ(block[16 + 1], wet * b4);
    EXPECT_FLOAT_EQ(block[16 + 2], wet * a4);
    EXPECT_FLOAT_EQ(block[16 + 3], wet * b4);
    // Frame 4 fed the lines its dry floats 1 and 3 (both 0), not the wet ones,
    // and each line took the other's value from before either was written.
    const float a8 = kAToA * a4 + kBToA * b4;
    const float b8 = kBToB * b4 + kAToB * a4;
    EXPECT_FLOAT_EQ(block[32 + 0], wet * a8);
    EXPECT_FLOAT_EQ(block[32 + 1], wet * b8);
    EXPECT_FLOAT_EQ(block[32 + 2], wet * a8);
    EXPECT_FLOAT_EQ(block[32 + 3], wet * b8);
}

TEST(Reverb, QuietBlocksFadeItOutAndALoudOneBringsItBack)
{
    Reverb reverb;
    reverb.Select(1);
    QuadBlock quiet{};
    for (int block = 1; block <= 3; ++block) {
        reverb.Process(quiet);
        const ReverbLevels levels = reverb.Levels();
        EXPECT_EQ(levels.activity, 1 + block);
        // Each quiet block lowers the gain by 64 · 5e-05 = 0.0032, giving 0.9968, 0.9936 and
        // 0.9904, while activity counts up from the 1 set by Select.
        EXPECT_FLOAT_EQ(levels.gain, 1.0f - static_cast<float>(block) * 64.0f * 5e-05f);
    }
    // After 403 quiet blocks the unclamped gain would be 1 - 1.2896, which is below zero.
    for (int block = 0; block < 400; ++block) {
        reverb.Process(quiet);
    }
    EXPECT_EQ(reverb.Levels().gain, 0.0f) << "never below 0";
    QuadBlock loud{};
    loud[1] = 0.4f;
    // Floats 1 and 5 are float 1 of frames 0 and 1. A block this loud resets activity to 1 and the
    // gain to 1.0.
    loud[5] = 0.4f;
    reverb.Process(loud);
    EXPECT_EQ(reverb.Levels().activity, 1);
    EXPECT_EQ(reverb.Levels().gain, 1.0f);
}

TEST(Reverb, ResetAndSelect)
{
    Reverb reverb;
    reverb.Select(3);
    EXPECT_EQ(reverb.Levels().preset, 3);
    reverb.Select(13);
    EXPECT_EQ(reverb.Levels().preset, 3) << "an unknown preset changes nothing";
    reverb.SetWetTargets(0.5f, 0.25f);
    QuadBlock quiet{};
    reverb.Process(quiet);
    // One block moves each wet level 1% of the way from 0 to its target: 0.5 · 0.01 and 0.25 ·
    // 0.01.
    EXPECT_FLOAT_EQ(reverb.Levels().wet1, 0.005f);
    EXPECT_FLOAT_EQ(reverb.Levels().wet2, 0.0025f);
    const float gain = reverb.Levels().gain;
    reverb.Reset();
    ReverbLevels levels = reverb.Levels();
    EXPECT_EQ(levels.preset, 0);
    EXPECT_EQ(levels.activity, 0);
    EXPECT_EQ(levels.wet1, 0.0f);
    EXPECT_EQ(levels.target2, 0.0f);
    EXPECT_EQ(levels.gain, gain) << "the gain stays";
    QuadBlock block{};
    block[1] = 1.0f;
    // With no preset chosen, the dry float passes through unchanged.
    reverb.Process(block);
    EXPECT_EQ(block[1], 1.0f);
    EXPECT_EQ(reverb.Levels().activity, 0) << "off until a preset is chosen";
    reverb.Select(2);
    EXPECT_EQ(reverb.Levels().activity, 1);
    reverb.Select(0);
    EXPECT_EQ(reverb.Levels().activity, 0);
}

TEST(VolumeCurve, PassesTheKnownPointsAndRisesToTwo)
{
    const std::array<float, kVolumeTableSize>& v = VolumeTable();
    // Two points are stated through lower entries: 191 is 0.25 plus v[126] and 253 is 1.5 plus
    // v[64]. Every check uses EXPECT_EQ, so the table must match each literal exactly.
    const std::pair<std::size_t, float> known[] = {
        {0, 0.0f},       {1, 0.001412f},        {2, 0.002829f},   {7, 0.01f},
        {8, 0.011451f},  {16, 0.023277f},       {30, 0.044955f},  {32, 0.048161f},
        {64, 0.103759f}, {96, 0.169518f},       {120, 0.228134f}, {127, 0.247193f},
        {128, 0.25f},    {191, 0.25f + v[126]}, {192, 0.5f},      {224, 0.75f},
        {240, 1.0f},     {248, 1.25f},          {252, 1.5f},      {253, 1.5f + v[64]},
        {254, 1.75f},    {255, 2.0f},
    };
    for (auto [index, value] : known) {
        EXPECT_EQ(v[index], value) << index;
    }
    // Strictly increasing, from 0 at index 0 to 2.0 at index 255.
    for (std::size_t i = 1; i < v.size(); ++i) {
        EXPECT_GT(v[i], v[i - 1]) << i;
    }
}

} // namespace
} // namespace cvn
