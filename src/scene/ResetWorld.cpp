/*
 * Returns the scene to an empty world: blits and polygon instances cleared, views and object table
 * reset, every screen camera at the origin with the default angles. SetDefaultViewAndLight
 * separately sets view 0 and a fixed light.
 */
#include "scene/ResetWorld.h"

#include "core/GameMatrix.h"
#include "core/GameShared.h"
#include "scene/Blits.h"
#include "scene/PolyInstances.h"
#include "scene/SceneColours.h"
#include "scene/SceneLight.h"
#include "scene/Views.h"
#include "scene/WorldObjects.h"

namespace cvn {

namespace {

constexpr float kDefaultCameraFov = 0.7853982f; // 45 degrees
constexpr float kDefaultViewFovDegrees = 90.0f;
constexpr float kDefaultViewParam = 0.3f;
constexpr std::array<float, 3> kDefaultLight{-0.577f, 0.577f, 0.577f};

} // namespace

void ResetViewsAndObjects(GameHost* host)
{
    // A null host keeps the previous gApplication, so scene-only resets leave the game's host in
    // place.
    if (host != nullptr) {
        gApplication = host;
    }
    InitViews();
    ResetObjects();
    SetClearColor(0.0f, 0.0f, 0.0f);
}

void ResetWorld(GameHost* host)
{
    ClearBlits();
    ResetPolyInstanceList();
    ResetViewsAndObjects(host);
    const auto [h, v] = FovFromHorizontal(kDefaultCameraFov);
    for (std::int32_t k = 0; k < kViewCount; ++k) {
        // The mask 1 << k names camera k alone.
        SetScreenCamera(kOrigin, kIdentityMatrix, 1u << k);
        SetViewAngles(k, h, v);
    }
}

void SetDefaultViewAndLight()
{
    SetViewFovDegrees(kDefaultViewFovDegrees, 0);
    SetViewParam(0, 0.0f);
    SetViewParam(0, kDefaultViewParam);
    // Fixed 1 keeps the light in world axes; SetLightDirection normalises it to unit length.
    SetLightDirection(kDefaultLight, 1);
}

} // namespace cvn
