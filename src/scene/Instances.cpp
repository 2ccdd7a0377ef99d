/*
 * Keeps the behaviour-function table that CreateInstance runs over an object's sub-object records.
 * It walks the world object tree through first_child and next[0] links to hide or show an
 * instance, its subtree or its sibling chain. Hiding ORs in flags; showing ANDs the flags with
 * kShowClearMask. Both reset functions reset the world and clear the blits before installing the
 * new table. One trims the loaders after the pinned count once the table is in place; the other
 * clears every loader first.
 */
#include "scene/Instances.h"

#include "scene/Blits.h"
#include "scene/ObjectLoaderRegistry.h"
#include "scene/ResetWorld.h"
#include "scene/WorldObjects.h"

#include <bitset>

namespace cvn {

std::vector<InstanceCallback> InstanceCallbackTable;

namespace {

constexpr std::uint32_t kRootList0 = 1;
constexpr std::uint32_t kShowClearMask = 0xE03FFCFF; // 0x100, 0x200 and bits 22-28

// Applies `apply` to every object of the chain starting at slot and to all
// their descendants; each object at most once, so the walk always ends.
template <typename Apply> void ForChainAndBelow(std::int32_t slot, Apply apply)
{
    std::bitset<kNumObjects> visited;
    std::vector<std::int32_t> pending{slot};
    while (!pending.empty()) {
        const std::int32_t current = pending.back();
        pending.pop_back();
        // Negative links such as kNoObject and out-of-range slots are dropped when popped, not
        // when pushed, so both links of every object can be pushed without checks.
        if (current < 0 || current >= kNumObjects ||
            visited.test(static_cast<std::size_t>(current))) {
            continue;
        }
        visited.set(static_cast<std::size_t>(current));
        WorldObject& object = GetWorldObject(current);
        apply(object);
        // next is pushed before first_child and pops come from the back, so a child's chain is
        // applied before the object's later siblings.
        pending.push_back(object.next[0]);
        pending.push_back(object.first_child);
    }
}

// The object itself, then its children's chain and all below it.
template <typename Apply> void ForSelfAndBelow(std::int32_t slot, Apply apply)
{
    // Unlike ForChainAndBelow, the object's own next[0] siblings are not followed, only its first
    // child's chain.
    WorldObject& object = GetWorldObject(slot);
    apply(object);
    ForChainAndBelow(object.first_child, apply);
}

} // namespace

std::int32_t CreateInstance(ObjectHandle handle, const float* position, const float* rotation,
                            std::int32_t parent, std::uint32_t flags)
{
    if (handle == 0) {
        // A handle-0 instance starts with kObjectHideSelf set. Its children are created without
        // it, so only this object's own geometry is hidden.
        flags |= kObjectHideSelf;
    }
    const std::int32_t slot = CreateObject(handle, position, rotation, kRootList0, parent, flags);
    // The callbacks run only after CreateObject, so each one receives the new instance's slot.
    RunSubObjectCallbacks(handle, slot);
    return slot;
}

void RunSubObjectCallbacks(ObjectHandle handle, std::int32_t slot)
{
    if (InstanceCallbackTable.empty()) {
        // With no table installed, the loader and object entry are never looked up.
        return;
    }
    const std::shared_ptr<ObjectLoader> loader = GetObjectLoader(handle);
    const ObjectEntry& entry = loader->GetEntry(GetHandleIndex(handle));
    for (std::int32_t i = 0; i < entry.sub_object_count; ++i) {
        const SubObjectRecord& record = loader->GetSubObjectRecord(entry.first_sub_object + i);
        // Negative behaviour types fail the range test below and run nothing.
        const std::int16_t type = record.BehaviourType();
        // A callback may replace the table, so it is looked at anew each time.
        if (type >= 0 && static_cast<std::size_t>(type) < InstanceCallbackTable.size()) {
            InstanceCallbackTable[static_cast<std::size_t>(type)](handle, slot, &record);
        }
    }
}

void DestroyInstance(std::int32_t slot)
{
    RemoveObject(slot);
}

std::int32_t GetInstanceLod(std::int32_t slot)
{
    return static_cast<std::int32_t>(GetObjectFlags(slot) & kObjectLodMask);
}

std::int32_t GetFirstChild(std::int32_t slot)
{
    return slot < 0 ? kNoObject : GetWorldObject(slot).first_child;
}

std::int32_t GetNextSibling(std::int32_t slot)
{
    return slot < 0 ? kNoObject : GetWorldObject(slot).next[0];
}

void HideInstance(std::int32_t slot, std::int32_t mode)
{
    const auto hideSelf = [](WorldObject& object) {
        object.flags |= kObjectHideSelf;
    };
    switch (mode) {
    case kHideTree:
        // Only this object's flag changes. Its descendants keep their flags and are skipped
        // through this one.
        GetWorldObject(slot).flags |= kObjectHideTree;
        break;
    case kHideSelf:
        hideSelf(GetWorldObject(slot));
        break;
    case kHideSelfAndBelow:
        ForSelfAndBelow(slot, hideSelf);
        break;
    case kHideChain:
        // Starts at slot itself and follows its next siblings as well as every descendant of each.
        ForChainAndBelow(slot, hideSelf);
        break;
    default:
        break;
    }
}

void ShowInstance(std::int32_t slot, std::int32_t mode)
{
    const auto show = [](WorldObject& object) {
        object.flags &= kShowClearMask;
    };
    switch (mode) {
    case kShowSelf: {
        WorldObject& object = GetWorldObject(slot);
        show(object);
        // show clears kObjectHideSelf too, so a handle-0 object gets it back at once. The below
        // and chain modes do not restore it.
        if (object.handle == 0) {
            object.flags |= kObjectHideSelf;
        }
        break;
    }
    case kShowSelfAndBelow:
        ForSelfAndBelow(slot, show);
        break;
    case kShowChain:
        ForChainAndBelow(slot, show);
        break;
    default:
        break;
    }
}

void SetWorldObjectCallbacks(std::span<const InstanceCallback> callbacks)
{
    // The world and blits are emptied before the table is replaced. TrimObjectLoaders runs last,
    // whereas ResetSceneAndLoaders clears the loaders before assigning the table.
    ResetWorld();
    ClearBlits();
    InstanceCallbackTable.assign(callbacks.begin(), callbacks.end());
    TrimObjectLoaders();
}

void ResetSceneAndLoaders(std::span<const InstanceCallback> callbacks)
{
    ResetWorld();
    ClearBlits();
    ClearObjectLoaders();
    InstanceCallbackTable.assign(callbacks.begin(), callbacks.end());
}

void PinObjectLoaders()
{
    // The count recorded here is the one below which TrimObjectLoaders keeps loaders.
    SaveObjectLoaderCount();
}

} // namespace cvn
