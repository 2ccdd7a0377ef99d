#pragma once
// The game's instances of loaded objects in the world object table: creating
// one runs the behaviour functions of its object's sub-object records (the
// game installs the table of those functions with each new world), hiding
// and showing instances and subtrees, and the scene resets that come with a
// new behaviour table. Main thread only.

#include "assets/ObjectHandle.h"
#include "assets/ObjectsRomFormat.h"

#include <cstdint>
#include <span>
#include <vector>

namespace cvn {

// Called for each sub-object record of a created object whose behaviour type
// selects it: (the object's handle, the instance slot, the record).
using InstanceCallback = void (*)(ObjectHandle handle, std::int32_t slot,
                                  const SubObjectRecord* record);

// Indexed by behaviour type; empty at start.
extern std::vector<InstanceCallback> InstanceCallbackTable;

// Hide and show modes.
inline constexpr std::int32_t kHideTree = 0;         // the object and its subtree skipped
inline constexpr std::int32_t kHideSelf = 1;         // own geometry hidden
inline constexpr std::int32_t kHideSelfAndBelow = 2; // own geometry of the object and descendants
inline constexpr std::int32_t kHideChain = 3;        // the sibling chain from the slot and below
inline constexpr std::int32_t kShowSelf = 0;
inline constexpr std::int32_t kShowSelfAndBelow = 1;
inline constexpr std::int32_t kShowChain = 2;

// A new root of list 0 (parent -1) or child, flagged 0x100 when the handle is
// 0; then the behaviour functions run. The table's exceptions pass through.
// position: three floats; rotation: three rows of three.
std::int32_t CreateInstance(ObjectHandle handle, const float* position, const float* rotation,
                            std::int32_t parent, std::uint32_t flags);
// For each sub-object record of the object, in order, the function its
// behaviour type selects; types outside the table run nothing.
void RunSubObjectCallbacks(ObjectHandle handle, std::int32_t slot);
void DestroyInstance(std::int32_t slot);
// The level of detail drawn in the last frame.
[[nodiscard]] std::int32_t GetInstanceLod(std::int32_t slot);
// -1 for none or for a negative slot.
[[nodiscard]] std::int32_t GetFirstChild(std::int32_t slot);
[[nodiscard]] std::int32_t GetNextSibling(std::int32_t slot);
void HideInstance(std::int32_t slot, std::int32_t mode);
// Clears 0x100, 0x200 and bits 22-28; mode 0 keeps 0x100 on an object of handle 0.
void ShowInstance(std::int32_t slot, std::int32_t mode);

// A new world: the world reset, the blits cleared, the behaviour table
// replaced, then every loader after the pinned ones unloaded.
void SetWorldObjectCallbacks(std::span<const InstanceCallback> callbacks);
// The same, but every loader is unloaded.
void ResetSceneAndLoaders(std::span<const InstanceCallback> callbacks);
// The loaders registered so far survive later scene changes.
void PinObjectLoaders();

} // namespace cvn
