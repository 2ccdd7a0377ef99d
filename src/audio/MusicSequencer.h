#pragma once
// Handler 7, the music sequencer: plays the sound programs of the audio ROM.
// A start command runs each part of a sequence as a track on one of 16
// channel lists; the tracks of a list share one voice, which the last
// (highest-priority) track drives while the others run on silently. Every
// 4 ms tick steps each list once; a track reads (opcode, argument) word pairs
// until its next note.
//
// Kept from the arcade: Run handles the queued commands and then steps once
// more, so every music command adds a step; a same-sequence start replaces its
// tracks in place and restarts the list's voice.
//
// Sound programs are untrusted: a track reads at most kMaxPairsPerStep pairs
// in one step, every read goes through AudioRom::ReadWord (0 outside the
// image), the stacks never go past either end and counters wrap.

#include "audio/AudioCommand.h"
#include "audio/MusicCommands.h"
#include "audio/QueuedCommandHandler.h"
#include "audio/VoiceControl.h"

#include <array>
#include <cstdint>

namespace cvn {

class AudioRom;
class AudioTickTimer;

inline constexpr std::size_t kMusicTrackCount = 24;
inline constexpr std::size_t kMusicChannelCount = 16;
inline constexpr std::size_t kMusicStackDepth = 5;
inline constexpr std::size_t kSoundRegisterCount = 32;
inline constexpr uint32_t kMaxPairsPerStep = 1024;
inline constexpr int32_t kNoSequence = -1;

namespace track_state {
inline constexpr int32_t kRunning = 0;
inline constexpr int32_t kStopRequested = -1;
inline constexpr int32_t kFadingOut = -2;
} // namespace track_state

struct MusicLoop
{
    uint32_t address = 0;
    int32_t count = 0;
};

struct MusicTrack
{
    uint8_t index = 0;
    // The part's program address, for messages.
    uint32_t partAddress = 0;
    uint32_t pc = 0;
    int32_t noteValue = 0;
    int32_t duration = 0;
    int32_t release = 0;
    int32_t sequence = kNoSequence;
    // -1 until the voice owner's first step set the voice up.
    int32_t startFlag = -1;
    int32_t active = 0;
    // Bit 7 locks the track against being taken.
    uint32_t priority = 0;
    int32_t level = 0;
    int32_t transpose = 0;
    int32_t tempo = 0;
    int32_t fineTune = 0;
    int32_t glide = 0;
    int32_t portamento = 0;
    // The last note asked to tie into the next one.
    bool tied = false;
    // The last note's style (bits 4..5 of its argument).
    uint32_t style = 0;
    std::array<uint32_t, kMusicStackDepth> calls{};
    uint32_t callDepth = 0;
    std::array<MusicLoop, kMusicStackDepth> loops{};
    uint32_t loopDepth = 0;
    int32_t sweepRate = 0;
    int32_t sweepValue = 0;
    int32_t sweepAccumulator = 0;
    int32_t accumulator = 0;
    int32_t result = 0;
    int32_t sample = -1;
    int32_t volumeScale = 0;
    int32_t paramA = 0;
    int32_t paramB = 0;
    int32_t pan = 0;
    int32_t distance = 0;
    int32_t linkValue = 0;
    int32_t state = track_state::kRunning;
};

class MusicSequencer
{
public:
    MusicSequencer(const AudioRom& rom, VoiceControlPool& voices);

    // Note table back to the built-in one, priority limit 0, then Reset.
    void FullReset();
    // Every track free in index order, every channel list empty; the note
    // table and the priority limit stay.
    void Reset();
    void Handle(const AudioCommand& command);
    // Steps every channel list once; tick is the audio tick number.
    void Step(int64_t tick);

    // The sequence's parts, as a start command would run them.
    void StartSequence(const MusicCommand& command);
    void StopSequence(int32_t sequence);

    const MusicTrack& Track(std::size_t i) const { return tracks_[i]; }
    // Front (lowest priority) to back (the voice owner).
    std::size_t ChannelSize(std::size_t channel) const { return lists_[channel].count; }
    const MusicTrack& ChannelTrack(std::size_t channel, std::size_t position) const
    {
        return tracks_[lists_[channel].tracks[position]];
    }
    VoiceControl* ChannelVoice(std::size_t channel) const { return lists_[channel].voice; }
    std::size_t FreeTracks() const { return freeCount_; }

private:
    struct ChannelList
    {
        std::array<uint8_t, kMusicTrackCount> tracks{};
        std::size_t count = 0;
        VoiceControl* voice = nullptr;
    };

    // False: no track or no voice, the remaining parts are not started.
    bool StartPart(const MusicPart& part, int32_t sequence);
    // A free track, or the first of the part's list when it may be taken.
    MusicTrack* TakeTrack(const MusicPart& part);
    bool Insert(MusicTrack& track, std::size_t channel);
    void Unlink(std::size_t channel, std::size_t position);
    void ReturnToFree(MusicTrack& track);
    bool IsPlaying(int32_t sequence) const;

    void StepChannel(std::size_t channel, int64_t tick);
    // One track's step; owner is the list's voice when the track is last.
    void StepTrack(MusicTrack& track, VoiceControl* owner, int64_t tick);
    void EndTrack(MusicTrack& track, VoiceControl* owner);
    void SetUpVoice(MusicTrack& track, VoiceControl& voice);
    // Reads pairs until a note with a length; false when the track ended or
    // the reading stopped for this step.
    bool ReadUntilNote(MusicTrack& track, VoiceControl* owner);
    enum class Read
    {
        Continue,
        // A note with a length.
        Note,
        // The reading ends for this step.
        Pause,
        Ended,
    };
    Read Note(MusicTrack& track, VoiceControl* owner, uint32_t n, int32_t a);
    Read Control(MusicTrack& track, VoiceControl* owner, uint32_t op, int32_t a);
    void Sweep(MusicTrack& track, int32_t a);
    void NormaliseFine(MusicTrack& track, bool carryAt100);
    int32_t Operand(MusicTrack& track, int32_t a);
    int32_t NoteTable(int32_t index) const;

    const AudioRom& rom_;
    VoiceControlPool& voices_;
    std::array<MusicTrack, kMusicTrackCount> tracks_{};
    // Free track indexes, the next one to take first.
    std::array<uint8_t, kMusicTrackCount> free_{};
    std::size_t freeCount_ = 0;
    std::array<ChannelList, kMusicChannelCount> lists_{};
    uint32_t noteTableAddress_ = 0;
    uint32_t priorityLimit_ = 0;
    // Per step: the owner has a new note to start.
    bool notePending_ = false;
    uint32_t randomState_ = 1;
};

// The 32 sound registers shared by every track.
void SetSoundRegister(uint32_t index, int32_t value);
[[nodiscard]] int32_t GetSoundRegister(uint32_t index);
void ResetSoundRegisters();

class MusicHandler final : public QueuedCommandHandler
{
public:
    MusicHandler(const AudioRom& rom, VoiceControlPool& voices, const AudioTickTimer& ticks);

    void Start(AudioCommandDispatcher& dispatcher) override;
    void Run(AudioHandler& defaultHandler) override;
    MusicSequencer& Sequencer() { return sequencer_; }

protected:
    void Handle(const AudioCommand& command, AudioHandler& defaultHandler) override;

private:
    MusicSequencer sequencer_;
    const AudioTickTimer& ticks_;
};

} // namespace cvn
