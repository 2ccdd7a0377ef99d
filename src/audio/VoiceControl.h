#pragma once
// The sixteen voices: the parameter blocks through which the sound engines
// (effects, car sounds, music) ask the mixer for sound. Every setter marks a
// dirty bit; the output handler applies the voices with changes to their
// channels once per block. Audio thread only.

#include <array>
#include <cstdint>

namespace cvn {

inline constexpr std::size_t kVoiceCount = 16;

namespace voice_dirty {
inline constexpr uint32_t kLevel = 0x2;
inline constexpr uint32_t kNote = 0x4;
inline constexpr uint32_t kParamA = 0x20;
inline constexpr uint32_t kParamB = 0x40;
inline constexpr uint32_t kPan = 0x1000;
inline constexpr uint32_t kDistance = 0x2000;
inline constexpr uint32_t kPitchRatio = 0x4000;
inline constexpr uint32_t kVolume = 0x8000;
inline constexpr uint32_t kPlacement = kPan | kDistance | kVolume;
// A start or stop request.
inline constexpr uint32_t kRequest = 0xFFFFF;
} // namespace voice_dirty

namespace voice_state {
inline constexpr int32_t kStopped = 0;
inline constexpr int32_t kPlaying = 1;
inline constexpr int32_t kStartRequested = 3;
} // namespace voice_state

inline constexpr int32_t kVoiceDetached = -1;
inline constexpr uint32_t kPanMask = 0x1FF;

struct VoiceControl
{
    void SetLevel(int32_t value);
    void SetNote(int32_t value);
    void SetFine(int32_t value);
    void SetParamA(uint8_t value);
    void SetParamB(uint8_t value);
    void SetPan(uint32_t value);
    void SetDistance(float value);
    void SetPitchRatio(float value);
    void SetVolume(float value);
    void SetPlacement(float distanceValue, uint32_t panValue, float volumeValue);
    void Start(int32_t noteValue);
    // Only a voice that is not stopped gets a request.
    void Stop();
    void Release();

    uint64_t index = 0;
    uint32_t dirty = 0;
    uint8_t allocated = 0;
    // kVoiceDetached: never applied.
    int32_t link = kVoiceDetached;
    int32_t state = voice_state::kStopped;
    int32_t level = 100;
    int32_t note = 0;
    // Hundredths of a semitone.
    int32_t fine = 0;
    // Set by the engines when they start a voice; cleared when its channel stops.
    int32_t active = 0;
    // Sample descriptor 0..255; -1 (or anything else) the silent one.
    int32_t sample = 0;
    uint8_t volumeScaleIndex = 100;
    // Stored and marked; the mixer ignores them.
    uint8_t paramA = 255;
    uint8_t paramB = 0;
    int32_t priority = 0;
    // Of a positional source; negative: none.
    float distance = 0.0f;
    // 0..511 per turn, 0 straight ahead, 128 to the right.
    uint32_t pan = 0;
    float pitchRatio = 1.0f;
    float volume = 1.0f;
};

class VoiceControlPool
{
public:
    VoiceControlPool();

    // The first free voice, fresh and taken; null when all 16 are taken.
    VoiceControl* Allocate();
    // Index of the first free voice, or -1.
    int FindFree() const;
    // Lists, in pool order, every attached voice with changes.
    void CollectDirty();
    // Clears the changes of the listed voices and empties the list.
    void ClearDirty();
    // Every voice free and clean; the list empty.
    void Reset();

    VoiceControl& Voice(std::size_t i) { return voices_[i]; }
    const std::array<VoiceControl*, kVoiceCount>& Pending() const { return pending_; }
    std::size_t PendingCount() const { return pendingCount_; }

private:
    std::array<VoiceControl, kVoiceCount> voices_{};
    std::array<VoiceControl*, kVoiceCount> pending_{};
    std::size_t pendingCount_ = 0;
};

} // namespace cvn
