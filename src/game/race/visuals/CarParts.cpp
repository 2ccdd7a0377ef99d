// The per-frame callbacks of a car's part records: the body and its cockpit
// half, damage panels, wheel details, wheels, brake lights, sparks, the
// shadow quad and the blast flash. A callback with alive 0 hides its object
// and clears its record.

#include "game/race/visuals/CarParts.h"

#include "core/GameClock.h"
#include "core/GameMatrix.h"
#include "core/GameRandom.h"
#include "core/GameShared.h"
#include "core/GameTimer.h"
#include "game/race/records/RaceState.h"
#include "game/race/records/RenderAxes.h"
#include "game/race/track/RoadData.h"
#include "game/race/visuals/CarModelInstances.h"
#include "game/race/visuals/EffectTextures.h"
#include "game/race/visuals/GameCameras.h"
#include "scene/Instances.h"
#include "scene/PolyInstances.h"
#include "scene/WorldObjects.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <numbers>

namespace cvn {
namespace {

// Fade level FadeFor gives body, detail and wheel parts while the car is dimmed; panels get
// kPanelFade, and an undimmed car gets kOpaque.
constexpr std::int32_t kBodyFade = 96;
constexpr std::int32_t kPanelFade = 80;

// Panels: the shift of their two damage bits (front right, front left, rear
// right, rear left, top).
constexpr std::array<int, 5> kPanelShift = {kCornerPanelShift[0], kCornerPanelShift[1],
                                            kCornerPanelShift[2], kCornerPanelShift[3],
                                            kTopPanelShift};
// CockpitIndex shifts by 29 and masks with 6, so bits 30 and 31 give 0, 2, 4 or 6. Example: both
// set gives 6, capped to kTopCockpit 4.
constexpr int kCockpitShift = 29;
// A panel's two damage bits read 0..3, and 3 is shown as 2, so each panel has three models: the 3
// * panel stride in PanelPartCallback.
constexpr int kTopVariant = 2;
constexpr int kTopCockpit = 4;

// Wheels.
constexpr float kStillSpin = 0.015f;
// A spin of 64 or more swaps the wheel to its blurred model.
constexpr float kBlurSpin = 64.0f;
// Wheel height after the rough-road jolt is clamped to 0..0.5.
constexpr float kMaxWheelLift = 0.5f;
// Rough-road jolt bound is speedo / 20, capped at 0.6. Example: speedo 8 gives up to 0.4.
constexpr float kRoughJolt = 20.0f;
constexpr float kMaxRoughJolt = 0.6f;
// gBodyBounce becomes max(0.75 * old + g, -0.8). In the air g is -0.125 * old; on the ground g is
// min(1.5, speedo / 100) times a random factor, cut to a tenth off rough surfaces.
constexpr float kBounceKeep = 0.75f;
constexpr float kBounceFloor = -0.8f;
constexpr float kAirBounce = -0.125f;
constexpr float kBounceSpeed = 100.0f;
constexpr float kMaxBounce = 1.5f;
constexpr float kSmoothBounce = 0.1f;

// Wheel detail environment maps by reflection state (EffectTextures indices).
constexpr int kCloudBody = 32;
constexpr int kCloudWheel = 33;
constexpr int kTunnelBody = 34;
constexpr int kTunnelWheel = 35;
constexpr int kTunnel2Body = 36;
constexpr int kTunnel2Wheel = 37;
constexpr int kCloudWheelAlt = 38;
// On track index 3 the cloud state uses the alternate wheel map, texture 38.
constexpr std::int16_t kAltCloudTrack = 3;
constexpr float kTunnelScale = 1.8f;
constexpr float kCloudScale = 0.6f;
// Differs from states 0, 1 and 2, so after ResetCarReflections the next detail callback reapplies
// a car's maps.
constexpr std::uint8_t kNoReflection = 0xFF;

// Brake lights.
constexpr std::uint32_t kBrakeMask = kBrakeBit | kWreckedBit |
                                     (kPanelLevelMask << kCornerPanelShift[2]) |
                                     (kPanelLevelMask << kCornerPanelShift[3]);

// Sparks: the side sparks sit by the rear right wheel.
constexpr int kSparkWheel = 2;
// Indexed by spark part index: 0 left scrape, 1 right scrape, 2 hanging.
constexpr std::array<std::uint32_t, 3> kSparkBits = {kLeftScrapeBit, kRightScrapeBit, kHangingBit};
constexpr float kSideSparkSpeed = 5.0f;
constexpr float kRearSparkSpeed = 3.0f;
constexpr float kSparkSideOffset = 0.6f;
constexpr float kRearSparkBack = 2.0f;
constexpr float kRolledSparkHeight = 2.0f;
// Spark frame in part.value: -1 idle. While shown it climbs -1, 0, 1, 2, then picks randomly from
// 2..5 each frame. When hidden, anything above 3 drops to 3 and then counts down to -1. Frames
// 0..5 are the SPARK textures.
constexpr std::int32_t kSparkIdle = -1;
constexpr std::int32_t kSparkRandomFrom = 2;
constexpr float kSparkRandomSpan = 4.0f;
constexpr std::int32_t kSparkLastFrame = 5;
constexpr std::int32_t kSparkFadeFrame = 3;

// Shadow.
constexpr int kShadowTexture = 6;
// If the left and right contact heights differ by more than 8, the car casts no shadow.
constexpr float kShadowMaxStep = 8.0f;
// Transparency is twice the summed wheel drop, clamped to 20..255. Example: drops summing 10 give
// 20, and 50 give 100. The 1000 cap keeps the int conversion in range.
constexpr float kShadowHeightScale = 8.0f;
constexpr int kShadowMinTransparency = 20;
constexpr int kShadowMaxTransparency = 255;
// Depth scale for the viewed car's shadow.
constexpr float kViewedShadowDepth = 1.1f;
// No per-model depth table is known: the quad lies on the contacts.
constexpr float kShadowDepth = 0.0f;
// Corners round the quad: front left, front right, rear right, rear left.
constexpr std::array<int, 4> kShadowCorners = {1, 0, 2, 3};

// Blast.
constexpr std::int32_t kBlastFrameMs = 40;
constexpr std::int32_t kBlastWreckFrame = 7;
constexpr std::int32_t kBlastFirstShown = 2;
constexpr std::int32_t kBlastEnd = 16;

// Per car instance slot, the reflection state last given to SetCarEnvMaps, so the maps change only
// when the state does.
std::array<std::uint8_t, kCarInstanceSlots> gLastReflection;

// Zeroed record returned for slots outside 0..kCarSlots-1.
const CarState kNoCarState{};

void EndPart(CarPart& part)
{
    if (part.instance >= 0) {
        HideInstance(part.instance, kHideSelf);
    }
    // Cleared record: no object (-1), no value, no callback, so the record no longer refers to the
    // hidden object.
    part = CarPart{nullptr, -1, -1, 0, 0, 0, nullptr};
}

std::int16_t SlotOf(const CarPart& part)
{
    return static_cast<std::int16_t>(part.slot);
}

bool Wrecked(const CarView& view)
{
    return (view.state_bits & kWreckedBit) != 0;
}

// Dims only when the faded bit is set and the car is either the viewed one or racing; otherwise
// kOpaque.
std::int32_t FadeFor(std::int16_t slot, std::int32_t faded)
{
    const bool racing = PartCarState(slot).place_state == kRacing;
    const bool dim =
        (gCarView[slot].state_bits & kFadedBit) != 0 && (slot == gViewedSlot || racing);
    return dim ? faded : kOpaque;
}

void ShowObject(std::int32_t instance, bool show)
{
    if (instance < 0) {
        return;
    }
    // ShowPart takes a part record, so a temporary one carrying only the instance stands in for an
    // object outside the part records.
    CarPart probe{nullptr, -1, instance, 0, 0, 0, nullptr};
    ShowPart(probe, show);
}

float WheelAngle(const CarPart& part)
{
    // The high 32 bits of data hold the wheel angle's float bit for bit; the low half keeps the
    // part index read by PartIndex.
    return std::bit_cast<float>(static_cast<std::uint32_t>(part.data >> 32));
}

void SetWheelAngle(CarPart& part, float angle)
{
    // Only the high half is rewritten, so the part index in the low byte survives.
    part.data = (part.data & 0xFFFFFFFFu) |
                (static_cast<std::uint64_t>(std::bit_cast<std::uint32_t>(angle)) << 32);
}

int PartIndex(const CarPart& part)
{
    return static_cast<int>(part.data & 0xFF);
}

void PlaceObject(std::int32_t instance, const Vec3& position, const float* rotation)
{
    const float p[3] = {position.x, position.y, position.z};
    SetObjectTransform(instance, p, rotation);
}

// Runs once per wheel callback of the viewed car, so the decay applies up to four times a frame;
// CockpitEye reads the result.
void UpdateBodyBounce(const CarView& view, std::int16_t surface)
{
    float g = 0.0f;
    if (surface == kSurfaceInAir) {
        g = kAirBounce * gBodyBounce;
    } else {
        g = std::min(kMaxBounce, view.speedo / kBounceSpeed) * (RandomFloat(2.0f) - 1.0f);
        if (surface != kRoughClass) {
            g *= kSmoothBounce;
        }
    }
    gBodyBounce = std::max(kBounceKeep * gBodyBounce + g, kBounceFloor);
}

} // namespace

const CarState& PartCarState(std::int16_t slot)
{
    // Out-of-range slots read the zeroed record rather than indexing past gCarState.
    return slot >= 0 && slot < kCarSlots ? gCarState[slot] : kNoCarState;
}

bool ViewedInModes(std::int16_t slot, int first, int last)
{
    // Both bounds are inclusive: kBumperView..kCockpitView covers both inside views.
    return slot == gViewedSlot && gCameraMode >= first && gCameraMode <= last;
}

std::uint32_t DamageBits(const CarView& view)
{
    // With damage display off every panel uses variant 0 and the cockpit index 0.
    return gShowDamage != 0 ? view.state_bits : 0;
}

int PanelVariant(std::uint32_t bits, int panel)
{
    // Example: bits 3 at the panel's shift read as variant 2, bits 1 as variant 1.
    const auto v = static_cast<int>((bits >> kPanelShift[static_cast<std::size_t>(panel)]) & 3);
    return std::min(v, kTopVariant);
}

int CockpitIndex(std::uint32_t bits)
{
    const auto i = static_cast<int>((bits >> kCockpitShift) & 6);
    return std::min(i, kTopCockpit);
}

void SetModelIfChanged(std::int32_t instance, ObjectHandle model)
{
    // Negative instances are skipped, and the handle is set only when it differs from the current
    // one.
    if (instance >= 0 && GetWorldObject(instance).handle != model) {
        SetObjectHandle(instance, model);
    }
}

void ResetCarReflections()
{
    gLastReflection.fill(kNoReflection);
}

// The body hides only in bumper view. A wrecked car keeps its current body and cockpit models;
// otherwise the cockpit object is shown only in cockpit view, its model being the right cockpit
// base plus CockpitIndex.
void BodyPartCallback(CarPart& part, int alive)
{
    if (alive == 0) {
        EndPart(part);
        return;
    }
    const std::int16_t slot = SlotOf(part);
    const CarView& view = gCarView[slot];
    ShowPart(part, !ViewedInModes(slot, kBumperView, kBumperView));
    if (!Wrecked(view)) {
        SetModelIfChanged(part.instance, GetBodyModel(slot, 0));
        const std::int32_t cockpit = gCarInstances[slot][kInstCockpit];
        SetModelIfChanged(cockpit, ModelHandle(slot * kCarModelParts + kPartCockpitRight +
                                               CockpitIndex(DamageBits(view))));
        ShowObject(cockpit, ViewedInModes(slot, kCockpitView, kCockpitView));
    }
    SetPartFade(part, true, FadeFor(slot, kBodyFade));
}

void PanelPartCallback(CarPart& part, int alive)
{
    if (alive == 0) {
        EndPart(part);
        return;
    }
    const std::int16_t slot = SlotOf(part);
    const CarView& view = gCarView[slot];
    const int panel = PartIndex(part);
    // Model index is slot * kCarModelParts + kPartPanels + 3 * panel + variant. Example: panel 2
    // at variant 1 is 7 past the panel base.
    SetModelIfChanged(part.instance, ModelHandle(slot * kCarModelParts + kPartPanels + 3 * panel +
                                                 PanelVariant(DamageBits(view), panel)));
    // Panels hide in both inside views and once the car is wrecked.
    ShowPart(part, !ViewedInModes(slot, kBumperView, kCockpitView) && !Wrecked(view));
    SetPartFade(part, true, FadeFor(slot, kPanelFade));
}

void DetailPartCallback(CarPart& part, int alive)
{
    if (alive == 0) {
        EndPart(part);
        return;
    }
    const std::int16_t slot = SlotOf(part);
    const CarView& view = gCarView[slot];
    ShowPart(part, !ViewedInModes(slot, kBumperView, kCockpitView) && !Wrecked(view));
    const std::uint8_t state = view.road_flags_top;
    std::uint8_t& last = gLastReflection[static_cast<std::size_t>(slot)];
    // Environment maps change only when road_flags_top changes. A state other than 0..2 is
    // recorded but sets no maps.
    if (state != last) {
        if (state == 1) {
            SetCarEnvMaps(slot, kTunnel2Wheel, kTunnel2Body, kTunnelScale);
        } else if (state == 2) {
            SetCarEnvMaps(slot, kTunnelWheel, kTunnelBody, kTunnelScale);
        } else if (state == 0) {
            SetCarEnvMaps(slot, gTrackIndex == kAltCloudTrack ? kCloudWheelAlt : kCloudWheel,
                          kCloudBody, kCloudScale);
        }
        last = state;
    }
    SetPartFade(part, true, FadeFor(slot, kBodyFade));
}

void WheelPartCallback(CarPart& part, int alive)
{
    if (alive == 0) {
        EndPart(part);
        return;
    }
    const std::int16_t slot = SlotOf(part);
    const CarView& view = gCarView[slot];
    const CarState& car = PartCarState(slot);
    const int i = PartIndex(part);
    const bool odd = (i & 1) != 0;
    ShowPart(part, !ViewedInModes(slot, kBumperView, kBumperView) && !Wrecked(view));

    // Spin below 0.015 in magnitude counts as still, which also keeps it off the blur model.
    float s = view.wheel_spin[i];
    if (std::fabs(s) < kStillSpin) {
        s = 0.0f;
    }
    // Elapsed time is read from the old stamp before the stamp is renewed, so each frame adds only
    // its own interval to the angle.
    const auto elapsed = static_cast<float>(GameClockSince(part.stamp));
    part.stamp = GameClockLow();
    // Angle advances by spin times elapsed ms over 1000, with the sign flipped for even wheels,
    // which are also turned half round about Y below.
    const float angle = WheelAngle(part) + elapsed * s / (odd ? kMsPerSecond : -kMsPerSecond);
    SetWheelAngle(part, angle);

    float rotation[9];
    std::copy(std::begin(kIdentityMatrix), std::end(kIdentityMatrix), rotation);
    // Only wheels 0 and 1 steer; odd wheels take the opposite steer sign to match their unturned
    // frame.
    if (i < 2) {
        RotateMatrixY(odd ? -car.steer_angle : car.steer_angle, rotation);
    }
    if (!odd) {
        RotateMatrixY(std::numbers::pi_v<float>, rotation);
    }
    RotateMatrixX(angle, rotation);
    SetModelIfChanged(part.instance, ModelHandle(slot * kCarModelParts +
                                                 (s >= kBlurSpin ? kPartWheelBlur : kPartWheel)));

    float h = car.susp_comp[i];
    if (car.surface_class[i] == kRoughClass) {
        h += RandomFloat(std::min(view.speedo / kRoughJolt, kMaxRoughJolt));
    }
    h = std::clamp(h, 0.0f, kMaxWheelLift);
    const Vec3& offset = view.wheel_offset[i];
    // Axes are swapped into render order: x from offset.y, z from offset.x, and height is the lift
    // plus radius minus offset.z.
    PlaceObject(part.instance, {offset.y, h + car.wheels[i].radius - offset.z, offset.x}, rotation);
    if (slot == gViewedSlot) {
        UpdateBodyBounce(view, car.surface_class[i]);
    }
    SetPartFade(part, true, FadeFor(slot, kBodyFade));
}

void BrakePartCallback(CarPart& part, int alive)
{
    if (alive == 0) {
        EndPart(part);
        return;
    }
    const std::int16_t slot = SlotOf(part);
    // The mask test passes only with the brake bit set and the wreck bit and both rear panels'
    // damage bits clear; lights are also off after time is up and in the inside views.
    const bool lit = (gCarView[slot].state_bits & kBrakeMask) == kBrakeBit && gTimeUp == 0 &&
                     !ViewedInModes(slot, kBumperView, kCockpitView);
    ShowPart(part, lit);
}

void SparkPartCallback(CarPart& part, int alive)
{
    // Visibility and position are worked out even when alive is 0, because the frame logic below
    // still runs to end the spark.
    const std::int16_t slot = SlotOf(part);
    const CarView& view = gCarView[slot];
    const CarState& car = PartCarState(slot);
    const int k = PartIndex(part);
    const Vec3& offset = view.wheel_offset[kSparkWheel];
    const float radius = car.wheels[kSparkWheel].radius;
    const bool active = (view.state_bits & kSparkBits[static_cast<std::size_t>(k)]) != 0;
    bool shown = false;
    Vec3 position{};
    // Side sparks sit 0.6 left or right of the rear right wheel at twice its radius, and need
    // speed above 5 and their scrape bit.
    if (k < 2) {
        shown = view.speedo > kSideSparkSpeed && active;
        const float side = k == 0 ? -kSparkSideOffset : kSparkSideOffset;
        position = {offset.y + side, 2.0f * radius - offset.z, offset.x};
    } else if (car.rolled == 0) {
        shown = view.speedo > kRearSparkSpeed && active;
        position = {0.0f, radius - offset.z, offset.x - kRearSparkBack};
    } else {
        shown = view.speedo > kRearSparkSpeed;
        position = {0.0f, kRolledSparkHeight - offset.z, offset.x - kRearSparkBack};
    }
    // Ending forces frame -1, so the spark is hidden and its record cleared below.
    if (alive == 0) {
        shown = false;
        part.value = kSparkIdle;
    }
    std::int32_t& frame = part.value;
    if (shown) {
        if (frame < kSparkRandomFrom) {
            ++frame;
        } else {
            frame = std::min(kSparkRandomFrom +
                                 static_cast<std::int32_t>(RandomFloat(kSparkRandomSpan)),
                             kSparkLastFrame);
        }
    } else if (frame > kSparkFadeFrame) {
        frame = kSparkFadeFrame;
    } else if (frame > kSparkIdle) {
        --frame;
    }
    if (frame == kSparkIdle) {
        if (part.instance >= 0) {
            HideInstance(part.instance, kHideSelf);
        }
        if (alive == 0) {
            EndPart(part);
        }
        return;
    }
    float rotation[9];
    // The spark faces along the car's velocity converted to render axes.
    BasisFromDirection(SimToRender(view.vel_body), rotation);
    PlaceObject(part.instance, position, rotation);
    ShowPart(part, true);
    SetObjectTextureOverride(part.instance, GetHandleIndex(gEffectTextures[frame]));
}

void InstallShadow(std::int16_t slot)
{
    if (slot < 0 || slot >= kCarSlots) {
        return;
    }
    // The quad starts with all corners at zero and hidden; ShadowPartCallback fills and shows it.
    const float corners[12] = {};
    // Without its texture (missing from the data) the car casts no shadow.
    const ObjectHandle texture = gEffectTextures[kShadowTexture];
    const std::int32_t poly =
        texture == 0 ? -1 : AddPolyInstance(4, texture, corners, 0, kShadowMaxTransparency);
    CarPart& part = gCarView[slot].parts[kPartRecShadow];
    // The poly index is kept in the record's value field, where ShadowPartCallback reads it.
    part = CarPart{nullptr,           poly, -1, static_cast<std::uint16_t>(slot), 0, GameClockLow(),
                   ShadowPartCallback};
    if (poly < 0) {
        // Without a poly there is no callback, so ShadowPartCallback never indexes the poly list
        // with -1.
        part.callback = nullptr;
        return;
    }
    HidePolyInstance(poly);
}

void ShadowPartCallback(CarPart& part, int alive)
{
    // Ending removes the poly instead of hiding an object, since the shadow has no world object.
    const std::int32_t poly = part.value;
    if (alive == 0) {
        if (poly >= 0) {
            RemovePolyInstance(poly);
        }
        part = CarPart{nullptr, -1, -1, 0, 0, 0, nullptr};
        return;
    }
    const std::int16_t slot = SlotOf(part);
    const CarView& view = gCarView[slot];
    const CarState& car = gCarState[slot];
    // Per wheel how far it hangs above the road, and the road's height under it
    // (simulation z grows downward).
    float heights = 0.0f;
    std::array<Vec3, 4> contacts{};
    for (int i = 0; i < 4; ++i) {
        const float drop = std::max(car.wheel_drop[i], 0.0f);
        heights += drop;
        // Contact point is the wheel's position pushed down by its radius plus drop.
        contacts[static_cast<std::size_t>(i)] =
            view.wheel_world_sim[i] + Vec3{0.0f, 0.0f, car.wheels[i].radius + drop};
    }
    // Wheels 0 and 2 form the right side and 1 and 3 the left; their mean heights decide whether
    // the road is level enough.
    const float rightZ = (contacts[0].z + contacts[2].z) * 0.5f;
    const float leftZ = (contacts[1].z + contacts[3].z) * 0.5f;
    const bool shown = std::fabs(leftZ - rightZ) <= kShadowMaxStep && car.place_state == kRacing &&
                       car.rolled == 0 && !ViewedInModes(slot, kBumperView, kCockpitView);
    PolyInstance& record = gPolyInstanceList.records[static_cast<std::size_t>(poly)];
    if (!shown) {
        // Hiding and showing happen only on a change of the hidden flag, not every frame.
        if (record.hidden == 0) {
            HidePolyInstance(poly);
        }
        return;
    }
    const float depth = kShadowDepth * (slot == gViewedSlot ? kViewedShadowDepth : 1.0f);
    float points[12];
    for (std::size_t c = 0; c < 4; ++c) {
        // kShadowCorners reorders the four wheels so the quad's corners run round its edge rather
        // than across it.
        const Vec3 p = SimToRender(contacts[static_cast<std::size_t>(kShadowCorners[c])]);
        points[3 * c] = p.x;
        points[3 * c + 1] = p.y - depth;
        points[3 * c + 2] = p.z;
    }
    const int transparency =
        std::clamp(static_cast<int>(std::min(heights * 0.25f * kShadowHeightScale, 1000.0f)),
                   kShadowMinTransparency, kShadowMaxTransparency);
    SetPolyInstance(poly, 0, kNoObjectHandle, points, -1, static_cast<std::uint16_t>(transparency));
    if (record.hidden != 0) {
        ShowPolyInstance(poly);
    }
}

void BlastPartCallback(CarPart& part, int alive)
{
    if (alive == 0) {
        EndPart(part);
        return;
    }
    const std::int16_t slot = SlotOf(part);
    // Target frame is elapsed ms / 40, capped at 16. Example: 130 ms gives 3.
    const std::int32_t target = std::min(GameClockSince(part.stamp) / kBlastFrameMs, kBlastEnd);
    // Frames advance one at a time, so a slow frame cannot skip frame 7's wreck switch or the end
    // at 16.
    while (part.value < target) {
        ++part.value;
        if (part.value == kBlastWreckFrame) {
            UpdateCarVisual(slot, kWreckKind, true);
        }
        if (part.value >= kBlastFirstShown && part.value < kBlastEnd) {
            // Frames 2..15 use blast models 1..14 past kModelCarBlast; frame 1 shows nothing.
            SetModelIfChanged(part.instance, ModelHandle(kModelCarBlast + part.value - 1));
            ShowPart(part, true);
        }
        if (part.value == kBlastEnd) {
            EndPart(part);
            return;
        }
    }
}

} // namespace cvn
