/*
 * Names the control opcodes of the sequencer's sound programs and the bit fields of a note's
 * argument word. Every opcode value lies between 128 and 194, so bit 7 is set. That bit is what
 * separates control words from note words, whose bit 7 is clear.
 */
#pragma once
// The control opcodes of the sound programs the music sequencer plays. A
// program is (opcode, argument) word pairs; a word with bit 7 clear is a note.

#include <cstdint>

namespace cvn {

namespace sound_op {
// The opcodes are bare constants with no enumeration around them. Values such as 134, 135,
// 144..149 and 190 have no name here.
inline constexpr uint32_t kTempo = 128;
inline constexpr uint32_t kTempoAdd = 129;
inline constexpr uint32_t kLevel = 130;
inline constexpr uint32_t kLevelAdd = 131;
inline constexpr uint32_t kTranspose = 132;
inline constexpr uint32_t kTransposeAdd = 133;
inline constexpr uint32_t kLevelAlso = 136;
inline constexpr uint32_t kGlide = 140;
inline constexpr uint32_t kCall = 141;
inline constexpr uint32_t kLoopStart = 142;
inline constexpr uint32_t kLoopEnd = 143;
inline constexpr uint32_t kNothing150 = 150;
inline constexpr uint32_t kFadeOut = 151;
inline constexpr uint32_t kJump = 153;
inline constexpr uint32_t kPanAdd = 156;
inline constexpr uint32_t kSample = 157;
inline constexpr uint32_t kNothing158 = 158;
inline constexpr uint32_t kParamB = 159;
inline constexpr uint32_t kParamBAdd = 160;
inline constexpr uint32_t kVolumeScale = 162;
inline constexpr uint32_t kVolumeScaleAdd = 163;
inline constexpr uint32_t kSweep = 164;
inline constexpr uint32_t kParamA = 165;
inline constexpr uint32_t kFineTune = 166;
inline constexpr uint32_t kFineTuneAdd = 167;
inline constexpr uint32_t kParamAAdd = 168;
inline constexpr uint32_t kAccAdd = 169;
inline constexpr uint32_t kAccSub = 170;
inline constexpr uint32_t kAccAnd = 171;
inline constexpr uint32_t kAccOr = 172;
inline constexpr uint32_t kAccXor = 173;
inline constexpr uint32_t kJumpTable = 174;
inline constexpr uint32_t kJumpTableNext = 175;
inline constexpr uint32_t kStore = 176;
inline constexpr uint32_t kAddTo = 177;
inline constexpr uint32_t kLoad = 178;
inline constexpr uint32_t kShiftRight = 179;
inline constexpr uint32_t kShiftLeft = 180;
inline constexpr uint32_t kBranchZero = 181;
inline constexpr uint32_t kBranchNotZero = 182;
inline constexpr uint32_t kBranchNotNegative = 183;
inline constexpr uint32_t kBranchNegative = 184;
inline constexpr uint32_t kCompareOperand = 185;
inline constexpr uint32_t kCompare = 186;
inline constexpr uint32_t kNothing187 = 187;
inline constexpr uint32_t kNoteTable = 188;
inline constexpr uint32_t kNothing189 = 189;
inline constexpr uint32_t kPan = 191;
inline constexpr uint32_t kDistance = 192;
inline constexpr uint32_t kDistanceAdd = 194;
} // namespace sound_op

// Argument bits of a note: length index, dotted, style, tie.
namespace note_bits {
// A note argument decodes field by field. For 0x53 the length index is 0x53 & 0xF = 3 and the
// style is (0x53 >> 4) & 0x3 = 1. The dotted bit 0x40 is set and the tie bit 0x80 is clear.
inline constexpr uint32_t kLengthMask = 0xF;
// The style sits in bits 4..5. It is shifted down before masking, so kStyleMask applies to the
// shifted value, not to the word.
inline constexpr int kStyleShift = 4;
inline constexpr uint32_t kStyleMask = 0x3;
inline constexpr uint32_t kDotted = 0x40;
// The tie flag is bit 7 of the argument word, the same bit position that marks control words among
// opcode words.
inline constexpr uint32_t kTie = 0x80;
} // namespace note_bits

} // namespace cvn
