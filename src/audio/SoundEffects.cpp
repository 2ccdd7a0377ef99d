/*
 * Turns effect sub-commands into slot and voice settings that the mixer later reads. Handle looks
 * up the definition row for the command code and routes by its type to a plain, positional or
 * looped start, a stop, or the listener update. Every start takes a slot from slots_, fills its
 * fields and then calls StartVoice on the voice tied to that slot. The listener update stores the
 * new listener, re-places each positional slot against it, frees slots whose voice the mixer has
 * made inactive, and then collects the dirty voices. StartPositional is the car sounds' way in and
 * shares listener_ and slots_ with the command path.
 */
#include "audio/SoundEffects.h"

#include "audio/AudioRom.h"
#include "audio/SoundPlacement.h"

#include <algorithm>
#include <array>

namespace cvn {
namespace {

constexpr uint8_t kFullVolumeScale = 127;
constexpr float kNoDistance = -1.0f;
constexpr uint32_t kLevelScaleMask = 0x7F;
constexpr int kKeyShift = 7;
constexpr uint32_t kKeyMask = 0xFF;
constexpr int32_t kLastLoopKey = 64;
constexpr uint32_t kLargestLevel = 255;
constexpr uint32_t kLargestLoopPitch = 2048;
constexpr uint32_t kLoopPitchCap = 1023;
constexpr float kLoopPitchUnit = 1024.0f;
constexpr float kPitchUnit = 4096.0f;
// Game speed to the Doppler factor's units.
constexpr float kSpeedScale = 0.00024f;
constexpr float kSoundSpeed = 1.3252f;
constexpr float kStartAttenuation = 0.001f;
constexpr uint8_t kPositionalParamA = 255;
constexpr int32_t kPositionalVoicePriority = 65;
constexpr int kParamBShift = 8;
constexpr uint32_t kParamAMask = 0xFF;
constexpr uint32_t kParamBMask = 0x7F;
constexpr int kHighByteShift = 8;
constexpr int32_t kVoiceLinked = 0;

// Reads the word as two's complement, so 0xFFFF gives -1 and 0x7FFF gives 32767.
int32_t Signed(uint16_t word)
{
    return static_cast<int16_t>(word);
}

// A key word holds the key in bits 7..14 and the level scale in bits 0..6; for example 0x0285
// gives key 5 and scale 5.
int32_t KeyOf(uint16_t keyWord)
{
    return static_cast<int32_t>((keyWord >> kKeyShift) & kKeyMask);
}

// Subtracting as unsigned makes the wrap-around well defined, so a result that leaves the int32
// range wraps instead of overflowing.
int32_t AngleBetween(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

// The Doppler divisor or dividend of one side: 1.3252 - cos(heading - A)·speed.
float DopplerTerm(int32_t heading, int32_t angle, float speed)
{
    return kSoundSpeed - CosineStep(AngleBetween(heading, angle)) * speed;
}

} // namespace

SoundEffects::SoundEffects(const AudioRom& rom, VoiceControlPool& voices)
    : rom_(rom), voices_(voices), slots_(voices)
{
}

void SoundEffects::Reset()
{
    listener_ = SoundListener{};
    slots_.Reset();
}

void SoundEffects::Handle(const AudioCommand& command, AudioHandler& handler,
                          const AudioHandler& defaultHandler)
{
    // The output handler's block must not wait for the effects to run again.
    if (defaultHandler.WakeCount() != 0) {
        handler.AddExtraRun();
    }
    // Codes at or past kEffectCount have no row in kEffectDefinitions and are dropped without
    // effect.
    if (command.code >= kEffectCount) {
        return;
    }
    const auto effect = static_cast<int32_t>(command.code);
    const EffectDefinition& def = kEffectDefinitions[command.code];
    switch (def.Type()) {
    case EffectType::Start:
        StartPlain(effect, SlotKind::Plain, def.level, def.pan);
        break;
    case EffectType::StartWithArguments:
        // This type takes its level and pan from the command's first two arguments instead of from
        // the row.
        StartPlain(effect, SlotKind::WithArguments, command.args[0], command.args[1]);
        break;
    case EffectType::Positional:
        StartPositionalEffect(effect, command);
        break;
    case EffectType::LoopedUpdate:
        UpdateLooped(effect, command);
        break;
    case EffectType::Listener:
        // The order matters: the listener is stored first so that UpdateSlots places every sound
        // against the new position, and only then are the changed voices collected for the mixer.
        handler.AddExtraRun();
        SetListener(command);
        UpdateSlots();
        voices_.CollectDirty();
        break;
    case EffectType::StopEffect:
        StopEffect(def.sample);
        break;
    case EffectType::StopByKey:
        // Only bits 7..14 of the first argument select the slot; its low 7 bits are ignored here.
        StopKey(KeyOf(command.args[0]));
        break;
    case EffectType::StopAll:
        StopAll();
        break;
    default:
        break;
    }
}

float SoundEffects::InverseRadius(int32_t sample) const
{
    // Under float division a radius of 0 gives infinity, which the mixer's placement treats as a
    // sound at the centre.
    return 1.0f / rom_.Descriptor(sample).radius;
}

bool SoundEffects::Loops(int32_t sample) const
{
    const SampleDescriptor& desc = rom_.Descriptor(sample);
    // A sample loops only when its loop start lies strictly before its loop end; equal points mean
    // no loop.
    return desc.loopStart < desc.loopEnd;
}

void SoundEffects::StartVoice(VoiceControl& voice, const EffectDefinition& def, int32_t level) const
{
    // 127 is the highest index the mixer accepts for its volume-scale table.
    voice.volumeScaleIndex = kFullVolumeScale;
    voice.sample = def.sample;
    voice.SetLevel(level);
    voice.active = 1;
    voice.link = kVoiceLinked;
    voice.Start(rom_.Descriptor(def.sample).baseNote);
}

void SoundEffects::StartPlain(int32_t effect, SlotKind kind, int32_t level, uint32_t pan)
{
    // The slot is chosen by effect and the row's priority; when none comes back, nothing is
    // started.
    const EffectDefinition& def = kEffectDefinitions[static_cast<std::size_t>(effect)];
    SoundSlot* slot = slots_.SlotForEffect(effect, def.priority).slot;
    if (slot == nullptr) {
        return;
    }
    slot->kind = kind;
    slot->effect = effect;
    // Plain slots keep the pan in heading, because they have no world position.
    slot->heading = static_cast<int32_t>(pan & kPanMask);
    slot->key = kNoKey;
    slot->x = 0.0f;
    slot->z = 0.0f;
    slot->pitch = 1.0f;
    slot->looped = Loops(def.sample);
    slot->levelScale = def.priority;
    slot->priority = def.priority;
    VoiceControl& voice = *slot->voice;
    // A distance of -1 makes the mixer skip its near-field fill, so the pan alone sets the gains.
    voice.SetPlacement(kNoDistance, pan, 1.0f);
    voice.SetPitchRatio(1.0f);
    voice.priority = static_cast<int32_t>(def.priority);
    StartVoice(voice, def, level);
}

void SoundEffects::StartPositionalEffect(int32_t effect, const AudioCommand& command)
{
    const EffectDefinition& def = kEffectDefinitions[static_cast<std::size_t>(effect)];
    // The arguments are the key word, then the signed world x and z.
    const uint32_t scale = command.args[0] & kLevelScaleMask;
    const int32_t key = KeyOf(command.args[0]);
    const auto x = static_cast<float>(Signed(command.args[1]));
    const auto z = static_cast<float>(Signed(command.args[2]));
    const float inverseRadius = InverseRadius(def.sample);
    const Attenuation att = DistanceAttenuation(x - listener_.x, z - listener_.z, inverseRadius);
    // The priority scales the distance level by the sender's level scale; for example, a level of
    // 0.5 with a scale of 100 gives ToPriority(50).
    const uint32_t priority = ToPriority(att.level * static_cast<float>(scale));
    // The slot is chosen by key, so a second start with the same key takes over that sound's slot.
    SoundSlot* slot = slots_.SlotForKey(priority, key).slot;
    if (slot == nullptr) {
        return;
    }
    slot->kind = SlotKind::Positional;
    slot->effect = effect;
    slot->key = key;
    slot->x = x;
    slot->z = z;
    // A small placeholder level that holds until the next listener update computes the real one.
    slot->attenuation = kStartAttenuation;
    slot->speed = 0.0f;
    slot->pitch = 1.0f;
    slot->inverseRadius = inverseRadius;
    slot->levelScale = scale;
    slot->priority = priority;
    slot->looped = Loops(def.sample);
    VoiceControl& voice = *slot->voice;
    voice.SetPitchRatio(1.0f);
    voice.SetParamA(kPositionalParamA);
    voice.priority = kPositionalVoicePriority;
    voice.SetDistance(att.distance);
    // Pan and volume follow at the next listener update.
    StartVoice(voice, def, def.level);
}

void SoundEffects::UpdateLooped(int32_t effect, const AudioCommand& command)
{
    const EffectDefinition& def = kEffectDefinitions[static_cast<std::size_t>(effect)];
    // Unlike KeyOf, no mask is applied, so a word with bit 15 set gives a key above 64 and is
    // dropped by the range check below.
    const auto key = static_cast<int32_t>(command.args[0] >> kKeyShift);
    const uint32_t pitch = command.args[1];
    const uint32_t level = command.args[2];
    // Level indexes the 256-entry level table, so anything above 255 is refused; pitch may reach
    // 2048 but is capped to 1023 below.
    if (level > kLargestLevel || pitch > kLargestLoopPitch || key > kLastLoopKey) {
        return;
    }
    const SlotChoice choice = slots_.SlotForKey(def.priority, key);
    if (choice.slot == nullptr) {
        return;
    }
    SoundSlot& slot = *choice.slot;
    VoiceControl& voice = *slot.voice;
    // The pitch ratio stays below 1: 512 gives 0.5, and both 1023 and 2048 give 1023/1024.
    slot.pitch = static_cast<float>(std::min(pitch, kLoopPitchCap)) / kLoopPitchUnit;
    slot.attenuation = rom_.Levels()[level];
    // When the same key already plays this sample, only volume and pitch change and the voice runs
    // on without a restart.
    if (choice.found && voice.sample == def.sample) {
        voice.SetVolume(slot.attenuation);
        voice.SetPitchRatio(slot.pitch);
        return;
    }
    slot.kind = SlotKind::Plain;
    slot.key = key;
    slot.effect = effect;
    slot.x = 0.0f;
    slot.z = 0.0f;
    slot.heading = static_cast<int32_t>(def.pan & kPanMask);
    slot.looped = Loops(def.sample);
    slot.levelScale = def.priority;
    slot.priority = def.priority;
    voice.SetPlacement(kNoDistance, def.pan, slot.attenuation);
    voice.SetPitchRatio(slot.pitch);
    voice.priority = static_cast<int32_t>(def.priority);
    StartVoice(voice, def, def.level);
}

void SoundEffects::SetListener(const AudioCommand& command)
{
    const std::array<uint16_t, kMaxAudioCommandArgs>& args = command.args;
    // The third argument is shared: x gets its high byte and z gets the whole word.
    listener_.x = DecodeSoundPosition(args[0], args[2] >> kHighByteShift);
    listener_.z = DecodeSoundPosition(args[1], args[2]);
    // The speed scale maps a game speed of 1000 to 0.24.
    listener_.speed = static_cast<float>(Signed(args[3])) * kSpeedScale;
    listener_.heading = Signed(args[4]);
    listener_.panHeading = Signed(args[5]);
}

void SoundEffects::StopEffect(int32_t effect)
{
    SoundSlot* slot = slots_.FindEffect(effect);
    if (slot != nullptr && slot->voice != nullptr) {
        slot->voice->Stop();
    }
}

void SoundEffects::StopKey(int32_t key)
{
    SoundSlot* slot = slots_.FindKey(key);
    if (slot == nullptr) {
        return;
    }
    if (slot->voice != nullptr) {
        slot->voice->Stop();
    }
    // The stopped key keeps later key lookups off this slot while its voice fades out; the slot
    // itself is freed at a later listener update.
    slot->key = kStoppedKey;
}

void SoundEffects::StopAll()
{
    for (std::size_t i = 0; i < kSoundSlotCount; ++i) {
        SoundSlot& slot = slots_.Slot(i);
        if (slot.kind == SlotKind::Free) {
            continue;
        }
        if (slot.voice != nullptr) {
            slot.voice->Stop();
        }
        slot.key = kStoppedKey;
    }
}

void SoundEffects::UpdateSlots()
{
    // Freeing moves a slot to the back: walk the order as it was.
    std::array<SoundSlot*, kSoundSlotCount> order{};
    for (std::size_t position = 0; position < kSoundSlotCount; ++position) {
        order[position] = &slots_.At(position);
    }
    for (SoundSlot* slot : order) {
        if (slot->kind == SlotKind::Free) {
            continue;
        }
        // The mixer clears active when a channel ends, and that is what lets the slot go free
        // here.
        if (slot->voice == nullptr || slot->voice->active == 0) {
            slots_.FreeSlot(*slot);
        } else if (slot->kind == SlotKind::Positional || slot->kind == SlotKind::CarPositional) {
            UpdatePosition(*slot);
        }
    }
}

void SoundEffects::UpdatePosition(SoundSlot& slot)
{
    const float dx = slot.x - listener_.x;
    const float dz = slot.z - listener_.z;
    const int32_t angle = PanAngle(dx, dz);
    const Attenuation att = DistanceAttenuation(dx, dz, slot.inverseRadius);
    slot.attenuation = att.level;
    VoiceControl& voice = *slot.voice;
    voice.SetPlacement(att.distance,
                       static_cast<uint32_t>(AngleBetween(angle, listener_.panHeading)), att.level);
    // The priority is recomputed each update, so a sound that moves away loses rank against newer
    // sounds.
    slot.priority = ToPriority(static_cast<float>(slot.levelScale) * att.level);
    const float listenerTerm = DopplerTerm(listener_.heading, angle, listener_.speed);
    // Car sounds take Doppler from both sides. For example, a still source with a listener term of
    // 1.0852 (speed 0.24, cosine 1) gives a ratio of 1.3252/1.0852, about 1.22 times the slot
    // pitch.
    if (slot.kind == SlotKind::CarPositional) {
        voice.SetPitchRatio(slot.pitch * DopplerTerm(slot.heading, angle, slot.speed) /
                            listenerTerm);
    } else if (listener_.heading != 0) {
        voice.SetPitchRatio(slot.pitch * kSoundSpeed / listenerTerm);
    } else {
        voice.SetPitchRatio(slot.pitch);
    }
}

void SoundEffects::StartPositional(std::size_t effect, uint16_t keyWord, float x, float z,
                                   int32_t heading, int32_t pitch, int32_t speed,
                                   uint16_t parameterWord)
{
    // This entry comes from outside Handle, so it makes its own bounds check on the effect index.
    if (effect >= kEffectCount) {
        return;
    }
    const EffectDefinition& def = kEffectDefinitions[effect];
    const uint32_t scale = keyWord & kLevelScaleMask;
    const int32_t key = KeyOf(keyWord);
    const float inverseRadius = InverseRadius(def.sample);
    const Attenuation att = DistanceAttenuation(x - listener_.x, z - listener_.z, inverseRadius);
    const uint32_t priority = ToPriority(att.level * static_cast<float>(scale));
    const SlotChoice choice = slots_.SlotForKeyedPositional(priority, key);
    if (choice.slot == nullptr) {
        return;
    }
    SoundSlot& slot = *choice.slot;
    VoiceControl& voice = *slot.voice;
    slot.kind = SlotKind::CarPositional;
    slot.effect = static_cast<int32_t>(effect);
    slot.x = x;
    slot.z = z;
    slot.attenuation = kStartAttenuation;
    slot.speed = static_cast<float>(speed) * kSpeedScale;
    slot.heading = heading;
    // Pitch is in 1/4096 steps: 4096 plays at the base rate and 2048 at half of it.
    slot.pitch = static_cast<float>(pitch) / kPitchUnit;
    voice.priority = static_cast<int32_t>(slot.priority);
    // Already playing: the next listener update applies the rest.
    if (choice.found && voice.sample == def.sample) {
        return;
    }
    slot.key = key;
    slot.inverseRadius = inverseRadius;
    slot.looped = Loops(def.sample);
    slot.levelScale = scale;
    slot.priority = priority;
    voice.SetPitchRatio(slot.pitch);
    // For a parameter word of 0x1234, parameter A gets 0x34 and parameter B gets 0x12.
    voice.SetParamA(static_cast<uint8_t>(parameterWord & kParamAMask));
    voice.SetParamB(static_cast<uint8_t>((parameterWord >> kParamBShift) & kParamBMask));
    voice.SetDistance(att.distance);
    StartVoice(voice, def, def.level);
}

SoundEffectHandler::SoundEffectHandler(const AudioRom& rom, VoiceControlPool& voices)
    : QueuedCommandHandler(kSoundEffectHandlerId), effects_(rom, voices)
{
}

void SoundEffectHandler::Start(AudioCommandDispatcher& dispatcher)
{
    // The effect state is cleared before the buffer is registered with the dispatcher.
    effects_.Reset();
    RegisterBuffer(dispatcher);
}

void SoundEffectHandler::Handle(const AudioCommand& command, AudioHandler& defaultHandler)
{
    effects_.Handle(command, *this, defaultHandler);
}

} // namespace cvn
