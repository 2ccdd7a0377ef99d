/*
 * A fixed pool of kEffectNodeCount nodes threaded into two singly linked lists through each node's
 * next pointer: the free list and the active list. AllocEffectNode pops and clears the free head,
 * StartEffectNode pushes the node onto the active list, RunEffectNodes calls each active callback
 * with alive 1 once per frame, and ReleaseEffectNode pushes a node back onto the free list.
 * gIsFree mirrors list membership per node, and ReleaseEffectNode uses it to ignore a second
 * release. gFreeHead starts null, so AllocEffectNode returns null until InitEffectNodePool has
 * run.
 */
#include "game/race/visuals/EffectNodes.h"

#include "game/race/visuals/SkidMarks.h"
#include "scene/Fog.h"
#include "scene/Instances.h"
#include "scene/WorldObjects.h"

#include <array>
#include <cstddef>

namespace cvn {
namespace {

// The storage behind both lists; PoolIndex relies on its contiguous layout to turn a node pointer
// back into an index.
std::array<EffectNode, kEffectNodeCount> gPool;
// Per node whether it sits on the free list.
std::array<bool, kEffectNodeCount> gIsFree;
// Heads of the two lists; each node sits on at most one of them, linked through its own next
// field.
EffectNode* gFreeHead = nullptr;
EffectNode* gActiveHead = nullptr;

// The pool index of a node, -1 for a record outside the pool.
int PoolIndex(const EffectNode& node)
{
    // Pointer difference from the pool start; a record outside the array gives an index out of
    // 0..kEffectNodeCount-1 and reads as -1.
    const std::ptrdiff_t k = &node - gPool.data();
    if (k < 0 || k >= kEffectNodeCount) {
        return -1;
    }
    return static_cast<int>(k);
}

void ClearNode(EffectNode& node)
{
    // Same empty record that EndPart writes for car parts: no object (-1), no value, no callback.
    node = EffectNode{nullptr, -1, -1, 0, 0, 0, nullptr};
}

int CountList(const EffectNode* head)
{
    int n = 0;
    // Stops after kEffectNodeCount + 1 steps, so a corrupted or cyclic list cannot loop forever;
    // the count is then capped at 101.
    for (const EffectNode* node = head; node != nullptr && n <= kEffectNodeCount;
         node = node->next) {
        ++n;
    }
    return n;
}

} // namespace

void InitEffectNodePool()
{
    for (int i = 0; i < kEffectNodeCount; ++i) {
        ClearNode(gPool[i]);
        // Chains node i to node i + 1 so the free list starts in pool order and the first
        // allocation returns gPool[0].
        gPool[i].next = i + 1 < kEffectNodeCount ? &gPool[i + 1] : nullptr;
        gIsFree[i] = true;
    }
    gFreeHead = gPool.data();
    gActiveHead = nullptr;
}

EffectNode* AllocEffectNode()
{
    EffectNode* node = gFreeHead;
    if (node == nullptr) {
        return nullptr;
    }
    gFreeHead = node->next;
    // Marks the node busy before handing it out, so a later ReleaseEffectNode accepts it.
    gIsFree[PoolIndex(*node)] = false;
    ClearNode(*node);
    return node;
}

void StartEffectNode(EffectNode& node)
{
    // Allocation alone does not schedule a node; only this push makes RunEffectNodes call it. The
    // newest node runs first.
    node.next = gActiveHead;
    gActiveHead = &node;
}

void ReleaseEffectNode(EffectNode& node, bool unlink)
{
    const int index = PoolIndex(node);
    // Outside the pool, or already free: returning here keeps a node from entering the free list
    // twice.
    if (index < 0 || gIsFree[index]) {
        return;
    }
    if (node.instance >= 0) {
        // Clears the texture override (spark-style frames) before hiding, so the object shows its
        // own texture if reused.
        SetObjectTextureOverride(node.instance, -1);
        HideInstance(node.instance, kHideSelf);
    }
    node.callback = nullptr;
    node.value = 0;
    node.instance = -1;
    if (unlink) {
        // Walks the address of each link rather than the previous node, so removing the head needs
        // no special case.
        for (EffectNode** link = &gActiveHead; *link != nullptr; link = &(*link)->next) {
            if (*link == &node) {
                *link = node.next;
                break;
            }
        }
    }
    // Freed nodes go to the head of the free list, so the most recently released node is the next
    // one allocated.
    node.next = gFreeHead;
    gFreeHead = &node;
    gIsFree[index] = true;
}

void RunEffectNodes()
{
    EffectNode* node = gActiveHead;
    while (node != nullptr) {
        // Read before the callback because a callback may release its own node, which rewrites
        // next to point into the free list.
        EffectNode* next = node->next;
        if (node->callback != nullptr) {
            node->callback(*node, 1);
        }
        node = next;
    }
    FadeSkidMarks();
    UpdateFog();
}

void ReleaseAllEffectNodes()
{
    while (gActiveHead != nullptr) {
        EffectNode& node = *gActiveHead;
        // The head is advanced before the release, so ReleaseEffectNode is told not to unlink the
        // node a second time.
        gActiveHead = node.next;
        ReleaseEffectNode(node, false);
    }
    ResetSkidMarks();
}

bool HasActiveEffectNode(EffectCallback callback, std::uint16_t slot)
{
    int n = 0;
    // Same step cap as CountList, guarding against a cyclic active list.
    for (const EffectNode* node = gActiveHead; node != nullptr && n <= kEffectNodeCount;
         node = node->next, ++n) {
        if (node->callback == callback && node->slot == slot) {
            return true;
        }
    }
    return false;
}

int FreeEffectNodeCount()
{
    return CountList(gFreeHead);
}

int ActiveEffectNodeCount()
{
    return CountList(gActiveHead);
}

} // namespace cvn
