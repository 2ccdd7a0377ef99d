// Tyre puffs live 15 frames (5 when short-lived) and fade with the time since
// their last frame; dark smoke lives 23 frames, drifts with the camera and
// steps through the fireball textures faster the longer the car has burned.

#include "game/race/visuals/TyreSmoke.h"

#include "core/FrameTimeScale.h"
#include "core/GameMatrix.h"
#include "core/GameRandom.h"
#include "core/GameShared.h"
#include "core/GameTimer.h"
#include "game/race/records/RaceState.h"
#include "game/race/sound/GameSoundDriver.h"
#include "game/race/track/RoadData.h"
#include "game/race/visuals/CarModelInstances.h"
#include "game/race/visuals/CarParts.h"
#include "game/race/visuals/EffectTextures.h"
#include "scene/Instances.h"
#include "scene/Views.h"
#include "scene/WorldObjects.h"

#include <algorithm>
#include <array>

namespace cvn {
namespace {

constexpr std::int16_t kWetClass = 2;
constexpr float kLeastSmokeSpeed = 10.0f;
constexpr float kFastSmokeSpeed = 60.0f;

// EffectNode.data of a puff.
constexpr std::uint64_t kModelMask = 0xFFFF;
constexpr int kShortLifeShift = 16;
constexpr int kWheelShift = 17;
constexpr int kGrowthShift = 20;
constexpr int kStrengthShift = 24;

constexpr std::int32_t kGrowthMs = 1024;
constexpr std::int32_t kMaxGrowth = 5;
constexpr float kFadeMs = 8000.0f;
constexpr std::int32_t kDarkFrames = 23;
constexpr std::int32_t kPuffFrames = 15;
constexpr std::int32_t kShortPuffFrames = 5;
constexpr std::int32_t kLastModelStep = 15;
constexpr float kPuffAlphaScale = 0.66f;
constexpr std::uint32_t kDarkSmokeFlags = kObjectFaceCamera | kObjectLateByLod;
constexpr int kFireballTextures = 8;
constexpr std::array<std::uint8_t, 32> kDarkSmokeFade = {0,  1,  2,  3,  4,  5,  6,  23, 7,  8,  9,
                                                         23, 10, 23, 11, 12, 13, 23, 14, 23, 15, 16,
                                                         17, 23, 18, 19, 20, 21, 22, 23, 23, 23};

// Per wheel its lateral and longitudinal squeal groups.
constexpr std::array<int, 4> kLateralGroup = {1, 0, 1, 0};
constexpr std::array<int, 4> kLongGroup = {2, 2, 3, 3};

} // namespace

std::int32_t SkidStrength(std::int16_t slot, int wheel)
{
    if (wheel < 0 || wheel > 3) {
        return 0;
    }
    const auto w = static_cast<std::size_t>(wheel);
    const std::int32_t level =
        std::max(SquealGroupLevel(slot, kLateralGroup[w]), SquealGroupLevel(slot, kLongGroup[w]));
    return std::clamp(level, 0, 255);
}

void SpawnTyreParticles(std::int16_t slot, int wheel, bool shortLife)
{
    if (slot < 0 || slot >= kCarSlots || wheel < 0 || wheel > kBodySmoke) {
        return;
    }
    const CarState& car = gCarState[slot];
    const CarView& view = gCarView[slot];
    if (wheel < kBodySmoke &&
        (car.surface_class[wheel] == kSurfaceInAir || view.speedo < kLeastSmokeSpeed)) {
        return;
    }
    if (ViewedInModes(slot, kBumperView, kCockpitView)) {
        return;
    }
    std::int32_t* ids = gCarInstances[slot];
    const std::int32_t puff = ids[kInstPuffs + std::clamp(ids[kInstPuffIndex], 0, kPuffCount - 1)];
    if (puff < 0) {
        return;
    }
    EffectNode* node = AllocEffectNode();
    if (node == nullptr) {
        return;
    }
    ids[kInstPuffIndex] = (std::clamp(ids[kInstPuffIndex], 0, kPuffCount - 1) + 1) % kPuffCount;
    node->value = 0;
    node->callback = TyreParticleCallback;
    node->slot = static_cast<std::uint16_t>(slot);
    node->stamp = GameClockLow();
    node->instance = puff;

    int model = kModelSmokeDark;
    std::uint64_t growth = 0;
    std::uint64_t strength = 0;
    Vec3 position = view.position;
    if (wheel == kBodySmoke) {
        growth = static_cast<std::uint64_t>(
            std::clamp(GameClockSince(view.crash_time_ms) / kGrowthMs + 1, 1, kMaxGrowth));
    } else {
        const std::int16_t surface = car.surface_class[wheel];
        if (surface == kWetClass) {
            model = kModelSplash;
        } else if (surface == kRoughClass) {
            model = kModelDust;
        } else {
            model = view.speedo < kFastSmokeSpeed ? kModelSmoke : kModelSmokeFast;
        }
        strength = static_cast<std::uint64_t>(SkidStrength(slot, wheel));
        position = view.wheel_pos[wheel];
        position.y += car.render_susp_comp[wheel];
    }
    node->data = static_cast<std::uint64_t>(model) |
                 (static_cast<std::uint64_t>(shortLife ? 1 : 0) << kShortLifeShift) |
                 (static_cast<std::uint64_t>(wheel) << kWheelShift) | (growth << kGrowthShift) |
                 (strength << kStrengthShift);
    ShowInstance(puff, kShowSelf);
    const float p[3] = {position.x, position.y, position.z};
    SetObjectTransform(puff, p, kIdentityMatrix);
    StartEffectNode(*node);
}

void TyreParticleCallback(EffectNode& node, int alive)
{
    if (alive == 0 || node.instance < 0) {
        ReleaseEffectNode(node, true);
        return;
    }
    const float d = static_cast<float>(GameClockSince(node.stamp)) / kFadeMs;
    node.stamp = GameClockLow();
    const std::int32_t v = node.value;
    const std::int32_t n = v + 1;
    node.value = n;
    const auto base = static_cast<int>(node.data & kModelMask);
    const auto wheel = static_cast<int>((node.data >> kWheelShift) & 7);
    const bool shortLife = ((node.data >> kShortLifeShift) & 1) != 0;
    WorldObject& object = GetWorldObject(node.instance);
    int model = base;
    if (wheel == kBodySmoke) {
        if (v >= kDarkFrames) {
            ReleaseEffectNode(node, true);
            return;
        }
        const auto a = static_cast<float>(ScaleByFrameTime(0.5, 1));
        const auto b = static_cast<float>(ScaleByFrameTime(1.0, 1));
        const std::array<float, 16>& r = gScreenCameras[0].matrix;
        object.transform[3][0] += r[8] * a + RandomFloat(b);
        object.transform[3][1] += r[4] * a + RandomFloat(b);
        object.transform[3][2] += r[0] * a;
        const auto growth = static_cast<std::int32_t>((node.data >> kGrowthShift) & 0xF);
        const std::size_t step = static_cast<std::size_t>(std::min(growth * n, 31));
        SetObjectTextureOverride(
            node.instance,
            GetHandleIndex(gEffectTextures[kFireballTextures + kDarkSmokeFade[step]]));
        SetPartFade(node, false, 255);
        SetObjectFlags(node.instance, GetObjectFlags(node.instance) | kDarkSmokeFlags);
        model = base + std::min(n, kLastModelStep);
    } else {
        if (v >= kPuffFrames || (shortLife && v >= kShortPuffFrames)) {
            ReleaseEffectNode(node, true);
            return;
        }
        const auto strength = static_cast<float>((node.data >> kStrengthShift) & 0xFF);
        const std::int32_t alpha =
            d >= 1.0f ? 0 : static_cast<std::int32_t>((1.0f - d) * strength * kPuffAlphaScale);
        SetPartFade(node, true, alpha);
        model = base + std::min(n, kLastModelStep);
    }
    const std::int16_t slot = static_cast<std::int16_t>(node.slot);
    if (slot < kCarSlots) {
        const Vec3 move = gCarView[slot].velocity * ScaleByFrameTimeF(4.0f * d, 1);
        object.transform[3][0] += move.x;
        object.transform[3][1] += move.y;
        object.transform[3][2] += move.z;
    }
    SetObjectHandle(node.instance, ModelHandle(model));
}

} // namespace cvn
