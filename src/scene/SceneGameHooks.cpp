#include "scene/SceneGameHooks.h"

#include "scene/Instances.h"

namespace cvn {

namespace {

// STAND-IN for the race's InitWorldObjects: a new world with an empty
// behaviour table, until the race installs its own.
void InitWorldObjectsStandIn(std::int16_t /*track*/)
{
    SetWorldObjectCallbacks({});
}

// STAND-IN for the race's LoadAllCarSets: no car folders to load yet.
bool LoadAllCarSetsStandIn()
{
    return true;
}

// STAND-IN for the front end's ShowLogoScreen: there is no loading screen yet.
void ShowLogoScreenStandIn(std::uint8_t /*show*/, std::uint8_t /*flag*/) {}

// STAND-IN for the race's CarDistanceSquared: no cars yet, every car at the origin.
float CarDistanceSquaredStandIn(std::int16_t /*slot*/, const float point[3])
{
    return point[0] * point[0] + point[1] * point[1] + point[2] * point[2];
}

constexpr SceneGameHooks kStandIns{InitWorldObjectsStandIn, LoadAllCarSetsStandIn,
                                   ShowLogoScreenStandIn, CarDistanceSquaredStandIn};

SceneGameHooks gHooks = kStandIns;

} // namespace

void SetSceneGameHooks(const SceneGameHooks& hooks)
{
    gHooks.initWorldObjects =
        hooks.initWorldObjects != nullptr ? hooks.initWorldObjects : kStandIns.initWorldObjects;
    gHooks.loadAllCarSets =
        hooks.loadAllCarSets != nullptr ? hooks.loadAllCarSets : kStandIns.loadAllCarSets;
    gHooks.showLogoScreen =
        hooks.showLogoScreen != nullptr ? hooks.showLogoScreen : kStandIns.showLogoScreen;
    gHooks.carDistanceSquared = hooks.carDistanceSquared != nullptr ? hooks.carDistanceSquared
                                                                    : kStandIns.carDistanceSquared;
}

void ResetSceneGameHooks()
{
    gHooks = kStandIns;
}

const SceneGameHooks& GetSceneGameHooks()
{
    return gHooks;
}

} // namespace cvn
