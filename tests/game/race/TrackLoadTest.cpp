// The track load: the folder name, the order of the synchronous load and its
// stops, the car folders of a race and the effect textures.

#include "RaceTestSupport.h"

#include "core/GameRandom.h"
#include "core/GameShared.h"
#include "fixtures/TexturesRomWriter.h"
#include "game/race/TrackLoad.h"
#include "game/race/car/CarSets.h"
#include "game/race/drones/DronePathFile.h"
#include "game/race/link/LinkNodeStatus.h"
#include "game/race/records/RaceState.h"
#include "game/race/track/RoadData.h"
#include "game/race/track/WorldFile.h"
#include "game/race/visuals/CarModelInstances.h"
#include "game/race/visuals/EffectTextures.h"
#include "scene/ObjectLoaderRegistry.h"
#include "scene/SceneGameHooks.h"
#include "scene/TextureBanks.h"
#include "scene/WorldObjects.h"
#include "support/SoundWordRecorder.h"

#include <algorithm>

namespace cvn {
namespace {

using fixtures::TrackBuilder;

class TrackLoadTest : public test::RaceTest
{
protected:
    TrackLoadTest()
    {
        TrackBuilder track;
        track.Oval({.straight = 500, .radius = 150});
        track.AddWorld({"TEMP", {{.object = "TREE"}, {.object = "ROCK"}}});
        WriteTrack(track);
        gSoundEnabled = 1;
    }

    const std::vector<std::string>& Banks() { return test::GetBankLoads().folders; }

    // The recorded bank loads hand out loader indices in call order without
    // loading: real loaders 1..8 with every car part stand where the race's
    // car folders are said to be.
    void RegisterCarFolders()
    {
        sandbox_.Write("PAD", {});
        GetOrCreateObjectLoader("PAD")->LoadDirectory();
        fixtures::RomFolder parts;
        for (int p = 0; p < kCarModelParts; ++p) {
            parts.objects.push_back({.name = ModelName(p)});
        }
        for (int k = 1; k <= 8; ++k) {
            const std::string name = "CARSET" + std::to_string(k);
            sandbox_.Write(name, parts);
            GetOrCreateObjectLoader(name)->LoadDirectory();
        }
        // A new scene keeps them, as it keeps the game's pinned folders.
        static_cast<void>(SaveObjectLoaderCount());
    }

    test::SoundWordRecorder sound;
};

TEST_F(TrackLoadTest, TrackFolders)
{
    EXPECT_EQ(TrackFolder(6), "TRACKS/TRACK7");
    EXPECT_EQ(gTrackMirrored, 0);
    gMirrorTrack = 1;
    SetGameMode(kModeRace);
    EXPECT_EQ(TrackFolder(6), "TRACKS/MIRROR7");
    EXPECT_EQ(gTrackMirrored, 1);
    SetGameMode(kModeAttract); // the attract mode never mirrors
    EXPECT_EQ(TrackFolder(0), "TRACKS/TRACK1");
    EXPECT_EQ(gTrackMirrored, 0);
}

TEST_F(TrackLoadTest, ARaceLoadsEverythingInOrder)
{
    // The race's phase forgets the HUD message and the 2D bank, and loads nothing.
    gHudMessageId = 7;
    TextureBank = kBankHud;
    RegisterCarFolders();
    EXPECT_TRUE(LoadTrack(0, true));
    EXPECT_EQ(gHudMessageId, -1);
    EXPECT_EQ(TextureBank, kBankNone);
    ASSERT_EQ(Banks().size(), 11u);
    EXPECT_EQ(Banks().front(), "HUD");
    EXPECT_EQ(gOverlayBank, 3);
    for (int slot = 0; slot < 8; ++slot) {
        EXPECT_EQ(Banks()[1 + static_cast<std::size_t>(slot)],
                  GetCarModelPath(gRaceSlot[slot].car_choice, static_cast<std::uint32_t>(slot)));
        EXPECT_EQ(gCarSetIds[slot], slot + 1);
    }
    EXPECT_EQ(Banks()[9], "TRACKS/TRACK1");
    EXPECT_EQ(Banks()[10], "REFLECT");
    EXPECT_EQ(sound.Words(), std::vector<std::uint16_t>{0x80D3});
    EXPECT_FALSE(gRoadPolygons.empty());
    EXPECT_EQ(gDronePathBuffer.size(), 384000u);
    EXPECT_EQ(test::LiveInstances().size(), 2u);
    EXPECT_EQ(gSectionRange.last, gRoadHeader.last_section);
    EXPECT_EQ(gEffectTextures[0], 0u); // looked up: no loader has it
}

std::vector<std::int16_t> gWorldInits;

void RecordWorldInit(std::int16_t track)
{
    gWorldInits.push_back(track);
}

TEST_F(TrackLoadTest, TheAttractRaceLoadsQuietly)
{
    // The demo race's phase installs the track's world behaviours and loads nothing.
    gWorldInits.clear();
    SetSceneGameHooks({RecordWorldInit, nullptr, nullptr, nullptr});
    gDemoRace = 1;
    gTrackIndex = 5;
    RegisterCarFolders();
    EXPECT_TRUE(LoadTrack(0, false));
    EXPECT_EQ(gWorldInits, std::vector<std::int16_t>{5});
    EXPECT_EQ(Banks().front(), "HISCORE");
    EXPECT_EQ(gOverlayBank, 2);
    EXPECT_TRUE(sound.Words().empty());
}

TEST_F(TrackLoadTest, AFailedFolderEndsTheLoad)
{
    constexpr ObjectHandle kUnlooked = 1234;
    struct Case
    {
        std::string failing;
        std::size_t banksTried;
    };
    const Case cases[] = {
        {"HUD", 1}, {GetCarModelPath(0, 0), 2}, {"TRACKS/TRACK1", 10}, {"REFLECT", 11}};
    for (const Case& c : cases) {
        test::ResetRaceModules();
        // Every slot drives car 0 when the generator draws below 1/12.
        test::GetBankLoads().failing = {c.failing};
        for (int slot = 0; slot < 8; ++slot) {
            gCarState[slot].driver = 2;
            gRaceSlot[slot].car_choice = 0;
        }
        gEffectTextures[0] = kUnlooked;
        EXPECT_FALSE(LoadTrack(0, true)) << c.failing;
        EXPECT_EQ(Banks().size(), c.banksTried) << c.failing;
        EXPECT_TRUE(test::LiveInstances().empty()) << c.failing;
        EXPECT_EQ(gEffectTextures[0], kUnlooked) << c.failing;
    }
}

TEST_F(TrackLoadTest, DamagedTrackFilesRaise)
{
    WriteFileIn("TRACKS/TRACK1/dpath.rom", "short");
    EXPECT_THROW(LoadTrack(0, true), std::runtime_error);
    EXPECT_TRUE(Banks().empty());
}

TEST_F(TrackLoadTest, FirstTrackRoadAtGameReset)
{
    LoadFirstTrackRoadData();
    const std::vector<std::string> phaseZero = {"STATIC", "MOVIES/MOVIE7", "MOVIES/MOVIE8",
                                                "ATTRACT"};
    EXPECT_EQ(Banks(), phaseZero);
    EXPECT_FALSE(gRoadNodes.empty());
}

TEST(CarModelPaths, ByCarAndColour)
{
    struct Case
    {
        std::uint32_t car;
        std::uint32_t colour;
        const char* folder;
    };
    const Case cases[] = {
        {8, 8, "CARS/DRONES/DRONE5"}, {3, 8, "CARS/DRONES/DRONE4"},  {1, 8, "CARS/CAR2/COL7"},
        {0, 8, "CARS/DRONES/DRONE1"}, {11, 8, "CARS/DRONES/DRONE8"}, {7, 8, "CARS/CAR8/COL7"},
        {9, 8, "CARS/DRONES/DRONE2"}, {5, 0, "CARS/CAR6/COL1"},      {11, 7, "CARS/CAR12/COL8"}};
    for (const Case& c : cases) {
        EXPECT_EQ(GetCarModelPath(c.car, c.colour), c.folder) << c.car << ", " << c.colour;
    }
}

TEST_F(TrackLoadTest, CarFolderLists)
{
    gLocalSlot = 2;
    const std::vector<std::string> colour = CarSetsForColour();
    ASSERT_EQ(colour.size(), 12u);
    EXPECT_EQ(colour[4], "CARS/CAR5/COL3");
    const std::vector<std::string> all = AllCarSets(false);
    ASSERT_EQ(all.size(), 96u);
    EXPECT_EQ(all[9], "CARS/CAR2/COL2");
    const std::vector<std::string> drones = AllCarSets(true);
    ASSERT_EQ(drones.size(), 108u);
    EXPECT_EQ(drones[8], "CARS/DRONES/DRONE1");

    EXPECT_TRUE(LoadAllCarSets());
    EXPECT_EQ(Banks()[11], "CARS/CAR12/COL3");
    test::ResetRaceModules();
    test::GetBankLoads().failing = {"CARS/CAR3/COL1"};
    EXPECT_FALSE(LoadAllCarSets());
    EXPECT_EQ(Banks().size(), 3u);

    StoreLoadedCarSets({40, 41, 42});
    EXPECT_EQ(gCarSetIds[2], 42);
}

TEST_F(TrackLoadTest, RaceCarsAreDrawnAlikeOnLinkedCabinets)
{
    // Slot 5 is the first human: its node's start time seeds the draw.
    gLocalSlot = 6;
    gCarColour = 3;
    gCarState[5].driver = 2;
    gCarState[6].driver = 2;
    gRaceSlot[5].car_choice = 9;
    gRaceSlot[6].car_choice = 10;
    gLinkNodes[5].start_nanos = 0x1234567800ABCDEFull;
    const std::vector<std::string> names = RaceCarSets();
    ASSERT_EQ(names.size(), 8u);
    EXPECT_EQ(gRaceSlot[5].car_choice, 9);
    EXPECT_EQ(names[5], "CARS/CAR10/COL6");
    // The local slot wears the player's colour and slot 3 the local slot's number.
    EXPECT_EQ(names[6], "CARS/CAR11/COL4");
    EXPECT_EQ(names[3].substr(names[3].size() - 4), "COL7");
    SeedGameRand(0x00ABCDEF);
    for (int slot = 0; slot < 8; ++slot) {
        if (slot == 5 || slot == 6) {
            continue;
        }
        const auto expected = std::min(static_cast<int>(RandomFloat(12.0f)), 11);
        EXPECT_EQ(gRaceSlot[slot].car_choice, expected) << slot;
    }
    // Without humans the generator is not reseeded.
    test::ResetRaceModules();
    SeedGameRand(99);
    for (int draw = 0; draw < 8; ++draw) {
        GameRand();
    }
    const std::int32_t ninth = GameRand();
    SeedGameRand(99);
    RaceCarSets();
    EXPECT_EQ(GameRand(), ninth);
}

TEST_F(TrackLoadTest, EffectTexturesAreLookedUpInOrder)
{
    // Loader 1 holds four of the names (after a pad texture), so each
    // handle shows which name was looked up for which entry.
    fixtures::RomFolder effects;
    for (const char* name : {"PAD", "FBALL00", "SKID04", "FBALL30", "REF_WCLOUDA"}) {
        effects.textures.push_back(fixtures::MakeTexture(name, 3, 8, 8));
    }
    sandbox_.Write("NONE", {});
    sandbox_.Write("EFFECTS", effects);
    GetOrCreateObjectLoader("NONE")->LoadDirectory();
    GetOrCreateObjectLoader("EFFECTS")->LoadDirectory();
    // The model table looks every car part up in the car's own folder.
    fixtures::RomFolder parts;
    for (int p = 0; p < kCarModelParts; ++p) {
        parts.objects.push_back({.name = ModelName(p)});
    }
    sandbox_.Write("CARPARTS", parts);
    GetOrCreateObjectLoader("CARPARTS")->LoadDirectory();
    std::fill(std::begin(gCarSetIds), std::end(gCarSetIds), 2);
    gEffectTextures[0] = 1234;
    LoadEffectTextures(true);
    EXPECT_EQ(gEffectTextures[0], 0u); // SPARK01A: in no loader
    EXPECT_EQ(gEffectTextures[7], MakeObjectHandle(2, 1));
    EXPECT_EQ(gEffectTextures[8], MakeObjectHandle(1, 1));
    EXPECT_EQ(gEffectTextures[31], MakeObjectHandle(3, 1));
    EXPECT_EQ(gEffectTextures[38], MakeObjectHandle(4, 1));
    EXPECT_EQ(std::count(std::begin(gEffectTextures), std::end(gEffectTextures), ObjectHandle{0}),
              35);
}

TEST_F(TrackLoadTest, InstancesAtTheOrigin)
{
    EXPECT_EQ(CreateInstanceAtOrigin(42, -1), 0);
    EXPECT_EQ(CreateInstanceAtOriginFlags(43, 0, 0x8000), 1);
    const std::vector<const WorldObject*> made = test::LiveInstances();
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(made[1]->parent, 0);
    EXPECT_EQ(made[1]->flags, 0x8000u);
    EXPECT_EQ(made[0]->flags, 0u);
    EXPECT_EQ(made[0]->handle, 42u);
    EXPECT_FLOAT_EQ(made[0]->transform[2][2], 1.0f);
    EXPECT_FLOAT_EQ(made[0]->transform[3][0], 0.0f);
}

} // namespace
} // namespace cvn
