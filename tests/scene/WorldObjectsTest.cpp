/*
 * Exercises the fixed-size world object table: slot allocation from a FIFO free queue, four root
 * lists chosen by mask bits, child chains, removal of whole subtrees, reparenting, alpha and
 * transform writes, and the errors and warnings for bad input. The edge cases run one after
 * another, each after ResetObjects, with one log capture shared by all, so the warnings are
 * checked once at the end. A random stress run then applies ten thousand edits and checks the
 * table's link invariants after every step.
 */
#include "scene/WorldObjects.h"

#include "support/LogCapture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cstring>
#include <functional>
#include <random>
#include <set>

namespace cvn {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::ThrowsMessage;

constexpr float kOrigin[3] = {0.0f, 0.0f, 0.0f};
constexpr float kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
// Handle used by every object the helpers create; only its validity matters for these tests.
constexpr ObjectHandle kModel = MakeObjectHandle(3, 1);

// Defaults make a root (parent −1) with no flags in root list 0 only (mask 1).
std::int32_t Create(std::int32_t parent = -1, std::uint32_t flags = 0, std::uint32_t mask = 1)
{
    return CreateObject(kModel, kOrigin, kIdentity, mask, parent, flags);
}

const WorldObject& At(std::int32_t index)
{
    return GetWorldObject(index);
}

std::vector<std::int32_t> RootList(std::size_t list)
{
    std::vector<std::int32_t> slots;
    // The size bound stops a looping list after kNumObjects + 1 entries, so a loop shows up as a
    // repeated slot rather than a hang.
    for (std::int32_t at = gRootListHeads[list]; at >= 0 && slots.size() <= kNumObjects;
         at = At(at).next[list]) {
        slots.push_back(at);
    }
    return slots;
}

std::vector<std::int32_t> Children(std::int32_t parent)
{
    std::vector<std::int32_t> slots;
    // Siblings are chained through next[0]; a child's four links are expected to agree.
    for (std::int32_t at = At(parent).first_child; at >= 0 && slots.size() <= kNumObjects;
         at = At(at).next[0]) {
        slots.push_back(at);
    }
    return slots;
}

std::vector<std::int32_t> FreeQueue()
{
    // A copy, so a later comparison sees the queue as it was.
    return {gFreeObjectQueue.begin(), gFreeObjectQueue.end()};
}

struct EdgeCase
{
    const char* name;
    std::function<void()> run;
};

TEST(WorldObjects, EdgeCases)
{
    test::LogCapture log;
    const std::vector<EdgeCase> cases = {
        {"freed slots are reused last",
         [] {
             // After ResetObjects the queue hands out slots from 0 upward.
             EXPECT_EQ(Create(), 0);
             EXPECT_EQ(Create(), 1);
             EXPECT_EQ(Create(), 2);
             RemoveObject(1);
             // Slot 1 went to the back of the queue, so slot 3 is handed out before it.
             EXPECT_EQ(Create(), 3);
             EXPECT_EQ(gFreeObjectQueue.back(), 1);
         }},
        {"0x20000 roots go to the head",
         [] {
             const std::int32_t a = Create();
             const std::int32_t b = Create();
             // kObjectRootAtHead puts the root at the head of its list; all others are appended at
             // the tail.
             const std::int32_t head = Create(-1, kObjectRootAtHead);
             const std::int32_t tail = Create();
             EXPECT_THAT(RootList(0), ElementsAre(head, a, b, tail));
             EXPECT_TRUE(RootList(1).empty());
         }},
        {"a root in several lists",
         [] {
             // Bit k of the mask places the root in list k: 0b0101 is lists 0 and 2, 0b0110 lists
             // 1 and 2.
             const std::int32_t a = Create(-1, 0, 0b0101);
             const std::int32_t b = Create(-1, 0, 0b0110);
             EXPECT_THAT(RootList(0), ElementsAre(a));
             EXPECT_THAT(RootList(1), ElementsAre(b));
             EXPECT_THAT(RootList(2), ElementsAre(a, b));
             // Removal unlinks the root from every list it was in.
             RemoveObject(a);
             EXPECT_THAT(RootList(2), ElementsAre(b));
             EXPECT_TRUE(RootList(0).empty());
         }},
        {"children in creation order; removing the second",
         [] {
             const std::int32_t parent = Create();
             const std::int32_t first = Create(parent);
             const std::int32_t second = Create(parent);
             EXPECT_THAT(Children(parent), ElementsAre(first, second));
             // A child's sibling link is copied into all four next entries.
             EXPECT_EQ(At(first).next,
                       (std::array<std::int32_t, 4>{second, second, second, second}));
             RemoveObject(second);
             EXPECT_THAT(Children(parent), ElementsAre(first));
             // With no sibling left, all four links return to −1.
             EXPECT_EQ(At(first).next, (std::array<std::int32_t, 4>{-1, -1, -1, -1}));
         }},
        {"removing the first child makes the second the first",
         [] {
             const std::int32_t parent = Create();
             const std::int32_t first = Create(parent);
             const std::int32_t second = Create(parent);
             RemoveObject(first);
             EXPECT_EQ(At(parent).first_child, second);
             EXPECT_THAT(Children(parent), ElementsAre(second));
         }},
        {"removing a parent frees its subtree, parent first",
         [] {
             const std::int32_t other = Create();
             const std::int32_t parent = Create();
             const std::int32_t a = Create(parent);
             const std::int32_t aa = Create(a);
             const std::int32_t b = Create(parent);
             // Emptying the queue first leaves only the slots this removal frees.
             gFreeObjectQueue.clear();
             RemoveObject(parent);
             // The subtree is freed depth-first, parent before children and a's child before b.
             EXPECT_THAT(FreeQueue(), ElementsAre(parent, a, aa, b));
             for (std::int32_t slot : {parent, a, aa, b}) {
                 EXPECT_EQ(At(slot).in_use, 0);
                 // A freed slot is marked with handle (−2, −2) and in_use 0.
                 EXPECT_EQ(At(slot).handle, MakeObjectHandle(-2, -2));
             }
             EXPECT_THAT(RootList(0), ElementsAre(other));
         }},
        {"reparenting a child of 0 to 0 does nothing",
         [] {
             const std::int32_t zero = Create();
             const std::int32_t a = Create(zero);
             const std::int32_t b = Create(zero);
             gObjectChangeMask.reset();
             // Slot 0 is already a's parent, so nothing moves and no change bit is set.
             ReparentObject(a, 0, 1);
             EXPECT_THAT(Children(zero), ElementsAre(a, b));
             EXPECT_TRUE(gObjectChangeMask.none());
         }},
        {"reparenting appends as the last child",
         [] {
             const std::int32_t pad = Create();
             const std::int32_t existing = Create(pad);
             const std::int32_t body = Create();
             const std::int32_t wheel = Create(body);
             // The whole subtree moves: body leaves root list 0, joins pad's children at the end
             // and keeps its own child wheel.
             ReparentObject(body, pad, 1);
             EXPECT_THAT(Children(pad), ElementsAre(existing, body));
             EXPECT_THAT(Children(body), ElementsAre(wheel));
             EXPECT_THAT(RootList(0), ElementsAre(pad));
             EXPECT_EQ(At(body).parent, pad);
             // Back to a root, it is appended at the tail of list 0 because of mask 1.
             ReparentObject(body, -1, 1);
             EXPECT_THAT(RootList(0), ElementsAre(pad, body));
             EXPECT_THAT(Children(pad), ElementsAre(existing));
         }},
        {"alpha",
         [] {
             const std::int32_t a = Create(-1, 0x1FC00000);
             // A valid alpha stores the value and sets flag 0x2000 beside the 0x1FC00000 bits.
             SetObjectAlpha(a, 128);
             EXPECT_EQ(At(a).alpha, 128);
             EXPECT_EQ(At(a).flags, 0x1FC02000u);
             // Alpha −1 keeps the stored alpha but clears 0x2000 and the 0x1FC00000 bits, leaving
             // flags 0.
             SetObjectAlpha(a, -1);
             EXPECT_EQ(At(a).alpha, 128);
             EXPECT_EQ(At(a).flags, 0u);
         }},
        {"a transform without parts only marks",
         [] {
             const float position[3] = {1, 2, 3};
             const std::int32_t a = Create();
             WriteObjectTransform(a, position, nullptr);
             const WorldObject before = At(a);
             gObjectChangeMask.reset();
             // With both parts null only the object's bit in the change mask is set.
             SetObjectTransform(a, nullptr, nullptr);
             EXPECT_EQ(std::memcmp(before.transform, At(a).transform, sizeof(before.transform)), 0);
             EXPECT_EQ(before.flags, At(a).flags);
             EXPECT_TRUE(gObjectChangeMask.test(static_cast<std::size_t>(a)));
             // The transform is stored with the position in row 3, here x = 1, and row 3 ends in
             // 1.
             EXPECT_EQ(At(a).transform[3][0], 1.0f);
             EXPECT_EQ(At(a).transform[3][3], 1.0f);
             EXPECT_EQ(At(a).transform[0][3], 0.0f);
         }},
        {"an invalid handle changes nothing",
         [] {
             const std::vector<std::int32_t> before = FreeQueue();
             EXPECT_THAT(
                 [] { CreateObject(MakeObjectHandle(-1, 0), kOrigin, kIdentity, 1, -1, 0); },
                 ThrowsMessage<std::runtime_error>("Passed an invalid loader object index"));
             EXPECT_EQ(FreeQueue(), before);
         }},
        {"a bogus parent is refused before a slot is taken",
         [] {
             const std::int32_t free = 7;
             // Refused parents: one past the table, a free slot, and a far out-of-range index.
             for (std::int32_t parent : {kNumObjects, free, 9999}) {
                 const std::vector<std::int32_t> before = FreeQueue();
                 EXPECT_THAT([&] { Create(parent); },
                             ThrowsMessage<std::runtime_error>(HasSubstr("with bogus parent")));
                 // The queue is unchanged, so the slot is not taken before the parent is checked.
                 EXPECT_EQ(FreeQueue(), before);
             }
             EXPECT_TRUE(RootList(0).empty());
         }},
        {"a parent inside the object's own subtree is refused",
         [] {
             const std::int32_t a = Create();
             const std::int32_t b = Create(a);
             const std::int32_t c = Create(b);
             // Both a itself and its grandchild c lie in a's subtree; a is slot 0, hence the text.
             for (std::int32_t parent : {a, c}) {
                 EXPECT_THAT([&] { ReparentObject(a, parent, 1); },
                             ThrowsMessage<std::runtime_error>(
                                 HasSubstr("Attempt to add object 0 with bogus parent")));
             }
             EXPECT_THAT(RootList(0), ElementsAre(a));
             EXPECT_THAT(Children(a), ElementsAre(b));
         }},
        {"a full table",
         [] {
             // Filling all kNumObjects slots empties the queue.
             for (std::int32_t i = 0; i < kNumObjects; ++i) {
                 Create();
             }
             EXPECT_THAT([] { Create(); },
                         ThrowsMessage<std::runtime_error>("World object table is full"));
             RemoveObject(5);
             // Slot 5 is the only free one, so it is handed out next.
             EXPECT_EQ(Create(), 5);
         }},
        {"removing or reparenting a free slot or one outside the table",
         [] {
             const std::int32_t root = Create();
             const std::vector<std::int32_t> before = FreeQueue();
             // Removing free slot 1 only logs a warning and leaves the queue alone.
             RemoveObject(1);
             EXPECT_EQ(FreeQueue(), before);
             ReparentObject(1, root, 1); // never used: a zeroed slot
             // Slot 1 is taken by this child and freed again, so the next reparent meets a freed
             // slot.
             RemoveObject(Create(root));
             ReparentObject(1, -1, 1); // freed
             EXPECT_TRUE(Children(root).empty());
             EXPECT_THAT(RootList(0), ElementsAre(root));
             EXPECT_EQ(At(1).in_use, 0);
             // Indices outside the table throw; 2048 is kNumObjects as the message prints it.
             for (std::int32_t slot : {-1, kNumObjects}) {
                 EXPECT_THAT([&] { RemoveObject(slot); },
                             ThrowsMessage<std::runtime_error>(
                                 fmt::format("Attempt to remove obj {} > NumObjects 2048", slot)));
             }
         }},
    };
    for (const EdgeCase& edge : cases) {
        SCOPED_TRACE(edge.name);
        // Every case starts from an empty table, so the slot numbers above are predictable.
        ResetObjects();
        edge.run();
    }
    // These warnings come from the last case, via the shared capture.
    EXPECT_TRUE(log.Contains("[W] Attempt to remove world object 1 that is not in use"));
    EXPECT_TRUE(log.Contains("[W] Attempt to reparent world object 1 that is not in use"));
}

TEST(WorldObjects, ResetMakesEverySlotFreeAndZeroed)
{
    ResetObjects();
    // GetObjectCount reports kNumObjects on an empty table.
    EXPECT_EQ(GetObjectCount(), kNumObjects);
    const std::int32_t a = Create(-1, 0x8000);
    SetObjectSortBias(a, 3.0f);
    ResetObjects();
    // The whole table is back in the queue, in order from slot 0.
    EXPECT_EQ(gFreeObjectQueue.size(), static_cast<std::size_t>(kNumObjects));
    EXPECT_EQ(gFreeObjectQueue.front(), 0);
    EXPECT_EQ(At(a).flags, 0u);
    EXPECT_EQ(At(a).sort_bias, 0.0f);
    EXPECT_TRUE(gObjectChangeMask.none());
    EXPECT_EQ(gRootListHeads, (std::array<std::int32_t, 4>{-1, -1, -1, -1}));
    // GetWorldObject throws for an index one past the table.
    EXPECT_THROW(static_cast<void>(GetWorldObject(kNumObjects)), std::runtime_error);
}

// The table's invariants: every slot in use is reachable exactly once, as a
// root (in one or more lists) or as one chain's child; a child's four links
// agree; the free queue holds each free slot once.
void CheckInvariants(std::uint64_t step)
{
    // ASSERT failures return only from this function; the caller checks HasFatalFailure to stop
    // the run.
    SCOPED_TRACE(fmt::format("after step {}", step));
    std::vector<int> visits(kNumObjects, 0);
    std::set<std::int32_t> roots;
    for (std::size_t list = 0; list < kRootListCount; ++list) {
        std::set<std::int32_t> seen;
        for (std::int32_t root : RootList(list)) {
            // A repeat within one list means its links loop.
            ASSERT_TRUE(seen.insert(root).second) << "root list " << list << " loops";
            ASSERT_EQ(At(root).in_use, 1);
            ASSERT_LT(At(root).parent, 0);
            roots.insert(root);
        }
    }
    std::vector<std::int32_t> pending(roots.begin(), roots.end());
    while (!pending.empty()) {
        const std::int32_t slot = pending.back();
        pending.pop_back();
        // Visiting a slot twice means two parents or two lists reach it.
        ASSERT_EQ(++visits[static_cast<std::size_t>(slot)], 1) << "slot " << slot;
        for (std::int32_t child : Children(slot)) {
            const WorldObject& object = At(child);
            ASSERT_EQ(object.in_use, 1);
            ASSERT_EQ(object.parent, slot);
            // A child whose four links disagree would be walked differently per list.
            ASSERT_TRUE(object.next[0] == object.next[1] && object.next[1] == object.next[2] &&
                        object.next[2] == object.next[3])
                << "child " << child;
            pending.push_back(child);
        }
    }
    std::vector<int> queued(kNumObjects, 0);
    // A slot queued twice could be handed out twice.
    for (std::int32_t slot : gFreeObjectQueue) {
        ASSERT_EQ(++queued[static_cast<std::size_t>(slot)], 1)
            << "slot " << slot << " queued twice";
    }
    std::size_t inUse = 0;
    for (std::int32_t slot = 0; slot < kNumObjects; ++slot) {
        const bool used = At(slot).in_use != 0;
        inUse += used ? 1 : 0;
        ASSERT_EQ(visits[static_cast<std::size_t>(slot)], used ? 1 : 0) << "slot " << slot;
        ASSERT_EQ(queued[static_cast<std::size_t>(slot)], used ? 0 : 1) << "slot " << slot;
    }
    // In-use slots and the queue together account for the whole table.
    ASSERT_EQ(inUse + gFreeObjectQueue.size(), static_cast<std::size_t>(kNumObjects));
}

TEST(WorldObjects, RandomEditsKeepTheTableWhole)
{
    constexpr int kSteps = 10000;
    test::LogCapture log;
    ResetObjects();
    // A fixed seed keeps the sequence of edits the same on every run.
    std::mt19937 random(13);
    auto pick = [&](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    std::vector<std::int32_t> live;
    auto anyLive = [&] {
        return live[static_cast<std::size_t>(pick(0, static_cast<int>(live.size()) - 1))];
    };
    auto refreshLive = [&] {
        live.clear();
        for (std::int32_t slot = 0; slot < kNumObjects; ++slot) {
            if (At(slot).in_use != 0) {
                live.push_back(slot);
            }
        }
    };
    for (int step = 0; step < kSteps; ++step) {
        // Actions 0–3 create (forced while nothing is live), 4–5 remove, 6–7 reparent, 8–9 change
        // alpha and flags.
        const int action = live.empty() ? 0 : pick(0, 9);
        try {
            if (action <= 3) {
                // One create in three makes a root; one in four goes to the head of its lists.
                const std::int32_t parent = live.empty() || pick(0, 2) == 0 ? -1 : anyLive();
                const std::uint32_t flags = pick(0, 3) == 0 ? kObjectRootAtHead : 0;
                Create(parent, flags, static_cast<std::uint32_t>(pick(1, 15)));
            } else if (action <= 5) {
                // One removal in twenty picks any slot, possibly a free one, to reach the warning
                // path.
                RemoveObject(pick(0, 19) == 0 ? pick(0, kNumObjects - 1) : anyLive());
            } else if (action <= 7) {
                const std::int32_t parent = pick(0, 3) == 0 ? -1 : anyLive();
                const std::int32_t slot = pick(0, 19) == 0 ? pick(0, kNumObjects - 1) : anyLive();
                // The random parent may lie in the slot's own subtree; that refusal is caught
                // below.
                ReparentObject(slot, parent, static_cast<std::uint32_t>(pick(1, 15)));
            } else {
                const std::int32_t slot = anyLive();
                SetObjectAlpha(slot, pick(-1, 255));
                // Toggling kObjectHideSelf changes flags without touching any links.
                SetObjectFlags(slot, GetObjectFlags(slot) ^ kObjectHideSelf);
            }
        } catch (const std::runtime_error& e) {
            // Reparenting into the own subtree and a full table are refused.
            ASSERT_THAT(e.what(), testing::AnyOf(HasSubstr("bogus parent"), HasSubstr("full")));
        }
        // The live list is rebuilt from in_use so it reflects removals of whole subtrees.
        refreshLive();
        CheckInvariants(static_cast<std::uint64_t>(step));
        // A fatal failure inside CheckInvariants stops the run at the first broken step.
        if (HasFatalFailure()) {
            return;
        }
    }
    RecordProperty("live_at_end", static_cast<int>(live.size()));
}

} // namespace
} // namespace cvn
