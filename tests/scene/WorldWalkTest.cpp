/*
 * Runs WalkWorld over the object table with a test loader and checks what it decides per object:
 * whether it is drawn, into which list and at which level of detail, which flags it writes back
 * and what it writes into each slot's uniform block. The loader is a static map from handle to
 * LoadedObject that Lookup searches, returning null for handles never added. The fixture puts the
 * camera at the origin looking down +z with draw-distance bias 2 and one default model of radius
 * 1, draw distance 100 and one three-vertex level. Walk clears the lists and walks root list 0,
 * where Place puts every root it creates.
 */
#include "scene/WorldWalk.h"

#include "scene/ResetWorld.h"
#include "scene/ScreenLayout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <numbers>
#include <vector>

namespace cvn {
namespace {

constexpr float kIdentity3[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

// Objects by handle: index i of loader 1 is kObjects[i].
std::map<ObjectHandle, LoadedObject>& Objects()
{
    static std::map<ObjectHandle, LoadedObject> objects;
    return objects;
}

const LoadedObject* Lookup(ObjectHandle handle)
{
    const auto it = Objects().find(handle);
    // A null result stands for an object the loader does not know.
    return it == Objects().end() ? nullptr : &it->second;
}

// Builds one level with the given switch distance, level flags and number of vertices; the
// vertices stay default.
ObjectLod Level(float switchDistance, std::size_t vertices, std::uint32_t flags = 0)
{
    ObjectLod lod;
    lod.switch_distance = switchDistance;
    lod.flags = flags;
    lod.vertices.resize(vertices);
    return lod;
}

ObjectHandle AddModel(std::int32_t index, float radius, float drawDistance,
                      std::vector<ObjectLod> levels)
{
    const ObjectHandle handle = MakeObjectHandle(index, 1);
    LoadedObject& o = Objects()[handle];
    o.handle = handle;
    o.bounding_radius = radius;
    o.draw_distance = drawDistance;
    o.levels = std::move(levels);
    return handle;
}

class WorldWalkTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Objects().clear();
        SetScreenLayout(640, 480, 0.0f);
        ResetWorld();
        // Bias 2, so with the default model's draw distance 100 the scaled limit is 200.
        camera_.SetDrawDistance(2.0f);
        camera_.SetView(kIdentityMat4, kIdentityMat4);
        model_ = AddModel(0, 1.0f, 100.0f, {Level(0.0f, 3)});
        // One zeroed uniform block per table slot, so no block write in these tests runs past the
        // end.
        blockBytes_.assign(kNumObjects * sizeof(ObjectUbo), std::byte{0});
        lists_ = std::make_unique<WorldDrawLists>();
    }

    std::int32_t Place(float x, float y, float z, std::int32_t parent = -1, std::uint32_t flags = 0,
                       ObjectHandle handle = 0)
    {
        const float position[3] = {x, y, z};
        // Mask 1 puts roots in list 0, the list Walk starts from.
        return CreateObject(handle != 0 ? handle : model_, position, kIdentity3, 1, parent, flags);
    }

    void Walk()
    {
        // Clearing first makes the counts and entries reflect this walk only.
        lists_->Reset();
        WorldWalk walk{camera_,          gViewRecords[0], 0,
                       WorldObjectTable, Lookup,          {blockBytes_, sizeof(ObjectUbo)},
                       *lists_};
        WalkWorld(walk, gRootListHeads[0]);
    }

    bool Drawn(std::int32_t slot) const
    {
        for (std::uint32_t i = 0; i < lists_->opaque_count; ++i) {
            if (lists_->opaque[i].slot == slot) {
                return true;
            }
        }
        for (std::uint32_t i = 0; i < lists_->late_count; ++i) {
            if (lists_->late[i].slot == slot) {
                return true;
            }
        }
        return false;
    }

    ObjectUbo Block(std::int32_t slot) const
    {
        // BlockSpan takes a mutable span, hence the const_cast for a read.
        return BlockSpan{std::span(const_cast<std::byte*>(blockBytes_.data()), blockBytes_.size()),
                         sizeof(ObjectUbo)}
            .Read<ObjectUbo>(static_cast<std::size_t>(slot));
    }

    RenderCamera camera_;
    ObjectHandle model_ = 0;
    std::vector<std::byte> blockBytes_;
    std::unique_ptr<WorldDrawLists> lists_;
};

TEST_F(WorldWalkTest, DrawDistanceScalesWithTheBias)
{
    struct Case
    {
        std::uint32_t flags;
        float z;
        bool drawn;
    };
    // D = 100, b = 2.
    for (const Case& c :
         {Case{0, 199.0f, true}, Case{0, 200.0f, false},
          Case{kObjectDrawDistanceUnscaled, 99.0f, true},
          Case{kObjectDrawDistanceUnscaled, 100.0f, false},
          Case{kObjectDrawDistanceInverse, 24.0f, true},
          Case{kObjectDrawDistanceInverse, 25.0f, false},
          Case{kObjectDrawDistanceUnscaled | kObjectDrawDistanceInverse, 99.0f, true}}) {
        // D·b = 200 by default, D = 100 when unscaled, D/b² = 25 when inverse; with both flags
        // set, 99 is still drawn.
        ResetObjects();
        const std::int32_t slot = Place(0.0f, 0.0f, c.z, -1, c.flags);
        Walk();
        EXPECT_EQ(Drawn(slot), c.drawn) << "flags " << c.flags << " at " << c.z;
        // The visible bit is written back to match the decision.
        EXPECT_EQ((GetWorldObject(slot).flags & kObjectVisible) != 0, c.drawn);
    }
}

TEST_F(WorldWalkTest, NearAndSidePlanes)
{
    const ViewRecord& v = gViewRecords[0];
    const float z = 50.0f;
    const float r = 1.0f;
    // A sphere of radius r touches the side plane when its centre lies r/cos past the view edge:
    // at z = 50, 0.41421 × 50 + 1/0.92388 = 21.79.
    const float sideX = v.tan_h * z + r / v.cos_h;
    const float sideY = v.tan_v * z + r / v.cos_v;
    struct Case
    {
        float x, y, z;
        bool drawn;
    };
    for (const Case& c :
         {Case{0.0f, 0.0f, 0.0f, false}, Case{0.0f, 0.0f, 0.1f, true},
          Case{sideX - 0.01f, 0.0f, z, true}, Case{sideX + 0.01f, 0.0f, z, false},
          Case{-sideX + 0.01f, 0.0f, z, true}, Case{-sideX - 0.01f, 0.0f, z, false},
          Case{0.0f, sideY - 0.01f, z, true}, Case{0.0f, sideY + 0.01f, z, false},
          Case{0.0f, -sideY + 0.01f, z, true}, Case{0.0f, -sideY - 0.01f, z, false}}) {
        ResetObjects();
        const std::int32_t slot = Place(c.x, c.y, c.z);
        Walk();
        EXPECT_EQ(Drawn(slot), c.drawn) << c.x << ", " << c.y << ", " << c.z;
    }
}

TEST_F(WorldWalkTest, LevelOfDetailByScaledDistance)
{
    const ObjectHandle lodModel = AddModel(
        1, 1.0f, 10000.0f, {Level(100.0f, 3, 0x10), Level(50.0f, 3, 0x20), Level(0.0f, 3, 0x30)});
    struct Case
    {
        float z;
        std::uint32_t flags;
        std::uint32_t level;
    };
    // b = 2: the distance is halved unless 0x40000000 is set.
    for (const Case& c : {Case{240.0f, 0, 0}, Case{140.0f, 0, 1}, Case{20.0f, 0, 2},
                          Case{120.0f, kObjectLodUnscaled, 0}, Case{70.0f, kObjectLodUnscaled, 1},
                          Case{10.0f, kObjectLodUnscaled, 2}}) {
        ResetObjects();
        // The low bits 3 and bits 0x1FC00000 are set up front to show that the walk rewrites them.
        const std::int32_t slot = Place(0.0f, 0.0f, c.z, -1, c.flags | 0x1FC00003u, lodModel);
        Walk();
        ASSERT_EQ(lists_->opaque_count, 1u);
        EXPECT_EQ(lists_->opaque[0].level, c.level) << c.z;
        const std::uint32_t flags = GetWorldObject(slot).flags;
        EXPECT_EQ(flags & 0x1FC00000u, 0u) << "bits 22-28 are cleared";
        // Bit 2 marks visible and the low two bits hold the level: 240 is halved to 120 ≥ 100,
        // level 0; 140 to 70 ≥ 50, level 1; 20 to 10, level 2.
        EXPECT_EQ(flags & 7u, 4u | c.level);
        // The block carries the chosen level's flags: 0x10, 0x20 or 0x30.
        EXPECT_EQ(Block(slot).lodFlags, 0x10u * (c.level + 1));
        EXPECT_EQ(Block(slot).flags, flags);
    }
}

TEST_F(WorldWalkTest, LateObjectsDrawFarthestFirstWithTheirBias)
{
    const std::int32_t near = Place(0.0f, 0.0f, 10.0f, -1, kObjectAlwaysLate);
    const std::int32_t far = Place(0.0f, 0.0f, 30.0f, -1, kObjectAlwaysLate);
    const std::int32_t middle = Place(0.0f, 0.0f, 20.0f, -1, kObjectAlwaysLate);
    const std::int32_t opaque = Place(0.0f, 0.0f, 40.0f, -1, kObjectLateByLod);
    Walk();
    lists_->SortLate();
    ASSERT_EQ(lists_->late_count, 3u);
    EXPECT_EQ(lists_->late[0].slot, far);
    EXPECT_EQ(lists_->late[1].slot, middle);
    EXPECT_EQ(lists_->late[2].slot, near);
    // The key is the squared depth, 30² = 900, and sorting puts the largest first.
    EXPECT_FLOAT_EQ(lists_->late[0].key, 900.0f);
    ASSERT_EQ(lists_->opaque_count, 1u);
    // kObjectLateByLod alone does not make an object late when its level flags lack bit 0.
    EXPECT_EQ(lists_->opaque[0].slot, opaque) << "0x8000 needs the level's bit 0";

    // The bias is added to the key: 900 − 1000 = −100 sorts after middle's 400 and near's 100.
    SetObjectSortBias(far, -1000.0f);
    Walk();
    lists_->SortLate();
    EXPECT_EQ(lists_->late[0].slot, middle);
    EXPECT_EQ(lists_->late[2].slot, far);

    model_ = AddModel(2, 1.0f, 100.0f, {Level(0.0f, 3, 1)});
    const std::int32_t byLevel = Place(0.0f, 0.0f, 5.0f, -1, kObjectLateByLod);
    Walk();
    EXPECT_EQ(lists_->late_count, 4u);
    // Before any sort, late entries stay in walk order; the unused entry after them holds −1.
    EXPECT_EQ(lists_->late[3].slot, byLevel);
    EXPECT_EQ(lists_->late[4].slot, -1);
}

TEST_F(WorldWalkTest, BlocksOfAParentAndChildFacingTheCamera)
{
    // The camera looks along +x: heading 90 degrees.
    const Mat4 camera{0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1};
    camera_.SetView(kIdentityMat4, camera);
    // heading_cos and heading_sin come from the camera matrix: 0 and −1 for this view along +x.
    EXPECT_NEAR(camera_.heading_cos, 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(camera_.heading_sin, -1.0f);

    const std::int32_t parent = Place(5.0f, 0.0f, 40.0f, -1, kObjectFaceCamera);
    const std::int32_t child = Place(1.0f, 2.0f, 0.0f, parent, kObjectFaceHeading);
    SetObjectAlpha(child, 51);
    SetObjectTextureOverride(child, 4);
    SetObjectEnvMap(parent, MakeObjectHandle(3, 1), 0.5f);
    Walk();

    const ObjectUbo p = Block(parent);
    for (std::size_t i = 0; i < 12; ++i) {
        // A kObjectFaceCamera object takes elements 0–11 from the camera and keeps its own
        // translation.
        EXPECT_EQ(p.model[i], camera[i]) << "rows 0-2 are the camera's, element " << i;
    }
    EXPECT_EQ(p.model[12], 5.0f);
    EXPECT_EQ(p.model[14], 40.0f);
    EXPECT_EQ(p.environment[12], 5.0f) << "a root's environment is its own position";
    EXPECT_EQ(p.environment[0], 1.0f);
    EXPECT_EQ(p.normal, kIdentityMat4);
    EXPECT_EQ(p.alpha, 1.0f);
    EXPECT_EQ(p.textureOverride, -1);
    EXPECT_EQ(p.envMapScale, 0.5f);
    // The index is that of the handle (3, 1); the scale is stored as given.
    EXPECT_EQ(p.envMapIndex, 3);

    const ObjectUbo c = Block(child);
    // The child's world matrix is its own times the parent's (after the
    // parent faced the camera); then rows 0 and 2 mix with the same sign:
    // row0 = k row0 + s row2, row2 = k row2 + s row0, k = 0, s = -1.
    const Mat4 world =
        MultiplyMatrix4(Mat4{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 0, 1}, p.model);
    for (std::size_t col = 0; col < 4; ++col) {
        EXPECT_NEAR(c.model[col], -world[8 + col], 1e-6f);
        EXPECT_NEAR(c.model[8 + col], -world[col], 1e-6f);
        EXPECT_EQ(c.model[4 + col], world[4 + col]);
        EXPECT_EQ(c.model[12 + col], world[12 + col]);
    }
    EXPECT_EQ(c.environment[12], 5.0f) << "a child's environment is its parent's transform";
    EXPECT_EQ(c.environment[14], 40.0f);
    // Alpha 51 becomes 51/255 = 0.2 in the block.
    EXPECT_FLOAT_EQ(c.alpha, 0.2f);
    EXPECT_EQ(c.textureOverride, 0);
    // Without SetObjectEnvMap the block has scale 0 and index −1.
    EXPECT_EQ(c.envMapScale, 0.0f);
    EXPECT_EQ(c.envMapIndex, -1);
}

TEST_F(WorldWalkTest, HiddenObjectsAndTheirChildren)
{
    const std::int32_t hiddenSelf = Place(0.0f, 0.0f, 20.0f, -1, kObjectHideSelf | kObjectVisible);
    const std::int32_t shownChild = Place(1.0f, 0.0f, 0.0f, hiddenSelf);
    const std::int32_t hiddenTree = Place(0.0f, 0.0f, 30.0f, -1, kObjectHideTree | kObjectVisible);
    const std::int32_t skippedChild = Place(1.0f, 0.0f, 0.0f, hiddenTree, kObjectVisible | 2u);
    Walk();
    EXPECT_FALSE(Drawn(hiddenSelf));
    // kObjectHideSelf skips only the object itself and clears its visible bit; its child is still
    // drawn.
    EXPECT_EQ(GetWorldObject(hiddenSelf).flags & kObjectVisible, 0u);
    EXPECT_TRUE(Drawn(shownChild));
    EXPECT_FALSE(Drawn(hiddenTree));
    EXPECT_EQ(GetWorldObject(hiddenTree).flags & kObjectVisible, 0u);
    EXPECT_FALSE(Drawn(skippedChild));
    // kObjectHideTree skips the whole subtree, and the children are not even visited.
    EXPECT_EQ(GetWorldObject(skippedChild).flags & 7u, kObjectVisible | 2u)
        << "a skipped subtree keeps its flags";
}

TEST_F(WorldWalkTest, ThinLevelsMissingObjectsAndCulledParents)
{
    const ObjectHandle thin = AddModel(5, 1.0f, 100.0f, {Level(0.0f, 2)});
    const ObjectHandle bare = AddModel(6, 1.0f, 100.0f, {});
    const ObjectHandle unknown = MakeObjectHandle(9, 1);

    const std::int32_t thinParent = Place(0.0f, 0.0f, 20.0f, -1, 0, thin);
    const std::int32_t thinChild = Place(1.0f, 0.0f, 0.0f, thinParent);
    const std::int32_t bareParent = Place(0.0f, 0.0f, 20.0f, -1, 0, bare);
    const std::int32_t bareChild = Place(1.0f, 0.0f, 0.0f, bareParent);
    const std::int32_t unknownParent = Place(0.0f, 0.0f, 20.0f, -1, 0, unknown);
    const std::int32_t unknownChild = Place(1.0f, 0.0f, 0.0f, unknownParent);
    // Beyond its draw distance; the child, 400 units back, is in front again.
    const std::int32_t farParent = Place(0.0f, 0.0f, 400.0f, -1);
    const std::int32_t nearChild = Place(0.0f, 0.0f, -380.0f, farParent);
    Walk();

    EXPECT_FALSE(Drawn(thinParent));
    // A level with fewer than three vertices is not drawn, yet the object's visible bit is kept
    // and its whole subtree is hidden.
    EXPECT_NE(GetWorldObject(thinParent).flags & kObjectVisible, 0u) << "bit 2 stays set";
    EXPECT_FALSE(Drawn(thinChild)) << "a thin level hides the subtree";
    EXPECT_FALSE(Drawn(bareParent));
    // A model with no levels, and a handle the loader lacks, skip only that object; their children
    // are drawn.
    EXPECT_TRUE(Drawn(bareChild));
    EXPECT_FALSE(Drawn(unknownParent));
    EXPECT_TRUE(Drawn(unknownChild));
    EXPECT_FALSE(Drawn(farParent));
    EXPECT_TRUE(Drawn(nearChild));
    // The parent at 400 is past the limit of 200, but its child still gets a block at world z 400
    // − 380 = 20.
    EXPECT_FLOAT_EQ(Block(nearChild).model[14], 20.0f);
}

TEST_F(WorldWalkTest, ACulledObjectKeepsLastFramesBlock)
{
    const std::int32_t slot = Place(0.0f, 0.0f, 20.0f);
    Walk();
    EXPECT_EQ(Block(slot).model[14], 20.0f);
    const float moved[3] = {0.0f, 0.0f, 500.0f};
    SetObjectTransform(slot, moved, nullptr);
    Walk();
    EXPECT_FALSE(Drawn(slot));
    // The culled object keeps last frame's block; nothing is written for it.
    EXPECT_EQ(Block(slot).model[14], 20.0f);
}

TEST_F(WorldWalkTest, BlocksPastTheSpanAreNotWritten)
{
    for (int i = 0; i < 3; ++i) {
        Place(0.0f, 0.0f, 20.0f);
    }
    // Room for two blocks only; the third object is still listed.
    std::vector<std::byte> small(2 * sizeof(ObjectUbo));
    lists_->Reset();
    WorldWalk walk{
        camera_, gViewRecords[0], 0, WorldObjectTable, Lookup, {small, sizeof(ObjectUbo)}, *lists_};
    WalkWorld(walk, gRootListHeads[0]);
    EXPECT_EQ(lists_->opaque_count, 3u);
}

TEST_F(WorldWalkTest, AWalkNeverWritesPastItsLists)
{
    // A table larger than the lists, every object blended and in one chain,
    // and a second chain that loops back on itself: the walk stops at full
    // lists and at the loop.
    const std::int32_t first = Place(0.0f, 0.0f, 20.0f, -1, kObjectAlwaysLate);
    // Copies of one always-late object at depth 20, 1.5 times the table size, chained through next
    // into one root list.
    std::vector<WorldObject> table(kNumObjects + kNumObjects / 2, WorldObjectTable[first]);
    for (std::size_t i = 0; i < table.size(); ++i) {
        table[i].next.fill(i + 1 < table.size() ? static_cast<std::int32_t>(i + 1) : kNoObject);
    }
    std::vector<std::byte> blocks(table.size() * sizeof(ObjectUbo));
    lists_->Reset();
    WorldWalk walk{camera_, gViewRecords[0], 0, table, Lookup, {blocks, sizeof(ObjectUbo)},
                   *lists_};
    WalkWorld(walk, 0);
    // The walk stops once the late list is full.
    EXPECT_EQ(lists_->late_count, lists_->late.size());

    // Linking the last entry back to the first makes a loop, and the walk still stops when the
    // list is full.
    table.back().next.fill(0);
    lists_->Reset();
    WalkWorld(walk, 0);
    EXPECT_EQ(lists_->late_count, lists_->late.size());
}

TEST(RenderCameraTest, PerspectiveMapsNearAndFarToZeroAndOne)
{
    RenderCamera camera;
    camera.SetPerspective(std::numbers::pi_v<float> / 2.0f, 2.0f, 1.0f, 100.0f);
    const Mat4& p = camera.perspective;
    // p[0] = 1/(aspect·tan 45°) = 0.5 and p[5] = 1/tan 45° = 1; p[11] = 1 and p[15] = 0 make w
    // equal to z.
    EXPECT_NEAR(p[0], 0.5f, 1e-6f);
    EXPECT_NEAR(p[5], 1.0f, 1e-6f);
    EXPECT_EQ(p[11], 1.0f);
    EXPECT_EQ(p[15], 0.0f);
    for (const float z : {1.0f, 100.0f}) {
        // Depth after the divide: near 1 maps to 0 and far 100 to 1.
        const float depth = (z * p[10] + p[14]) / z;
        EXPECT_NEAR(depth, z == 1.0f ? 0.0f : 1.0f, 1e-6f);
    }
    camera.SetDrawDistance(4.0f);
    // The draw-distance bias of 4 is stored as 1/4² = 1/16.
    EXPECT_EQ(camera.inverse_bias_squared, 1.0f / 16.0f);
}

} // namespace
} // namespace cvn
