#pragma once
// The game side of sound: builds the sound board's 16-bit command words and
// hands them to the dispatcher. Runs on whichever game thread calls it.
//
// Kept from the arcade: only SendSoundCommand looks at the enable switch (every
// other sender and the music words always send), the reset word 0x8000 blocks
// its caller for 100 ms of game clock, and positions are scaled by 3/10 with
// 32-bit integer arithmetic.

#include <array>
#include <atomic>
#include <cstdint>
#include <span>

namespace cvn {

inline constexpr uint16_t kSoundResetAll = 0x8000;
inline constexpr uint16_t kSoundVolumeThresholdHigh = 0x8001;
inline constexpr uint16_t kSoundVolumeThresholdOff = 0x8002;
inline constexpr uint16_t kSoundStopAllEffects = 0x801a;
inline constexpr uint16_t kSoundStopByKey = 0x801b;
inline constexpr uint16_t kSoundListener = 0x8019;
inline constexpr uint16_t kSoundCarSound = 0x8031;
inline constexpr uint16_t kSoundStopEngines = 0x8022;
// Effect words that more than one game module sends.
inline constexpr uint16_t kSoundResultsMusic = 0x805c;
// The pan and level of the impact or crash word sent just before it.
inline constexpr uint16_t kSoundImpactPanLevel = 0x8082;
inline constexpr uint16_t kSoundTimerTick = 0x8085;
inline constexpr uint16_t kSoundTurntableStop = 0x808f;
inline constexpr uint16_t kSoundLoading = 0x80d3;

inline constexpr std::size_t kLoopSoundKeyCount = 9;
// One key per car slot, for the other cars' engine sounds.
inline constexpr std::size_t kCarSlotSoundKeyCount = 8;
inline constexpr std::size_t kSourceSoundKeyCount = 20;
inline constexpr int kNoMusicStation = 7;

// 1 once EnableSound ran; never cleared.
extern std::atomic<uint8_t> gSoundEnabled;
extern std::array<uint8_t, kLoopSoundKeyCount> gLoopSoundKeys;
extern std::array<uint8_t, kCarSlotSoundKeyCount> gCarSoundKeys;
extern std::array<uint8_t, kSourceSoundKeyCount> gSourceSoundKeys;
extern uint8_t gSoundKeyCounter;
// 0..3, chosen per race; selects the engine word.
extern std::atomic<uint16_t> gEngineSoundIndex;

// Hands one word to the dispatcher: 1, or -1 (nothing sent) when bit 15 is
// clear or no dispatcher exists.
int SoundCall(uint16_t word);
// The first word with the rest as arguments: the word count, or -1 as above.
int SoundCallWords(std::span<const uint16_t> words);

// 1 while sound is disabled (nothing sent), else 0. The reset word 0x8000
// also stops every effect and returns 1 once the game clock moved 100 ms on.
int SendSoundCommand(uint16_t word);
int SendSoundCommand2(uint16_t word, uint16_t arg1, uint16_t arg2);
int SendSoundWords(uint16_t word, std::span<const uint16_t> args);
int EnableSound();
int StopAllEffects();
int StopSoundByKey(uint8_t key);
int PlaySoundAtPosition(uint16_t word, uint8_t key, uint8_t levelScale, int16_t x, int16_t z);
// x and z: world position times 128.
int SetSoundListener(int32_t x, int32_t z, int32_t speed, uint16_t heading, uint16_t panHeading);
int SendCarSound(uint8_t key, uint8_t levelScale, int32_t x, int32_t z, int32_t speed,
                 uint16_t heading, int32_t rpm, int32_t load);
// Loop 0..3 with keys 0..3; level 0 stops it (result 4), else result 0.
int UpdateLoopSound(int loop, uint16_t pitch, int32_t level);
// The four looped sounds with fixed words, keys 4..7 (twin 0..3).
int UpdateLoopSoundTwin(int twin, uint16_t pitch, int32_t level);
int SendEngineSound(int32_t rpm, int32_t load);
// As SendEngineSound, but a load of 0xFFFF is sent as 0.
int SendEngineSoundStart(int32_t rpm, int32_t load);
void StopEngineSounds();
// mode 2 starts, mode 3 stops a station (0..7, 7 = no music); sent even with
// sound disabled. Also sets or clears the radio lamp.
int PlayMusic(int mode, int station);
int StartTrackMusic(int station);
int StopTrackMusic(int station);
uint8_t NextSoundKey();
uint8_t AssignLoopSoundKeys();
uint8_t AssignCarSoundKeys();

// Back to the state at program start (for tests).
void ResetSoundCommandState();

} // namespace cvn
