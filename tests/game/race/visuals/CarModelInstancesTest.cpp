// The car model table and a car's world objects: names per load, the instance
// tree, the damage and view variants, the wheel, brake-light, spark, shadow
// and environment-map callbacks, the ghost's fades, and the blast that turns
// a car into the wreck.
#include "RaceWorldFixture.h"

#include "core/GameShared.h"
#include "game/race/car/CarSets.h"
#include "game/race/records/RaceState.h"
#include "game/race/visuals/CarModelInstances.h"
#include "game/race/visuals/EffectTextures.h"
#include "game/race/visuals/GameCameras.h"
#include "scene/ObjectLoaderRegistry.h"
#include "scene/PolyInstances.h"
#include "scene/WorldObjects.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <ios>
#include <set>
#include <string>
#include <vector>

namespace cvn::test {
namespace {

using testing::ThrowsMessage;

// Goes from the handle to its object loader, then to that loader's texture loader entry at the
// handle's index, and returns the entry's name; tests compare environment maps by this name.
std::string TextureNameOf(ObjectHandle handle)
{
    return GetObjectLoader(handle)->GetTextureLoader().GetEntrySlot(GetHandleIndex(handle)).name;
}

// clock_ lets a test advance time by exact milliseconds before running the car's part callbacks.
class CarModelInstancesTest : public RaceWorldTest
{
protected:
    // Car 0 raced and built; the viewed car is another slot unless a test
    // says otherwise.
    void BuildOneCar()
    {
        PlaceCar(0);
        LoadModels(true, 1);
        BuildCars();
        gViewedSlot = 1;
    }
    // Car 0's instance ids, indexed by the kInst slot constants.
    static const std::int32_t* Ids() { return gCarInstances[0]; }
    static std::string EnvMapName(std::int32_t instance)
    {
        return TextureNameOf(GetWorldObject(instance).env_map);
    }
    RaceClock clock_;
};

TEST_F(CarModelInstancesTest, RaceLoadResolvesEachCarInItsFolderAndEffectsByName)
{
    LoadModels(true, 8, {"DUST1"});
    for (int k = 0; k < 8; ++k) {
        for (int p = 0; p < kCarModelParts; ++p) {
            // The table holds kCarModelParts entries per car: part p of car k sits at k *
            // kCarModelParts + p.
            const ObjectHandle handle = gModelIdTable[k * kCarModelParts + p];
            // Each part must come from its own car's loader, gCarSetIds[k].
            ASSERT_EQ(GetHandleLoaderIndex(handle), gCarSetIds[k]) << k << " " << p;
            EXPECT_EQ(ObjectNameOf(handle), ModelName(p));
        }
    }
    // Only 8 cars were loaded, so the entry after the eighth car's block stays empty.
    EXPECT_EQ(gModelIdTable[8 * kCarModelParts], kNoObjectHandle);
    // Spot checks of effect models by table index, each paired with the name it must resolve to.
    const std::vector<std::pair<int, std::string>> named = {
        {348, "HULKL1"},      {356, "CARBLAST1"},   {371, "SPARKO3"},  {372, "SMOKE1"},
        {388, "SMOKE_FAST1"}, {404, "SMOKE_DARK1"}, {436, "SPLASH1"},  {451, "SPLASH16"},
        {452, "CONE1L1"},     {477, "WINDOWAL1"},   {509, "CROWD0L1"}, {521, "FLAG1AL9"},
        {530, "FLAG1AL0"},    {531, "FLAG2L2"},     {534, "FLAG2L9"},  {540, "FLAG2L3"},
        {541, "FLAG3L6"},     {547, "FLAG3L0"},     {548, "FLAG3L9"},  {550, "FLAG3L7"}};
    for (const auto& [index, name] : named) {
        EXPECT_EQ(ObjectNameOf(gModelIdTable[index]), name) << index;
    }
    EXPECT_EQ(gModelIdTable[420], ObjectHandle{0}) << "a missing effect model gives 0";
}

TEST_F(CarModelInstancesTest, FrontEndLoadResolvesTwelveCarsAndNoEffects)
{
    LoadModels(false, 12);
    for (int k = 0; k < 12; ++k) {
        // In the front-end load each car's first part is still TEMPFRAME1, and part 28 comes from
        // the car's own set.
        EXPECT_EQ(ObjectNameOf(gModelIdTable[k * kCarModelParts]), "TEMPFRAME1");
        EXPECT_EQ(GetHandleLoaderIndex(gModelIdTable[k * kCarModelParts + 28]), gCarSetIds[k]);
    }
    // Every entry from kFirstEffectModel up to kModelIdCount stays empty when effects are not
    // loaded.
    for (int i = kFirstEffectModel; i < kModelIdCount; ++i) {
        ASSERT_EQ(gModelIdTable[i], kNoObjectHandle) << i;
    }
}

TEST_F(CarModelInstancesTest, CarPartMissingFromItsOwnFolderEndsTheLoad)
{
    // The part exists in another car's folder: only the car's own is searched.
    fixtures::RomFolder lacking = CarPartsFolder();
    // Drops the folder's first object; the expected message shows it is TEMPFRAME1.
    lacking.objects.erase(lacking.objects.begin());
    sandbox_.Write("CARS/CAR1", CarPartsFolder());
    sandbox_.Write("CARS/CAR2", lacking);
    // Loads both folders and records each loader's index as that car's set.
    for (int k = 0; k < 2; ++k) {
        auto loader = GetOrCreateObjectLoader("CARS/CAR" + std::to_string(k + 1));
        loader->LoadDirectory();
        gCarSetIds[k] = loader->GetIndex();
    }
    // Cars 2 to 7 reuse the first car's complete set, so only the second car lacks the part.
    for (int k = 2; k < 8; ++k) {
        gCarSetIds[k] = gCarSetIds[0];
    }
    // The load ends with runtime_error naming the object, even though the first folder holds it.
    EXPECT_THAT([] { LoadCarModels(true); },
                ThrowsMessage<std::runtime_error>(
                    "Unable to find object \"TEMPFRAME1\" in any loaded object loader"));
}

TEST_F(CarModelInstancesTest, OneCarsInstanceTree)
{
    BuildOneCar();
    struct Row
    {
        int slot;
        std::string model;
        int parent; // a gCarInstances slot, -1 none
        std::uint32_t flags;
    };
    // Each row gives the instance slot, its model, its parent slot and its flags after the mask
    // below.
    const std::vector<Row> rows = {
        {0, "TEMPFRAME1", -1, 0x208000},  {1, "TEMPH0_R", 0, 0x208000},
        {2, "TEMPBRAKES1", 0, 0x8000},    {3, "CARBLAST1", 0, 0x8000},
        {4, "TEMPD0_WD1", 0, 0x80000},    {5, "TEMPD0_WF1", 0, 0x80000},
        {6, "TEMPD0_WP1", 0, 0x80000},    {7, "TEMPD0_WB1", 0, 0x80000},
        {8, "TEMPWHEEL0", 0, 0x8000},     {11, "TEMPWHEEL0", 0, 0x8000},
        {12, "TEMPD0_FR1", 0, 0x208000},  {13, "TEMPD0_FL1", 0, 0x208000},
        {14, "TEMPD0_RR1", 0, 0x208000},  {15, "TEMPD0_RL1", 0, 0x208000},
        {16, "TEMPD0_TOP1", 0, 0x208000}, {17, "SMOKE1", -1, 0x108000},
        {64, "SMOKE1", -1, 0x108000},     {66, "SPARKO3", 0, 0x8000},
        {68, "SPARKO3", 0, 0x8000}};
    // Removes the hide bits and scratch bits, so visibility does not change the flag comparison;
    // hiding is checked separately further down.
    const std::uint32_t shown = ~(kObjectHideSelf | kObjectHideTree | kObjectScratchBits);
    for (const Row& row : rows) {
        const WorldObject& object = GetWorldObject(Ids()[row.slot]);
        EXPECT_EQ(InstanceModel(Ids()[row.slot]), row.model) << row.slot;
        // Parents are stored as instance ids, so the expected slot is turned into an id first;
        // slots 0, 17 and 64 have no parent.
        EXPECT_EQ(object.parent, row.parent < 0 ? -1 : Ids()[row.parent]) << row.slot;
        EXPECT_EQ(object.flags & shown, row.flags) << row.slot;
    }
    EXPECT_EQ(gCarView[0].body_object, Ids()[0]);
    // Body, cockpit, front right panel and top panel carry the body map at scale 2.0; wheel
    // details 4 and 7 carry the wheel map.
    for (int slot : {0, 1, 12, 16}) {
        EXPECT_EQ(EnvMapName(Ids()[slot]), "REF_BTUNNEL2") << slot;
        EXPECT_FLOAT_EQ(GetWorldObject(Ids()[slot]).env_map_scale, 2.0f);
    }
    for (int slot : {4, 7}) {
        EXPECT_EQ(EnvMapName(Ids()[slot]), "REF_WTUNNEL2") << slot;
    }
    // The brake lights are given a sort bias of -1 when built.
    EXPECT_FLOAT_EQ(GetWorldObject(Ids()[2]).sort_bias, -1.0f);
    // Brake lights, cockpit half, blast, sparks and puffs start hidden.
    for (int slot : {1, 2, 3, 17, 66}) {
        EXPECT_TRUE(SelfHidden(Ids()[slot])) << slot;
    }
    EXPECT_FALSE(SelfHidden(Ids()[0]));
    EXPECT_FALSE(SelfHidden(Ids()[8]));
}

TEST_F(CarModelInstancesTest, CarSelectInstancesTakeTheSecondPanelShading)
{
    LoadModels(false, 12);
    // Builds car 9's instances in front-end mode and updates its visual as itself.
    CreateCarInstances(9, false);
    UpdateCarVisual(9, 9, false);
    const std::int32_t panel = gCarInstances[9][kInstPanels];
    // Within the masked bits the panel carries only kObjectLateByLod.
    EXPECT_EQ(GetObjectFlags(panel) & 0x3FF000, kObjectLateByLod);
    EXPECT_EQ(gCarView[9].road_flags_top, 2);
    EXPECT_EQ(InstanceModel(gCarInstances[9][kInstBody]), "TEMPFRAME1");
    EXPECT_EQ(GetHandleLoaderIndex(GetWorldObject(gCarInstances[9][kInstBody]).handle),
              gCarSetIds[9]);
}

TEST_F(CarModelInstancesTest, DamageBitsChoosePanelAndCockpitVariants)
{
    BuildOneCar();
    struct Case
    {
        std::uint32_t bits;
        std::uint8_t show_damage;
        int panel; // 0 front right .. 4 top
        std::string model;
    };
    // Each case gives state bits, whether damage is shown, a panel from 0 to 4 and the model
    // expected; with gShowDamage 0 the same bit gives the undamaged D0 model, and 0x30000000 picks
    // the same variant as 0x20000000 alone.
    const std::vector<Case> cases = {
        {0x20000000, 1, 0, "TEMPD2_FR1"}, {0x20000000, 0, 0, "TEMPD0_FR1"},
        {0x40000000, 1, 1, "TEMPD1_FL1"}, {0x01000000, 1, 2, "TEMPD1_RR1"},
        {0x08000000, 1, 3, "TEMPD2_RL1"}, {0x00C00000, 1, 4, "TEMPD2_TOP1"},
        {0x30000000, 1, 0, "TEMPD2_FR1"}};
    for (const Case& c : cases) {
        gCarView[0].state_bits = c.bits;
        gShowDamage = c.show_damage;
        UpdateCarVisual(0, 0, true);
        EXPECT_EQ(InstanceModel(Ids()[kInstPanels + c.panel]), c.model) << std::hex << c.bits;
        // Running the part callbacks after the update must keep the variant the update chose.
        RunCarPartCallbacks(0);
        EXPECT_EQ(InstanceModel(Ids()[kInstPanels + c.panel]), c.model) << std::hex << c.bits;
    }
    // The viewed car in the cockpit view shows its cockpit model.
    gViewedSlot = 0;
    // Camera mode 2 with car 0 viewed gives the cockpit view, so the body slot shows a cockpit
    // model.
    gCameraMode = 2;
    gShowDamage = 1;
    // The top two bits choose the cockpit: neither, or 0x20000000 alone, gives H0, 0x40000000
    // gives H1, and 0x80000000 with or without 0x40000000 gives H2.
    const std::vector<std::pair<std::uint32_t, std::string>> cockpits = {{0x00000000, "TEMPH0_L"},
                                                                         {0x20000000, "TEMPH0_L"},
                                                                         {0x40000000, "TEMPH1_L"},
                                                                         {0x80000000, "TEMPH2_L"},
                                                                         {0xC0000000, "TEMPH2_L"}};
    for (const auto& [bits, model] : cockpits) {
        gCarView[0].state_bits = bits;
        UpdateCarVisual(0, 0, true);
        EXPECT_EQ(InstanceModel(Ids()[kInstBody]), model) << std::hex << bits;
    }
    // With damage display off the callbacks bring back H0, even with both top bits set.
    gShowDamage = 0;
    gCarView[0].state_bits = 0xC0000000;
    RunCarPartCallbacks(0);
    EXPECT_EQ(InstanceModel(Ids()[kInstBody]), "TEMPH0_L");
}

TEST_F(CarModelInstancesTest, WheelBlursFromASpinOf64)
{
    BuildOneCar();
    // 64 blurs and 63.9 does not; -64 does not blur either, so the threshold applies to the signed
    // spin, not its size.
    gCarView[0].wheel_spin[0] = 64.0f;
    gCarView[0].wheel_spin[1] = 63.9f;
    gCarView[0].wheel_spin[2] = -64.0f;
    RunCarPartCallbacks(0);
    EXPECT_EQ(InstanceModel(Ids()[kInstWheels + 0]), "TEMPWBLUR0");
    EXPECT_EQ(InstanceModel(Ids()[kInstWheels + 1]), "TEMPWHEEL0");
    EXPECT_EQ(InstanceModel(Ids()[kInstWheels + 2]), "TEMPWHEEL0");
    // Odd wheels turn forward by +spin, even ones by -spin behind a half turn.
    clock_.AdvanceMs(100);
    gCarView[0].wheel_spin[0] = 2.0f;
    gCarView[0].wheel_spin[1] = 2.0f;
    RunCarPartCallbacks(0);
    const WorldObject& even = GetWorldObject(Ids()[kInstWheels + 0]);
    const WorldObject& odd = GetWorldObject(Ids()[kInstWheels + 1]);
    // The even wheel's x axis is reversed (the half turn) while the odd wheel's is not.
    EXPECT_NEAR(even.transform[0][0], -1.0f, 1e-5f);
    EXPECT_NEAR(odd.transform[0][0], 1.0f, 1e-5f);
    // Both roll the same way in the car's frame.
    EXPECT_GT(std::fabs(odd.transform[1][2]), 0.1f);
    EXPECT_NEAR(odd.transform[1][2], even.transform[1][2], 1e-5f);
    // Placed at the wheel offset, raised by the radius.
    EXPECT_FLOAT_EQ(odd.transform[3][0], -3.0f);
    EXPECT_FLOAT_EQ(odd.transform[3][1], 0.0f);
    EXPECT_FLOAT_EQ(odd.transform[3][2], 4.0f);
}

TEST_F(CarModelInstancesTest, BlastWrecksTheCarAtFrameSevenAndEndsAtSixteen)
{
    BuildOneCar();
    // The blast instance shows at once when the flash starts.
    StartCarFlash(0);
    EXPECT_FALSE(SelfHidden(Ids()[kInstBlast]));
    // The steps fit 40 ms per blast frame: 279 ms is frame 6 with the body intact, 280 ms is frame
    // 7 and the wreck, 639 ms is frame 15, and 640 ms would be frame 16, where the blast hides.
    clock_.AdvanceMs(279);
    RunCarPartCallbacks(0);
    EXPECT_EQ(InstanceModel(Ids()[kInstBody]), "TEMPFRAME1");
    EXPECT_EQ(InstanceModel(Ids()[kInstBlast]), "CARBLAST6");
    clock_.AdvanceMs(1);
    RunCarPartCallbacks(0);
    EXPECT_EQ(InstanceModel(Ids()[kInstBody]), "HULKL1");
    // The wreck sets bit 0x10 in both the car's state and its view, and hides the wheels.
    EXPECT_EQ(gCarState[0].state_bits & 0x10, 0x10u);
    EXPECT_EQ(gCarView[0].state_bits & 0x10, 0x10u);
    EXPECT_TRUE(SelfHidden(Ids()[kInstWheels]));
    EXPECT_EQ(InstanceModel(Ids()[kInstBlast]), "CARBLAST7");
    EXPECT_FALSE(SelfHidden(Ids()[kInstBlast]));
    clock_.AdvanceMs(359);
    RunCarPartCallbacks(0);
    EXPECT_EQ(InstanceModel(Ids()[kInstBlast]), "CARBLAST15");
    EXPECT_FALSE(SelfHidden(Ids()[kInstBlast]));
    clock_.AdvanceMs(1);
    RunCarPartCallbacks(0);
    EXPECT_TRUE(SelfHidden(Ids()[kInstBlast]));
    // A finished blast clears its part's callback, so it does not run again.
    EXPECT_EQ(gCarView[0].parts[kPartRecBlast].callback, nullptr);
    // The wreck stays; rebuilding the car clears the wreck and its damage.
    gCarView[0].state_bits |= 0x20000000;
    gCarState[0].state_bits |= 0x20000000;
    UpdateCarVisual(0, 0, true);
    EXPECT_EQ(InstanceModel(Ids()[kInstBody]), "TEMPFRAME1");
    // The mask covers the wreck bit 0x10 and every damage bit used above, all of which the rebuild
    // clears in both records.
    EXPECT_EQ(gCarView[0].state_bits & 0xFFC00010, 0u);
    EXPECT_EQ(gCarState[0].state_bits & 0xFFC00010, 0u);
}

TEST_F(CarModelInstancesTest, BrakeLightsByTheStateMask)
{
    BuildOneCar();
    struct Case
    {
        std::uint32_t bits;
        std::uint8_t time_up;
        bool lit;
    };
    // Lit only with 0x1000 set, without 0x10, 0x01000000 or 0x08000000, and before time is up;
    // 0x20 makes no difference.
    const std::vector<Case> cases = {{0x1000, 0, true},
                                     {0x1020, 0, true},
                                     {0x0000, 0, false},
                                     {0x1010, 0, false},
                                     {0x1000 | 0x01000000, 0, false},
                                     {0x1000 | 0x08000000, 0, false},
                                     {0x1000, 1, false}};
    for (const Case& c : cases) {
        gCarView[0].state_bits = c.bits;
        gTimeUp = c.time_up;
        RunCarPartCallbacks(0);
        EXPECT_EQ(!SelfHidden(Ids()[kInstBrakes]), c.lit) << std::hex << c.bits;
    }
    // Even with the brake bit set, the viewed car in camera mode 1 keeps its brake lights hidden.
    gCarView[0].state_bits = 0x1000;
    gTimeUp = 0;
    gViewedSlot = 0;
    gCameraMode = 1;
    RunCarPartCallbacks(0);
    EXPECT_TRUE(SelfHidden(Ids()[kInstBrakes]));
}

// Which spark shows, and where: the side sparks by the rear right wheel
// above 5 mph with their scrape bits, the rear one above 3 with the hanging
// bit, or at any time once rolled.
TEST_F(CarModelInstancesTest, SparksShowByTheirBitsAndSpeedBesideTheRearWheel)
{
    BuildOneCar();
    CarView& view = gCarView[0];
    // The expected spark positions below hold only for this wheel offset and radius.
    view.wheel_offset[2] = {-4.0f, 3.0f, 1.5f};
    gCarState[0].wheels[2].radius = 1.25f;
    struct Case
    {
        int spark;
        float speedo;
        std::uint32_t bits;
        std::uint8_t rolled;
        bool shown;
        Vec3 at;
    };
    const Vec3 left{2.4f, 1.0f, -4.0f};
    const Vec3 right{3.6f, 1.0f, -4.0f};
    const Vec3 rear{0.0f, -0.25f, -6.0f};
    const Vec3 rolledRear{0.0f, 0.5f, -6.0f};
    // Each speed threshold is strict: 5.1 shows and 5.0 does not; the rear spark needs 0x800, and
    // 0x180 alone does not show it, while a rolled car shows it with no bits.
    const std::vector<Case> cases = {
        {0, 5.1f, 0x100, 0, true, left},       {0, 5.0f, 0x100, 0, false, left},
        {0, 9.0f, 0x080, 0, false, left},      {1, 5.1f, 0x080, 0, true, right},
        {1, 9.0f, 0x100, 0, false, right},     {2, 3.1f, 0x800, 0, true, rear},
        {2, 3.0f, 0x800, 0, false, rear},      {2, 9.0f, 0x180, 0, false, rear},
        {2, 3.1f, 0x000, 1, true, rolledRear}, {2, 3.0f, 0x000, 1, false, rolledRear}};
    for (const Case& c : cases) {
        // Resets every spark to idle (-1) so a spark shown in the previous case does not carry
        // over into this one as a fade.
        for (int k = 0; k < 3; ++k) {
            view.parts[kPartRecSparks + k].value = -1;
        }
        view.speedo = c.speedo;
        view.state_bits = c.bits;
        gCarState[0].rolled = c.rolled;
        RunCarPartCallbacks(0);
        const std::int32_t spark = Ids()[kInstSparks + c.spark];
        EXPECT_EQ(!SelfHidden(spark), c.shown) << c.spark << " " << c.speedo << std::hex << c.bits;
        if (c.shown) {
            const WorldObject& object = GetWorldObject(spark);
            EXPECT_FLOAT_EQ(object.transform[3][0], c.at.x) << c.spark;
            EXPECT_FLOAT_EQ(object.transform[3][1], c.at.y) << c.spark;
            EXPECT_FLOAT_EQ(object.transform[3][2], c.at.z) << c.spark;
            // A newly shown spark is on frame 0, so it draws the first effect texture.
            EXPECT_EQ(object.texture_override, GetHandleIndex(gEffectTextures[0]));
        }
    }
}

// A spark runs frames 0, 1, 2, then random frames 2..5 while it shows; once
// it stops showing it falls back to 3 and counts down to idle, then hides.
TEST_F(CarModelInstancesTest, SparkFramesRiseThenFlickerThenFadeOut)
{
    BuildOneCar();
    CarView& view = gCarView[0];
    // A reference, so it reads the frame as each callback run changes it.
    const std::int32_t& frame = view.parts[kPartRecSparks + 1].value;
    const std::int32_t spark = Ids()[kInstSparks + 1];
    view.speedo = 30.0f;
    view.state_bits = 0x80;
    for (std::int32_t expected : {0, 1, 2}) {
        RunCarPartCallbacks(0);
        EXPECT_EQ(frame, expected);
    }
    std::set<std::int32_t> flicker;
    // In 200 runs the flicker must visit each of 2 to 5, and every run must draw the texture for
    // its current frame.
    for (int i = 0; i < 200; ++i) {
        RunCarPartCallbacks(0);
        flicker.insert(frame);
        EXPECT_EQ(GetWorldObject(spark).texture_override, GetHandleIndex(gEffectTextures[frame]));
    }
    EXPECT_EQ(flicker, (std::set<std::int32_t>{2, 3, 4, 5}));
    // Runs until frame 5 so the fade-out starts from a known frame; the ASSERT stops the test if
    // 200 runs never reach it.
    for (int i = 0; i < 200 && frame != 5; ++i) {
        RunCarPartCallbacks(0);
    }
    ASSERT_EQ(frame, 5);
    view.state_bits = 0;
    for (std::int32_t expected : {3, 2, 1, 0}) {
        RunCarPartCallbacks(0);
        EXPECT_EQ(frame, expected);
        EXPECT_FALSE(SelfHidden(spark)) << expected;
    }
    RunCarPartCallbacks(0);
    EXPECT_EQ(frame, -1);
    EXPECT_TRUE(SelfHidden(spark));
    RunCarPartCallbacks(0);
    EXPECT_EQ(frame, -1) << "an idle spark stays idle";
}

// The ghost's faded bit dims the body, wheels and wheel details to 96 and the
// damage panels to 80, for the viewed car or a racing car; a car being placed
// that is not viewed stays opaque.
TEST_F(CarModelInstancesTest, FadedCarsDrawTheBodyAt96AndThePanelsAt80)
{
    BuildOneCar();
    struct Case
    {
        std::uint32_t bits;
        std::int16_t viewed;
        std::int16_t place_state;
        std::uint8_t body;
        std::uint8_t panel;
    };
    // place_state -1 counts as not being placed, while 3 and -2 both count as placing; the wreck
    // bit in 0x18 does not stop the fade.
    const std::vector<Case> cases = {{0x8, 1, -1, 96, 80},   {0x0, 1, -1, 255, 255},
                                     {0x8, 1, 3, 255, 255},  {0x8, 0, 3, 96, 80},
                                     {0x8, 1, -2, 255, 255}, {0x18, 1, -1, 96, 80}};
    for (const Case& c : cases) {
        gCarView[0].state_bits = c.bits;
        gViewedSlot = c.viewed;
        gCameraMode = 3;
        gCarState[0].place_state = c.place_state;
        RunCarPartCallbacks(0);
        const auto alpha = [](std::int32_t instance) {
            return GetWorldObject(instance).alpha;
        };
        EXPECT_EQ(alpha(Ids()[kInstBody]), c.body) << std::hex << c.bits << " " << c.place_state;
        EXPECT_EQ(alpha(Ids()[kInstWheels + 1]), c.body);
        EXPECT_EQ(alpha(Ids()[kInstWheelDetails + 3]), c.body);
        for (int panel = 0; panel < 5; ++panel) {
            EXPECT_EQ(alpha(Ids()[kInstPanels + panel]), c.panel) << panel;
        }
    }
}

TEST_F(CarModelInstancesTest, ShadowTransparencyFollowsTheWheelHeights)
{
    BuildOneCar();
    // The shadow part's value is an index into gPolyInstanceList.
    const std::int32_t poly = gCarView[0].parts[kPartRecShadow].value;
    ASSERT_GE(poly, 0);
    const PolyInstance& record = gPolyInstanceList.records[static_cast<std::size_t>(poly)];
    // The pairs fit the drop times 8 held between 20 and 255: 2 gives 16, raised to 20; 3 gives
    // 24; 10 gives 80; 40 gives 320, capped at 255.
    const std::vector<std::pair<float, int>> cases = {
        {0.0f, 20}, {2.0f, 20}, {3.0f, 24}, {10.0f, 80}, {40.0f, 255}};
    for (const auto& [drop, transparency] : cases) {
        std::fill(std::begin(gCarState[0].wheel_drop), std::end(gCarState[0].wheel_drop), drop);
        RunCarPartCallbacks(0);
        EXPECT_EQ(record.transparency, transparency) << drop;
        EXPECT_EQ(record.hidden, 0) << drop;
    }
    // A rolled car hides its shadow.
    gCarState[0].rolled = 1;
    RunCarPartCallbacks(0);
    EXPECT_NE(record.hidden, 0);
    gCarState[0].rolled = 0;
    const float drops[4] = {0.0f, 30.0f, 0.0f, 30.0f};
    std::copy(std::begin(drops), std::end(drops), gCarState[0].wheel_drop);
    RunCarPartCallbacks(0);
    EXPECT_NE(record.hidden, 0) << "sides 30 ft apart";
}

TEST_F(CarModelInstancesTest, WheelDetailsSwitchEnvironmentMapsByReflectionState)
{
    BuildOneCar();
    struct Case
    {
        std::uint8_t state;
        std::int16_t track;
        std::string wheel;
        std::string body;
        float scale;
    };
    // State 1 gives the second tunnel maps, 2 the first, and 0 the cloud maps at scale 0.6 against
    // 1.8 for tunnels; on track 3 with state 0 only the wheel map changes, to REF_WCLOUDA.
    const std::vector<Case> cases = {{1, 0, "REF_WTUNNEL2", "REF_BTUNNEL2", 1.8f},
                                     {2, 0, "REF_WTUNNEL", "REF_BTUNNEL", 1.8f},
                                     {0, 0, "REF_WCLOUD", "REF_BCLOUD", 0.6f},
                                     {1, 3, "REF_WTUNNEL2", "REF_BTUNNEL2", 1.8f},
                                     {0, 3, "REF_WCLOUDA", "REF_BCLOUD", 0.6f}};
    for (const Case& c : cases) {
        gCarView[0].road_flags_top = c.state;
        gTrackIndex = c.track;
        RunCarPartCallbacks(0);
        EXPECT_EQ(EnvMapName(Ids()[kInstWheelDetails + 2]), c.wheel) << int{c.state};
        EXPECT_EQ(EnvMapName(Ids()[kInstBody]), c.body) << int{c.state};
        EXPECT_EQ(EnvMapName(Ids()[kInstPanels + 4]), c.body) << int{c.state};
        EXPECT_FLOAT_EQ(GetWorldObject(Ids()[kInstBody]).env_map_scale, c.scale);
    }
}

TEST_F(CarModelInstancesTest, HideCarEndsEveryPart)
{
    BuildOneCar();
    const int before = LivePolygons();
    HideCar(0);
    // Every part loses its callback and instance, so no later callback run touches this car.
    for (const CarPart& part : gCarView[0].parts) {
        EXPECT_EQ(part.callback, nullptr);
        EXPECT_EQ(part.instance, -1);
    }
    EXPECT_NE(GetObjectFlags(Ids()[kInstBody]) & kObjectHideSelf, 0u);
    EXPECT_EQ(LivePolygons(), before - 1) << "the shadow quad is given back";
}

} // namespace
} // namespace cvn::test
