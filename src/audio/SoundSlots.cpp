/*
 * Keeps fifteen slots that never move and a permutation order_ of their indexes that ranks them
 * front to back, so pointers to slots stay valid when the order changes. A request first looks for
 * a slot already holding its key or effect. Otherwise TakeSlot steals a voice when the pool is
 * full, Acquire picks and places a slot by priority, and EnsureVoice gives that slot a voice.
 * Steal and FreeSlot send slots to the back.
 */
#include "audio/SoundSlots.h"

#include <algorithm>

namespace cvn {

SoundSlotList::SoundSlotList(VoiceControlPool& voices) : voices_(voices)
{
    Reset();
}

void SoundSlotList::Reset()
{
    for (std::size_t i = 0; i < kSoundSlotCount; ++i) {
        slots_[i] = SoundSlot{};
        slots_[i].index = i;
        // order_ starts as the identity, so position i holds slot i. Every index appears exactly
        // once.
        order_[i] = static_cast<uint8_t>(i);
    }
}

std::size_t SoundSlotList::PositionOf(const SoundSlot& slot) const
{
    // Returns kSoundSlotCount when the index is absent, which Move ignores.
    const auto* it = std::find(order_.begin(), order_.end(), slot.index);
    return static_cast<std::size_t>(it - order_.begin());
}

SoundSlot* SoundSlotList::FindKey(int32_t key)
{
    // Scans by position, so of several slots with one key the front-most wins.
    for (std::size_t position = 0; position < kSoundSlotCount; ++position) {
        if (At(position).key == key) {
            return &At(position);
        }
    }
    return nullptr;
}

SoundSlot* SoundSlotList::FindEffect(int32_t effect)
{
    for (std::size_t position = 0; position < kSoundSlotCount; ++position) {
        if (At(position).effect == effect) {
            return &At(position);
        }
    }
    return nullptr;
}

SlotChoice SoundSlotList::SlotForKey(uint32_t priority, int32_t key)
{
    return ForKey(priority, key, false);
}

SlotChoice SoundSlotList::SlotForKeyedPositional(uint32_t priority, int32_t key)
{
    return ForKey(priority, key, true);
}

SlotChoice SoundSlotList::ForKey(uint32_t priority, int32_t key, bool silentVoice)
{
    if (SoundSlot* slot = FindKey(key)) {
        // A found slot may have lost its voice to a steal. If no new voice is free, the empty
        // choice comes back even though the slot was found.
        return EnsureVoice(*slot, silentVoice) ? SlotChoice{slot, true} : SlotChoice{};
    }
    SoundSlot* slot = TakeSlot(priority, silentVoice);
    if (slot != nullptr) {
        // The key is written only once a slot and its voice were both obtained.
        slot->key = key;
    }
    return {slot, false};
}

SlotChoice SoundSlotList::SlotForEffect(int32_t effect, uint32_t priority)
{
    if (SoundSlot* slot = FindEffect(effect)) {
        return EnsureVoice(*slot, false) ? SlotChoice{slot, true} : SlotChoice{};
    }
    return {TakeSlot(priority, false), false};
}

SoundSlot* SoundSlotList::TakeSlot(uint32_t priority, bool silentVoice)
{
    // Stealing is tried only when the pool has no free voice. A successful steal frees exactly one
    // voice for the EnsureVoice that follows.
    if (voices_.FindFree() < 0 && !Steal(priority)) {
        return nullptr;
    }
    SoundSlot* slot = Acquire(priority);
    if (slot == nullptr || !EnsureVoice(*slot, silentVoice)) {
        return nullptr;
    }
    return slot;
}

bool SoundSlotList::EnsureVoice(SoundSlot& slot, bool silentVoice)
{
    if (slot.voice != nullptr) {
        return true;
    }
    slot.voice = voices_.Allocate();
    if (slot.voice == nullptr) {
        return false;
    }
    if (silentVoice) {
        // Only a newly allocated voice is set to volume 0; a slot that kept its voice keeps its
        // volume.
        slot.voice->SetVolume(0.0f);
    }
    return true;
}

bool SoundSlotList::Steal(uint32_t priority)
{
    // Walks from the back, and the first slot holding a voice decides. An equal priority is
    // stolen, while a higher one ends the search with no steal, even if a slot further forward has
    // a lower priority.
    for (std::size_t position = kSoundSlotCount; position-- > 0;) {
        SoundSlot& slot = At(position);
        if (slot.voice == nullptr) {
            continue;
        }
        if (slot.priority > priority) {
            return false;
        }
        slot.voice->Release();
        slot.voice = nullptr;
        MoveToBack(slot);
        return true;
    }
    return false;
}

SoundSlot* SoundSlotList::Acquire(uint32_t priority)
{
    constexpr std::size_t kBack = kSoundSlotCount - 1;
    if (At(kBack).priority > priority) {
        return nullptr;
    }
    std::size_t position = 0;
    // Stops at the first position whose priority is not above the newcomer's; the back-slot test
    // above guarantees one exists. For priorities 9, 7, 5, … and a newcomer of 6 it stops at
    // position 2.
    while (At(position).priority > priority) {
        ++position;
    }
    SoundSlot& first = At(position);
    if (first.voice == nullptr || position == kBack) {
        return &first;
    }
    // The back slot takes its place; its voice, if any, is reused.
    Move(kBack, position);
    // The moved slot keeps its old key, effect and priority; Acquire leaves them for the caller to
    // overwrite.
    return &At(position);
}

void SoundSlotList::FreeSlot(SoundSlot& slot)
{
    if (slot.voice != nullptr) {
        slot.voice->Release();
        slot.voice = nullptr;
    }
    slot.kind = SlotKind::Free;
    slot.effect = kNoEffect;
    slot.key = kNoKey;
    slot.levelScale = 0;
    // Priority 0 lets Acquire hand this back slot to a newcomer of any priority, since no unsigned
    // value is below 0.
    slot.priority = 0;
    MoveToBack(slot);
}

void SoundSlotList::MoveToBack(const SoundSlot& slot)
{
    Move(PositionOf(slot), kSoundSlotCount - 1);
}

void SoundSlotList::Move(std::size_t from, std::size_t to)
{
    // Every slot is in the order exactly once; a position past it moves nothing.
    if (from >= kSoundSlotCount || to >= kSoundSlotCount) {
        return;
    }
    const std::uint8_t moving = order_[from];
    // Only one of the two loops runs. Moving from 2 to 14 shifts entries 3..14 forward one place
    // and puts the moved index at 14; a backward move shifts the other way.
    for (; from < to; ++from) {
        order_[from] = order_[from + 1];
    }
    for (; from > to; --from) {
        order_[from] = order_[from - 1];
    }
    order_[to] = moving;
}

} // namespace cvn
