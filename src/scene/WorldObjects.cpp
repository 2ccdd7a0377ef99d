/*
 * Maintains the world object pool: a slot vector, a FIFO of free indices, four root-list heads and
 * a per-slot change bit. CreateObject validates first, then pops a free index, initialises the
 * slot, writes its transform and links it. The link goes either at the end of a parent's child
 * chain or into the selected root lists. RemoveObject unlinks one object and frees its whole
 * subtree back onto the queue; ReparentObject unlinks and reattaches. Most slot writes go through
 * Mark so the change bit records them; SetObjectFlags and in-place edits do not.
 */
#include "scene/WorldObjects.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <stdexcept>

namespace cvn {

std::vector<WorldObject> WorldObjectTable;
std::deque<std::int32_t> gFreeObjectQueue;
std::array<std::int32_t, kRootListCount> gRootListHeads{kNoObject, kNoObject, kNoObject, kNoObject};
std::bitset<kNumObjects> gObjectChangeMask;

namespace {

// Negative, so HasNegativeHalf rejects a freed slot's handle.
constexpr std::int32_t kFreedHalf = -2;
constexpr std::uint32_t kAlphaClearMask = 0xE03FDFFF; // 0x2000 and bits 22-28

// Checks only the range, not in_use, so every accessor built on it also reaches free slots.
WorldObject& Slot(std::int32_t index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= WorldObjectTable.size()) {
        throw std::runtime_error(fmt::format("World object index {} is outside the {} slots", index,
                                             WorldObjectTable.size()));
    }
    return WorldObjectTable[static_cast<std::size_t>(index)];
}

void Mark(std::int32_t index)
{
    // No check of its own; each caller has already passed the index through Slot.
    gObjectChangeMask.set(static_cast<std::size_t>(index));
}

bool HasNegativeHalf(ObjectHandle handle)
{
    return GetHandleLoaderIndex(handle) < 0 || GetHandleIndex(handle) < 0;
}

bool InUse(std::int32_t index)
{
    // Never raises, so kNoObject and stale parent links simply read as not in use.
    return index >= 0 && static_cast<std::size_t>(index) < WorldObjectTable.size() &&
           WorldObjectTable[static_cast<std::size_t>(index)].in_use != 0;
}

// Whether candidate is the object or lies in its subtree, walking up the
// parent links (at most the table's size).
bool IsInSubtree(std::int32_t candidate, std::int32_t object)
{
    // Example: 5 has child 9, which has child 12; IsInSubtree(12, 5) walks 12→9→5 and returns
    // true, so 5 may not hang under 12.
    for (std::int32_t steps = 0; candidate >= 0 && steps < kNumObjects; ++steps) {
        if (candidate == object) {
            return true;
        }
        candidate = FindParentObject(candidate);
    }
    return false;
}

// Whether the slot holding handle may hang under parent: the arcade's test
// (parent in the table, a drawable handle), plus a parent that is in use and
// not inside the slot's own subtree, so no child is orphaned and no loop forms.
void CheckAttach(std::int32_t index, ObjectHandle handle, std::int32_t parent)
{
    // Any negative parent skips the in-use and subtree tests and is taken as a root.
    const bool bogus = parent >= kNumObjects || HasNegativeHalf(handle) ||
                       (parent >= 0 && (!InUse(parent) || IsInSubtree(parent, index)));
    if (bogus) {
        throw std::runtime_error(
            fmt::format("Attempt to add object {:d} with bogus parent {:d}", index, parent));
    }
}

// The object of the chain from first whose link 0 names index; -1 if none.
std::int32_t FindChainPredecessor(std::int32_t first, std::int32_t index)
{
    std::int32_t current = first;
    // Bounded by the table size; a link outside the table raises from Slot.
    for (std::int32_t steps = 0; current >= 0 && steps < kNumObjects; ++steps) {
        const std::int32_t next = Slot(current).next[0];
        if (next == index) {
            return current;
        }
        current = next;
    }
    return kNoObject;
}

// Takes the object out of its parent's children or out of its root lists;
// its own links stay.
void Unlink(std::int32_t index)
{
    const WorldObject& object = Slot(index);
    const std::int32_t parent = FindParentObject(index);
    if (parent >= 0) {
        WorldObject& owner = Slot(parent);
        // Removing the first child moves the parent's chain head to its next sibling.
        if (owner.first_child == index) {
            owner.first_child = object.next[0];
            Mark(parent);
        } else if (const std::int32_t before = FindChainPredecessor(owner.first_child, index);
                   before >= 0) {
            // Copies all four links, keeping the predecessor's child links equal.
            Slot(before).next = object.next;
            Mark(before);
        }
        return;
    }
    // Reached for roots and for objects whose parent slot is no longer in use; each list is fixed
    // by head or by a full-table predecessor scan.
    for (std::size_t k = 0; k < kRootListCount; ++k) {
        if (gRootListHeads[k] == index) {
            gRootListHeads[k] = object.next[k];
        } else if (const std::int32_t before = FindRootPredecessor(index, k); before >= 0) {
            Slot(before).next[k] = object.next[k];
            Mark(before);
        }
    }
}

void FreeSlot(std::int32_t index)
{
    WorldObject& object = Slot(index);
    // Parent, flags and transform stay; the slot goes to the back of the queue, so freeing 7 then
    // 3 reuses 7 before 3.
    object.handle = MakeObjectHandle(kFreedHalf, kFreedHalf);
    object.first_child = kNoObject;
    object.texture_override = -1;
    object.texture_set = -1;
    object.in_use = 0;
    object.next.fill(kNoObject);
    gFreeObjectQueue.push_back(index);
    Mark(index);
}

} // namespace

void ResetObjects()
{
    gFreeObjectQueue.clear();
    // Indices queue in order, so the first CreateObject after a reset gets slot 0.
    for (std::int32_t index = 0; index < kNumObjects; ++index) {
        gFreeObjectQueue.push_back(index);
    }
    WorldObjectTable.assign(static_cast<std::size_t>(kNumObjects), WorldObject{});
    gObjectChangeMask.reset();
    gRootListHeads.fill(kNoObject);
}

std::int32_t GetObjectCount()
{
    return static_cast<std::int32_t>(WorldObjectTable.size());
}

WorldObject& GetWorldObject(std::int32_t index)
{
    return Slot(index);
}

std::int32_t CreateObject(ObjectHandle handle, const float* position, const float* rotation,
                          std::uint32_t rootMask, std::int32_t parent, std::uint32_t flags)
{
    // All three checks run before the pop, so a failure leaves the queue and the table as they
    // were.
    if (HasNegativeHalf(handle)) {
        throw std::runtime_error("Passed an invalid loader object index");
    }
    if (gFreeObjectQueue.empty()) {
        throw std::runtime_error("World object table is full");
    }
    // Checked against the front index, the one PopFreeObjectIndex returns next.
    CheckAttach(gFreeObjectQueue.front(), handle, parent);
    const std::int32_t index = PopFreeObjectIndex();
    InitObjectSlot(index, handle, flags);
    WriteObjectTransform(index, position, rotation);
    // The head flag becomes the mask's head bit: flags 0x20000 with rootMask 0x1 pass 0x11. With a
    // parent the mask is not used.
    AttachObject(index, parent,
                 (flags & kObjectRootAtHead) != 0 ? rootMask | kRootMaskAtHead : rootMask);
    return index;
}

void InitObjectSlot(std::int32_t index, ObjectHandle handle, std::uint32_t flags)
{
    WorldObject& object = Slot(index);
    // Parent and transform are left to AttachObject and WriteObjectTransform.
    object.env_map = MakeObjectHandle(-1, -1);
    object.sort_bias = 0.0f;
    object.alpha = 0;
    object.in_use = 1;
    object.handle = handle;
    object.flags = flags;
    object.first_child = kNoObject;
    object.env_map_scale = 0.0f;
    object.texture_override = -1;
    object.texture_set = -1;
    object.next.fill(kNoObject);
    Mark(index);
}

std::int32_t PopFreeObjectIndex()
{
    if (gFreeObjectQueue.empty()) {
        throw std::runtime_error("World object table is full");
    }
    const std::int32_t index = gFreeObjectQueue.front();
    gFreeObjectQueue.pop_front();
    return index;
}

void AttachObject(std::int32_t index, std::int32_t parent, std::uint32_t rootMask)
{
    WorldObject& object = Slot(index);
    // Checked again here because AttachObject is also called directly.
    CheckAttach(index, object.handle, parent);
    object.parent = parent;
    object.in_use = 1;
    if (parent >= 0) {
        WorldObject& owner = Slot(parent);
        if (owner.first_child == kNoObject) {
            owner.first_child = index;
            Mark(parent);
        } else {
            // The new child's own links must already be kNoObject; InitObjectSlot and
            // ReparentObject ensure this, and filling all four keeps the child links equal.
            const std::int32_t last = FindLastSibling(owner.first_child, 0);
            Slot(last).next.fill(index);
            Mark(last);
        }
        return;
    }
    for (std::size_t k = 0; k < kRootListCount; ++k) {
        // Bits 0-3 select lists; e.g. mask 0x3 links the object into lists 0 and 1.
        if ((rootMask & (1u << k)) == 0) {
            continue;
        }
        if ((rootMask & kRootMaskAtHead) != 0) {
            // The object's links are empty here, so FindLastSibling returns the object itself,
            // whose link k then takes the old head.
            Slot(FindLastSibling(index, k)).next[k] = gRootListHeads[k];
            gRootListHeads[k] = index;
        } else if (gRootListHeads[k] == kNoObject) {
            gRootListHeads[k] = index;
        } else {
            const std::int32_t last = FindLastSibling(gRootListHeads[k], k);
            Slot(last).next[k] = index;
            Mark(last);
        }
    }
}

std::int32_t FindParentObject(std::int32_t index)
{
    // The parent link names the one object whose child chain holds the
    // object, as long as that parent is in use.
    const std::int32_t parent = Slot(index).parent;
    // A link to a freed slot reads as no parent, so Unlink then treats the object as a root.
    return InUse(parent) ? parent : kNoObject;
}

std::int32_t FindRootPredecessor(std::int32_t index, std::size_t list)
{
    // Linear scan in slot order; the first in-use slot whose link in that list names index wins.
    for (std::size_t slot = 0; slot < WorldObjectTable.size(); ++slot) {
        const WorldObject& object = WorldObjectTable[slot];
        if (object.in_use != 0 && object.next[list] == index) {
            return static_cast<std::int32_t>(slot);
        }
    }
    return kNoObject;
}

std::int32_t FindLastSibling(std::int32_t index, std::size_t list)
{
    std::int32_t current = index;
    for (std::int32_t steps = 0; steps < kNumObjects; ++steps) {
        const std::int32_t next = Slot(current).next[list];
        // Stops at an empty link or at a link back to the start; after kNumObjects steps it raises
        // instead.
        if (next < 0 || next == index) {
            return current;
        }
        current = next;
    }
    throw std::runtime_error(fmt::format("World object chain from {} does not end", index));
}

void RemoveObject(std::int32_t index)
{
    if (index < 0 || index >= GetObjectCount()) {
        throw std::runtime_error(
            fmt::format("Attempt to remove obj {:d} > NumObjects {:d}", index, GetObjectCount()));
    }
    if (!InUse(index)) {
        spdlog::warn("Attempt to remove world object {} that is not in use", index);
        return;
    }
    Unlink(index);
    // The subtree goes depth first, each object before its children and its
    // children before its next sibling. Every pushed object was in use, so
    // the walk ends after at most one visit per slot.
    std::vector<std::int32_t> pending{index};
    while (!pending.empty()) {
        const std::int32_t current = pending.back();
        pending.pop_back();
        if (!InUse(current)) {
            continue;
        }
        const WorldObject& object = Slot(current);
        // The removed object's own next is a sibling that stays, so it is not followed. Example: A
        // with children B→C and B's child D frees A, B, D, C.
        const std::int32_t next = current == index ? kNoObject : object.next[0];
        const std::int32_t child = object.first_child;
        FreeSlot(current);
        pending.push_back(next);
        pending.push_back(child);
    }
}

void ReparentObject(std::int32_t index, std::int32_t newParent, std::uint32_t rootMask)
{
    WorldObject& object = Slot(index);
    if (object.in_use == 0) {
        // Linking a free slot would hand it out twice.
        spdlog::warn("Attempt to reparent world object {} that is not in use", index);
        return;
    }
    if (object.parent == 0 && newParent == 0) {
        return;
    }
    // Checked before Unlink, so a bad parent leaves every link unchanged.
    CheckAttach(index, object.handle, newParent);
    Unlink(index);
    // AttachObject appends by writing links into the new parent's last child, so the object's own
    // old links must go first.
    object.next.fill(kNoObject);
    Mark(index);
    AttachObject(index, newParent, rootMask);
}

void WriteObjectTransform(std::int32_t index, const float* position, const float* rotation)
{
    WorldObject& object = Slot(index);
    // Marks even when both pointers are null.
    Mark(index);
    if (rotation != nullptr) {
        for (std::size_t row = 0; row < 3; ++row) {
            object.transform[row][0] = rotation[3 * row];
            object.transform[row][1] = rotation[3 * row + 1];
            object.transform[row][2] = rotation[3 * row + 2];
            object.transform[row][3] = 0.0f;
        }
    }
    if (position != nullptr) {
        object.transform[3][0] = position[0];
        object.transform[3][1] = position[1];
        object.transform[3][2] = position[2];
        object.transform[3][3] = 1.0f;
    }
}

void SetObjectTransform(std::int32_t index, const float* position, const float* rotation)
{
    WriteObjectTransform(index, position, rotation);
}

void MarkObjectDirty(std::int32_t index)
{
    Slot(index); // range check
    Mark(index);
}

void SetObjectEnvMap(std::int32_t index, ObjectHandle texture, float scale)
{
    WorldObject& object = Slot(index);
    object.env_map = texture;
    object.env_map_scale = scale;
    Mark(index);
}

void SetObjectSortBias(std::int32_t index, float bias)
{
    Slot(index).sort_bias = bias;
    Mark(index);
}

void SetObjectFlags(std::int32_t index, std::uint32_t flags)
{
    // Not marked, unlike the other setters.
    Slot(index).flags = flags;
}

std::uint32_t GetObjectFlags(std::int32_t index)
{
    return Slot(index).flags;
}

void SetObjectHandle(std::int32_t index, ObjectHandle handle)
{
    Slot(index).handle = handle;
    Mark(index);
}

void SetObjectAlpha(std::int32_t index, std::int32_t alpha)
{
    WorldObject& object = Slot(index);
    if (alpha >= 0) {
        // Only the low byte is kept, e.g. 300 stores 44.
        object.alpha = static_cast<std::uint8_t>(alpha & 0xFF);
        object.flags |= kObjectAlphaOverride;
    } else {
        object.flags &= kAlphaClearMask;
    }
    Mark(index);
}

void SetObjectTextureOverride(std::int32_t index, std::int32_t texture)
{
    Slot(index).texture_override = texture;
    Mark(index);
}

void SetObjectTextureSet(std::int32_t index, std::int32_t loaderIndex)
{
    Slot(index).texture_set = loaderIndex;
    Mark(index);
}

} // namespace cvn
