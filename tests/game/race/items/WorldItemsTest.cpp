// Track items from synthetic behaviour records: the item and group limits,
// group bounds, hits that act when their message comes back, windows, crowds,
// flags, triggers, bonus time, fog zones and bad words from a message.
#include "LinkTestKit.h"
#include "RaceWorldFixture.h"

#include "audio/SoundCommands.h"
#include "core/GameMatrix.h"
#include "core/GameShared.h"
#include "core/GameTimer.h"
#include "game/race/RaceFrame.h"
#include "game/race/SimTick.h"
#include "game/race/car/CarDistance.h"
#include "game/race/items/WorldItems.h"
#include "game/race/link/LinkMessageFormat.h"
#include "game/race/link/LinkMessages.h"
#include "game/race/progress/Checkpoints.h"
#include "game/race/records/RaceState.h"
#include "game/race/records/RenderAxes.h"
#include "game/race/sound/GameSoundDriver.h"
#include "game/race/visuals/CarModelInstances.h"
#include "game/race/visuals/EffectNodes.h"
#include "input/CabinetInputs.h"
#include "scene/Fog.h"
#include "scene/ObjectLoaderRegistry.h"
#include "scene/SceneGameHooks.h"
#include "scene/SceneLookups.h"
#include "scene/WorldObjects.h"
#include "support/LogCapture.h"
#include "support/SoundWordRecorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace cvn::test {
namespace {

// Behaviour type numbers; each one is both the type stored in a record's values and the index into
// WorldBehaviourTable.
constexpr std::int16_t kCone = 1;
constexpr std::int16_t kCrowd = 6;
constexpr std::int16_t kWindowA = 7;
constexpr std::int16_t kFog = 9;
constexpr std::int16_t kTrigger = 16;
constexpr std::int16_t kBonus = 22;
constexpr std::int16_t kFlag = 23;

class WorldItemsTest : public RaceWorldTest
{
protected:
    // Each test starts with world objects initialised, car 0 placed, models loaded and the ITEMS
    // folder loaded, holding R1, R3 and R30 with bounding radii 1, 3 and 30; car 0 is the viewed
    // slot and the link is started for it.
    WorldItemsTest()
    {
        InitWorldObjects(0);
        PlaceCar(0);
        LoadModels(true, 1);
        fixtures::RomFolder items;
        items.objects = {{.name = "R1", .bounding_radius = 1.0f},
                         {.name = "R3", .bounding_radius = 3.0f},
                         {.name = "R30", .bounding_radius = 30.0f}};
        sandbox_.Write("ITEMS", items);
        GetOrCreateObjectLoader("ITEMS")->LoadDirectory();
        gViewedSlot = 0;
        StartLink(0);
    }

    // Object-hit messages sent so far (they come back through the loopback
    // and act at the next message drain).
    [[nodiscard]] std::size_t SentHits() const
    {
        std::size_t hits = 0;
        for (const SentMessage& message : bus_.Sent()) {
            hits += message.Id() == kObjectHitId ? 1 : 0;
        }
        return hits;
    }
    LinkBus bus_;

    // Runs the type's behaviour for a new instance of model at a simulation
    // position; the item made, or -1.
    static int Item(std::int16_t type, std::int16_t group, std::int16_t parameter,
                    std::int16_t kind, const Vec3& at, const char* model = "R1")
    {
        const ObjectHandle handle = FindObject(model);
        const Vec3 r = SimToRender(at);
        const float position[3] = {r.x, r.y, r.z};
        const std::int32_t id = CreateInstance(handle, position, kIdentityMatrix, -1, 0x8000);
        SubObjectRecord record;
        // The record carries the type at index 3, the group at 4, the parameter at 5 and the kind
        // at 6.
        record.values = {0, 0, 0, type, group, parameter, kind, 0};
        const int before = gWorldItemTotal;
        WorldBehaviourTable()[type](handle, id, &record);
        // A behaviour that adds an item raises gWorldItemTotal by one, so the new item is the last
        // index; no rise means no item.
        return gWorldItemTotal > before ? gWorldItemTotal - 1 : -1;
    }
    static std::string ItemModel(int item) { return InstanceModel(gWorldItems[item].instance); }

    RaceClock clock_;
};

TEST_F(WorldItemsTest, ThreeHundredItemsAndThirtyGroups)
{
    const float origin[3] = {};
    const std::int32_t id = CreateInstance(FindObject("R1"), origin, kIdentityMatrix, -1, 0);
    SubObjectRecord record;
    record.values = {0, 0, 0, kFog, 29, 0, kFog, 0};
    // Every slot goes into group 29, the highest group accepted, so that group's count ends equal
    // to the item limit.
    for (int i = 0; i < kWorldItemCount; ++i) {
        ASSERT_EQ(AddWorldItem(record, FindObject("R1"), id), i);
    }
    EXPECT_EQ(AddWorldItem(record, FindObject("R1"), id), -1);
    EXPECT_EQ(gWorldItemTotal, kWorldItemCount);
    EXPECT_EQ(gWorldGroups[29].count, kWorldItemCount);

    ResetWorldItems();
    // 30 is one past the last group, and -1 and 32767 fall outside too; each is refused, yet the
    // three attempts raise gWorldItemTotal from 0 to 3 while no group is counted.
    for (const std::int16_t group : {30, -1, 32767}) {
        record.values[4] = group;
        EXPECT_EQ(AddWorldItem(record, FindObject("R1"), id), -1) << group;
    }
    EXPECT_EQ(gWorldItemTotal, 3) << "the records stay counted";
    EXPECT_EQ(gWorldGroupTotal, 0);
}

TEST_F(WorldItemsTest, GroupRadiusIsTheLargestHalfExtent)
{
    // Going by min.y -2 and max.y 8, each R1 item widens the group box by 2 on each side, so x
    // spans -2 to 12, giving radius 7 and centre x 5.
    Item(kFog, 3, 0, 0, {0.0f, 0.0f, 0.0f});
    Item(kFog, 3, 0, 0, {10.0f, 6.0f, 0.0f});
    const WorldItemGroup& group = gWorldGroups[3];
    // Using group 3 gives a group total of 4, one past the highest group index used.
    EXPECT_EQ(gWorldGroupTotal, 4);
    EXPECT_EQ(group.count, 2);
    EXPECT_FLOAT_EQ(group.radius, 7.0f) << "half of 14 along x, not the diagonal";
    EXPECT_FLOAT_EQ(group.centre.x, 5.0f);
    EXPECT_FLOAT_EQ(group.centre.y, 3.0f);
    EXPECT_FLOAT_EQ(group.centre.z, 0.0f);
    EXPECT_FLOAT_EQ(group.min.y, -2.0f);
    EXPECT_FLOAT_EQ(group.max.y, 8.0f);
    // The third item stretches z to -2..22, 24 wide, so the radius grows to 12 and centre z moves
    // to 10, now larger than the x half-extent.
    Item(kFog, 3, 0, 0, {0.0f, 0.0f, 20.0f});
    EXPECT_FLOAT_EQ(group.radius, 12.0f);
    EXPECT_FLOAT_EQ(group.centre.z, 10.0f);
    // Items 0, 1 and 2 are chained in insertion order from head to tail through next.
    EXPECT_EQ(gWorldItems[group.head].next, 1);
    EXPECT_EQ(group.tail, 2);
}

TEST_F(WorldItemsTest, ConeActsWhenItsHitComesBackAndFliesForOneSecond)
{
    const int cone = Item(kCone, 0, 0, 0, {3.0f, 0.0f, 0.0f});
    RefreshWorldItems();
    EXPECT_EQ(ItemModel(cone), "CONE1L1");
    // With car 0 moving at 80 along simulation x, CheckWorldTriggers sends an object-hit message
    // for the cone at x 3 instead of acting on it at once.
    gCarView[0].world_vel_sim = {80.0f, 0.0f, 0.0f};
    CheckWorldTriggers(0);
    EXPECT_EQ(SentHits(), 1u);
    EXPECT_EQ(gWorldItems[cone].armed, 1) << "nothing acts before the message returns";
    EXPECT_EQ(ActiveEffectNodeCount(), 0);
    SoundWordRecorder sound;
    gSoundEnabled = 1;
    // Draining the link messages receives the looped-back hit, which disarms the cone, starts its
    // effect node and plays a sound word for the viewed car.
    static_cast<void>(ProcessLinkMessages(false));
    EXPECT_EQ(gWorldItems[cone].armed, 0);
    EXPECT_EQ(ActiveEffectNodeCount(), 1);
    EXPECT_FALSE(sound.Words().empty()) << "the viewed car hears the cone's hit";
    RunEffectNodes();
    EXPECT_EQ(ItemModel(cone), "CONE2L1");
    EXPECT_GT(gWorldItems[cone].position.x, 3.0f) << "it flies off with the car";
    // The effect lasts exactly 1000 ms: it is still running at 999 and gone at 1000, leaving the
    // cone hidden.
    clock_.AdvanceMs(999);
    RunEffectNodes();
    EXPECT_EQ(ActiveEffectNodeCount(), 1);
    clock_.AdvanceMs(1);
    RunEffectNodes();
    EXPECT_EQ(ActiveEffectNodeCount(), 0);
    EXPECT_TRUE(SelfHidden(gWorldItems[cone].instance));
    CheckWorldTriggers(0);
    EXPECT_EQ(SentHits(), 1u) << "a disarmed cone is not hit again";
}

TEST_F(WorldItemsTest, WindowIsHitWithinAThirdOfItsRadiusOutsideTheCarsBox)
{
    struct Case
    {
        std::int16_t type;
        float across;
        bool hit;
    };
    const std::vector<Case> cases = {{kCone, 2.9f, true},
                                     {kCone, 5.0f, false},
                                     {kWindowA, 13.0f, true},
                                     {kWindowA, 14.0f, false}};
    // Each case uses its own group k and an R3 model: a cone is hit at 2.9 across but not at 5,
    // and a window at 13 but not at 14.
    for (std::size_t k = 0; k < cases.size(); ++k) {
        const Case& c = cases[k];
        const int item =
            Item(c.type, static_cast<std::int16_t>(k), 0, 0, {0.0f, c.across, 0.0f}, "R3");
        CheckWorldTriggers(0);
        static_cast<void>(ProcessLinkMessages(false));
        EXPECT_EQ(gWorldItems[item].armed == 0, c.hit) << k;
        // Disarming the item after its check keeps the trigger checks of later cases from hitting
        // it again.
        gWorldItems[item].armed = 0;
    }
}

TEST_F(WorldItemsTest, CrowdActsLocallyAndReArmsItsGroup)
{
    // The parameter picks the crowd model: 5 and -1 give CROWD2, and 4 gives CROWD1.
    const int a = Item(kCrowd, 2, 5, kCrowd, {5.0f, 0.0f, 0.0f});
    const int b = Item(kCrowd, 2, -1, kCrowd, {5.0f, 2.0f, 0.0f});
    const int c = Item(kCrowd, 2, 4, kCrowd, {5.0f, 4.0f, 0.0f});
    RefreshWorldItems();
    EXPECT_EQ(ItemModel(a), "CROWD2L1");
    EXPECT_EQ(ItemModel(b), "CROWD2L1");
    EXPECT_EQ(ItemModel(c), "CROWD1L1");
    // Crowds act without a link message: all three group members start an effect node and are
    // disarmed straight away.
    CheckWorldTriggers(0);
    EXPECT_EQ(SentHits(), 0u);
    EXPECT_EQ(ActiveEffectNodeCount(), 3);
    for (const int item : {a, b, c}) {
        EXPECT_EQ(gWorldItems[item].armed, 0);
    }
    // At 250 ms a is on frame L3; at 500 ms the effect ends, every member is armed and shown
    // again, and a is back on L1.
    clock_.AdvanceMs(250);
    RunEffectNodes();
    EXPECT_EQ(ItemModel(a), "CROWD2L3");
    clock_.AdvanceMs(250);
    RunEffectNodes();
    EXPECT_EQ(ActiveEffectNodeCount(), 0);
    for (const int item : {a, b, c}) {
        EXPECT_EQ(gWorldItems[item].armed, 1);
        EXPECT_FALSE(SelfHidden(gWorldItems[item].instance));
    }
    EXPECT_EQ(ItemModel(a), "CROWD2L1");
}

TEST_F(WorldItemsTest, FlagWavesForEver)
{
    // The flag sits 500 along x, far from car 0; the second refresh does not start a second node.
    const int flag = Item(kFlag, 1, 1, kFlag, {500.0f, 0.0f, 0.0f});
    RefreshWorldItems();
    RefreshWorldItems();
    EXPECT_EQ(ActiveEffectNodeCount(), 1);
    // The frames repeat every 620 ms: L2 at 0, L9 at 186, L2 again at 620, L9 at 806, and L2 at
    // 6200, ten periods in.
    const std::vector<std::pair<int, std::string>> frames = {
        {0, "FLAG2L2"}, {186, "FLAG2L9"}, {620, "FLAG2L2"}, {806, "FLAG2L9"}, {6200, "FLAG2L2"}};
    int now = 0;
    for (const auto& [at, model] : frames) {
        clock_.AdvanceMs(at - now);
        now = at;
        RunEffectNodes();
        EXPECT_EQ(ItemModel(flag), model) << at;
    }
}

TEST_F(WorldItemsTest, TriggerKeysOnItsLastMemberThatIsNoTrigger)
{
    gCarState[1].live = 1;
    // Group 4: a crowd, then the trigger; group 5: the trigger, then a cone.
    const int crowd = Item(kCrowd, 4, 0, 0, {900.0f, 0.0f, 0.0f});
    // first joins group 4 after the crowd, and second joins group 5 before the cone; each trigger
    // acts on the other member of its group.
    const int first = Item(kTrigger, 4, 0, 0, {900.0f, 0.0f, 0.0f});
    const int second = Item(kTrigger, 5, 0, 0, {900.0f, 0.0f, 0.0f});
    const int cone = Item(kCone, 5, 0, 0, {900.0f, 0.0f, 0.0f});
    // A call for car 1 leaves the crowd armed and starts no effect.
    RunWorldItemCallback(static_cast<std::uint32_t>(first), 1);
    EXPECT_EQ(gWorldItems[crowd].armed, 1) << "a crowd trigger ignores other cars";
    EXPECT_EQ(ActiveEffectNodeCount(), 0);
    // first is armed again so that the car-0 call below runs its behaviour.
    gWorldItems[first].armed = 1;
    RunWorldItemCallback(static_cast<std::uint32_t>(first), 0);
    EXPECT_EQ(gWorldItems[crowd].armed, 0);
    EXPECT_EQ(gWorldItems[first].armed, 0);
    EXPECT_EQ(ActiveEffectNodeCount(), 1);
    // The second trigger's cone is hit through the link: one message is sent, and the cone stays
    // armed until the drain.
    RunWorldItemCallback(static_cast<std::uint32_t>(second), 1);
    EXPECT_EQ(gWorldItems[second].armed, 0);
    EXPECT_EQ(gWorldItems[cone].armed, 1);
    EXPECT_EQ(SentHits(), 1u);
    static_cast<void>(ProcessLinkMessages(false));
    EXPECT_EQ(gWorldItems[cone].armed, 0);
}

TEST_F(WorldItemsTest, BonusTimeAddsWhatTheBudgetHasLeft)
{
    struct Case
    {
        std::int16_t humans;
        GameMode mode;
        std::uint32_t budget;
        std::uint32_t paid;
        std::int16_t seconds;
        std::uint32_t added;
    };
    // Each row gives humans, mode, time budget, time already paid, the pickup's seconds and the
    // time expected to be added; budget 10000 with 6000 paid adds 4000 although 10 seconds asks
    // for 10000, and paid above the budget adds 0 rather than wrapping.
    const std::vector<Case> cases = {
        {1, kModeRace, 10000, 6000, 10, 4000}, {1, kModeRace, 30000, 0, 10, 10000},
        {1, kModeRace, 10000, 10000, 10, 0},   {1, kModeRace, 10000, 12000, 10, 0},
        {2, kModeRace, 30000, 0, 10, 0},       {1, kModeAttract, 30000, 0, 10, 0},
        {1, kModeRace, 30000, 0, -5, 0}};
    for (const Case& c : cases) {
        SoundWordRecorder sound;
        gSoundEnabled = 1;
        ResetWorldItems();
        const int pickup = Item(kBonus, 0, c.seconds, 0, {900.0f, 0.0f, 0.0f});
        gHumanCount = c.humans;
        SetGameMode(c.mode);
        gTimeBudget = c.budget;
        // gBonusLeader starts with c.paid as its total; the added amount goes into both advance
        // and total, and onto gTimerDuration.
        gBonusLeader = {0, 1, 0, c.paid};
        gTimerDuration = 50000;
        RunWorldItemCallback(static_cast<std::uint32_t>(pickup), 0);
        EXPECT_EQ(gBonusLeader.total, c.paid + c.added) << c.budget << " " << c.paid;
        EXPECT_EQ(gBonusLeader.advance, c.added);
        EXPECT_EQ(gTimerDuration, static_cast<std::int32_t>(50000 + c.added));
        EXPECT_EQ(sound.Words(),
                  c.added > 0 ? std::vector<std::uint16_t>{0x8085} : std::vector<std::uint16_t>{});
        // The pickup is hidden exactly when it counted, meaning one human in race mode, even when
        // no time was left to add.
        const bool counted = c.humans == 1 && c.mode == kModeRace;
        const std::uint32_t hidden = kObjectHideSelf | kObjectHideTree;
        EXPECT_EQ((GetObjectFlags(gWorldItems[pickup].instance) & hidden) != 0, counted);
    }
}

TEST_F(WorldItemsTest, BadItemAndCarWordsAreIgnored)
{
    const int cone = Item(kCone, 0, 0, 0, {900.0f, 0.0f, 0.0f});
    gCarState[3].live = 0;
    // Each pair is an item word and a car word: only item 0 exists here, so 1 and above name no
    // item; car 8 and 0xFFFFFFFF are out of range, and car 3 is not live.
    const std::vector<std::pair<std::uint32_t, std::uint32_t>> bad = {
        {1, 0}, {0x7FFF, 0}, {0xFFFFFFFF, 0}, {0, 8}, {0, 0xFFFFFFFF}, {0, 3}};
    for (const auto& [item, car] : bad) {
        RunWorldItemCallback(item, car);
        EXPECT_EQ(gWorldItems[cone].armed, 1) << item << " " << car;
    }
    EXPECT_EQ(ActiveEffectNodeCount(), 0);
    // A valid pair disarms the same cone, which shows that the bad pairs were refused for their
    // words alone.
    RunWorldItemCallback(static_cast<std::uint32_t>(cone), 0);
    EXPECT_EQ(gWorldItems[cone].armed, 0);
}

TEST_F(WorldItemsTest, ViewedCarRemembersTheNearestFogZoneAroundIt)
{
    // The car at x 1.5 is 1.5 from the first zone and 0.5 from each of the other two; the zone at
    // x 2, made before the one at x 1, is the one kept.
    Item(kFog, 0, 40, kFog, {0.0f, 0.0f, 0.0f}, "R3");
    Item(kFog, 1, 70, kFog, {2.0f, 0.0f, 0.0f}, "R3");
    Item(kFog, 2, 90, kFog, {1.0f, 0.0f, 0.0f}, "R1");
    gCarView[0].position_sim = {1.5f, 0.0f, 0.0f};
    CheckWorldTriggers(0);
    ASSERT_TRUE(gFogZone.has_value());
    EXPECT_EQ(gFogZone->fog_value, 70) << "the first of two equally near";
    // The radius recorded for an R3 zone is 6.
    EXPECT_FLOAT_EQ(gFogZone->radius, 6.0f);
    EXPECT_FLOAT_EQ(gFogZone->centre[2], 2.0f) << "render z is simulation x";
    gCarView[0].position_sim = {100.0f, 0.0f, 0.0f};
    CheckWorldTriggers(0);
    EXPECT_FALSE(gFogZone.has_value());
}

// The zone fog table for density k and cap, as the range fog builds it.
FogBytes ZoneFogBytes(double k, double cap)
{
    // The cap is limited to 255, and a cap of zero or below zeroes k, which returns an all-zero
    // table.
    cap = std::min(cap, 255.0);
    if (cap <= 0.0) {
        k = 0.0;
    }
    FogBytes bytes{};
    if (k == 0.0) {
        return bytes;
    }
    // depth(i) = 2^(3 + i/4) / (8 - i%4), so depth(0) = 8/8 = 1 and depth(5) = 16/7.
    const auto depth = [](std::size_t i) {
        return std::pow(2.0, 3.0 + static_cast<double>(i / 4)) / (8.0 - static_cast<double>(i % 4));
    };
    // s scales the curve so that the last entry reaches exactly 1; each byte is then min(cap, g *
    // 255), truncated.
    const double s = 1.0 / (1.0 - std::exp(-k * depth(kFogEntries - 1)));
    for (std::size_t i = 0; i < kFogEntries; ++i) {
        const double g = std::clamp((1.0 - std::exp(-k * depth(i))) * s, 0.0, 1.0);
        bytes[i] = static_cast<std::uint8_t>(std::min(cap, g * 255.0));
    }
    return bytes;
}

// The local car drives from the grid along simulation +x over a flat road
// whose polygons carry road flags, into a fog zone of radius 60 ft centred
// 100 ft ahead of the start and 2 ft up, through the race's ticks and frames;
// the range fog of the frame it stops in is the zone's.
TEST_F(WorldItemsTest, ACarDrivenIntoAFogZoneGetsTheZonesFog)
{
    constexpr float kRadius = 60.0f;
    const Vec3 centre = SimToRender({100.0f, 0.0f, -2.0f});
    struct Case
    {
        const char* name;
        std::uint16_t road_flags;
        std::int16_t fog_value;
    };
    const Case cases[] = {
        {"tunnel road: fog by distance", 0x4000, 200},
        {"open road: no distance fog", 0x0000, 200},
        {"value out of range: fog on any road", 0x0000, 1150},
    };
    // The game's distance for the scene's zone fog.
    SetSceneGameHooks({nullptr, nullptr, nullptr, CarDistanceSquared});
    for (const Case& c : cases) {
        fixtures::TrackBuilder track;
        track.FlatSquare();
        for (fixtures::TrackPolygon& polygon : track.Polygons()) {
            polygon.sound_word = c.road_flags;
        }
        LoadRoad(track);
        ResetWorldItems();
        // The zone is an R30 item placed at the same simulation point the expected centre was
        // computed from.
        ASSERT_GE(Item(kFog, 0, c.fog_value, kFog, {100.0f, 0.0f, -2.0f}, "R30"), 0);
        StartRace(0);
        SetTimer(3'600'000);
        gAutoTransmission = 1;
        SetFogMode(3, 0, 0);
        const CarView& view = gCarView[0];
        // Each frame runs three 5 ms simulation ticks at full accelerator, then updates the cars
        // and effect nodes; the loop stops once render z reaches 97, or after 1200 frames.
        for (int frame = 0; frame < 1200 && view.position.z < 97.0f; ++frame) {
            gAccelerator.store(1.0f);
            gAccelerator4096.store(4096);
            for (int tick = 0; tick < 3; ++tick) {
                clock_.AdvanceMicros(5000);
                SimTick();
            }
            UpdateRaceCars();
            RunEffectNodes();
        }
        ASSERT_GE(view.position.z, 97.0f) << c.name << ": the car never got there";
        ASSERT_TRUE(gFogZone.has_value()) << c.name;

        const Vec3 d = view.position - centre;
        const double d2 = Dot(d, d);
        const double e = std::sqrt(d2);
        double k = 0.0;
        double cap = 0.0;
        std::uint32_t colour = 0;
        // A value above 999 uses k = 1/e and a cap of the value mod 1000 minus d²/10000, floored
        // at 0, with colour 0xDCFFFF; for 1150, f is 150.
        if (c.fog_value > 999) {
            k = 1.0 / e;
            const double f = c.fog_value % 1000;
            cap = f - std::min(f, d2 / 10000.0);
            colour = 0xDCFFFF;
        } else if (c.road_flags != 0) {
            k = 1.0 - 2.0 * e / kRadius;
            cap = c.fog_value;
        }
        const FogBytes expected = ZoneFogBytes(k, cap);
        const FogBytes& bytes = GetFogBytes();
        for (std::size_t i = 0; i < kFogEntries; ++i) {
            // A difference of one is allowed per byte for rounding.
            EXPECT_NEAR(bytes[i], expected[i], 1)
                << c.name << " entry " << i << " at " << e << " ft";
        }
        EXPECT_EQ(IsFogEnabled(), k != 0.0) << c.name;
        if (k != 0.0) {
            EXPECT_GT(bytes[kFogEntries - 1], 100) << c.name << ": a thick fog";
            // Only the red channel, taken from the colour's top byte, is checked; for the
            // distance-fog case the expected colour is 0.
            EXPECT_NEAR(GetFogColour()[0], static_cast<float>(colour >> 16) / 255.0f, 1e-6f);
        }
    }
}

TEST_F(WorldItemsTest, AThirteenthFinishObjectIsNotRegistered)
{
    LogCapture log;
    // Fourteen registrations go into a list that holds twelve; the full-list message is logged
    // only once, since its first and last positions in the log match.
    for (int k = 0; k < 14; ++k) {
        RegisterFinishObject(FindObject("R1"), 0);
    }
    EXPECT_EQ(FinishObjectCount(), 12);
    EXPECT_EQ(log.Text().find("Finish list full"), log.Text().rfind("Finish list full"));
    EXPECT_TRUE(log.Contains("Finish list full"));
}

} // namespace
} // namespace cvn::test
