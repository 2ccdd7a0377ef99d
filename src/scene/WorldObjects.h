#pragma once
// The world object table: the scene graph the game fills and the world render
// system draws. A fixed pool of 2048 slots; the slot index is an instance's
// identity everywhere. Trees hang from four root lists (one per screen view;
// the renderer walks list 0); a parent's children form a chain from its first
// child, and a child's four next links are all equal.
//
// Kept from the arcade: freed slots queue at the back (a freed index is
// reused only after every index freed before it), roots with 0x20000 go to
// the head of their lists, and reparenting a child of slot 0 to slot 0 does
// nothing. Unlike the arcade: a full table, a bogus or free parent and a parent inside
// the object's own subtree raise std::runtime_error before anything changes;
// removing or reparenting a free slot warns and changes nothing.
//
// Main thread only; no lock. Game functions over process-wide tables.

#include "assets/ObjectHandle.h"

#include <array>
#include <bitset>
#include <cstdint>
#include <deque>
#include <vector>

namespace cvn {

inline constexpr std::int32_t kNumObjects = 2048;
inline constexpr std::size_t kRootListCount = 4;
inline constexpr std::int32_t kNoObject = -1;

// Flag bits of a world object.
inline constexpr std::uint32_t kObjectLodMask = 0x3;    // level drawn last frame
inline constexpr std::uint32_t kObjectVisible = 0x4;    // passed culling last frame
inline constexpr std::uint32_t kObjectHideSelf = 0x100; // own geometry not drawn
inline constexpr std::uint32_t kObjectHideTree = 0x200; // object and subtree skipped
inline constexpr std::uint32_t kObjectNoDepthTest = 0x400;
inline constexpr std::uint32_t kObjectNoDepthWrite = 0x800;
inline constexpr std::int32_t kOpaque = 255;                  // a full alpha byte
inline constexpr std::uint32_t kObjectAlphaOverride = 0x2000; // alpha byte applies
inline constexpr std::uint32_t kObjectAlwaysLate = 0x4000;    // blended pass, farthest first
inline constexpr std::uint32_t kObjectLateByLod = 0x8000;     // blended when the level says so
inline constexpr std::uint32_t kObjectFaceHeading = 0x10000;  // turned about the vertical axis
inline constexpr std::uint32_t kObjectRootAtHead = 0x20000;   // linked at the head of its lists
inline constexpr std::uint32_t kObjectReflection1 = 0x80000;
inline constexpr std::uint32_t kObjectFaceCamera = 0x100000; // camera's rotation rows
inline constexpr std::uint32_t kObjectReflection2 = 0x200000;
inline constexpr std::uint32_t kObjectScratchBits = 0x1FC00000; // bits 22-28
inline constexpr std::uint32_t kObjectDrawDistanceInverse = 0x20000000;
inline constexpr std::uint32_t kObjectLodUnscaled = 0x40000000;
inline constexpr std::uint32_t kObjectDrawDistanceUnscaled = 0x80000000;

// Root-mask bit: link a root at the head of its lists.
inline constexpr std::uint32_t kRootMaskAtHead = 0x10;

struct WorldObject
{
    std::uint32_t flags;
    // Row vectors: rows 0-2 the rotation (w 0), row 3 the position (w 1.0).
    float transform[4][4];
    // Either half negative: nothing to draw; both -2 in a freed slot.
    ObjectHandle handle;
    std::int32_t parent;
    std::int32_t first_child;
    float env_map_scale;
    ObjectHandle env_map; // both halves -1: none
    float sort_bias;
    // Per root list the next object; a child's four links are its next sibling.
    std::array<std::int32_t, kRootListCount> next;
    std::int32_t texture_override; // -1: none
    std::int32_t texture_set;      // loader index, -1: the object's own
    std::uint8_t alpha;
    std::uint8_t in_use;
};

// Sized to kNumObjects zeroed slots by ResetObjects; empty before.
extern std::vector<WorldObject> WorldObjectTable;
// Free slots, taken from the front and freed to the back.
extern std::deque<std::int32_t> gFreeObjectQueue;
extern std::array<std::int32_t, kRootListCount> gRootListHeads;
// One bit per slot, set by every operation that marks the slot.
extern std::bitset<kNumObjects> gObjectChangeMask;

// Every slot free and zeroed, every root list empty. The table's reset.
void ResetObjects();
[[nodiscard]] std::int32_t GetObjectCount();
// Range-checked (std::runtime_error); the game edits flags, transform,
// handle and alpha in place.
[[nodiscard]] WorldObject& GetWorldObject(std::int32_t index);

// Places a new object under the parent (or, with parent -1, into the root
// lists of the mask) and returns its slot. Raises std::runtime_error "Passed
// an invalid loader object index" for a handle with a negative half, "World
// object table is full", or the bogus-parent message, all before anything
// changes. position: three floats; rotation: three rows of three.
std::int32_t CreateObject(ObjectHandle handle, const float* position, const float* rotation,
                          std::uint32_t rootMask, std::int32_t parent, std::uint32_t flags);
void InitObjectSlot(std::int32_t index, ObjectHandle handle, std::uint32_t flags);
std::int32_t PopFreeObjectIndex();
// Links a slot in at the end of the parent's children, or into the lists of
// the root mask. Raises "Attempt to add object {:d} with bogus parent {:d}".
void AttachObject(std::int32_t index, std::int32_t parent, std::uint32_t rootMask);
[[nodiscard]] std::int32_t FindParentObject(std::int32_t index);
[[nodiscard]] std::int32_t FindRootPredecessor(std::int32_t index, std::size_t list);
[[nodiscard]] std::int32_t FindLastSibling(std::int32_t index, std::size_t list);
// Removes the object and its subtree; raises "Attempt to remove obj {:d} >
// NumObjects {:d}" for an index outside the table.
void RemoveObject(std::int32_t index);
// Moves the object with its subtree to the end of the new parent's children,
// or into the lists of the root mask when the new parent is -1. A free slot
// stays where it is, with a warning.
void ReparentObject(std::int32_t index, std::int32_t newParent, std::uint32_t rootMask);

// Null pointers keep that part of the transform.
void WriteObjectTransform(std::int32_t index, const float* position, const float* rotation);
void SetObjectTransform(std::int32_t index, const float* position, const float* rotation);
void MarkObjectDirty(std::int32_t index);
void SetObjectEnvMap(std::int32_t index, ObjectHandle texture, float scale);
void SetObjectSortBias(std::int32_t index, float bias);
void SetObjectFlags(std::int32_t index, std::uint32_t flags);
[[nodiscard]] std::uint32_t GetObjectFlags(std::int32_t index);
void SetObjectHandle(std::int32_t index, ObjectHandle handle);
// 0..255 sets the alpha byte and 0x2000; a negative value clears 0x2000 and
// bits 22-28 and keeps the byte.
void SetObjectAlpha(std::int32_t index, std::int32_t alpha);
void SetObjectTextureOverride(std::int32_t index, std::int32_t texture);
void SetObjectTextureSet(std::int32_t index, std::int32_t loaderIndex);

} // namespace cvn
