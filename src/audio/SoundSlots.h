#pragma once
// The fifteen sound slots of the effects engine, kept in one list from the
// highest priority (front) to the lowest (back). Which slot, and so which
// voice, a new sound gets is decided here.
//
// Kept from the arcade: priorities compare unsigned, a steal takes the
// back-most slot that holds a voice (not the lowest priority), and Acquire
// moves the back slot in front of the first slot it may replace instead of
// re-sorting.

#include "audio/VoiceControl.h"

#include <array>
#include <cstdint>

namespace cvn {

inline constexpr std::size_t kSoundSlotCount = 15;
inline constexpr int32_t kNoEffect = -1;
inline constexpr int32_t kNoKey = -1;
// Given to a stopped slot: no command's key (0..511) matches it.
inline constexpr int32_t kStoppedKey = -2;

enum class SlotKind : uint8_t
{
    Free = 0,
    Plain = 1,
    Positional = 3,
    CarPositional = 4,
    WithArguments = 8,
};

struct SoundSlot
{
    std::size_t index = 0;
    VoiceControl* voice = nullptr;
    SlotKind kind = SlotKind::Free;
    int32_t effect = kNoEffect;
    int32_t key = kNoKey;
    // World units as sent.
    float x = 0.0f;
    float z = 0.0f;
    float attenuation = 0.0f;
    float inverseRadius = 0.0f;
    float speed = 0.0f;
    // 512 steps per turn; plain sounds keep their pan here.
    int32_t heading = 0;
    float pitch = 1.0f;
    bool looped = false;
    // 0..127 for positional slots, the definition's priority otherwise.
    uint32_t levelScale = 0;
    uint32_t priority = 0;
};

// The slot a Slot… rule gave, and whether it already held the key or effect.
struct SlotChoice
{
    SoundSlot* slot = nullptr;
    bool found = false;
};

class SoundSlotList
{
public:
    explicit SoundSlotList(VoiceControlPool& voices);

    // Every slot free, in index order from the front.
    void Reset();

    [[nodiscard]] SlotChoice SlotForKey(uint32_t priority, int32_t key);
    [[nodiscard]] SlotChoice SlotForEffect(int32_t effect, uint32_t priority);
    // As SlotForKey; a voice taken for it starts silent.
    [[nodiscard]] SlotChoice SlotForKeyedPositional(uint32_t priority, int32_t key);
    // The slot a sound of this priority may use, moved into place; null when
    // every slot is busy with something more important.
    [[nodiscard]] SoundSlot* Acquire(uint32_t priority);
    void FreeSlot(SoundSlot& slot);

    // Front to back.
    SoundSlot& At(std::size_t position) { return slots_[order_[position]]; }
    const SoundSlot& At(std::size_t position) const { return slots_[order_[position]]; }
    SoundSlot& Slot(std::size_t index) { return slots_[index]; }
    std::size_t PositionOf(const SoundSlot& slot) const;
    // The first slot from the front with this key or effect; null if none.
    SoundSlot* FindKey(int32_t key);
    SoundSlot* FindEffect(int32_t effect);

private:
    SlotChoice ForKey(uint32_t priority, int32_t key, bool silentVoice);
    // A new key or effect: steal when no voice is free, then Acquire and a voice.
    SoundSlot* TakeSlot(uint32_t priority, bool silentVoice);
    // A slot left without a voice (a steal took it) gets a fresh one; false
    // when none is free.
    bool EnsureVoice(SoundSlot& slot, bool silentVoice);
    // Frees a voice from the back-most slot holding one, when its priority is
    // not above the newcomer's.
    bool Steal(uint32_t priority);
    // Moves the slot at position from to position to, the others shifting.
    void Move(std::size_t from, std::size_t to);
    void MoveToBack(const SoundSlot& slot);

    VoiceControlPool& voices_;
    std::array<SoundSlot, kSoundSlotCount> slots_{};
    // Slot indexes, front to back.
    std::array<uint8_t, kSoundSlotCount> order_{};
};

} // namespace cvn
