#pragma once
// worlds.rom: a track's placed scenery. A directory of 1..9 named worlds
// (uint32 count, then per world a uint32 offset of its node array and a
// 16-character name), each an array of 76-byte nodes linked by sibling and
// first-child indices. The race places the world named "TEMP" as a tree of
// world objects. At most 131072 bytes are read.

#include <cstdint>
#include <string_view>
#include <vector>

namespace cvn {

inline constexpr std::uint64_t kWorldDataLimit = 131072;
inline constexpr std::uint64_t kWorldEntrySize = 20;
inline constexpr std::uint64_t kWorldNodeSize = 76;
inline constexpr std::uint32_t kMaxWorlds = 9;
// In next: this node is the last sibling; in child: no children.
inline constexpr std::uint16_t kWorldLinkEnd = 0x8000;
// Added to every world node's flags.
inline constexpr std::uint32_t kWorldObjectFlag = 0x8000;

// A name and the flag added to the world objects of that model on one track.
struct WorldFlagOverride
{
    const char* object;
    std::uint32_t flag;
};

// The bytes of the last worlds.rom read (at most 131072).
extern std::vector<std::uint8_t> gWorldData;
// Id of the first world object created by the last LoadWorld, -1 before.
extern std::int32_t gFirstWorldObject;

// Reads folder/worlds.rom and places its "TEMP" world, then resets the road's
// section range. A file over 131072 bytes is read up to that size with a
// warning naming track + 1. A bad count, a missing "TEMP" world, or offsets
// and links that leave the bytes read, reach a node twice or loop raise
// std::runtime_error "Invalid world data: ..."; nothing is placed then.
void LoadWorld(unsigned track, std::string_view folder);

// The directory entry of the first world named "TEMP" among count entries of
// gWorldData, null when there is none.
const std::uint8_t* FindTempWorld(unsigned count);

// Places the node and its following siblings, each followed by its children
// (depth first), under parent (-1 for the roots). The tree must have been
// checked: every link inside nodes, no node twice.
void InstantiateWorldTree(const std::uint8_t* nodes, const WorldFlagOverride* overrides,
                          std::uint16_t node, int parent);

// The flag overrides of a track index, terminated by a null name.
const WorldFlagOverride* WorldFlagOverrides(unsigned track);

// No world data, gFirstWorldObject -1 (for tests).
void ResetWorldData();

} // namespace cvn
