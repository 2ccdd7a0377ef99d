/*
 * Loads a track's worlds.rom into gWorldData, picks the world named "TEMP" from its directory, and
 * creates one scene instance for each node of that world's tree. The file starts with a 32-bit
 * world count and a directory of fixed-size entries, each a node-table offset followed by a
 * 16-character name. Nodes are fixed-size records linked by 16-bit next-sibling and first-child
 * fields. LoadWorld validates the directory and walks the tree with FindTreeFault before
 * InstantiateWorldTree follows the same links without range tests, ORing per-track flag overrides
 * into listed objects. gFirstWorldObject records the first instance created.
 */
#include "game/race/track/WorldFile.h"

#include "assets/AssetFile.h"
#include "core/LittleEndian.h"
#include "game/race/track/RoadData.h"
#include "scene/Instances.h"
#include "scene/SceneLookups.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace cvn {
namespace {

constexpr const char* kWorldFileName = "worlds.rom";
constexpr const char* kTempWorldName = "TEMP";
constexpr std::size_t kWorldNameSize = 16;
constexpr std::size_t kObjectNameSize = 16;
// Node record layout: name at 0..15, 3x3 rotation at 16..51, position at 52..63, flags at 64, next
// link at 68, child link at 70.
constexpr std::size_t kRotationField = 16;
constexpr std::size_t kPositionField = 52;
constexpr std::size_t kFlagsField = 64;
constexpr std::size_t kNextField = 68;
constexpr std::size_t kChildField = 70;
// Caps the reached table at 32768 nodes; any link at or above the cap that lacks the end bit fails
// as outside.
constexpr std::uint16_t kLinkIndexMask = 0x7FFF;

// clang-format off
constexpr WorldFlagOverride kTrack2Overrides[] = {
    {"TEMPL683", 0x80000000},  {"TEMPL684", 0x80000000},  {"TEMPL1612", 0x80000000},
    {"TEMPL1613", 0x80000000}, {"TEMPL1615", 0x80000000}, {"TEMPL1616", 0x80000000},
    {"TEMPL1617", 0x80000000}, {"TEMPL1618", 0x80000000}, {"TEMPL1619", 0x80000000},
    {"TEMPL1620", 0x80000000}, {"TEMPL1621", 0x80000000}, {"TEMPL1622", 0x80000000},
    {"TEMPL1623", 0x80000000}, {"TEMPL1624", 0x80000000}, {"TEMPL1625", 0x80000000},
    {"TEMPL1626", 0x80000000}, {"TEMPL1627", 0x80000000}, {"TEMPL1628", 0x80000000},
    {"TEMPL1900", 0x80000000}, {nullptr, 0}};
// clang-format on
constexpr WorldFlagOverride kTrack3Overrides[] = {{"TEMPL3259", 0x20000000}, {nullptr, 0}};
// Every table ends with a null object name, which OverrideFlag stops at.
constexpr WorldFlagOverride kNoOverrides[] = {{nullptr, 0}};

// Returns 0 for a name that is not listed, so the OR leaves the file's flags as they are.
std::uint32_t OverrideFlag(const WorldFlagOverride* overrides, std::string_view name)
{
    for (const WorldFlagOverride* entry = overrides; entry->object != nullptr; ++entry) {
        if (name == entry->object) {
            return entry->flag;
        }
    }
    return 0;
}

// Walks the tree as InstantiateWorldTree will, without placing anything: every
// node inside the bytes read and reached once, so the walk ends.
std::string FindTreeFault(std::uint64_t nodesOffset, std::uint64_t size)
{
    // Only whole records between the node offset and the bytes read count as room. An offset at or
    // past the end leaves no room, so node 0 fails.
    const std::uint64_t nodeRoom = size > nodesOffset ? (size - nodesOffset) / kWorldNodeSize : 0;
    std::vector<bool> reached(std::min<std::uint64_t>(nodeRoom, kLinkIndexMask + 1), false);
    std::vector<std::uint16_t> chains{0};
    while (!chains.empty()) {
        std::uint16_t node = chains.back();
        chains.pop_back();
        // Each chain follows next links, and every child link starts a new chain on the stack. A
        // node met twice is a fault, so the walk ends after at most one visit per node.
        for (;;) {
            if (node >= reached.size()) {
                return fmt::format("node {} lies outside the {} bytes read", node, size);
            }
            if (reached[node]) {
                return fmt::format("node {} is placed twice", node);
            }
            reached[node] = true;
            // Reads gWorldData, so it must run after the file's bytes are in place.
            const std::uint8_t* record = gWorldData.data() + nodesOffset + node * kWorldNodeSize;
            const std::uint16_t child = ReadU16(record + kChildField);
            if ((child & kWorldLinkEnd) == 0) {
                chains.push_back(child);
            }
            const std::uint16_t next = ReadU16(record + kNextField);
            if ((next & kWorldLinkEnd) != 0) {
                break;
            }
            node = next;
        }
    }
    return {};
}

[[noreturn]] void FailWorld(const AssetFile& file, std::string_view fault)
{
    throw std::runtime_error(
        fmt::format("Invalid world data: {} ({})", fault, file.GetPath().string()));
}

} // namespace

std::vector<std::uint8_t> gWorldData;
std::int32_t gFirstWorldObject = -1;

// Tracks count from 0 here: track 1 gets the second track's table, matching the track + 1 printed
// by LoadWorld.
const WorldFlagOverride* WorldFlagOverrides(unsigned track)
{
    switch (track) {
    case 1:
        return kTrack2Overrides;
    case 2:
        return kTrack3Overrides;
    default:
        return kNoOverrides;
    }
}

// Directory entries start after the 4-byte count, with the name 4 bytes into each. Comparing 16
// bytes matches "TEMP" only when a NUL follows it inside the field, and the first match wins.
const std::uint8_t* FindTempWorld(unsigned count)
{
    for (unsigned i = 0; i < count; ++i) {
        const std::uint8_t* entry = gWorldData.data() + 4 + i * kWorldEntrySize;
        if (std::strncmp(reinterpret_cast<const char*>(entry + 4), kTempWorldName,
                         kWorldNameSize) == 0) {
            return entry;
        }
    }
    return nullptr;
}

void InstantiateWorldTree(const std::uint8_t* nodes, const WorldFlagOverride* overrides,
                          std::uint16_t node, int parent)
{
    // Depth first without recursion: a chain's remaining siblings wait on the
    // stack below the chain of the node's children.
    struct Chain
    {
        std::uint16_t node;
        int parent;
    };
    std::vector<Chain> chains{{node, parent}};
    while (!chains.empty()) {
        const Chain chain = chains.back();
        chains.pop_back();
        const std::uint8_t* record = nodes + chain.node * kWorldNodeSize;
        // 16 characters, ending at a NUL when shorter.
        const std::string name = ReadFixedText(record, kObjectNameSize);
        float rotation[9];
        float position[3];
        for (int i = 0; i < 9; ++i) {
            rotation[i] = ReadF32(record + kRotationField + i * 4);
        }
        for (int i = 0; i < 3; ++i) {
            position[i] = ReadF32(record + kPositionField + i * 4);
        }
        const std::uint32_t flags =
            ReadU32(record + kFlagsField) | kWorldObjectFlag | OverrideFlag(overrides, name);
        const int id = CreateInstance(FindObject(name), position, rotation, chain.parent, flags);
        // LoadWorld resets this to -1 first, so it ends up holding the instance of the starting
        // node, which is popped first.
        if (gFirstWorldObject < 0) {
            gFirstWorldObject = id;
        }
        // Siblings keep the parent of their chain, while the child chain takes the instance just
        // created as its parent.
        const std::uint16_t next = ReadU16(record + kNextField);
        if ((next & kWorldLinkEnd) == 0) {
            chains.push_back({next, chain.parent});
        }
        const std::uint16_t child = ReadU16(record + kChildField);
        if ((child & kWorldLinkEnd) == 0) {
            chains.push_back({child, id});
        }
    }
}

void LoadWorld(unsigned track, std::string_view folder)
{
    AssetFile file(std::filesystem::path(folder) / kWorldFileName);
    std::uint64_t size = file.GetSize();
    // Bytes beyond the limit are ignored, and every check below uses the clamped size.
    if (size > kWorldDataLimit) {
        spdlog::warn("World data file size for track {} was greater than expected. Only "
                     "reading up to maximum size.",
                     track + 1);
        size = kWorldDataLimit;
    }
    // Only the bytes of this file: nothing of the previous track's world survives.
    gWorldData = file.Read(0, 1, static_cast<std::size_t>(size), "worlds");
    // A file shorter than 4 bytes reads as 0 worlds and fails the count check.
    const std::uint32_t count = size >= 4 ? ReadU32(gWorldData.data()) : 0;
    if (count < 1 || count > kMaxWorlds) {
        FailWorld(file, fmt::format("{} worlds (1..{} allowed)", count, kMaxWorlds));
    }
    // Every failure throws before any instance is created, though gWorldData already holds the new
    // bytes.
    if (4 + count * kWorldEntrySize > size) {
        FailWorld(file, fmt::format("the directory of {} worlds runs past the {} bytes read", count,
                                    size));
    }
    const std::uint8_t* entry = FindTempWorld(count);
    if (entry == nullptr) {
        FailWorld(file, "no world is named \"TEMP\"");
    }
    const std::uint32_t offset = ReadU32(entry);
    const std::string fault = FindTreeFault(offset, size);
    if (!fault.empty()) {
        FailWorld(file, fault);
    }
    // Reset here so that InstantiateWorldTree records this world's root instead of keeping an
    // earlier id.
    gFirstWorldObject = -1;
    InstantiateWorldTree(gWorldData.data() + offset, WorldFlagOverrides(track), 0, -1);
    ResetRoadSectionRange();
}

void ResetWorldData()
{
    gWorldData.clear();
    gFirstWorldObject = -1;
}

} // namespace cvn
