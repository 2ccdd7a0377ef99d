/*
 * Implements the voice setters, each of which stores its value and ORs in its dirty bit, and the
 * pool that hands out voices and lists the changed ones. CollectDirty lists the attached voices
 * with changes, and ClearDirty clears exactly the voices on that list. A voice whose link is
 * kVoiceDetached is never listed, whatever its dirty bits.
 */
#include "audio/VoiceControl.h"

namespace cvn {
namespace {

constexpr uint32_t kLevelMask = 0xFF;

} // namespace

void VoiceControl::SetLevel(int32_t value)
{
    const uint32_t low = static_cast<uint32_t>(value) & kLevelMask;
    // Keeps the low byte, and a negative value takes its ones' complement: −1 gives 0 and −3 gives
    // 2 (0xFD ^ 0xFF).
    level = static_cast<int32_t>(value < 0 ? low ^ kLevelMask : low);
    dirty |= voice_dirty::kLevel;
}

void VoiceControl::SetNote(int32_t value)
{
    note = value;
    dirty |= voice_dirty::kNote;
}

void VoiceControl::SetFine(int32_t value)
{
    fine = value;
    // Fine tuning shares the note bit, so a note change and a fine change are marked alike.
    dirty |= voice_dirty::kNote;
}

void VoiceControl::SetParamA(uint8_t value)
{
    paramA = value;
    dirty |= voice_dirty::kParamA;
}

void VoiceControl::SetParamB(uint8_t value)
{
    paramB = value;
    dirty |= voice_dirty::kParamB;
}

void VoiceControl::SetPan(uint32_t value)
{
    pan = value & kPanMask;
    dirty |= voice_dirty::kPan;
}

void VoiceControl::SetDistance(float value)
{
    distance = value;
    dirty |= voice_dirty::kDistance;
}

void VoiceControl::SetPitchRatio(float value)
{
    pitchRatio = value;
    dirty |= voice_dirty::kPitchRatio;
}

void VoiceControl::SetVolume(float value)
{
    volume = value;
    dirty |= voice_dirty::kVolume;
}

void VoiceControl::SetPlacement(float distanceValue, uint32_t panValue, float volumeValue)
{
    distance = distanceValue;
    pan = panValue & kPanMask;
    volume = volumeValue;
    dirty |= voice_dirty::kPlacement;
}

void VoiceControl::Start(int32_t noteValue)
{
    note = noteValue;
    state = voice_state::kStartRequested;
    // Assigned rather than ORed: the request bits include every single change bit, so earlier
    // marks are absorbed.
    dirty = voice_dirty::kRequest;
}

void VoiceControl::Stop()
{
    if (state != voice_state::kStopped) {
        state = voice_state::kStopped;
        dirty = voice_dirty::kRequest;
    }
}

void VoiceControl::Release()
{
    link = kVoiceDetached;
    // Neither state nor dirty is touched. Detaching is what keeps the voice out of CollectDirty.
    allocated = 0;
}

VoiceControlPool::VoiceControlPool()
{
    for (std::size_t i = 0; i < kVoiceCount; ++i) {
        voices_[i].index = i;
    }
}

VoiceControl* VoiceControlPool::Allocate()
{
    const int free = FindFree();
    if (free < 0) {
        return nullptr;
    }
    VoiceControl& voice = voices_[static_cast<std::size_t>(free)];
    // Fresh defaults erase the previous owner's settings. The index is set again because the
    // default is 0, and link stays kVoiceDetached.
    voice = VoiceControl{};
    voice.index = static_cast<uint64_t>(free);
    voice.allocated = 1;
    return &voice;
}

int VoiceControlPool::FindFree() const
{
    for (std::size_t i = 0; i < kVoiceCount; ++i) {
        if (voices_[i].allocated == 0) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void VoiceControlPool::CollectDirty()
{
    pendingCount_ = 0;
    for (VoiceControl& voice : voices_) {
        if (voice.dirty != 0 && voice.link != kVoiceDetached) {
            // pending_ has one place per voice, so the count cannot pass 16.
            pending_[pendingCount_++] = &voice;
        }
    }
}

void VoiceControlPool::ClearDirty()
{
    for (std::size_t i = 0; i < pendingCount_; ++i) {
        pending_[i]->dirty = 0;
    }
    pendingCount_ = 0;
}

void VoiceControlPool::Reset()
{
    for (VoiceControl& voice : voices_) {
        voice.allocated = 0;
        voice.dirty = 0;
    }
    pendingCount_ = 0;
}

} // namespace cvn
