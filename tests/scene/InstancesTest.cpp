// The game's engine services without a GPU: lookups by name and handle,
// instances with their behaviour callbacks, hiding and showing, and the
// scene resets.
#include "scene/Instances.h"

#include "fixtures/AssetFolderFixture.h"
#include "fixtures/TexturesRomWriter.h"
#include "scene/GpuAssetServices.h"
#include "scene/ObjectLoaderRegistry.h"
#include "scene/SceneLookups.h"
#include "scene/WorldObjects.h"
#include "support/LogCapture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace cvn {
namespace {

using testing::ElementsAre;
using testing::ThrowsMessage;

// Every test instance is placed at the origin with the identity rotation.
constexpr float kOrigin[3] = {0.0f, 0.0f, 0.0f};
constexpr float kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

// "CALLER" has five sub-object records of types 1, -1, 0, 2 and 1 (the
// second value of each tells them apart); "AAANULLOBJ" is object 2.
fixtures::RomFolder ServicesFolder()
{
    fixtures::RomFolder folder;
    // ALPHA appears twice, so FindObject must return object 0, not object 3.
    folder.objects = {{.name = "ALPHA", .bounding_radius = 4.5f},
                      {.name = "CALLER", .sub_object_count = 5, .first_sub_object = 1},
                      {.name = "AAANULLOBJ"},
                      {.name = "ALPHA"}};
    folder.textures = {fixtures::MakeTexture("SKY", 3, 8, 8),
                       fixtures::MakeTexture("ROAD", 3, 16, 8)};
    // Record 0 lies before CALLER's first sub-object at index 1. The fourth value holds the type
    // that picks the callback, and the second holds the marker the callback records.
    folder.sub_objects = {{0, 0, 0, 0, 0, 0, 0, 0},   {0, 10, 0, 1, 0, 0, 0, 0},
                          {0, 11, 0, -1, 0, 0, 0, 0}, {0, 12, 0, 0, 0, 0, 0, 0},
                          {0, 13, 0, 2, 0, 0, 0, 0},  {0, 14, 0, 1, 0, 0, 0, 0}};
    return folder;
}

// What one behaviour call received; the defaulted == lets ElementsAre compare whole records.
struct CallbackRecord
{
    int type;
    ObjectHandle handle;
    std::int32_t slot;
    std::int16_t marker;
    bool operator==(const CallbackRecord&) const = default;
};
std::vector<CallbackRecord> gCalls;

// Behaviour0 and Behaviour1 differ only in the table index they record, so the log shows which
// entry each record selected.
void Behaviour0(ObjectHandle handle, std::int32_t slot, const SubObjectRecord* record)
{
    gCalls.push_back({0, handle, slot, record->values[1]});
}

void Behaviour1(ObjectHandle handle, std::int32_t slot, const SubObjectRecord* record)
{
    gCalls.push_back({1, handle, slot, record->values[1]});
}

class InstancesTest : public testing::Test
{
protected:
    // STATIC is loaded first and SERVICES second, so handles made as MakeObjectHandle(object,
    // loader) use loader 0 for STATIC and loader 1 for SERVICES.
    InstancesTest()
    {
        ResetSceneAndLoaders({});
        gCalls.clear();
        sandbox.Write("STATIC", fixtures::SampleRomFolder());
        sandbox.Write("SERVICES", ServicesFolder());
        GetOrCreateObjectLoader("STATIC")->LoadDirectory();
        GetOrCreateObjectLoader("SERVICES")->LoadDirectory();
    }
    // The destructor resets again so that the next test starts with no loaders or instances left
    // over.
    ~InstancesTest() override { ResetSceneAndLoaders({}); }

    // A parent of -1 creates a root instance.
    static std::int32_t Create(ObjectHandle handle, std::int32_t parent = -1,
                               std::uint32_t flags = 0)
    {
        return CreateInstance(handle, kOrigin, kIdentity, parent, flags);
    }

    fixtures::AssetSandbox sandbox;
};

TEST_F(InstancesTest, FindObject)
{
    test::LogCapture log;
    // The empty name finds AAANULLOBJ, object 2 of SERVICES, and reading it fills that loader's
    // slot with the handle.
    const ObjectHandle null = FindObject("");
    EXPECT_EQ(null, MakeObjectHandle(2, 1));
    EXPECT_EQ(GetObjectLoader(1)->GetObjectSlot(2).handle, null) << "the object is read";
    EXPECT_EQ(FindObject("ALPHA"), MakeObjectHandle(0, 1)) << "the first of the name";
    EXPECT_EQ(FindObject("CUBE"), MakeObjectHandle(0, 0)) << "object 0 of loader 0";
    // An unknown name returns 0 and logs nothing.
    EXPECT_EQ(FindObject("NOPE"), 0u);
    EXPECT_EQ(log.Text(), "");
    EXPECT_FLOAT_EQ(GetObjectRadius(MakeObjectHandle(0, 1)), 4.5f);
}

TEST_F(InstancesTest, FindObjectInLoaders)
{
    test::LogCapture log;
    EXPECT_EQ(FindObjectInLoaders("CUBE", 0, 0, kFindThrow), MakeObjectHandle(0, 0));
    EXPECT_EQ(FindObjectInLoaders("ALPHA", 1, 1, kFindThrow), MakeObjectHandle(0, 1));
    // With kFindWarn a miss in the given range falls back to every loader, quietly when the object
    // is found there.
    EXPECT_EQ(FindObjectInLoaders("CALLER", 0, 0, kFindWarn), MakeObjectHandle(1, 1))
        << "outside the range: every loader";
    EXPECT_EQ(GetObjectLoader(1)->GetObjectSlot(1).handle, MakeObjectHandle(1, 1));
    EXPECT_EQ(log.Text(), "");

    // With kFindThrow there is no fallback: the same lookup throws.
    EXPECT_THAT([] { static_cast<void>(FindObjectInLoaders("CALLER", 0, 0, kFindThrow)); },
                ThrowsMessage<std::runtime_error>(
                    "Unable to find object \"CALLER\" in any loaded object loader"));
    // A warned search that also misses everywhere logs an error and then throws.
    EXPECT_THAT([] { static_cast<void>(FindObjectInLoaders("NOPE", 0, 1, kFindWarn)); },
                ThrowsMessage<std::runtime_error>("After full search, unable to find object "
                                                  "\"NOPE\" in any loaded object loader"));
    EXPECT_TRUE(log.Contains("[E] After full search"));
    // A loader index past the loaded ones throws even in quiet mode.
    EXPECT_THAT([] { static_cast<void>(FindObjectInLoaders("CUBE", 1, 2, kFindQuiet)); },
                ThrowsMessage<std::runtime_error>("Unable to determine object loader by index 2"));
}

TEST_F(InstancesTest, Textures)
{
    // The handle starts at 99 so the test shows that FindTexture writes it on a hit and zeroes it
    // on a miss.
    ObjectHandle handle = 99;
    const TextureEntry* road = FindTexture("ROAD", &handle);
    ASSERT_NE(road, nullptr);
    EXPECT_EQ(handle, MakeObjectHandle(1, 1));
    EXPECT_EQ(road->levels.size(), 1u) << "decoded";
    EXPECT_EQ(&GetLoadedTexture(handle), road);
    EXPECT_EQ(GetTextureInfo(MakeObjectHandle(0, 1)).name, "SKY");
    EXPECT_EQ(FindTexture("NOPE", &handle), nullptr);
    EXPECT_EQ(handle, 0u);
    EXPECT_EQ(FindTexture("NOPE"), nullptr);
}

TEST_F(InstancesTest, AnInstanceOfHandleZeroHidesItsGeometry)
{
    // Handle 0 adds 0x100 to the given flags; kShowSelf leaves that bit, and only
    // kShowSelfAndBelow clears it.
    const std::int32_t slot = Create(0, -1, 0x8000);
    EXPECT_EQ(GetObjectFlags(slot), 0x8100u);
    ShowInstance(slot, kShowSelf);
    EXPECT_EQ(GetObjectFlags(slot), 0x8100u);
    ShowInstance(slot, kShowSelfAndBelow);
    EXPECT_EQ(GetObjectFlags(slot), 0x8000u);
    EXPECT_EQ(GetFirstChild(slot), -1);
    // Indices of -1 and -5 return -1 rather than failing.
    EXPECT_EQ(GetFirstChild(-1), -1);
    EXPECT_EQ(GetNextSibling(-5), -1);
}

TEST_F(InstancesTest, CallbacksRunInRecordOrder)
{
    const InstanceCallback table[] = {Behaviour0, Behaviour1};
    PinObjectLoaders();
    SetWorldObjectCallbacks(table);
    const ObjectHandle caller = FindObject("CALLER");
    // Creating the instance runs the callbacks at once, one per sub-object record in record order,
    // indexing the table by the record's type.
    const std::int32_t slot = Create(caller);
    // Types -1 and 2 (the table's size) run nothing.
    EXPECT_THAT(gCalls, ElementsAre(CallbackRecord{1, caller, slot, 10},
                                    CallbackRecord{0, caller, slot, 12},
                                    CallbackRecord{1, caller, slot, 14}));
    gCalls.clear();
    // ALPHA has no sub-object records, so no callback runs.
    Create(FindObject("ALPHA"));
    EXPECT_TRUE(gCalls.empty());
}

TEST_F(InstancesTest, HideAndShow)
{
    //  root ─ a ─ a1
    //       └ b
    const ObjectHandle model = FindObject("ALPHA");
    const std::int32_t root = Create(model);
    const std::int32_t a = Create(model, root);
    const std::int32_t a1 = Create(model, a);
    // b starts with extra flag bits to show which operations keep them.
    const std::int32_t b = Create(model, root, 0x1FC00000);
    auto flags = [&] {
        return std::vector<std::uint32_t>{GetObjectFlags(root), GetObjectFlags(a),
                                          GetObjectFlags(a1), GetObjectFlags(b)};
    };
    EXPECT_EQ(GetFirstChild(root), a);
    EXPECT_EQ(GetNextSibling(a), b);

    // kHideTree sets 0x200 on the root alone, and kShowSelf clears it.
    HideInstance(root, kHideTree);
    EXPECT_THAT(flags(), ElementsAre(0x200, 0, 0, 0x1FC00000));
    ShowInstance(root, kShowSelf);
    EXPECT_THAT(flags(), ElementsAre(0, 0, 0, 0x1FC00000));

    HideInstance(root, kHideSelf);
    EXPECT_THAT(flags(), ElementsAre(0x100, 0, 0, 0x1FC00000));
    // kHideSelfAndBelow adds 0x100 to all four and keeps b's own bits, yet kShowSelfAndBelow then
    // clears those bits of b too.
    HideInstance(root, kHideSelfAndBelow);
    EXPECT_THAT(flags(), ElementsAre(0x100, 0x100, 0x100, 0x1FC00100));
    ShowInstance(root, kShowSelfAndBelow);
    EXPECT_THAT(flags(), ElementsAre(0, 0, 0, 0));

    HideInstance(a, kHideChain);
    EXPECT_THAT(flags(), ElementsAre(0, 0x100, 0x100, 0x100)) << "a, its child and its sibling";
    // The chain from b covers b alone, since b has no children and no later sibling.
    ShowInstance(b, kShowChain);
    EXPECT_THAT(flags(), ElementsAre(0, 0x100, 0x100, 0));
    ShowInstance(a, kShowChain);
    EXPECT_THAT(flags(), ElementsAre(0, 0, 0, 0));

    // Mode 7 matches no hide or show mode and changes nothing.
    HideInstance(a, 7);
    ShowInstance(a, 7);
    EXPECT_THAT(flags(), ElementsAre(0, 0, 0, 0));
    // A flags value of 2 reads back as level of detail 2.
    SetObjectFlags(a, 2);
    EXPECT_EQ(GetInstanceLod(a), 2);

    // Destroying the root also frees its descendants.
    DestroyInstance(root);
    EXPECT_EQ(GetWorldObject(a1).in_use, 0);
}

TEST_F(InstancesTest, NewWorldsResetTheTableAndUnloadLoaders)
{
    PinObjectLoaders();
    GetOrCreateObjectLoader("TRACKS/TRACK1");
    Create(FindObject("ALPHA"));
    const InstanceCallback table[] = {Behaviour1};
    SetWorldObjectCallbacks(table);
    EXPECT_EQ(ObjectLoaderCount(), 2);
    // The free queue is full again although an instance was created before
    // SetWorldObjectCallbacks.
    EXPECT_EQ(gFreeObjectQueue.size(), static_cast<std::size_t>(kNumObjects));
    EXPECT_THAT(InstanceCallbackTable, ElementsAre(Behaviour1));

    Create(FindObject("ALPHA"));
    // The reset unloads every loader, empties the instance table and installs the given callback
    // table.
    ResetSceneAndLoaders(table);
    EXPECT_EQ(ObjectLoaderCount(), 0);
    EXPECT_EQ(gFreeObjectQueue.size(), static_cast<std::size_t>(kNumObjects));
    EXPECT_THAT(InstanceCallbackTable, ElementsAre(Behaviour1));
}

TEST_F(InstancesTest, ReleasesWithoutManagersDoNothing)
{
    // Without texture or model managers, releases and updating a null model return quietly, but
    // preparing textures and fetching a model throw.
    ReleaseTexture(MakeObjectHandle(0, 0));
    ReleaseLoaderTextures(0);
    ReleaseLoaderModels(0);
    UpdateObjectModel(nullptr);
    EXPECT_THAT([] { PrepareLoaderTextures(0, 1); },
                ThrowsMessage<std::runtime_error>("There is no texture manager"));
    EXPECT_THAT([] { static_cast<void>(GetObjectModel(MakeObjectHandle(0, 0))); },
                ThrowsMessage<std::runtime_error>("There is no model manager"));
}

} // namespace
} // namespace cvn
