// The effect node pool: exhaustion, a walk whose callbacks release their own
// nodes, releasing everything, and a node released twice.
#include "game/race/visuals/EffectNodes.h"

#include "game/race/visuals/SkidMarks.h"

#include <gtest/gtest.h>

#include <set>

namespace cvn {
namespace {

// Callback runs since the fixture last zeroed it.
int gRuns = 0;

// Releases its own node while the walk is still passing over it.
void ReleaseSelf(EffectNode& node, int)
{
    ++gRuns;
    ReleaseEffectNode(node, true);
}

void Count(EffectNode&, int)
{
    ++gRuns;
}

class EffectNodesTest : public testing::Test
{
protected:
    // Each test starts with a fresh node pool, reset skid marks and gRuns at zero.
    EffectNodesTest()
    {
        InitEffectNodePool();
        ResetSkidMarks();
        gRuns = 0;
    }
    // Resets the pool again, so a test's leftover nodes do not reach the next one.
    ~EffectNodesTest() override { InitEffectNodePool(); }

    // Takes a node, sets its callback and starts it, so the next walk will run it.
    static EffectNode& Started(EffectCallback callback)
    {
        EffectNode* node = AllocEffectNode();
        EXPECT_NE(node, nullptr);
        node->callback = callback;
        StartEffectNode(*node);
        return *node;
    }
};

TEST_F(EffectNodesTest, TheHundredAndFirstAllocationGivesNone)
{
    std::set<EffectNode*> taken;
    // A freshly allocated node has value -1, instance -1 and no callback.
    for (int i = 0; i < kEffectNodeCount; ++i) {
        EffectNode* node = AllocEffectNode();
        ASSERT_NE(node, nullptr) << i;
        EXPECT_EQ(node->value, -1);
        EXPECT_EQ(node->instance, -1);
        EXPECT_EQ(node->callback, nullptr);
        taken.insert(node);
    }
    // 100 distinct nodes: every allocation gives a different node.
    EXPECT_EQ(taken.size(), 100u);
    EXPECT_EQ(AllocEffectNode(), nullptr);
    EXPECT_EQ(FreeEffectNodeCount(), 0);
}

TEST_F(EffectNodesTest, CallbacksReleasingTheirOwnNodesDoNotStopTheWalk)
{
    // Two of the four started nodes release themselves during the walk.
    Started(Count);
    Started(ReleaseSelf);
    Started(Count);
    Started(ReleaseSelf);
    // The walk still runs all four, leaving the two Count nodes active and 98 free; the second
    // walk runs only those two, 4 + 2 = 6.
    RunEffectNodes();
    EXPECT_EQ(gRuns, 4);
    EXPECT_EQ(ActiveEffectNodeCount(), 2);
    EXPECT_EQ(FreeEffectNodeCount(), 98);
    RunEffectNodes();
    EXPECT_EQ(gRuns, 6);
}

TEST_F(EffectNodesTest, ReleaseAllLeavesEveryNodeFree)
{
    for (int i = 0; i < 30; ++i) {
        Started(Count);
    }
    // Also returns every skid quad, though none were taken here.
    ReleaseAllEffectNodes();
    EXPECT_EQ(ActiveEffectNodeCount(), 0);
    EXPECT_EQ(FreeEffectNodeCount(), kEffectNodeCount);
    EXPECT_EQ(FreeSkidQuadCount(), kSkidQuadCount);
}

TEST_F(EffectNodesTest, ReleasingAFreeNodeAgainChangesNothing)
{
    EffectNode& node = Started(Count);
    // Releasing the same node twice, then once more with false, must leave the free count at 100.
    ReleaseEffectNode(node, true);
    ReleaseEffectNode(node, true);
    ReleaseEffectNode(node, false);
    EXPECT_EQ(FreeEffectNodeCount(), kEffectNodeCount);
    std::set<EffectNode*> taken;
    // Allocating until none remain shows whether a repeated release put the node on the free list
    // twice.
    while (EffectNode* next = AllocEffectNode()) {
        ASSERT_TRUE(taken.insert(next).second) << "a node handed out twice";
    }
    EXPECT_EQ(taken.size(), 100u);
}

} // namespace
} // namespace cvn
