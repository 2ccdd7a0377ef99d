/*
 * Runs sound programs from the audio ROM as tracks grouped into channel lists, one shared voice
 * per list. Handle turns a command code into a start, a stop or a register write. StartPart takes
 * a free track, or the lowest-priority track of the part's list, and Insert files it by priority.
 * Step then walks each non-empty list: every track counts its note down by its tempo, and reads
 * opcode and argument pairs until its next note. Only the last track of a list passes its changes
 * to the voice; the others keep state only.
 */
#include "audio/MusicSequencer.h"

#include "audio/AudioRom.h"
#include "audio/AudioTickTimer.h"
#include "audio/SoundOpcodes.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <atomic>
#include <limits>

namespace cvn {
namespace {

// Starting values of a new track; a part's priority byte is split into a lock bit and a 7-bit
// priority.
constexpr int32_t kInitialTempo = 4096;
constexpr int32_t kInitialVolumeScale = 63;
constexpr int32_t kInitialParamA = 255;
// Used as a release that never runs out, so a tied note or a note already released is not stopped
// again.
constexpr int32_t kLargestCounter = std::numeric_limits<int32_t>::max();
constexpr uint32_t kLockBit = 0x80;
constexpr uint32_t kPriorityMask = 0x7F;

constexpr std::size_t kBuiltInNotes = 117;
constexpr int32_t kBuiltInNoteOffset = 11;

// Indexed by the low bits of a note's argument; a value is counted down by the track's tempo once
// per step.
constexpr std::array<int32_t, 16> kNoteLengths = {
    0,       0x3C0000, 0x1E0000, 0xF0000, 0x78000, 0x140000, 0xA0000, 0x50000,
    0xC0000, 0x3C000,  0x1E000,  0xF000,  0x7800,  0x28000,  0x14000, 0x60000,
};
// Added to the volume scale by note style; the sum is clamped to 127.
constexpr std::array<int32_t, 4> kStyleVolumeOffsets = {0, 0, 20, 40};
// Per-note sweep steps, indexed like the note lengths; 255 marks a full step of 256.
constexpr std::array<int32_t, 16> kSweepSteps = {0,  255, 128, 64, 32, 64, 32, 16,
                                                 64, 16,  8,   4,  2,  8,  4,  32};
constexpr int32_t kFullSweepMark = 255;
constexpr int32_t kFullSweepStep = 256;
constexpr int kSweepShift = 8;
// The fade-out sweep: a rate of 512 lasts two full steps, each adding 208 to the sweep
// accumulator.
constexpr int32_t kFadeSweepRate = 0x200;
constexpr int32_t kFadeSweepValue = 0xD0;
constexpr int32_t kSweepRateMask = 0x1F00;
constexpr int32_t kSweepLowMask = 0xFF;
constexpr int32_t kSweepArgumentScale = 32;

constexpr uint32_t kNoteFlag = 0x80;
constexpr uint32_t kStaccatoStyle = 1;
constexpr uint32_t kReleaseLeadTempos = 4;
// Portamento settles on ticks whose bits 1 and 2 are clear.
constexpr int64_t kPortamentoTickMask = 0x6;
constexpr int32_t kFineTuneSpan = 100;
constexpr int32_t kFineTuneOperandDivisor = 8;
constexpr int32_t kLargestLevel = 255;
constexpr int32_t kLargestVolumeScale = 127;
constexpr int32_t kLargestParam = 255;
// Keeps shift counts in 0..31, so a shift by any argument stays defined.
constexpr uint32_t kShiftMask = 31;

// Operand and store targets.
namespace target {
constexpr int32_t kLevel = 0;
constexpr int32_t kTempo = 1;
constexpr int32_t kTranspose = 2;
constexpr int32_t kFineTune = 4;
constexpr int32_t kFineTuneAlso = 5;
constexpr int32_t kRandom = 5;
constexpr int32_t kFirstRegister = 6;
constexpr int32_t kLastRegister = kFirstRegister + static_cast<int32_t>(kSoundRegisterCount) - 1;
constexpr int32_t kAccumulator = 254;
} // namespace target

// Relaxed atomics: each register is read and written whole, but no order is kept between
// registers.
std::array<std::atomic<int32_t>, kSoundRegisterCount> gSoundRegisters{};

// Wraps through unsigned arithmetic instead of overflowing signed: Add(INT32_MAX, 1) gives
// INT32_MIN.
int32_t Add(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

int32_t Sub(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

// Adds in 64 bits, then clamps to 0..largest: a level of 250 plus 10 gives 255, and 5 plus -10
// gives 0.
int32_t ClampAdd(int32_t value, int32_t a, int32_t largest)
{
    const int64_t sum = static_cast<int64_t>(value) + a;
    return static_cast<int32_t>(std::clamp<int64_t>(sum, 0, largest));
}

uint8_t ToByte(int32_t value)
{
    return static_cast<uint8_t>(std::clamp(value, 0, kLargestParam));
}

uint8_t ToVolumeScale(int32_t value)
{
    return static_cast<uint8_t>(std::clamp(value, 0, kLargestVolumeScale));
}

bool IsRegister(int32_t a)
{
    return a >= target::kFirstRegister && a <= target::kLastRegister;
}

// Only valid after IsRegister: target 6 is register 0, and target 37 is register 31.
uint32_t RegisterOf(int32_t a)
{
    return static_cast<uint32_t>(a - target::kFirstRegister);
}

} // namespace

// An out-of-range index is ignored here, and GetSoundRegister reads such an index as 0.
void SetSoundRegister(uint32_t index, int32_t value)
{
    if (index < kSoundRegisterCount) {
        gSoundRegisters[index].store(value, std::memory_order_relaxed);
    }
}

int32_t GetSoundRegister(uint32_t index)
{
    return index < kSoundRegisterCount ? gSoundRegisters[index].load(std::memory_order_relaxed) : 0;
}

void ResetSoundRegisters()
{
    for (std::atomic<int32_t>& reg : gSoundRegisters) {
        reg.store(0, std::memory_order_relaxed);
    }
}

MusicSequencer::MusicSequencer(const AudioRom& rom, VoiceControlPool& voices)
    : rom_(rom), voices_(voices)
{
    FullReset();
}

// Clears the note table address, so NoteTable falls back to the built-in table.
void MusicSequencer::FullReset()
{
    noteTableAddress_ = 0;
    priorityLimit_ = 0;
    Reset();
}

// free_ is filled as 0..23, so the first tracks taken after a reset are 0, 1, 2 and so on.
void MusicSequencer::Reset()
{
    for (std::size_t i = 0; i < kMusicTrackCount; ++i) {
        tracks_[i] = MusicTrack{};
        tracks_[i].index = static_cast<uint8_t>(i);
        free_[i] = static_cast<uint8_t>(i);
    }
    freeCount_ = kMusicTrackCount;
    lists_ = {};
}

void MusicSequencer::Handle(const AudioCommand& command)
{
    // Codes 69 and above are ignored; entries of type None, or any other type, do nothing.
    if (command.code >= kMusicCommandCount) {
        return;
    }
    const MusicCommand& music = kMusicCommands[command.code];
    switch (music.type) {
    case MusicCommandType::Start:
        StartSequence(music);
        break;
    case MusicCommandType::Stop:
        StopSequence(music.argument);
        break;
    case MusicCommandType::SetRegister:
        SetSoundRegister(music.soundRegister, music.argument);
        break;
    default:
        break;
    }
}

// Looks only at the first (lowest-priority) track of each list, so a sequence counts as playing
// only where one of its tracks sits at the front.
bool MusicSequencer::IsPlaying(int32_t sequence) const
{
    for (const ChannelList& list : lists_) {
        if (list.count != 0 && tracks_[list.tracks[0]].sequence == sequence) {
            return true;
        }
    }
    return false;
}

void MusicSequencer::StartSequence(const MusicCommand& command)
{
    const int32_t sequence = command.sequence;
    // Without the restart argument, a sequence already playing is not started again.
    if (command.argument != kRestartAllowed && IsPlaying(sequence)) {
        return;
    }
    // Parts start in order, and the first part that fails stops the rest; parts already started
    // keep playing.
    for (const MusicPart& part : command.parts) {
        if (!StartPart(part, sequence)) {
            return;
        }
    }
}

// Only marks the tracks; each ends in its list's next step, through StepTrack and EndTrack.
void MusicSequencer::StopSequence(int32_t sequence)
{
    for (MusicTrack& track : tracks_) {
        if (track.sequence == sequence) {
            track.state = track_state::kStopRequested;
        }
    }
}

MusicTrack* MusicSequencer::TakeTrack(const MusicPart& part)
{
    // Takes the front of the free list and shifts the rest down one place: with free [4, 9, 2],
    // track 4 is taken and [9, 2] remain.
    if (freeCount_ != 0) {
        MusicTrack& track = tracks_[free_[0]];
        std::copy(free_.begin() + 1, free_.begin() + static_cast<std::ptrdiff_t>(freeCount_),
                  free_.begin());
        --freeCount_;
        return &track;
    }
    const std::size_t channel = part.channel % kMusicChannelCount;
    ChannelList& list = lists_[channel];
    if (list.count == 0) {
        return nullptr;
    }
    // Only an unlocked track not above the part's own priority gives way.
    MusicTrack& first = tracks_[list.tracks[0]];
    // The lock bit is clear at this point, so the comparison is priority against priority: a front
    // track of 5 gives way to a part of 5 or more.
    if ((first.priority & kLockBit) != 0 || first.priority > (part.priority & kPriorityMask)) {
        return nullptr;
    }
    Unlink(channel, 0);
    return &first;
}

bool MusicSequencer::StartPart(const MusicPart& part, int32_t sequence)
{
    MusicTrack* track = TakeTrack(part);
    if (track == nullptr) {
        return false;
    }
    const uint8_t index = track->index;
    *track = MusicTrack{};
    track->index = index;
    track->partAddress = part.address;
    track->pc = part.address;
    track->priority = part.priority;
    track->sequence = sequence;
    track->active = 1;
    track->tempo = kInitialTempo;
    track->volumeScale = kInitialVolumeScale;
    track->paramA = kInitialParamA;
    track->sample = -1;
    track->startFlag = -1;
    const std::size_t channel = part.channel % kMusicChannelCount;
    // Insert fails only when an empty list can get no voice; the track then goes straight back to
    // the free list.
    if (!Insert(*track, channel)) {
        ReturnToFree(*track);
        return false;
    }
    // Runs whatever position the track took in the list, so the voice gets this part's priority
    // even when another track owns it.
    lists_[channel].voice->priority = part.priority;
    return true;
}

bool MusicSequencer::Insert(MusicTrack& track, std::size_t channel)
{
    ChannelList& list = lists_[channel];
    // The first track of a list claims a voice from the pool; Unlink gives the voice back when the
    // list empties.
    if (list.count == 0) {
        list.voice = voices_.Allocate();
        if (list.voice == nullptr) {
            return false;
        }
        list.tracks[0] = track.index;
        list.count = 1;
        return true;
    }
    std::size_t position = list.count;
    bool replaced = false;
    for (std::size_t i = 0; i < list.count; ++i) {
        // A track of the same sequence is replaced in its own slot, and the old track is freed
        // without the list growing.
        if (tracks_[list.tracks[i]].sequence == track.sequence) {
            ReturnToFree(tracks_[list.tracks[i]]);
            list.tracks[i] = track.index;
            position = i;
            replaced = true;
            break;
        }
    }
    if (!replaced) {
        for (std::size_t i = 0; i < list.count; ++i) {
            // Keeps the list in rising priority, and a new track goes after any with equal
            // priority: into [2, 5], a 5 is added at the end and a 3 at position 1.
            if ((tracks_[list.tracks[i]].priority & kPriorityMask) >
                (track.priority & kPriorityMask)) {
                position = i;
                break;
            }
        }
        // Moves the tail up one slot to open the position; the count can't pass 24, since there
        // are only 24 tracks.
        std::copy_backward(list.tracks.begin() + static_cast<std::ptrdiff_t>(position),
                           list.tracks.begin() + static_cast<std::ptrdiff_t>(list.count),
                           list.tracks.begin() + static_cast<std::ptrdiff_t>(list.count + 1));
        list.tracks[position] = track.index;
        ++list.count;
    }
    // A new top track restarts the list's voice at its first step.
    if (position + 1 == list.count) {
        list.voice->Stop();
    }
    return true;
}

// Removes one entry and closes the gap; emptying the list releases its voice, so a later Insert
// allocates a new one.
void MusicSequencer::Unlink(std::size_t channel, std::size_t position)
{
    ChannelList& list = lists_[channel];
    std::copy(list.tracks.begin() + static_cast<std::ptrdiff_t>(position + 1),
              list.tracks.begin() + static_cast<std::ptrdiff_t>(list.count),
              list.tracks.begin() + static_cast<std::ptrdiff_t>(position));
    --list.count;
    if (list.count == 0 && list.voice != nullptr) {
        list.voice->Release();
        list.voice = nullptr;
    }
}

// Pushes onto the front of the free list, so TakeTrack reuses the most recently freed track first.
void MusicSequencer::ReturnToFree(MusicTrack& track)
{
    track.sequence = kNoSequence;
    track.active = 0;
    std::copy_backward(free_.begin(), free_.begin() + static_cast<std::ptrdiff_t>(freeCount_),
                       free_.begin() + static_cast<std::ptrdiff_t>(freeCount_ + 1));
    free_[0] = track.index;
    ++freeCount_;
}

void MusicSequencer::Step(int64_t tick)
{
    for (std::size_t channel = 0; channel < kMusicChannelCount; ++channel) {
        if (lists_[channel].count != 0) {
            StepChannel(channel, tick);
        }
    }
    // Runs once after every list has stepped, so the pool handles all of a step's voice changes
    // together.
    voices_.CollectDirty();
}

void MusicSequencer::StepChannel(std::size_t channel, int64_t tick)
{
    ChannelList& list = lists_[channel];
    // Tracks leave the list as it is walked: walk a copy.
    const std::array<uint8_t, kMusicTrackCount> order = list.tracks;
    const std::size_t count = list.count;
    for (std::size_t i = 0; i < count; ++i) {
        MusicTrack& track = tracks_[order[i]];
        // Looks the track up in the live list each time: an earlier track's step can unlink it,
        // and an unlinked track is skipped.
        const uint8_t* const first = list.tracks.data();
        const uint8_t* const end = first + list.count;
        const uint8_t* const at = std::find(first, end, track.index);
        if (at == end) {
            continue;
        }
        // A track that ended last step (its sequence set to kNoSequence by EndTrack) leaves its
        // list and goes back to the free list here.
        if (track.active == 0 || track.sequence == kNoSequence) {
            Unlink(channel, static_cast<std::size_t>(at - first));
            ReturnToFree(track);
            continue;
        }
        // Only the last track drives the voice; the others step with a null owner and change track
        // state only.
        const bool owner = at + 1 == end;
        StepTrack(track, owner ? list.voice : nullptr, tick);
    }
}

void MusicSequencer::EndTrack(MusicTrack& track, VoiceControl* owner)
{
    // Puts the state back to running and clears the sequence; StepChannel frees the track on the
    // list's next step.
    track.sequence = kNoSequence;
    track.level = 0;
    track.sweepRate = 0;
    track.volumeScale = 0;
    track.state = track_state::kRunning;
    if (owner != nullptr) {
        owner->volumeScaleIndex = 0;
        owner->SetLevel(0);
        owner->Stop();
    }
}

// Copies the whole track state to the voice the first time this track steps as owner, then clears
// startFlag so it runs once.
void MusicSequencer::SetUpVoice(MusicTrack& track, VoiceControl& voice)
{
    voice.link = track.linkValue;
    voice.sample = track.sample;
    voice.SetPan(static_cast<uint32_t>(track.pan));
    voice.SetDistance(static_cast<float>(track.distance));
    voice.volumeScaleIndex = ToVolumeScale(track.volumeScale);
    voice.SetLevel(track.level);
    voice.SetParamA(ToByte(track.paramA));
    voice.SetParamB(ToByte(track.paramB));
    voice.SetFine(track.fineTune);
    voice.SetNote(Add(track.transpose, track.noteValue));
    track.startFlag = 0;
    NormaliseFine(track, false);
}

void MusicSequencer::StepTrack(MusicTrack& track, VoiceControl* owner, int64_t tick)
{
    // Cleared for each track, so only a note read during this track's step can start the voice.
    notePending_ = false;
    // A fade ends once the sweep rate falls to 0, after Sweep has run off all of its steps.
    if (track.state == track_state::kStopRequested ||
        (track.state == track_state::kFadingOut && track.sweepRate == 0)) {
        EndTrack(track, owner);
        return;
    }
    if (owner != nullptr && track.startFlag == -1) {
        SetUpVoice(track, *owner);
    }
    // With a tempo of 4096, a note length of 0x3C0000 lasts 960 steps; any overshoot below zero is
    // kept and carried into the next length.
    track.duration = Sub(track.duration, track.tempo);
    if (track.duration < 0) {
        if (!ReadUntilNote(track, owner)) {
            return;
        }
    } else {
        // The release counts down alongside the duration; when it runs out the voice stops early,
        // and setting it to the largest counter stops it only once.
        track.release = Sub(track.release, track.tempo);
        if (track.release < 0) {
            track.release = kLargestCounter;
            if (owner != nullptr) {
                owner->Stop();
            }
            return;
        }
    }
    // A note value of 0 is a rest: no portamento decay and no voice start.
    if (track.noteValue == 0) {
        return;
    }
    // True on ticks 0, 1, 8, 9, 16 and so on: two steps of every eight quarter the portamento.
    if ((tick & kPortamentoTickMask) == 0) {
        track.portamento >>= 2;
    }
    // A new note starts the voice only when the track has enough priority; tied notes set no
    // pending note.
    if (owner != nullptr && notePending_ && track.priority >= priorityLimit_) {
        owner->link = track.linkValue;
        owner->Start(track.noteValue);
    }
}

bool MusicSequencer::ReadUntilNote(MusicTrack& track, VoiceControl* owner)
{
    for (uint32_t pairs = 0; pairs < kMaxPairsPerStep; ++pairs) {
        const uint32_t opcode = rom_.ReadWord(track.pc);
        const auto a = static_cast<int32_t>(rom_.ReadWord(track.pc + 1));
        track.pc += 2;
        // The opcode's flag bit picks the reader: clear for a note, set for a control opcode.
        const Read read = (opcode & kNoteFlag) == 0 ? Note(track, owner, opcode, a)
                                                    : Control(track, owner, opcode, a);
        switch (read) {
        case Read::Continue:
            break;
        case Read::Note:
        case Read::Pause:
            // After a pause the duration stays negative: the reading goes on
            // next step.
            return true;
        case Read::Ended:
            return false;
        }
    }
    // A program that never reaches a note (a jump to itself) would hold the
    // audio thread: end it as at its part's end.
    spdlog::warn("Sound program at {:06X} reads too long without a note; part ended",
                 track.partAddress);
    EndTrack(track, owner);
    track.callDepth = 0;
    track.loopDepth = 0;
    return false;
}

// A ROM table is indexed from its address; the built-in table maps 1..116 to 12..127, and it maps
// 0 or any index out of range to 0.
int32_t MusicSequencer::NoteTable(int32_t index) const
{
    if (noteTableAddress_ != 0) {
        return static_cast<int32_t>(
            rom_.ReadWord(noteTableAddress_ + static_cast<uint32_t>(index)));
    }
    if (index <= 0 || static_cast<std::size_t>(index) >= kBuiltInNotes) {
        return 0;
    }
    return index + kBuiltInNoteOffset;
}

MusicSequencer::Read MusicSequencer::Note(MusicTrack& track, VoiceControl* owner, uint32_t n,
                                          int32_t a)
{
    // Opcode 0 skips the transpose, so with the built-in table it gives a rest.
    const int32_t index = n == 0 ? 0 : Add(static_cast<int32_t>(n), track.transpose);
    const int32_t value = NoteTable(index);
    // Keeps the pitch difference from the old note to the new one; it is later cleared unless the
    // note is tied and gliding.
    track.portamento = Sub(track.noteValue, value);
    track.noteValue = value;
    if (n != 0 && owner != nullptr) {
        owner->SetNote(track.noteValue);
        owner->SetFine(track.fineTune);
        notePending_ = !track.tied;
    }
    // Argument 0 ends the part, but first the note value is taken, so a part ending on a note
    // still sets it.
    if (a == 0) {
        // The end of the part, or of a called passage.
        if (track.callDepth != 0) {
            track.pc = track.calls[--track.callDepth];
            return Read::Continue;
        }
        EndTrack(track, owner);
        track.callDepth = 0;
        track.loopDepth = 0;
        return Read::Ended;
    }
    const auto arg = static_cast<uint32_t>(a);
    int32_t length = kNoteLengths[arg & note_bits::kLengthMask];
    if ((arg & note_bits::kDotted) != 0) {
        // A dotted note gains half its length: 0x3C0000 becomes 0x5A0000.
        length += length >> 1;
    }
    track.duration = Add(track.duration, length);
    const uint32_t style = (arg >> note_bits::kStyleShift) & note_bits::kStyleMask;
    if ((arg & note_bits::kTie) != 0) {
        track.release = kLargestCounter;
    } else {
        // Releases four tempo steps before the note ends (16384 at tempo 4096); a staccato note
        // halves even that.
        track.release =
            Sub(track.duration,
                static_cast<int32_t>(kReleaseLeadTempos * static_cast<uint32_t>(track.tempo)));
        if (style == kStaccatoStyle) {
            track.release >>= 1;
        }
    }
    // tied still describes the previous note: a note reached through a tie keeps the previous
    // note's style, and keeps its portamento only when glide is set.
    if (!track.tied) {
        track.portamento = 0;
        track.style = style;
    } else if (track.glide == 0) {
        track.portamento = 0;
    }
    if (owner != nullptr) {
        // Style 3 adds 40 to a volume scale of 100, and the 140 is clamped to 127.
        owner->volumeScaleIndex =
            ToVolumeScale(kStyleVolumeOffsets[track.style] + std::clamp(track.volumeScale, 0, 127));
        if (track.sweepRate != 0) {
            Sweep(track, a);
            owner->SetLevel(track.level);
        }
    }
    // Set last, so this note's tie decides how the next note is handled.
    track.tied = (arg & note_bits::kTie) != 0;
    return Read::Note;
}

// The rate counts down by each note's step, and the value is added in 1/256 parts. For the fade
// (rate 512, value 208), two full notes add 208 and then 416 to the accumulator, so the level
// rises by 1 and 160 stays over.
void MusicSequencer::Sweep(MusicTrack& track, int32_t a)
{
    const int32_t mark = kSweepSteps[static_cast<uint32_t>(a) & note_bits::kLengthMask];
    const bool full = mark == kFullSweepMark;
    const int32_t step = full ? kFullSweepStep : mark;
    track.sweepRate = std::max(track.sweepRate - step, 0);
    const int32_t added =
        full ? track.sweepValue
             : static_cast<int32_t>((static_cast<int64_t>(track.sweepValue) * step) >> kSweepShift);
    track.sweepAccumulator = Add(track.sweepAccumulator, added);
    // Whole steps of 256 carry into the level; the remainder stays.
    const int32_t carry = track.sweepAccumulator >> kSweepShift;
    track.sweepAccumulator = Sub(track.sweepAccumulator, carry * kFullSweepStep);
    track.level = ClampAdd(track.level, carry, kLargestLevel);
}

// Keeps fine tune in 0..100 by carrying into the transpose: 90 plus a portamento of 15 gives
// transpose + 1 and fine tune 5. A sum of exactly 100 carries only when carryAt100 is set, and a
// sum in range changes neither field.
void MusicSequencer::NormaliseFine(MusicTrack& track, bool carryAt100)
{
    const int32_t s = Add(track.fineTune, track.portamento);
    if (s > kFineTuneSpan || (carryAt100 && s == kFineTuneSpan)) {
        track.transpose = Add(track.transpose, 1);
        track.fineTune = Sub(s, kFineTuneSpan);
    } else if (s < 0) {
        track.transpose = Sub(track.transpose, 1);
        track.fineTune = Add(s, kFineTuneSpan);
    }
}

int32_t MusicSequencer::Operand(MusicTrack& track, int32_t a)
{
    // Argument 1 reads the tempo, while any number that is neither a named target nor a register
    // reads the result of the last compare or accumulator operation.
    switch (a) {
    case target::kLevel:
        return track.level;
    case target::kTempo:
        return track.tempo;
    case target::kTranspose:
        return track.transpose;
    case target::kFineTune:
        // Divides by 8, truncating toward zero: a fine tune of 99 reads as 12.
        return track.fineTune / kFineTuneOperandDivisor;
    case target::kRandom:
        // Minimal standard generator, the sequencer's own.
        randomState_ =
            static_cast<uint32_t>((static_cast<uint64_t>(randomState_) * 48271u) % 2147483647u);
        return static_cast<int32_t>(randomState_);
    case target::kAccumulator:
        return track.accumulator;
    default:
        return IsRegister(a) ? GetSoundRegister(RegisterOf(a)) : track.result;
    }
}

MusicSequencer::Read MusicSequencer::Control(MusicTrack& track, VoiceControl* owner, uint32_t op,
                                             int32_t a)
{
    const bool fading = track.state == track_state::kFadingOut;
    switch (op) {
    case sound_op::kTempo:
        track.tempo = a;
        break;
    case sound_op::kTempoAdd:
        track.tempo = Add(track.tempo, a);
        break;
    case sound_op::kLevel:
    case sound_op::kLevelAlso:
    case sound_op::kLevelAdd:
        // During a fade the level belongs to the sweep, so a level opcode ends the reading for
        // this step; the pair has been read, so the next step goes on after it.
        if (fading) {
            return Read::Pause;
        }
        track.level = op == sound_op::kLevelAdd ? ClampAdd(track.level, a, kLargestLevel) : a;
        if (owner != nullptr) {
            owner->SetLevel(track.level);
        }
        break;
    case sound_op::kTranspose:
        track.transpose = a;
        break;
    case sound_op::kTransposeAdd:
        track.transpose = Add(track.transpose, a);
        break;
    case sound_op::kGlide:
        track.glide = a;
        break;
    case sound_op::kCall:
        if (track.callDepth < kMusicStackDepth) {
            track.calls[track.callDepth++] = track.pc;
            // The call is indirect: the new pc is the ROM word at a, and the return address is the
            // pair after the call. A call past five levels is ignored.
            track.pc = rom_.ReadWord(static_cast<uint32_t>(a));
        }
        break;
    case sound_op::kLoopStart:
        if (track.loopDepth < kMusicStackDepth) {
            track.loops[track.loopDepth++] = {track.pc, a};
        }
        break;
    case sound_op::kLoopEnd:
        if (track.loopDepth != 0) {
            MusicLoop& loop = track.loops[track.loopDepth - 1];
            // A count of 3 runs the loop body three times: the first two ends jump back, and at
            // count 1 the loop is dropped. A count of 0 or less jumps back every time.
            if (loop.count == 1) {
                --track.loopDepth;
            } else {
                if (loop.count > 1) {
                    --loop.count;
                }
                track.pc = loop.address;
            }
        }
        break;
    case sound_op::kFadeOut:
        track.sweepRate = kFadeSweepRate;
        track.sweepValue = kFadeSweepValue;
        track.state = track_state::kFadingOut;
        break;
    case sound_op::kJump:
        track.pc = static_cast<uint32_t>(a);
        break;
    case sound_op::kPanAdd:
    case sound_op::kPan:
        track.pan = op == sound_op::kPan ? a : Add(track.pan, a);
        if (owner != nullptr) {
            owner->SetPan(static_cast<uint32_t>(track.pan));
        }
        break;
    case sound_op::kSample:
        track.sample = a;
        if (owner != nullptr) {
            owner->sample = a;
        }
        break;
    case sound_op::kParamB:
    case sound_op::kParamBAdd:
        track.paramB = op == sound_op::kParamB ? a : ClampAdd(track.paramB, a, kLargestParam);
        if (owner != nullptr) {
            owner->SetParamB(ToByte(track.paramB));
        }
        break;
    case sound_op::kVolumeScale:
    case sound_op::kVolumeScaleAdd:
        track.volumeScale =
            op == sound_op::kVolumeScale ? a : ClampAdd(track.volumeScale, a, kLargestVolumeScale);
        if (owner != nullptr && !fading) {
            owner->volumeScaleIndex = ToVolumeScale(track.volumeScale);
        }
        break;
    case sound_op::kSweep:
        if (!fading) {
            // The argument times 32 gives a rate of bits 8..12 and a low byte; with a = 0x25, the
            // scaled value is 0x4A0, so the rate is 0x400 and the value is the next word shifted
            // up 8, OR 0xA0.
            const auto scaled = static_cast<uint32_t>(a) * kSweepArgumentScale;
            track.sweepRate = static_cast<int32_t>(scaled & kSweepRateMask);
            track.sweepValue = static_cast<int32_t>((rom_.ReadWord(track.pc) << kSweepShift) |
                                                    (scaled & kSweepLowMask));
            track.sweepAccumulator = 0;
        }
        // The next word belongs to this opcode, so it is skipped even during a fade.
        ++track.pc;
        break;
    case sound_op::kParamA:
    case sound_op::kParamAAdd:
        track.paramA = op == sound_op::kParamA ? a : ClampAdd(track.paramA, a, kLargestParam);
        if (owner != nullptr) {
            owner->SetParamA(ToByte(track.paramA));
        }
        break;
    case sound_op::kFineTune:
    case sound_op::kFineTuneAdd:
        track.fineTune = op == sound_op::kFineTune ? a : Add(track.fineTune, a);
        // Only the adding form carries at exactly 100.
        NormaliseFine(track, op == sound_op::kFineTuneAdd);
        if (owner != nullptr) {
            owner->SetFine(track.fineTune);
            owner->SetNote(Add(track.transpose, track.noteValue));
        }
        break;
    case sound_op::kAccAdd:
        track.accumulator = Add(track.accumulator, a);
        track.result = track.accumulator;
        break;
    case sound_op::kAccSub:
        track.accumulator = Sub(track.accumulator, a);
        track.result = track.accumulator;
        break;
    case sound_op::kAccAnd:
        track.accumulator &= a;
        track.result = track.accumulator;
        break;
    case sound_op::kAccOr:
        track.accumulator |= a;
        track.result = track.accumulator;
        break;
    case sound_op::kAccXor:
        track.accumulator ^= a;
        track.result = track.accumulator;
        break;
    case sound_op::kJumpTable:
    case sound_op::kJumpTableNext:
        // The table follows the opcode: an accumulator of 1 reads the word at pc, and 2 reads the
        // word after it.
        track.pc = rom_.ReadWord(track.pc + static_cast<uint32_t>(track.accumulator) - 1);
        if (op == sound_op::kJumpTableNext) {
            track.accumulator = Add(track.accumulator, 1);
        }
        break;
    case sound_op::kStore:
        // Store 5 writes the fine tune, and register targets write the shared sound registers.
        switch (a) {
        case target::kLevel:
            if (!fading) {
                track.level = track.accumulator;
            }
            break;
        case target::kTempo:
            track.tempo = track.accumulator;
            break;
        case target::kTranspose:
            track.transpose = track.accumulator;
            break;
        case target::kFineTune:
        case target::kFineTuneAlso:
            track.fineTune = track.accumulator;
            break;
        default:
            if (IsRegister(a)) {
                SetSoundRegister(RegisterOf(a), track.accumulator);
            }
            break;
        }
        break;
    case sound_op::kAddTo:
        switch (a) {
        case target::kLevel:
            track.level = Add(track.level, track.accumulator);
            break;
        case target::kTempo:
            track.tempo = Add(track.tempo, track.accumulator);
            break;
        case target::kTranspose:
            track.transpose = Add(track.transpose, track.accumulator);
            break;
        case target::kFineTune:
            // Unlike the other targets, fine tune subtracts the accumulator.
            track.fineTune = Sub(track.fineTune, track.accumulator);
            break;
        default:
            break;
        }
        break;
    case sound_op::kLoad:
        track.accumulator = Operand(track, a);
        break;
    case sound_op::kShiftRight:
        track.accumulator >>= static_cast<uint32_t>(a) & kShiftMask;
        break;
    case sound_op::kShiftLeft:
        track.accumulator = static_cast<int32_t>(static_cast<uint32_t>(track.accumulator)
                                                 << (static_cast<uint32_t>(a) & kShiftMask));
        break;
    case sound_op::kBranchZero:
    case sound_op::kBranchNotZero:
    case sound_op::kBranchNotNegative:
    case sound_op::kBranchNegative: {
        const int32_t value = Operand(track, a);
        const bool taken = op == sound_op::kBranchZero          ? value == 0
                           : op == sound_op::kBranchNotZero     ? value != 0
                           : op == sound_op::kBranchNotNegative ? value >= 0
                                                                : value < 0;
        // The branch target is the next word; when the branch is not taken, that word is skipped.
        track.pc = taken ? rom_.ReadWord(track.pc) : track.pc + 1;
        break;
    }
    case sound_op::kCompareOperand:
        // The compare sets only result, which Operand returns for any target that is neither named
        // nor a register.
        track.result = Sub(track.accumulator, Operand(track, a));
        break;
    case sound_op::kCompare:
        track.result = Sub(track.accumulator, a);
        break;
    case sound_op::kNoteTable:
        // The table address is read through the word at a, and it applies to every track;
        // FullReset clears it.
        noteTableAddress_ = rom_.ReadWord(static_cast<uint32_t>(a));
        break;
    case sound_op::kDistance:
    case sound_op::kDistanceAdd:
        track.distance = op == sound_op::kDistance ? a : Add(track.distance, a);
        if (owner != nullptr) {
            owner->SetDistance(static_cast<float>(track.distance));
        }
        break;
    default:
        break;
    }
    return Read::Continue;
}

MusicHandler::MusicHandler(const AudioRom& rom, VoiceControlPool& voices,
                           const AudioTickTimer& ticks)
    : QueuedCommandHandler(kMusicHandlerId), sequencer_(rom, voices), ticks_(ticks)
{
}

// The sequencer is reset before the buffer is registered, so any command it receives meets a clean
// state.
void MusicHandler::Start(AudioCommandDispatcher& dispatcher)
{
    sequencer_.FullReset();
    RegisterBuffer(dispatcher);
}

// Commands are applied first, so a start or stop takes effect in the same step, at the timer's
// current tick.
void MusicHandler::Run(AudioHandler& defaultHandler)
{
    DrainCommands(defaultHandler);
    sequencer_.Step(ticks_.CurrentTick());
    ConsumeRun();
}

void MusicHandler::Handle(const AudioCommand& command, AudioHandler&)
{
    sequencer_.Handle(command);
}

} // namespace cvn
