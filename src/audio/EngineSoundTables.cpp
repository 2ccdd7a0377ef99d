/*
 * Fills the four engine descriptors and the other-car table that the car sounds read. Each
 * descriptor lists, in order, its level, its pan, one sample per layer (-1 for none), each layer's
 * base rpm, and the per-layer load and rpm curves that LayerLevel interpolates. Every descriptor
 * uses the same kLoad0 to kLoad2 and kRpm0 to kRpm2 for its first three layers.
 */
#include "audio/EngineSoundTables.h"

namespace cvn {
namespace {

using LoadTable = std::array<float, kEngineLoadPoints>;
using RpmTable = std::array<float, kEngineRpmPoints>;

// kLoad0 peaks at 0.95 at point 7, kLoad1 climbs toward high load, and kLoad2 is loudest at the
// lowest load and zero from point 6 on.
constexpr LoadTable kLoad0 = {0,     0,    0.05f, 0.2f, 0.4f, 0.6f, 0.8f,
                              0.95f, 0.9f, 0.8f,  0.7f, 0.6f, 0.5f};
constexpr LoadTable kLoad1 = {0.1f, 0,     0,    0.05f, 0.15f, 0.3f, 0.45f,
                              0.6f, 0.75f, 0.9f, 1.05f, 1.2f,  1.35f};
constexpr LoadTable kLoad2 = {1.2f, 0.8f, 0.6f, 0.4f, 0.2f, 0.05f, 0, 0, 0, 0, 0, 0, 0};
constexpr RpmTable kRpm0 = {0.2f, 0.4f,  0.55f, 0.65f, 0.7f, 0.68f,
                            0.6f, 0.52f, 0.43f, 0.35f, 0.29f};
constexpr RpmTable kRpm1 = {0.5f, 0, 0.15f, 0.36f, 0.5f, 0.62f, 0.75f, 0.87f, 1.0f, 1.1f, 1.2f};
constexpr RpmTable kRpm2 = {0.6f, 0.5f, 0.42f, 0.4f, 0.45f, 0.54f, 0.63f, 0.72f, 0.81f, 0.9f, 1.0f};
// All-zero curves give a layer a level of 0 at any load and rpm.
constexpr LoadTable kNoLoad = {};
constexpr RpmTable kNoRpm = {};
constexpr LoadTable kLoad3Descriptor2 = {0.3f, 0.3f, 0.3f, 0.3f, 0.3f, 0.6f, 0.6f,
                                         0.6f, 0.7f, 0.8f, 0.9f, 0.9f, 0.3f};
constexpr RpmTable kRpm3Descriptor2 = {0, 0, 0, 0, 0, 0, 0.1f, 0.3f, 0.7f, 1.0f, 1.8f};

} // namespace

// Where a fourth layer has no curves, its base rpm is 1.0, which keeps rpm / baseRpm finite.
const std::array<EngineSoundDescriptor, kEngineDescriptorCount> kEngineSoundDescriptors = {{
    {90,
     120,
     {15, 16, 14, -1},
     {3000, 3000, 3000, 1.0f},
     {kLoad0, kLoad1, kLoad2, kNoLoad},
     {kRpm0, kRpm1, kRpm2, kNoRpm}},
    {70,
     256,
     {242, 243, 241, -1},
     {3500, 3500, 2990, 1.0f},
     {kLoad0, kLoad1, kLoad2, kNoLoad},
     {kRpm0, kRpm1, kRpm2, kNoRpm}},
    {70,
     120,
     {182, 181, 180, -1},
     {2800, 2800, 3000, 1500},
     {kLoad0, kLoad1, kLoad2, kLoad3Descriptor2},
     {kRpm0, kRpm1, kRpm2, kRpm3Descriptor2}},
    {70,
     256,
     {242, 243, 241, -1},
     {3500, 3500, 3250, 1.0f},
     {kLoad0, kLoad1, kLoad2, kNoLoad},
     {kRpm0, kRpm1, kRpm2, kNoRpm}},
}};

// The fields in order are pitch per rpm, the parameter's high-byte base, 26 load points at 20-unit
// steps, and effect index 7. Every load point fits the parameter's 8-bit low field.
const ObjectSoundTable kObjectSoundTable = {
    0.000562f,
    0,
    {114, 95,  80,  67,  60,  62,  69,  75,  82,  89,  96,  104, 115,
     125, 134, 142, 151, 160, 171, 182, 193, 206, 220, 235, 254, 255},
    7,
};

} // namespace cvn
