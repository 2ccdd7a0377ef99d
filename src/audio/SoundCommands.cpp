/*
 * Turns the game's sound requests into command words for the audio dispatcher. Each sender packs
 * its arguments (scaled positions, key-and-level words, masked rpm and load) into a word array and
 * hands it to PostSoundWords. One word goes through SoundCall, and several go through
 * SoundCallWords as a single AudioCommand. The globals are shared across calls: gSoundEnabled
 * gates SendSoundCommand, the key arrays hold keys that the Assign functions hand out in sequence,
 * and gEngineSoundIndex selects the engine word. ResetSoundCommandState sets all of these back to
 * zero.
 */
#include "audio/SoundCommands.h"

#include "audio/AudioCommandDispatcher.h"
#include "core/GameClock.h"
#include "core/GameClockWait.h"
#include "input/CabinetInputs.h"

#include <algorithm>
#include <vector>

namespace cvn {

// Only SendSoundCommand and its callers check this, and the other senders post regardless.
std::atomic<uint8_t> gSoundEnabled{0};
std::array<uint8_t, kLoopSoundKeyCount> gLoopSoundKeys{};
std::array<uint8_t, kCarSlotSoundKeyCount> gCarSoundKeys{};
std::array<uint8_t, kSourceSoundKeyCount> gSourceSoundKeys{};
// A uint8_t, so keys wrap from 255 back to 0.
uint8_t gSoundKeyCounter = 0;
std::atomic<uint16_t> gEngineSoundIndex{0};

namespace {

constexpr int64_t kResetWaitMs = 100;
constexpr uint16_t kKeyShift = 128;
constexpr uint16_t kLevelScaleMask = 0x7F;
constexpr uint16_t kLowPositionMask = 0x7F;
constexpr int kHighPositionShift = 7;
constexpr int kLowXShift = 8;
constexpr uint16_t kRpmMask = 0x7FFF;
constexpr uint16_t kNoLoad = 0xFFFF;
constexpr int32_t kMaxLoopLevel = 255;
// Returned instead of 0 when a level of 0 stopped the loop rather than updating it.
constexpr int kLoopStoppedResult = 4;
// Speed in the game's units to the sound board's.
constexpr int32_t kSpeedNumerator = 447;
constexpr int32_t kSpeedDenominator = 120;
constexpr int kMusicStart = 2;
constexpr int kMusicStop = 3;
constexpr int kStationMask = 7;
constexpr auto kRadioLampOn = static_cast<int32_t>(kLampRadio);
// A negative lamp call keeps only the lamps set in it.
constexpr auto kRadioLampOff = static_cast<int32_t>(~kLampRadio);
constexpr uint16_t kNoMusicWord = 0x8055;

constexpr std::array<uint16_t, 4> kLoopWords = {0x8073, 0x8074, 0x806c, 0x8072};
constexpr std::array<uint16_t, 4> kLoopTwinWords = {0x806f, 0x8070, 0x806e, 0x8071};
// Twin loops use the keys from index 4 of gLoopSoundKeys on.
constexpr std::size_t kFirstTwinKey = 4;
constexpr std::array<uint16_t, 4> kEngineWords = {0x8033, 0x8035, 0x8034, 0x8036};
constexpr std::array<uint16_t, kNoMusicStation> kStationStartWords = {
    0x8052, 0x8050, 0x8056, 0x80d8, 0x8054, 0x8058, 0x805a};
constexpr std::array<uint16_t, kNoMusicStation> kStationStopWords = {0x8053, 0x8051, 0x8057, 0x80d9,
                                                                     0x8055, 0x8059, 0x805b};

// The common hand-over of every sender, bracketed as the arcade raised its
// interrupt level around it.
int PostSoundWords(std::span<const uint16_t> words)
{
    // The previous level is returned and restored afterwards, so nested calls keep their caller's
    // level.
    const int old = SetInterruptLevel(0);
    const int result = words.size() == 1 ? SoundCall(words[0]) : SoundCallWords(words);
    SetInterruptLevel(old);
    return result;
}

// x * 3 / 10 on the 32-bit product, truncated toward zero.
int32_t ScalePosition(int32_t v)
{
    // Multiplying in unsigned wraps instead of overflowing. 1000 gives 3000 / 10 = 300, and -7
    // gives -21 / 10 = -2, truncated toward zero.
    const auto product = static_cast<int32_t>(static_cast<uint32_t>(v) * 3u);
    return product / 10;
}

uint16_t HighPositionWord(int32_t scaled)
{
    // Bits from 7 up: a scaled value of 300 gives 2.
    return static_cast<uint16_t>(scaled >> kHighPositionShift);
}

uint16_t LowPositionWord(int32_t x, int32_t z)
{
    // The low seven bits of x go in the high byte and those of z in the low byte: x 300 and z 5
    // give 44 << 8 | 5.
    return static_cast<uint16_t>(((static_cast<uint32_t>(x) & kLowPositionMask) << kLowXShift) |
                                 (static_cast<uint32_t>(z) & kLowPositionMask));
}

uint16_t SpeedWord(int32_t speed)
{
    // Uses the low 16 bits of speed, times 447 / 120: a speed of 120 becomes 447.
    return static_cast<uint16_t>((speed & 0xFFFF) * kSpeedNumerator / kSpeedDenominator);
}

uint16_t KeyWord(uint8_t key, uint8_t levelScale)
{
    // The key occupies bits 7 and up and the level the low seven: key 3 with level 200 gives 384 +
    // 72 = 456.
    return static_cast<uint16_t>(key * kKeyShift + (levelScale & kLevelScaleMask));
}

uint16_t LoadWord(int32_t load)
{
    // A load whose low 16 bits are 0xFFFF, such as -1, is sent as 0, and any other load keeps its
    // low 15 bits.
    return static_cast<uint16_t>(load) == kNoLoad ? 0 : static_cast<uint16_t>(load & kRpmMask);
}

int SendLoopWord(uint16_t word, uint8_t key, uint16_t pitch, int32_t level)
{
    // A level of 0 stops the sound by its key instead of sending the loop word.
    if (level == 0) {
        StopSoundByKey(key);
        return kLoopStoppedResult;
    }
    const uint16_t words[] = {word, static_cast<uint16_t>(key * kKeyShift), pitch,
                              static_cast<uint16_t>(std::min(level, kMaxLoopLevel))};
    PostSoundWords(words);
    return 0;
}

uint16_t EngineWord()
{
    uint16_t index = gEngineSoundIndex.load(std::memory_order_relaxed);
    // An out-of-range index is reset to 0 and stored, so later calls pick the same word.
    if (index >= kEngineWords.size()) {
        index = 0;
        gEngineSoundIndex.store(0, std::memory_order_relaxed);
    }
    return kEngineWords[index];
}

} // namespace

int SoundCall(uint16_t word)
{
    AudioCommandDispatcher* dispatcher = AudioCommandDispatcher::Get();
    // A word sharing no bit with kSoundResetAll, or a missing dispatcher, gives -1 and nothing is
    // sent.
    if ((word & kSoundResetAll) == 0 || dispatcher == nullptr) {
        return -1;
    }
    dispatcher->Send(word);
    return 1;
}

int SoundCallWords(std::span<const uint16_t> words)
{
    if (words.empty()) {
        return -1;
    }
    // A single word takes the plain path, without building a command.
    if (words.size() < 2) {
        return SoundCall(words[0]);
    }
    AudioCommandDispatcher* dispatcher = AudioCommandDispatcher::Get();
    if ((words[0] & kSoundResetAll) == 0 || dispatcher == nullptr) {
        return -1;
    }
    AudioCommand command{.code = words[0]};
    const std::span<const uint16_t> args = words.subspan(1);
    // At most kMaxAudioCommandArgs arguments are copied, and any beyond that are dropped.
    std::copy_n(args.begin(), std::min(args.size(), kMaxAudioCommandArgs), command.args.begin());
    // The true count, so that too many arguments fail the dispatcher's check.
    command.argCount = static_cast<uint8_t>(std::min<std::size_t>(args.size(), UINT8_MAX));
    dispatcher->SendCommand(command);
    // On success this returns the word count, including the command word.
    return static_cast<int>(words.size());
}

int SendSoundCommand(uint16_t word)
{
    // With sound disabled this reports 1 and sends nothing.
    if (gSoundEnabled.load(std::memory_order_relaxed) != 1) {
        return 1;
    }
    if (word != kSoundResetAll) {
        const uint16_t words[] = {word};
        PostSoundWords(words);
        return 0;
    }
    // The recursive call sends the stop word, which is not the reset word, so the recursion goes
    // only one level deep. The reset then goes straight to SoundCall, outside the interrupt-level
    // bracket.
    SendSoundCommand(kSoundStopAllEffects);
    const int result = SoundCall(kSoundResetAll);
    // Gives the audio thread time to reset before the next screen's sounds.
    WaitGameClock(gGameClockMs.load(std::memory_order_relaxed) + kResetWaitMs);
    return result;
}

int SendSoundCommand2(uint16_t word, uint16_t arg1, uint16_t arg2)
{
    const uint16_t words[] = {word, arg1, arg2};
    PostSoundWords(words);
    return 0;
}

int SendSoundWords(uint16_t word, std::span<const uint16_t> args)
{
    // The command word comes first, followed by the arguments in order.
    std::vector<uint16_t> words{word};
    words.insert(words.end(), args.begin(), args.end());
    PostSoundWords(words);
    return 0;
}

int EnableSound()
{
    // The flag is set before the call, so SendSoundCommand works even if the dispatcher is missing
    // and SoundCall returns -1.
    gSoundEnabled.store(1, std::memory_order_relaxed);
    return SoundCall(kSoundVolumeThresholdOff);
}

int StopAllEffects()
{
    return SendSoundCommand(kSoundStopAllEffects);
}

int StopSoundByKey(uint8_t key)
{
    const uint16_t words[] = {kSoundStopByKey, static_cast<uint16_t>(key * kKeyShift)};
    PostSoundWords(words);
    return 0;
}

int PlaySoundAtPosition(uint16_t word, uint8_t key, uint8_t levelScale, int16_t x, int16_t z)
{
    // Both positions are scaled by 3/10 and then cut to 16 bits.
    const uint16_t words[] = {word, KeyWord(key, levelScale),
                              static_cast<uint16_t>(ScalePosition(x)),
                              static_cast<uint16_t>(ScalePosition(z))};
    PostSoundWords(words);
    return 0;
}

int SetSoundListener(int32_t x, int32_t z, int32_t speed, uint16_t heading, uint16_t panHeading)
{
    const int32_t sx = ScalePosition(x);
    const int32_t sz = ScalePosition(z);
    // Position is sent as high parts for x and z plus one word holding both low parts, followed by
    // speed and the two headings.
    const uint16_t words[] = {kSoundListener,
                              HighPositionWord(sx),
                              HighPositionWord(sz),
                              LowPositionWord(sx, sz),
                              SpeedWord(speed),
                              heading,
                              panHeading};
    PostSoundWords(words);
    return 0;
}

int SendCarSound(uint8_t key, uint8_t levelScale, int32_t x, int32_t z, int32_t speed,
                 uint16_t heading, int32_t rpm, int32_t load)
{
    const int32_t sx = ScalePosition(x);
    const int32_t sz = ScalePosition(z);
    const uint16_t words[] = {kSoundCarSound,
                              static_cast<uint16_t>(rpm & kRpmMask),
                              LoadWord(load),
                              KeyWord(key, levelScale),
                              HighPositionWord(sx),
                              HighPositionWord(sz),
                              LowPositionWord(sx, sz),
                              SpeedWord(speed),
                              heading};
    PostSoundWords(words);
    return 0;
}

int UpdateLoopSound(int loop, uint16_t pitch, int32_t level)
{
    // An out-of-range loop number sends nothing and returns 0, just like a successful update.
    if (loop < 0 || static_cast<std::size_t>(loop) >= kLoopWords.size()) {
        return 0;
    }
    return SendLoopWord(kLoopWords[loop], gLoopSoundKeys[loop], pitch, level);
}

int UpdateLoopSoundTwin(int twin, uint16_t pitch, int32_t level)
{
    if (twin < 0 || static_cast<std::size_t>(twin) >= kLoopTwinWords.size()) {
        return 0;
    }
    // Twin n shares the loop slot layout but takes its key from index 4 + n.
    return SendLoopWord(kLoopTwinWords[twin], gLoopSoundKeys[kFirstTwinKey + twin], pitch, level);
}

int SendEngineSound(int32_t rpm, int32_t load)
{
    // The plain update masks load to 15 bits. The start call goes through LoadWord, which also
    // maps 0xFFFF to 0.
    const uint16_t words[] = {EngineWord(), static_cast<uint16_t>(rpm & kRpmMask),
                              static_cast<uint16_t>(load & kRpmMask)};
    PostSoundWords(words);
    return 0;
}

int SendEngineSoundStart(int32_t rpm, int32_t load)
{
    const uint16_t words[] = {EngineWord(), static_cast<uint16_t>(rpm & kRpmMask), LoadWord(load)};
    PostSoundWords(words);
    return 0;
}

void StopEngineSounds()
{
    SendSoundCommand(kSoundStopEngines);
}

int PlayMusic(int mode, int station)
{
    // 8..15 name the same stations as 0..7.
    station &= kStationMask;
    // Any mode other than start or stop sends the no-music word with the radio lamp on.
    uint16_t word = kNoMusicWord;
    int32_t lamps = kRadioLampOn;
    if (mode == kMusicStart) {
        // Starting the no-music station sends the no-music word and turns the radio lamp off.
        if (station != kNoMusicStation) {
            word = kStationStartWords[station];
        } else {
            lamps = kRadioLampOff;
        }
    } else if (mode == kMusicStop) {
        // Stopping the no-music station sends station 0's stop word.
        word = kStationStopWords[station == kNoMusicStation ? 0 : station];
        lamps = kRadioLampOff;
    }
    // Lamps are set before the sound call and whatever it returns.
    SetLamps(lamps);
    return SoundCall(word);
}

int StartTrackMusic(int station)
{
    return PlayMusic(kMusicStart, station);
}

int StopTrackMusic(int station)
{
    return PlayMusic(kMusicStop, station);
}

uint8_t NextSoundKey()
{
    // Post-increment: the first key handed out after a reset is 0.
    return gSoundKeyCounter++;
}

uint8_t AssignLoopSoundKeys()
{
    // Each slot gets the next key in turn, and the last one is returned so the caller sees where
    // the sequence stopped.
    for (uint8_t& key : gLoopSoundKeys) {
        key = NextSoundKey();
    }
    return gLoopSoundKeys.back();
}

uint8_t AssignCarSoundKeys()
{
    for (uint8_t& key : gCarSoundKeys) {
        key = NextSoundKey();
    }
    // Source keys follow straight after the car keys, from the same counter.
    for (uint8_t& key : gSourceSoundKeys) {
        key = NextSoundKey();
    }
    return gSourceSoundKeys.back();
}

void ResetSoundCommandState()
{
    gSoundEnabled = 0;
    gLoopSoundKeys = {};
    gCarSoundKeys = {};
    gSourceSoundKeys = {};
    // Keys assigned after a reset start again from 0.
    gSoundKeyCounter = 0;
    gEngineSoundIndex = 0;
}

} // namespace cvn
