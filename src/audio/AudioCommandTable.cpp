/*
 * Expands a compact list of word ranges into the 256-entry command table at compile time. A
 * static_assert stops the build if any word is left without a handler. Each range gives the
 * handler, the argument count shared by all its words and the first sub-command.
 * LookupAudioCommand indexes the finished table directly, so callers pass only the low 8 bits of a
 * word.
 */
#include "audio/AudioCommandTable.h"

#include "audio/AudioCommand.h"

#include <array>

namespace cvn {
namespace {

// A run of consecutive words; their sub-commands count upward from
// firstSubCommand, or all share it when `same` is set.
struct CommandRange
{
    // first and last are inclusive bounds on the sound word's low 8 bits.
    uint8_t first;
    uint8_t last;
    uint8_t handler;
    uint8_t argCount;
    uint8_t firstSubCommand;
    bool same = false;
};

constexpr uint8_t kControl = kAudioControlHandlerId;
constexpr uint8_t kEffects = kSoundEffectHandlerId;
constexpr uint8_t kMusic = kMusicHandlerId;
constexpr uint8_t kCar = kCarSoundHandlerId;
// AudioControl::Handle has no case for sub-command 28, so words routed here fall through its
// default and do nothing.
constexpr uint8_t kControlNoOp = 28;

// Ranges must not overlap: BuildTable writes them in list order, so a later overlapping range
// would overwrite an earlier one without error, and Covered only detects gaps.
constexpr CommandRange kRanges[] = {
    {0x00, 0x00, kControl, 0, 20},
    {0x01, 0x01, kControl, 0, 22},
    {0x02, 0x02, kControl, 0, 21},
    {0x03, 0x03, kMusic, 0, 3},
    {0x04, 0x04, kControl, 0, 13},
    {0x05, 0x05, kControl, 0, 8},
    {0x06, 0x06, kControl, 1, 2},
    {0x07, 0x07, kControl, 1, 0},
    {0x08, 0x09, kControl, 0, 9},
    {0x0a, 0x0a, kControl, 0, 12},
    {0x0b, 0x0c, kControl, 0, 4},
    {0x0d, 0x0d, kControl, 0, 23},
    {0x0e, 0x0e, kControl, 2, 24},
    {0x0f, 0x0f, kMusic, 0, 4},
    {0x10, 0x13, kControl, 0, 16},
    {0x14, 0x15, kControl, 1, 26},
    {0x16, 0x16, kControl, 0, 29},
    {0x17, 0x18, kControl, 0, kControlNoOp, true},
    {0x19, 0x19, kEffects, 6, 0},
    {0x1a, 0x1a, kEffects, 0, 1},
    {0x1b, 0x1b, kEffects, 1, 2},
    {0x1c, 0x1d, kEffects, 3, 3},
    {0x1e, 0x1f, kEffects, 2, 5},
    {0x20, 0x21, kControl, 0, kControlNoOp, true},
    {0x22, 0x22, kCar, 0, 0},
    {0x23, 0x23, kCar, 2, 1},
    {0x24, 0x24, kCar, 3, 2},
    {0x25, 0x26, kCar, 1, 3},
    {0x27, 0x29, kControl, 0, kControlNoOp, true},
    {0x2a, 0x2d, kEffects, 0, 131},
    {0x2e, 0x2f, kControl, 0, kControlNoOp, true},
    {0x30, 0x30, kEffects, 7, 6},
    {0x31, 0x31, kCar, 8, 6},
    {0x32, 0x32, kCar, 2, 5},
    {0x33, 0x36, kCar, 2, 7},
    {0x37, 0x37, kCar, 1, 11},
    {0x38, 0x38, kCar, 2, 12},
    {0x39, 0x39, kCar, 4, 13},
    {0x3a, 0x3a, kCar, 2, 14},
    {0x3b, 0x3b, kCar, 1, 15},
    {0x3c, 0x5e, kMusic, 0, 5},
    {0x5f, 0x74, kEffects, 3, 8},
    {0x75, 0x82, kEffects, 2, 30},
    {0x83, 0xd1, kEffects, 0, 44},
    {0xd2, 0xd2, kEffects, 2, 123},
    {0xd3, 0xd3, kMusic, 0, 40},
    {0xd4, 0xd7, kEffects, 0, 125},
    {0xd8, 0xd9, kMusic, 0, 41},
    {0xda, 0xdb, kEffects, 0, 133},
    {0xdc, 0xed, kMusic, 0, 43},
    {0xee, 0xf4, kEffects, 0, 135},
    {0xf5, 0xfc, kMusic, 0, 61},
    {0xfd, 0xff, kEffects, 0, 142},
};

constexpr std::array<AudioCommandEntry, kAudioCommandCount> BuildTable()
{
    // Value-initialised, so any word that no range reaches keeps handler 0, which is what Covered
    // looks for.
    std::array<AudioCommandEntry, kAudioCommandCount> table{};
    for (const CommandRange& range : kRanges) {
        // unsigned rather than uint8_t, so the loop can stop after last == 0xff instead of
        // wrapping to 0 forever.
        for (unsigned word = range.first; word <= range.last; ++word) {
            // For example, range 0x5f..0x74 with first sub-command 8 gives word 0x60 offset 1 and
            // sub-command 9, and word 0x74 sub-command 29, just below the next range's 30.
            const unsigned offset = range.same ? 0 : word - range.first;
            table[word] = {range.handler, range.argCount,
                           static_cast<uint8_t>(range.firstSubCommand + offset)};
        }
    }
    return table;
}

// Every word is in exactly one range, so a zero handler would mean a gap.
constexpr bool Covered(const std::array<AudioCommandEntry, kAudioCommandCount>& table)
{
    for (const AudioCommandEntry& entry : table) {
        if (entry.handler == 0) {
            return false;
        }
    }
    return true;
}

// Built at compile time; together with the assertion, an edit that leaves a gap fails the build
// instead of yielding handler 0 at run time.
constexpr std::array<AudioCommandEntry, kAudioCommandCount> kTable = BuildTable();
static_assert(Covered(kTable), "every sound word has a handler");

} // namespace

const AudioCommandEntry& LookupAudioCommand(uint8_t index)
{
    // Needs no bounds check, because every uint8_t value is below the table's 256 entries.
    return kTable[index];
}

} // namespace cvn
