#pragma once
// Where things are in the sound processor's memory, as the four audio ROM
// files fill it: audio.u62 (low 16 bits) and audio.u61 (high 16 bits) give
// 0xD00000..0xDFFFFF, audio.u53 and audio.u49 give 0xE00000..0xEFFFFF.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace cvn {

inline constexpr uint32_t kAudioImageBase = 0xD00000;
inline constexpr uint32_t kAudioPairWords = 0x100000;
inline constexpr uint32_t kAudioImageWords = 2 * kAudioPairWords;
inline constexpr std::size_t kAudioRomFileBytes = 0x200000;

struct AudioRomPair
{
    std::string_view lowFile;
    std::string_view highFile;
    uint32_t firstAddress;
};

inline constexpr std::array<AudioRomPair, 2> kAudioRomPairs = {{
    {"audio.u62", "audio.u61", kAudioImageBase},
    {"audio.u53", "audio.u49", kAudioImageBase + kAudioPairWords},
}};

inline constexpr std::size_t kSampleCount = 256;
// 256 words, each the address of one sample descriptor.
inline constexpr uint32_t kSamplePointerTable = 0xEF9600;
// A descriptor's fields are read from its address plus these offsets.
namespace descriptor_word {
inline constexpr uint32_t kFormat = 1;
inline constexpr uint32_t kPitchScale = 2;
inline constexpr uint32_t kStart = 3;
inline constexpr uint32_t kEnd = 4;
inline constexpr uint32_t kRadius = 5;
inline constexpr uint32_t kLoopStart = 7;
inline constexpr uint32_t kLoopEnd = 8;
inline constexpr uint32_t kUnused9 = 9;
inline constexpr uint32_t kBaseNote = 10;
inline constexpr uint32_t kUnused12 = 12;
inline constexpr uint32_t kAttackRate = 13;
inline constexpr uint32_t kDecayRate = 14;
inline constexpr uint32_t kSustainLevel = 15;
inline constexpr uint32_t kReleaseRate = 16;
inline constexpr uint32_t kWords = 17;
} // namespace descriptor_word

// The float tables: address and entry count.
struct AudioRomTable
{
    uint32_t address;
    std::size_t entries;
};

inline constexpr AudioRomTable kVolumeScaleTable = {0xEFC8E3, 128};
inline constexpr AudioRomTable kSemitoneTable = {0xEFC963, 73};
inline constexpr AudioRomTable kFineTuneTable = {0xEFC9AB, 457};
inline constexpr AudioRomTable kLevelTable = {0xEFCB74, 256};
inline constexpr AudioRomTable kPanTable = {0xEFCDB4, 130};

// Semitone entry 36 and fine-tune entry 100 are "no change".
inline constexpr int kSemitoneCentre = 36;
inline constexpr int kFineTuneCentre = 100;

} // namespace cvn
