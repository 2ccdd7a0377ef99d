#pragma once
// The sound board's engine sound descriptors (four) and the table that turns
// another car's load into its engine's parameter word.

#include <array>
#include <cstdint>

namespace cvn {

inline constexpr std::size_t kEngineLayerCount = 4;
inline constexpr std::size_t kEngineLoadPoints = 13;
inline constexpr std::size_t kEngineRpmPoints = 11;
inline constexpr std::size_t kEngineDescriptorCount = 4;

struct EngineSoundDescriptor
{
    int32_t level = 0;
    int32_t pan = 0;
    // -1: the layer is silent.
    std::array<int32_t, kEngineLayerCount> samples{};
    std::array<float, kEngineLayerCount> baseRpm{};
    // Steps of 20 load units from -80.
    std::array<std::array<float, kEngineLoadPoints>, kEngineLayerCount> load{};
    // Steps of 1000 rpm from 0.
    std::array<std::array<float, kEngineRpmPoints>, kEngineLayerCount> rpm{};
};

extern const std::array<EngineSoundDescriptor, kEngineDescriptorCount> kEngineSoundDescriptors;

inline constexpr std::size_t kObjectSoundLoadPoints = 26;

struct ObjectSoundTable
{
    float pitchPerRpm = 0.0f;
    uint32_t paramBBase = 0;
    // Steps of 20 load units from -80.
    std::array<float, kObjectSoundLoadPoints> load{};
    std::size_t effect = 0;
};

extern const ObjectSoundTable kObjectSoundTable;

} // namespace cvn
