#pragma once
// The link group agreement: the nodes of one cabinet group pick a group number
// 0..15 that no other node uses; it makes the destination address and the
// session of a linked race.

#include <cstdint>

namespace cvn {

inline constexpr std::uint32_t kNoLinkGroup = 255;

// Group table: per node its group [n] and proposal [8 + n] (255 none), the
// receive time [16 + n] (0 none), the pick [24] and this node's proposal [25].
inline constexpr int kGroupTableSize = 26;
inline constexpr int kGroupProposals = 8;
inline constexpr int kGroupTimes = 16;
inline constexpr int kGroupPick = 24;
inline constexpr int kOwnProposal = 25;

extern std::uint32_t gLinkGroup;
extern std::uint32_t gLinkGroupTable[kGroupTableSize];

// op 0 resets, op 1 sets this node's proposal, op 2 runs the agreement
// (every simulation tick); returns gLinkGroup.
std::uint32_t UpdateLinkGroup(std::int32_t op, std::int32_t value);
// The group agreement as after op 0 but evaluating at once (for tests).
void ResetLinkGroup();

} // namespace cvn
