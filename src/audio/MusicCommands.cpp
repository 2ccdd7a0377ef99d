/*
 * Holds the music command table, indexed by music sub-command 0 through 68, and the part lists its
 * starts point at. Each part gives a program address, a priority and a channel. A Start entry for
 * sequence n always uses kPartsn, carries kRestartAllowed and register 0. Each Stop entry has no
 * parts, and its argument equals the sequence number of the Start entry just before it; for
 * example, command 6 follows command 5's sequence 3. SetRegister entries 24, 39, 63 and 64 all
 * carry argument 1. Entries 0 to 2 hold only the struct's default member values.
 */
#include "audio/MusicCommands.h"

namespace cvn {
namespace {

// Each start's parts: program address, priority, channel list.
constexpr std::array<MusicPart, 4> kParts1 = {
    {{0xEF9D3B, 200, 1}, {0xEF9DCB, 120, 2}, {0xEF9E63, 80, 3}, {0xEF9EFB, 160, 4}}};
// kParts2 is a single part at priority 63 and is the only part list that uses channel 0. Sequence
// 2 has no Stop entry.
constexpr std::array<MusicPart, 1> kParts2 = {{{0xEFB39D, 63, 0}}};
// Nine parts, all at priority 245, on channels 1 through 9 in order. kParts42 has the same shape
// at other addresses.
constexpr std::array<MusicPart, 9> kParts3 = {{{0xEF99EA, 245, 1},
                                               {0xEF9A02, 245, 2},
                                               {0xEF9A1A, 245, 3},
                                               {0xEF9A3A, 245, 4},
                                               {0xEF9A48, 245, 5},
                                               {0xEF9A56, 245, 6},
                                               {0xEF9A64, 245, 7},
                                               {0xEF9A72, 245, 8},
                                               {0xEF9A80, 245, 9}}};
// A single channel-1 part at priority 30; kParts7 has the same shape.
constexpr std::array<MusicPart, 1> kParts4 = {{{0xEFAF9D, 30, 1}}};
// A single part on channel 8 at priority 249. Priority 249 also appears in kParts9, kParts11,
// kParts20, kParts41 and kParts43.
constexpr std::array<MusicPart, 1> kParts5 = {{{0xEF9700, 249, 8}}};
// Five parts on channels 1 to 5, all at priority 200; kParts40 has the same shape. Started by
// command 11 and stopped by command 12.
constexpr std::array<MusicPart, 5> kParts6 = {{{0xEF9A8E, 200, 1},
                                               {0xEF9AB0, 200, 2},
                                               {0xEF9B26, 200, 3},
                                               {0xEF9B88, 200, 4},
                                               {0xEF9C49, 200, 5}}};
// Started by command 13 and stopped by command 14.
constexpr std::array<MusicPart, 1> kParts7 = {{{0xEFB3BD, 30, 1}}};
// Channels 5 through 9 at priority 245, the upper five of the nine channels that kParts3 uses.
constexpr std::array<MusicPart, 5> kParts8 = {{{0xEF971A, 245, 5},
                                               {0xEF976A, 245, 6},
                                               {0xEF97B2, 245, 7},
                                               {0xEF982A, 245, 8},
                                               {0xEF9934, 245, 9}}};
// Channels 10 to 14 at priority 249, the highest channel numbers in the file. Sequence 9 has no
// Stop entry.
constexpr std::array<MusicPart, 5> kParts9 = {{{0xEFAFED, 249, 10},
                                               {0xEFB00D, 249, 11},
                                               {0xEFB03B, 249, 12},
                                               {0xEFB06F, 249, 13},
                                               {0xEFB0A9, 249, 14}}};
// Two parts with different priorities, 220 on channel 1 and 200 on channel 2.
constexpr std::array<MusicPart, 2> kParts10 = {{{0xEFB40F, 220, 1}, {0xEFB42B, 200, 2}}};
// Channels 3 and 4 at priority 249.
constexpr std::array<MusicPart, 2> kParts11 = {{{0xEFB453, 249, 3}, {0xEFB469, 249, 4}}};
// Channels 11 and 12 at the low priority of 30.
constexpr std::array<MusicPart, 2> kParts12 = {{{0xEFB485, 30, 11}, {0xEFB49B, 30, 12}}};
// Four parts with priorities 195, 120, 160 and 80 on channels 1 to 4. kParts15 and kParts18 use
// the same priority order, and kParts14 uses its first three.
constexpr std::array<MusicPart, 4> kParts13 = {
    {{0xEFB0C1, 195, 1}, {0xEFB0DD, 120, 2}, {0xEFB1AF, 160, 3}, {0xEFB357, 80, 4}}};
// Three parts on channels 1 to 3, started by command 27 and stopped by command 28.
constexpr std::array<MusicPart, 3> kParts14 = {
    {{0xEFA0E5, 195, 1}, {0xEFA12B, 120, 2}, {0xEFA1BD, 160, 3}}};
// Repeats kParts1's four addresses and channels; only the first part's priority differs, 195 here
// against 200 there.
constexpr std::array<MusicPart, 4> kParts15 = {
    {{0xEF9D3B, 195, 1}, {0xEF9DCB, 120, 2}, {0xEF9E63, 80, 3}, {0xEF9EFB, 160, 4}}};
// Five parts with priorities 195, 40, 80, 160 and 120 on channels 1 to 5.
constexpr std::array<MusicPart, 5> kParts16 = {{{0xEFA35D, 195, 1},
                                                {0xEFA381, 40, 2},
                                                {0xEFA41F, 80, 3},
                                                {0xEFA4B3, 160, 4},
                                                {0xEFA4F3, 120, 5}}};
// Five parts with priorities falling from 195 to 40 across channels 1 to 5.
constexpr std::array<MusicPart, 5> kParts17 = {{{0xEFA59B, 195, 1},
                                                {0xEFA64F, 160, 2},
                                                {0xEFA99D, 120, 3},
                                                {0xEFAAE7, 80, 4},
                                                {0xEFAE05, 40, 5}}};
// Same priority and channel layout as kParts13, at other addresses.
constexpr std::array<MusicPart, 4> kParts18 = {
    {{0xEFB4B1, 195, 1}, {0xEFB4DD, 120, 2}, {0xEFB677, 160, 3}, {0xEFB8F9, 80, 4}}};
// Six parts on channels 1 to 6, all at priority 200.
constexpr std::array<MusicPart, 6> kParts19 = {{{0xEFB92F, 200, 1},
                                                {0xEFB949, 200, 2},
                                                {0xEFB963, 200, 3},
                                                {0xEFBA17, 200, 4},
                                                {0xEFBAAB, 200, 5},
                                                {0xEFBB45, 200, 6}}};
// Channels 8 and 9 at priority 249; kParts41 has the same layout. Sequence 20 has no Stop entry.
constexpr std::array<MusicPart, 2> kParts20 = {{{0xEFBBD5, 249, 8}, {0xEFBBED, 249, 9}}};
// Five parts whose highest priority, 180, is on channel 2, while channel 1 has 100.
constexpr std::array<MusicPart, 5> kParts21 = {{{0xEFBC0D, 100, 1},
                                                {0xEFBCF9, 180, 2},
                                                {0xEFBD47, 80, 3},
                                                {0xEFBF49, 160, 4},
                                                {0xEFC079, 120, 5}}};
// kParts22 through kParts30 are single channel-1 parts at priority 255, the highest in the file,
// with addresses 30 apart. None of them has a Stop entry.
constexpr std::array<MusicPart, 1> kParts22 = {{{0xEFC11D, 255, 1}}};
constexpr std::array<MusicPart, 1> kParts23 = {{{0xEFC13B, 255, 1}}};
constexpr std::array<MusicPart, 1> kParts24 = {{{0xEFC159, 255, 1}}};
constexpr std::array<MusicPart, 1> kParts25 = {{{0xEFC177, 255, 1}}};
constexpr std::array<MusicPart, 1> kParts26 = {{{0xEFC195, 255, 1}}};
constexpr std::array<MusicPart, 1> kParts27 = {{{0xEFC1B3, 255, 1}}};
constexpr std::array<MusicPart, 1> kParts28 = {{{0xEFC1D1, 255, 1}}};
constexpr std::array<MusicPart, 1> kParts29 = {{{0xEFC1EF, 255, 1}}};
constexpr std::array<MusicPart, 1> kParts30 = {{{0xEFC20D, 255, 1}}};
// kParts31 through kParts39 continue the same 30-apart addresses as single channel-1 parts at
// priority 230, also with no Stop entries.
constexpr std::array<MusicPart, 1> kParts31 = {{{0xEFC22B, 230, 1}}};
constexpr std::array<MusicPart, 1> kParts32 = {{{0xEFC249, 230, 1}}};
constexpr std::array<MusicPart, 1> kParts33 = {{{0xEFC267, 230, 1}}};
constexpr std::array<MusicPart, 1> kParts34 = {{{0xEFC285, 230, 1}}};
constexpr std::array<MusicPart, 1> kParts35 = {{{0xEFC2A3, 230, 1}}};
constexpr std::array<MusicPart, 1> kParts36 = {{{0xEFC2C1, 230, 1}}};
constexpr std::array<MusicPart, 1> kParts37 = {{{0xEFC2DF, 230, 1}}};
constexpr std::array<MusicPart, 1> kParts38 = {{{0xEFC2FD, 230, 1}}};
constexpr std::array<MusicPart, 1> kParts39 = {{{0xEFC31B, 230, 1}}};
// Five parts on channels 1 to 5 at priority 200, started by command 61 and stopped by command 62.
constexpr std::array<MusicPart, 5> kParts40 = {{{0xEFC339, 200, 1},
                                                {0xEFC382, 200, 2},
                                                {0xEFC438, 200, 3},
                                                {0xEFC4BC, 200, 4},
                                                {0xEFC69B, 200, 5}}};
// Started by command 65 with no Stop entry.
constexpr std::array<MusicPart, 2> kParts41 = {{{0xEFC79D, 249, 8}, {0xEFC7B3, 249, 9}}};
// Nine parts at priority 245 on channels 1 to 9, the same shape as kParts3. Started by command 66
// and stopped by command 67.
constexpr std::array<MusicPart, 9> kParts42 = {{{0xEFC7D1, 245, 1},
                                                {0xEFC7E9, 245, 2},
                                                {0xEFC801, 245, 3},
                                                {0xEFC821, 245, 4},
                                                {0xEFC83D, 245, 5},
                                                {0xEFC85F, 245, 6},
                                                {0xEFC86D, 245, 7},
                                                {0xEFC87B, 245, 8},
                                                {0xEFC889, 245, 9}}};
// Three parts on channels 8 to 10 at priority 249, started by command 68, the table's last entry,
// which has no Stop entry.
constexpr std::array<MusicPart, 3> kParts43 = {
    {{0xEFC897, 249, 8}, {0xEFC8AF, 249, 9}, {0xEFC8C9, 249, 10}}};

} // namespace

// type, argument, sequence, register, parts
const std::array<MusicCommand, kMusicCommandCount> kMusicCommands = {{
    {},                                                          // 0
    {},                                                          // 1
    {},                                                          // 2
    {MusicCommandType::Start, kRestartAllowed, 1, 0, kParts1},   // 3
    {MusicCommandType::Start, kRestartAllowed, 2, 0, kParts2},   // 4
    {MusicCommandType::Start, kRestartAllowed, 3, 0, kParts3},   // 5
    {MusicCommandType::Stop, 3, 0, 0, {}},                       // 6
    {MusicCommandType::Start, kRestartAllowed, 4, 0, kParts4},   // 7
    {MusicCommandType::Stop, 4, 0, 0, {}},                       // 8
    {MusicCommandType::Start, kRestartAllowed, 5, 0, kParts5},   // 9
    {MusicCommandType::Stop, 5, 0, 0, {}},                       // 10
    {MusicCommandType::Start, kRestartAllowed, 6, 0, kParts6},   // 11
    {MusicCommandType::Stop, 6, 0, 0, {}},                       // 12
    {MusicCommandType::Start, kRestartAllowed, 7, 0, kParts7},   // 13
    {MusicCommandType::Stop, 7, 0, 0, {}},                       // 14
    {MusicCommandType::Start, kRestartAllowed, 8, 0, kParts8},   // 15
    {MusicCommandType::Stop, 8, 0, 0, {}},                       // 16
    {MusicCommandType::Start, kRestartAllowed, 9, 0, kParts9},   // 17
    {MusicCommandType::Start, kRestartAllowed, 10, 0, kParts10}, // 18
    {MusicCommandType::Stop, 10, 0, 0, {}},                      // 19
    {MusicCommandType::Start, kRestartAllowed, 11, 0, kParts11}, // 20
    {MusicCommandType::Stop, 11, 0, 0, {}},                      // 21
    {MusicCommandType::Start, kRestartAllowed, 12, 0, kParts12}, // 22
    {MusicCommandType::Stop, 12, 0, 0, {}},                      // 23
    {MusicCommandType::SetRegister, 1, 0, 0, {}},                // 24
    {MusicCommandType::Start, kRestartAllowed, 13, 0, kParts13}, // 25
    {MusicCommandType::Stop, 13, 0, 0, {}},                      // 26
    {MusicCommandType::Start, kRestartAllowed, 14, 0, kParts14}, // 27
    {MusicCommandType::Stop, 14, 0, 0, {}},                      // 28
    {MusicCommandType::Start, kRestartAllowed, 15, 0, kParts15}, // 29
    {MusicCommandType::Stop, 15, 0, 0, {}},                      // 30
    {MusicCommandType::Start, kRestartAllowed, 16, 0, kParts16}, // 31
    {MusicCommandType::Stop, 16, 0, 0, {}},                      // 32
    {MusicCommandType::Start, kRestartAllowed, 17, 0, kParts17}, // 33
    {MusicCommandType::Stop, 17, 0, 0, {}},                      // 34
    {MusicCommandType::Start, kRestartAllowed, 18, 0, kParts18}, // 35
    {MusicCommandType::Stop, 18, 0, 0, {}},                      // 36
    {MusicCommandType::Start, kRestartAllowed, 19, 0, kParts19}, // 37
    {MusicCommandType::Stop, 19, 0, 0, {}},                      // 38
    {MusicCommandType::SetRegister, 1, 0, 0, {}},                // 39
    {MusicCommandType::Start, kRestartAllowed, 20, 0, kParts20}, // 40
    {MusicCommandType::Start, kRestartAllowed, 21, 0, kParts21}, // 41
    {MusicCommandType::Stop, 21, 0, 0, {}},                      // 42
    {MusicCommandType::Start, kRestartAllowed, 22, 0, kParts22}, // 43
    {MusicCommandType::Start, kRestartAllowed, 23, 0, kParts23}, // 44
    {MusicCommandType::Start, kRestartAllowed, 24, 0, kParts24}, // 45
    {MusicCommandType::Start, kRestartAllowed, 25, 0, kParts25}, // 46
    {MusicCommandType::Start, kRestartAllowed, 26, 0, kParts26}, // 47
    {MusicCommandType::Start, kRestartAllowed, 27, 0, kParts27}, // 48
    {MusicCommandType::Start, kRestartAllowed, 28, 0, kParts28}, // 49
    {MusicCommandType::Start, kRestartAllowed, 29, 0, kParts29}, // 50
    {MusicCommandType::Start, kRestartAllowed, 30, 0, kParts30}, // 51
    {MusicCommandType::Start, kRestartAllowed, 31, 0, kParts31}, // 52
    {MusicCommandType::Start, kRestartAllowed, 32, 0, kParts32}, // 53
    {MusicCommandType::Start, kRestartAllowed, 33, 0, kParts33}, // 54
    {MusicCommandType::Start, kRestartAllowed, 34, 0, kParts34}, // 55
    {MusicCommandType::Start, kRestartAllowed, 35, 0, kParts35}, // 56
    {MusicCommandType::Start, kRestartAllowed, 36, 0, kParts36}, // 57
    {MusicCommandType::Start, kRestartAllowed, 37, 0, kParts37}, // 58
    {MusicCommandType::Start, kRestartAllowed, 38, 0, kParts38}, // 59
    {MusicCommandType::Start, kRestartAllowed, 39, 0, kParts39}, // 60
    {MusicCommandType::Start, kRestartAllowed, 40, 0, kParts40}, // 61
    {MusicCommandType::Stop, 40, 0, 0, {}},                      // 62
    {MusicCommandType::SetRegister, 1, 0, 0, {}},                // 63
    {MusicCommandType::SetRegister, 1, 0, 0, {}},                // 64
    {MusicCommandType::Start, kRestartAllowed, 41, 0, kParts41}, // 65
    {MusicCommandType::Start, kRestartAllowed, 42, 0, kParts42}, // 66
    {MusicCommandType::Stop, 42, 0, 0, {}},                      // 67
    {MusicCommandType::Start, kRestartAllowed, 43, 0, kParts43}, // 68
}};

} // namespace cvn
