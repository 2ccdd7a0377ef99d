/*
 * Holds the twelve reverb presets in a constant table and checks at compile time that every delay
 * length fits the fixed line arrays. FindReverbPreset maps a preset number to its entry, or to
 * null if the number is out of range.
 */
#include "audio/ReverbPresets.h"

#include <array>

namespace cvn {
namespace {

// Entries run in preset order from 1 to 12, with fields in the order ReverbPreset declares them.
constexpr std::array<ReverbPreset, kReverbPresetCount> kPresets = {{
    {1440, 798, 0.7171021f, -0.2350464f, 0.5736694f, 0.2868652f, 0.85f, -0.45f, -0.45f, 5e-05f},
    {1511, 166, 0.1115723f, -6.1e-05f, -0.3984375f, 0.6374512f, 0.8f, -0.45f, -0.45f, 5e-05f},
    {960, 963, -0.3303833f, 0.9202271f, -0.4820557f, -0.7927856f, 0.85f, -0.45f, -0.45f, 5e-05f},
    {1279, 282, -0.4822388f, 0.4382324f, 0.6772461f, 0.8047485f, 0.8f, -0.45f, -0.45f, 5e-05f},
    {581, 578, -0.1712646f, -0.1954956f, 0.796814f, 0.015625f, 0.8f, -0.4f, -0.4f, 5e-05f},
    {2027, 257, -0.2828361f, 0.1992188f, 0.6772461f, 0.7171021f, 0.85f, -0.45f, -0.45f, 7e-05f},
    {2001, 457, -0.4660645f, -0.2509766f, 0.5498047f, -0.3545532f, 0.85f, -0.45f, -0.45f, 5e-05f},
    {870, 172, -0.5059204f, -0.2111206f, 0.6374512f, -0.6094971f, 0.75f, -0.45f, -0.45f, 3e-05f},
    {1855, 784, -0.3226929f, -0.7051392f, -0.2191162f, 0.352732f, 0.75f, -0.45f, -0.45f, 3e-05f},
    {911, 158, 0.1115723f, -6.1e-05f, -0.3984375f, 0.6374512f, 0.85f, -0.45f, -0.45f, 0.0001f},
    {1851, 789, 0.1115723f, -0.010061f, -0.3984375f, 0.2374512f, 0.75f, 0.45f, 0.45f, 3e-05f},
    {4, 4, 0.1115723f, -6.1e-05f, -0.3984375f, 0.6374512f, 0.8f, -0.4f, -0.4f, 5e-05f},
}};

// Evaluated at compile time, so a preset with a zero or oversized length cannot build. That keeps
// Reverb::Process's modulo by each length non-zero and its positions inside the arrays.
constexpr bool LinesFit()
{
    for (const ReverbPreset& preset : kPresets) {
        if (preset.lengthA <= 0 || preset.lengthA > kReverbLineALength || preset.lengthB <= 0 ||
            preset.lengthB > kReverbLineBLength) {
            return false;
        }
    }
    return true;
}
static_assert(LinesFit(), "every preset fits the delay lines");

} // namespace

const ReverbPreset* FindReverbPreset(int number)
{
    // Preset 0 and negative numbers fall here too, and Reverb::Select handles 0 itself.
    if (number < 1 || number > kReverbPresetCount) {
        return nullptr;
    }
    // Numbers are 1-based: preset 1 is entry 0.
    return &kPresets[static_cast<std::size_t>(number - 1)];
}

} // namespace cvn
