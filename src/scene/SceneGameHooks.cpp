#include "scene/SceneGameHooks.h"

#include "scene/Instances.h"

namespace cvn {

namespace {

// The scene without a game (its own tests, tools): a world has no behaviours,
// there are no car folders and no logo screen, and every car stands at the
// origin.
void InitWorldObjectsAlone(std::int16_t /*track*/)
{
    SetWorldObjectCallbacks({});
}

bool LoadAllCarSetsAlone()
{
    return true;
}

void ShowLogoScreenAlone(std::uint8_t /*show*/, std::uint8_t /*flag*/) {}

float CarDistanceSquaredAlone(std::int16_t /*slot*/, const float point[3])
{
    return point[0] * point[0] + point[1] * point[1] + point[2] * point[2];
}

constexpr SceneGameHooks kAlone{InitWorldObjectsAlone, LoadAllCarSetsAlone, ShowLogoScreenAlone,
                                CarDistanceSquaredAlone};

SceneGameHooks gHooks = kAlone;

} // namespace

void SetSceneGameHooks(const SceneGameHooks& hooks)
{
    gHooks.initWorldObjects =
        hooks.initWorldObjects != nullptr ? hooks.initWorldObjects : kAlone.initWorldObjects;
    gHooks.loadAllCarSets =
        hooks.loadAllCarSets != nullptr ? hooks.loadAllCarSets : kAlone.loadAllCarSets;
    gHooks.showLogoScreen =
        hooks.showLogoScreen != nullptr ? hooks.showLogoScreen : kAlone.showLogoScreen;
    gHooks.carDistanceSquared =
        hooks.carDistanceSquared != nullptr ? hooks.carDistanceSquared : kAlone.carDistanceSquared;
}

void ResetSceneGameHooks()
{
    gHooks = kAlone;
}

const SceneGameHooks& GetSceneGameHooks()
{
    return gHooks;
}

} // namespace cvn
