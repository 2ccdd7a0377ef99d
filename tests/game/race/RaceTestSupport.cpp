#include "RaceTestSupport.h"

#include "core/GameMatrix.h"
#include "core/GameRandom.h"
#include "core/GameShared.h"
#include "game/race/CarLevels.h"
#include "game/race/CarSets.h"
#include "game/race/CarSetup.h"
#include "game/race/Checkpoints.h"
#include "game/race/DronePathFile.h"
#include "game/race/EffectTextures.h"
#include "game/race/LinkNodeStatus.h"
#include "game/race/RaceState.h"
#include "game/race/RespawnSection.h"
#include "game/race/RoadData.h"
#include "game/race/SceneServicesStandIn.h"
#include "game/race/TrackLoad.h"
#include "game/race/WorldFile.h"
#include "scene/Instances.h"
#include "scene/WorldObjects.h"
#include "support/TempDir.h"

#include <algorithm>

namespace cvn::test {

void ResetRaceModules()
{
    ResetGameShared();
    ResetGameRandom();
    ResetRaceState();
    ResetRoadData();
    ResetDronePaths();
    ResetWorldData();
    ResetCheckpointState();
    ResetDemoStarts();
    ResetTrackLoad();
    ResetSceneAndLoaders({});
    ResetSceneStandIn();
    std::fill(std::begin(gLinkNodes), std::end(gLinkNodes), LinkNode{});
    std::fill(std::begin(gCarSetIds), std::end(gCarSetIds), 0);
    std::fill(std::begin(gEffectTextures), std::end(gEffectTextures), ObjectHandle{0});
    InitCarLevels();
}

void SetIdentityPose(CarState& car)
{
    std::copy(std::begin(kIdentityMatrix), std::end(kIdentityMatrix), car.place_orient);
}

std::vector<const WorldObject*> LiveInstances()
{
    std::vector<const WorldObject*> live;
    for (const WorldObject& object : WorldObjectTable) {
        if (object.in_use != 0) {
            live.push_back(&object);
        }
    }
    return live;
}

CarState& CarAtRest(int slot)
{
    CarState& car = gCarState[slot];
    car.slot = static_cast<std::int16_t>(slot);
    SetIdentityPose(car);
    InitCarDynamics(car);
    car.dt = 0.005f;
    car.inv_dt = 200.0f;
    return car;
}

RaceTest::RaceTest()
{
    ResetRaceModules();
}

RaceTest::~RaceTest()
{
    ResetRaceModules();
}

void RaceTest::WriteTrack(const fixtures::TrackBuilder& track, const std::string& folder)
{
    track.Write(sandbox_.Root(), folder);
}

void RaceTest::WriteFileIn(const std::string& relative, const std::string& bytes)
{
    WriteFile(sandbox_ / relative, bytes);
}

} // namespace cvn::test
