/*
 * Turns car-sound commands into voice and mixer changes. Handle dispatches by sub-command. Codes 7
 * to 10 update the viewed car's engine with descriptor code minus 7: layer voices are set up on
 * the first update or on a descriptor change, and pitch and smoothed volume are refreshed on every
 * update. Code 0 stops those voices, and code 6 starts a keyed positional effect for another car.
 * Codes 12 and 15 set the reverb's wet levels and preset, and other codes do nothing.
 * CarSoundHandler owns one CarSounds and forwards its queued commands to it.
 */
#include "audio/CarSounds.h"

#include "audio/AudioMixerState.h"
#include "audio/AudioRom.h"
#include "audio/SoundEffects.h"
#include "audio/SoundPlacement.h"
#include "audio/VoiceControl.h"

#include <algorithm>
#include <cmath>

namespace cvn {
namespace {

// The handler's sub-commands.
namespace car_command {
constexpr uint16_t kStopEngine = 0;
constexpr uint16_t kOtherCar = 6;
constexpr uint16_t kFirstEngineUpdate = 7;
constexpr uint16_t kLastEngineUpdate = 10;
constexpr uint16_t kReverbWet = 12;
constexpr uint16_t kReverbPreset = 15;
} // namespace car_command

// Each update sets volume = (level + previous volume) * 0.707, so a steady level L settles near
// 2.41 * L. From silence, L = 0.5 gives 0.354, then 0.604.
constexpr float kVolumeSmoothing = 0.707f;
// Engine load points are 40 units apart here: load 120 maps to (120 + 80) * 0.025 = 5.0, and the
// clamped maximum 399 maps to 11.975, inside the 13-point tables.
constexpr float kLoadTableStep = 0.025f;
// Rpm points are 1000 rpm apart; the capped maximum 9999 maps to 9.999, inside the 11-point
// tables.
constexpr float kRpmTableStep = 0.001f;
// Object load points are 20 units apart, matching kObjectLoadUnits. Load 399 gives index 23 and
// fraction 0.95.
constexpr float kObjectLoadStep = 0.05f;
constexpr int32_t kObjectLoadUnits = 20;
constexpr uint8_t kFullVolumeScale = 127;
constexpr int32_t kEngineVoicePriority = 128;
constexpr float kEngineDistance = 3.0f;
constexpr float kWetUnit = 8192.0f;
constexpr uint32_t kFifteenBits = 0x7FFF;
constexpr uint32_t kFifteenBitSign = 0x4000;
constexpr int kHighByteShift = 8;
constexpr int kParamBShift = 8;
constexpr uint32_t kParamAMask = 0xFF;
constexpr float kPitchUnit = 4096.0f;
constexpr int kLastReverbPreset = 12;
constexpr std::size_t kLoadLayersLimit = 2;

// Reads the low 15 bits as a signed value and ignores bit 15: 0x7FB0 gives -80 and 0x0064 gives
// 100.
int32_t SignExtend15(uint16_t word)
{
    return static_cast<int32_t>(((word & kFifteenBits) ^ kFifteenBitSign) - kFifteenBitSign);
}

// Linear interpolation at x in a table; x is within the table's points.
template <std::size_t N> float Interpolate(const std::array<float, N>& table, float x)
{
    // The segment index is clamped to 0..N-2 so table[i + 1] stays in range. For example, x = 5.5
    // blends table[5] and table[6] half and half.
    const auto i = std::min(static_cast<std::size_t>(std::max(x, 0.0f)), N - 2);
    return table[i] + (x - static_cast<float>(i)) * (table[i + 1] - table[i]);
}

} // namespace

CarSounds::CarSounds(const AudioRom& rom, AudioMixerState& mixerState, VoiceControlPool& voices,
                     SoundEffects& effects)
    : rom_(rom), mixerState_(mixerState), voices_(voices), effects_(effects)
{
    Reset();
}

void CarSounds::Reset()
{
    engine_ = EngineSound{};
    keys_.fill(kNoCarSoundKey);
}

void CarSounds::Handle(const AudioCommand& command, AudioHandler& handler,
                       const AudioHandler& defaultHandler)
{
    if (defaultHandler.WakeCount() != 0) {
        handler.AddExtraRun();
    }
    const std::array<uint16_t, kMaxAudioCommandArgs>& args = command.args;
    switch (command.code) {
    case car_command::kStopEngine:
        StopEngine();
        break;
    case car_command::kOtherCar:
        OtherCar(command);
        break;
    case car_command::kReverbWet:
        // args[0] becomes level2 and args[1] becomes level1, both as signed 16-bit values;
        // SetWetLevels passes level1 as the first wet target.
        SetWetLevels(static_cast<int16_t>(args[0]), static_cast<int16_t>(args[1]));
        break;
    case car_command::kReverbPreset:
        // Only presets 0 to 12 are selected; a larger value leaves the reverb as it was.
        if (args[0] <= kLastReverbPreset) {
            mixerState_.reverb.Select(args[0]);
        }
        break;
    default:
        // Codes 7 to 10 pick engine descriptors 0 to 3; any other code not listed above is
        // ignored.
        if (command.code >= car_command::kFirstEngineUpdate &&
            command.code <= car_command::kLastEngineUpdate) {
            UpdateEngine(command.code - car_command::kFirstEngineUpdate, args[0], args[1]);
        }
        break;
    }
}

void CarSounds::StopEngine()
{
    // Only a running engine has voices to stop, so a second stop does nothing.
    if (engine_.state != kEngineRunning) {
        return;
    }
    for (EngineLayer& layer : engine_.layers) {
        if (layer.voice != nullptr) {
            layer.voice->Stop();
            layer.voice = nullptr;
        }
    }
    // State 0 makes the next engine update take the restart path.
    engine_.state = 0;
}

float CarSounds::LayerLevel(const EngineSoundDescriptor& desc, std::size_t layer) const
{
    // Worked case: descriptor 0 at load 120 and 3000 rpm reads kLoad0 at 5.0 (0.6) for layer 0.
    // Because the load is positive, it then adds kRpm0 at 3.0 (0.65), giving 1.25.
    const auto loadPoint = static_cast<float>(engine_.load - kEngineLoadMin) * kLoadTableStep;
    float level = Interpolate(desc.load[layer], loadPoint);
    // Layers 0 and 1 add the rpm curve only under positive load; layers 2 and 3 add it only at
    // zero or negative load.
    const bool rpmCounts = layer < kLoadLayersLimit ? engine_.load > 0 : engine_.load <= 0;
    if (rpmCounts) {
        level += Interpolate(desc.rpm[layer], static_cast<float>(engine_.rpm) * kRpmTableStep);
    }
    return level;
}

void CarSounds::UpdateEngine(std::size_t descriptor, uint16_t rpm, uint16_t load)
{
    bool restart = false;
    // A start from the stopped state drops old voice pointers, so the descriptor step below takes
    // fresh voices from the pool.
    if (engine_.state != kEngineRunning) {
        engine_.state = kEngineRunning;
        for (EngineLayer& layer : engine_.layers) {
            layer.voice = nullptr;
        }
        restart = true;
    }
    const EngineSoundDescriptor& desc = kEngineSoundDescriptors[descriptor];
    // A new descriptor while running keeps existing voices but zeroes volume and pitch, so
    // smoothing restarts from silence and every voice setting is sent again.
    if (restart || engine_.descriptor != static_cast<int32_t>(descriptor)) {
        engine_.descriptor = static_cast<int32_t>(descriptor);
        for (std::size_t i = 0; i < kEngineLayerCount; ++i) {
            EngineLayer& layer = engine_.layers[i];
            layer.volume = 0.0f;
            layer.pitch = 0.0f;
            // A layer whose sample is -1 gets no voice here.
            if (desc.samples[i] != -1 && layer.voice == nullptr) {
                layer.voice = voices_.Allocate();
            }
        }
        restart = true;
    }
    // The 15-bit signed load is clamped to -80..399 and rpm is capped at 9999, which keeps both
    // table lookups inside their tables.
    engine_.load = std::clamp(SignExtend15(load), kEngineLoadMin, kEngineLoadMax);
    engine_.rpm = std::min<int32_t>(rpm, kEngineRpmMax);
    for (std::size_t i = 0; i < kEngineLayerCount; ++i) {
        EngineLayer& layer = engine_.layers[i];
        // The pitch ratio is rpm over the layer's base rpm: 3000 rpm on a 3000 base plays at 1.0,
        // and 6000 rpm at 2.0.
        layer.pitch = static_cast<float>(engine_.rpm) / desc.baseRpm[i];
        layer.volume = (LayerLevel(desc, i) + layer.volume) * kVolumeSmoothing;
        // Layers without a voice still track pitch and volume, so their smoothing state stays
        // current.
        if (layer.voice == nullptr) {
            continue;
        }
        layer.voice->SetPitchRatio(layer.pitch);
        layer.voice->SetVolume(layer.volume);
        // Only a restart gives a voice its level, pan, priority, distance and sample and starts it
        // at the sample's ROM base note; later updates change just pitch and volume.
        if (restart) {
            VoiceControl& voice = *layer.voice;
            voice.volumeScaleIndex = kFullVolumeScale;
            voice.active = 1;
            voice.SetPan(static_cast<uint32_t>(desc.pan));
            voice.SetLevel(desc.level);
            voice.link = 0;
            voice.priority = kEngineVoicePriority;
            voice.SetDistance(kEngineDistance);
            voice.sample = desc.samples[i];
            voice.Start(rom_.Descriptor(desc.samples[i]).baseNote);
        }
    }
}

void CarSounds::OtherCar(const AudioCommand& command)
{
    const std::array<uint16_t, kMaxAudioCommandArgs>& args = command.args;
    const int32_t load = std::clamp(SignExtend15(args[1]), kEngineLoadMin, kEngineLoadMax);
    const int32_t key = args[2];
    // A known key reuses its slot and a new key takes the first free slot. When all seven slots
    // are taken, the command is dropped.
    auto* entry = std::find(keys_.begin(), keys_.end(), key);
    if (entry == keys_.end()) {
        entry = std::find(keys_.begin(), keys_.end(), kNoCarSoundKey);
        if (entry == keys_.end()) {
            return;
        }
        *entry = key;
    }
    const ObjectSoundTable& table = kObjectSoundTable;
    const int32_t loadUnits = load - kEngineLoadMin;
    // Example: load 0 gives loadUnits 80, index 4 and fraction 0, so p is table.load[4], which is
    // 60.
    const auto idx = static_cast<std::size_t>(loadUnits / kObjectLoadUnits);
    const float p = table.load[idx] +
                    (static_cast<float>(loadUnits) * kObjectLoadStep - static_cast<float>(idx)) *
                        (table.load[idx + 1] - table.load[idx]);
    // args[5] feeds both axes: x gets its high byte and z gets the whole word.
    const float x = DecodeSoundPosition(args[3], static_cast<uint32_t>(args[5] >> kHighByteShift));
    const float z = DecodeSoundPosition(args[4], args[5]);
    // Pitch is rpm (args[0]) * 0.000562 * 4096, truncated, so 3000 rpm gives 6905.
    const auto pitch =
        static_cast<int32_t>(static_cast<float>(args[0]) * table.pitchPerRpm * kPitchUnit);
    // The truncated p fills the low byte and paramBBase the high byte. With the table's base of 0,
    // the word is just p, for example 60.
    const auto parameter = static_cast<uint16_t>((table.paramBBase << kParamBShift) |
                                                 (static_cast<uint32_t>(p) & kParamAMask));
    effects_.StartPositional(table.effect, args[2], x, z, args[7], pitch, args[6], parameter);
}

void CarSounds::SetWetLevels(int16_t level2, int16_t level1)
{
    // The scales come from the currently selected preset; when none is found, the wet levels stay
    // unchanged.
    const ReverbPreset* preset = FindReverbPreset(mixerState_.reverb.Levels().preset);
    if (preset == nullptr) {
        return;
    }
    // 8192 is unity: an argument of 4096 gives half the preset's scale, and a negative word gives
    // a negative target.
    mixerState_.reverb.SetWetTargets(static_cast<float>(level1) / kWetUnit * preset->wetScale1,
                                     static_cast<float>(level2) / kWetUnit * preset->wetScale2);
}

CarSoundHandler::CarSoundHandler(const AudioRom& rom, AudioMixerState& mixerState,
                                 VoiceControlPool& voices, SoundEffects& effects)
    : QueuedCommandHandler(kCarSoundHandlerId), sounds_(rom, mixerState, voices, effects)
{
}

void CarSoundHandler::Start(AudioCommandDispatcher& dispatcher)
{
    // Registration comes first; then the engine state and key table are cleared, so each start
    // begins with the engine off and all seven keys free.
    RegisterBuffer(dispatcher);
    sounds_.Reset();
}

void CarSoundHandler::Handle(const AudioCommand& command, AudioHandler& defaultHandler)
{
    sounds_.Handle(command, *this, defaultHandler);
}

} // namespace cvn
