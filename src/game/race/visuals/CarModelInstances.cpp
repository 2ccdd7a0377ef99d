/*
 * Builds and maintains the world objects of each car slot and the finish-line list.
 * CreateCarInstances fills a slot's row of gCarInstances with a body object and its child objects.
 * InstallCarPartCallbacks then binds those ids into the twenty part records of gCarView, so it
 * must run after the objects exist. RunCarPartCallbacks drives the records every frame, and
 * HideCar or ReleaseCarParts ends them. UpdateCarVisual picks models from the car's damage bits,
 * view and kind, and records the body id that HideCar and SetCarBodyTransform need. Finish objects
 * collect in a fixed list until ApplyFinishTexture uses and empties it.
 */
#include "game/race/visuals/CarModelInstances.h"

#include "core/GameClock.h"
#include "core/GameMatrix.h"
#include "core/GameShared.h"
#include "core/GameTimer.h"
#include "game/race/items/WorldItems.h"
#include "game/race/records/CarState.h"
#include "game/race/records/RaceState.h"
#include "game/race/sound/GameSoundDriver.h"
#include "game/race/visuals/CarParts.h"
#include "game/race/visuals/EffectTextures.h"
#include "game/race/visuals/GameCameras.h"
#include "game/race/visuals/SkidMarks.h"
#include "game/race/visuals/TyreSmoke.h"
#include "scene/Instances.h"
#include "scene/SceneLookups.h"
#include "scene/WorldObjects.h"

#include <algorithm>
#include <array>
#include <iterator>

#include <spdlog/spdlog.h>

namespace cvn {
namespace {

// Flags of the body, cockpit and panels in a race; kSelectFlags replaces them outside one.
constexpr std::uint32_t kRaceFlags = 0x208000;
constexpr std::uint32_t kSelectFlags = kObjectLateByLod;
constexpr std::uint32_t kDetailFlags = kObjectReflection1;
constexpr std::uint32_t kPuffFlags = kObjectFaceCamera | kObjectLateByLod;
constexpr float kBrakeSortBias = -1.0f;
// Written to road_flags_top outside a race; SetCarEnvMaps compares against it to pick the panels'
// reflection bits.
constexpr std::uint8_t kSelectReflection = 2;
constexpr int kTunnelWheelEnv = 37;
constexpr int kTunnelBodyEnv = 36;
constexpr float kStartEnvScale = 2.0f;
constexpr std::uint32_t kPanelReflection = kObjectReflection2;
// Mask ANDed into a panel's flags when road_flags_top is kSelectReflection; otherwise
// kPanelReflection is ORed in.
constexpr std::uint32_t kPanelReflectionOff = 0xE01FFFFF;
constexpr int kPanelCount = 5;
// Spark objects exist only in a race and fill part records kPartRecSparks..+2, just before the
// wheel records at 5.
constexpr int kSparks = 3;

// Dark smoke from a damaged body; per wheel the smoke bit, the frame of four
// that spawns a short-lived puff, and the skid bit.
constexpr std::array<std::uint64_t, kWheelCount> kShortLifeFrame = {2, 0, 3, 1};
// A wheel on this surface class spawns particles even without its smoke bit.
constexpr std::int16_t kSplashClass = 2;
// Wheel index one past the four wheels, passed to SpawnTyreParticles for the body's smoke.
constexpr int kBodyWheel = 4;

// Finish objects past this count are dropped, with one warning until ClearFinishObjects.
constexpr int kFinishListSize = 12;

// One finish-line entry: the model and the face selector that ApplyFinishTexture passes to
// SetModelFaceTexture.
struct FinishObject
{
    ObjectHandle model;
    std::int16_t selector;
};

// Filled from index 0 up to gFinishCount; entries past it are stale.
std::array<FinishObject, kFinishListSize> gFinishObjects;
int gFinishCount = 0;
bool gFinishOverflowLogged = false;

// Bounds for rows of gCarInstances and gCarView; code that reads gCarState also checks kCarSlots.
bool ValidSlot(std::int16_t slot)
{
    return slot >= 0 && slot < kCarInstanceSlots;
}

// The model goes through ModelHandle, so a table index outside the table creates the object with
// handle 0.
std::int32_t CreateAtOrigin(int model, std::int32_t parent, std::uint32_t flags)
{
    return CreateInstance(ModelHandle(model), kOrigin, kIdentityMatrix, parent, flags);
}

// An out-of-range index takes the nearest end of gEffectTextures instead of reading past it.
ObjectHandle EffectTexture(int index)
{
    return gEffectTextures[std::clamp(index, 0, kEffectTextureCount - 1)];
}

// Ids of -1 (never created) are skipped.
void HideOne(std::int32_t instance)
{
    if (instance >= 0) {
        HideInstance(instance, kHideSelf);
    }
}

// A part record bound to an object and a callback.
void BindPart(CarPart& part, std::int16_t slot, std::int32_t instance, std::uint64_t data,
              EffectCallback callback)
{
    // Stamped with GameClockLow at bind time; data carries the panel, wheel or spark index for the
    // callback.
    part = CarPart{nullptr,        -1,      instance, static_cast<std::uint16_t>(slot), data,
                   GameClockLow(), callback};
}

// Every part ended: through its callback, or hidden when it has none.
void EndParts(std::int16_t slot)
{
    // A callback gets 0 here and 1 from RunCarPartCallbacks. Records without a callback are
    // hidden, and their instance is set to -1 so a second call skips them.
    for (CarPart& part : gCarView[slot].parts) {
        if (part.callback != nullptr) {
            part.callback(part, 0);
        } else if (part.instance >= 0) {
            HideInstance(part.instance, kHideSelf);
            part.instance = -1;
        }
    }
}

} // namespace

// -1 marks a missing object, except [kInstPuffIndex], which is a counter.
std::int32_t gCarInstances[kCarInstanceSlots][kCarInstanceCount];
float gBodyBounce = 0.0f;

namespace {

// No car has objects before the first load clears the table.
const bool gNoInstancesYet = [] {
    // Same fill as ClearCarInstances, run during static initialisation. The puff index starts at 0
    // because it is a position in the puff range, not an object id.
    for (auto& car : gCarInstances) {
        std::fill(std::begin(car), std::end(car), -1);
        car[kInstPuffIndex] = 0;
    }
    return true;
}();

} // namespace

// Also clears every part record and the body bounce, and resets reflections, so a new load starts
// with no bound parts.
void ClearCarInstances()
{
    for (auto& car : gCarInstances) {
        std::fill(std::begin(car), std::end(car), -1);
        car[kInstPuffIndex] = 0;
    }
    for (CarView& view : gCarView) {
        for (CarPart& part : view.parts) {
            part = CarPart{nullptr, -1, -1, 0, 0, 0, nullptr};
        }
    }
    gBodyBounce = 0.0f;
    ResetCarReflections();
}

// The car's models start at slot × 29; for slot 3, base 87 gives the body model 87, the cockpit 96
// and the panels 101, 104, 107, 110 and 113. All four wheels share one model, base + kPartWheel.
// Outside a race the car takes the select reflection and select flags, and no sparks are created.
void CreateCarInstances(std::int16_t slot, bool race)
{
    if (!ValidSlot(slot)) {
        return;
    }
    std::int32_t* ids = gCarInstances[slot];
    const int base = slot * kCarModelParts;
    std::uint32_t flags = kRaceFlags;
    if (!race) {
        gCarView[slot].road_flags_top = kSelectReflection;
        SetRoadReverb(kSelectReflection);
        flags = kSelectFlags;
    }
    const std::int32_t body = CreateAtOrigin(base + kPartFrame, -1, flags);
    ids[kInstBody] = body;
    ids[kInstCockpit] = CreateAtOrigin(base + kPartCockpitRight, body, flags);
    for (int i = 0; i < kWheelCount; ++i) {
        ids[kInstWheelDetails + i] =
            CreateAtOrigin(base + kPartWheelDetail + i, body, kDetailFlags);
    }
    for (int n = 0; n < kPanelCount; ++n) {
        ids[kInstPanels + n] = CreateAtOrigin(base + kPartPanels + 3 * n, body, flags);
    }
    for (int i = 0; i < kWheelCount; ++i) {
        ids[kInstWheels + i] = CreateAtOrigin(base + kPartWheel, body, kObjectLateByLod);
    }
    ids[kInstBrakes] = CreateAtOrigin(base + kPartBrakes, body, kObjectLateByLod);
    SetObjectSortBias(ids[kInstBrakes], kBrakeSortBias);
    // Tunnel environment maps at scale 2 right after creation; SetCarEnvMaps can change them
    // later.
    SetCarEnvMaps(slot, kTunnelWheelEnv, kTunnelBodyEnv, kStartEnvScale);
    if (race) {
        for (int k = 0; k < kSparks; ++k) {
            ids[kInstSparks + k] = CreateAtOrigin(kModelSpark, body, kObjectLateByLod);
        }
    }
}

// Objects with id -1 are skipped. Each index goes through EffectTexture, so an out-of-range index
// uses the nearest table entry.
void SetCarEnvMaps(std::int16_t slot, int wheelEnv, int bodyEnv, float scale)
{
    if (!ValidSlot(slot)) {
        return;
    }
    const std::int32_t* ids = gCarInstances[slot];
    const ObjectHandle body = EffectTexture(bodyEnv);
    const ObjectHandle wheel = EffectTexture(wheelEnv);
    for (const int k : {kInstBody, kInstCockpit}) {
        if (ids[k] >= 0) {
            SetObjectEnvMap(ids[k], body, scale);
        }
    }
    // Reads the road_flags_top value set by CreateCarInstances outside a race. It decides whether
    // the panels lose their reflection bits (mask) or gain kPanelReflection.
    const bool secondShading = gCarView[slot].road_flags_top == kSelectReflection;
    for (int n = 0; n < kPanelCount; ++n) {
        const std::int32_t id = ids[kInstPanels + n];
        if (id < 0) {
            continue;
        }
        SetObjectEnvMap(id, body, scale);
        const std::uint32_t flags = GetObjectFlags(id);
        SetObjectFlags(id, secondShading ? flags & kPanelReflectionOff : flags | kPanelReflection);
    }
    for (int i = 0; i < kWheelCount; ++i) {
        if (ids[kInstWheelDetails + i] >= 0) {
            SetObjectEnvMap(ids[kInstWheelDetails + i], wheel, scale);
        }
    }
}

// Two passes over the live cars: every car first gets its objects and part callbacks, then its
// shadow, puffs and blast. The 48 puffs are roots (parent -1), so hiding the body tree in HideCar
// leaves them alone. They start hidden, with the puff counter at 0.
void InitCarVisuals()
{
    for (std::int16_t slot = 0; slot < kCarSlots; ++slot) {
        if (gCarState[slot].live != 0) {
            CreateCarInstances(slot, true);
            InstallCarPartCallbacks(slot);
        }
    }
    for (std::int16_t slot = 0; slot < kCarSlots; ++slot) {
        if (gCarState[slot].live == 0) {
            continue;
        }
        InstallShadow(slot);
        std::int32_t* ids = gCarInstances[slot];
        for (int k = 0; k < kPuffCount; ++k) {
            ids[kInstPuffs + k] = CreateAtOrigin(kModelSmoke, -1, kPuffFlags);
            HideInstance(ids[kInstPuffs + k], kHideSelf);
        }
        ids[kInstPuffIndex] = 0;
        // The blast is a child of the body and starts hidden until StartCarFlash shows it.
        ids[kInstBlast] = CreateAtOrigin(kModelCarBlast, ids[kInstBody], kObjectLateByLod);
        HideInstance(ids[kInstBlast], kHideSelf);
        gCarView[slot].solid = 1;
    }
}

// A wreck kind always gives the hulk model. The viewed car with camera mode below 3 gets a cockpit
// model: base + 8 + CockpitIndex, so index 2 gives base + 10 (H1_L). Any other car gets its frame.
ObjectHandle GetBodyModel(std::int16_t slot, std::int16_t kind)
{
    if (kind == kWreckKind) {
        return ModelHandle(kModelHulk);
    }
    const int base = slot * kCarModelParts;
    if (slot == gViewedSlot && gCameraMode < 3) {
        return ModelHandle(base + kPartCockpitLeft + CockpitIndex(DamageBits(gCarView[slot])));
    }
    return ModelHandle(base + kPartFrame);
}

// In a race the slot must also be below kCarSlots and have a valid pose. Outside a race the damage
// bits count as 0, so every panel takes variant 0.
void UpdateCarVisual(std::int16_t slot, std::int16_t kind, bool race)
{
    if (!ValidSlot(slot) || (race && (slot >= kCarSlots || gCarView[slot].pose_valid == 0))) {
        return;
    }
    const std::int32_t* ids = gCarInstances[slot];
    if (ids[kInstBody] < 0) {
        return;
    }
    CarView& view = gCarView[slot];
    const std::uint32_t s = race ? DamageBits(view) : 0;
    const int base = slot * kCarModelParts;
    SetModelIfChanged(ids[kInstBody], GetBodyModel(slot, kind));
    // HideCar, ReleaseCarParts and SetCarBodyTransform do nothing until this id is recorded.
    view.body_object = ids[kInstBody];
    if (race && ids[kInstBlast] >= 0) {
        SetModelIfChanged(ids[kInstBlast], ModelHandle(kModelCarBlast));
    }
    SetModelIfChanged(ids[kInstBrakes], ModelHandle(base + kPartBrakes));
    SetModelIfChanged(ids[kInstCockpit], ModelHandle(base + kPartCockpitRight));
    for (int i = 0; i < kWheelCount; ++i) {
        SetModelIfChanged(ids[kInstWheels + i], ModelHandle(base + kPartWheel));
        SetModelIfChanged(ids[kInstWheelDetails + i], ModelHandle(base + kPartWheelDetail + i));
    }
    for (int n = 0; n < kPanelCount; ++n) {
        // Panel n uses base + 14 + 3n + variant; panel 2 with variant 1 gives base + 21, "D1_RR1".
        SetModelIfChanged(ids[kInstPanels + n],
                          ModelHandle(base + kPartPanels + 3 * n + PanelVariant(s, n)));
    }
    // Shows the whole tree, then hides brakes and cockpit again. Outside a race that is the final
    // state.
    ShowInstance(ids[kInstBody], kShowSelfAndBelow);
    HideOne(ids[kInstBrakes]);
    HideOne(ids[kInstCockpit]);
    if (!race) {
        return;
    }
    HideOne(ids[kInstBlast]);
    for (int k = 0; k < kSparks; ++k) {
        HideOne(ids[kInstSparks + k]);
    }
    // A wreck, or a car for which ViewedInModes holds, also loses its brakes, wheels, details and
    // panels.
    if (kind == kWreckKind || ViewedInModes(slot, 1, kCockpitView)) {
        HideOne(ids[kInstBrakes]);
        for (int i = 0; i < kWheelCount; ++i) {
            HideOne(ids[kInstWheels + i]);
            HideOne(ids[kInstWheelDetails + i]);
        }
        for (int n = 0; n < kPanelCount; ++n) {
            HideOne(ids[kInstPanels + n]);
        }
    }
    CarState& car = gCarState[slot];
    // The wreck bit is set in both the car and the view. The first later call with another kind
    // clears it together with the damage bits, so damage and wreck state restart together.
    if (kind == kWreckKind) {
        HideOne(ids[kInstCockpit]);
        car.state_bits |= kWreckedBit;
        view.state_bits |= kWreckedBit;
    } else if ((view.state_bits & kWreckedBit) != 0) {
        car.state_bits &= ~(kWreckedBit | kDamageBits);
        view.state_bits &= ~(kWreckedBit | kDamageBits);
    }
}

// Hides the body and every object below it, then ends the part records.
void HideCar(std::int16_t slot)
{
    if (!ValidSlot(slot) || gCarView[slot].body_object < 0) {
        return;
    }
    HideInstance(gCarView[slot].body_object, kHideSelfAndBelow);
    EndParts(slot);
}

// Same guard as HideCar, but the body stays as it is.
void ReleaseCarParts(std::int16_t slot)
{
    if (!ValidSlot(slot) || gCarView[slot].body_object < 0) {
        return;
    }
    EndParts(slot);
}

void SetCarPartVisible(std::int16_t slot, bool show)
{
    if (!ValidSlot(slot)) {
        return;
    }
    for (CarPart& part : gCarView[slot].parts) {
        if (part.instance >= 0) {
            ShowPart(part, show);
        }
    }
}

// Needs a race slot whose blast exists (from InitCarVisuals). Binds the blast record, clears its
// value after the bind, then shows the blast.
void StartCarFlash(std::int16_t slot)
{
    if (slot < 0 || slot >= kCarSlots || gCarInstances[slot][kInstBlast] < 0) {
        return;
    }
    const std::int32_t blast = gCarInstances[slot][kInstBlast];
    BindPart(gCarView[slot].parts[kPartRecBlast], slot, blast, 0, BlastPartCallback);
    gCarView[slot].parts[kPartRecBlast].value = 0;
    SetModelIfChanged(blast, ModelHandle(kModelCarBlast));
    ShowInstance(blast, kShowSelf);
}

// Binds records from the ids already in gCarInstances, so CreateCarInstances must come first. The
// blast record is bound by StartCarFlash and the shadow record by InstallShadow. Sparks are bound
// only outside demo races and for race slots.
void InstallCarPartCallbacks(std::int16_t slot)
{
    if (!ValidSlot(slot)) {
        return;
    }
    const std::int32_t* ids = gCarInstances[slot];
    CarPart* parts = gCarView[slot].parts;
    BindPart(parts[kPartRecBody], slot, ids[kInstBody], 0, BodyPartCallback);
    BindPart(parts[kPartRecBrakes], slot, ids[kInstBrakes], 0, BrakePartCallback);
    for (int n = 0; n < kPanelCount; ++n) {
        BindPart(parts[kPartRecPanels + n], slot, ids[kInstPanels + n],
                 static_cast<std::uint64_t>(n), PanelPartCallback);
    }
    for (int i = 0; i < kWheelCount; ++i) {
        BindPart(parts[kPartRecDetails + i], slot, ids[kInstWheelDetails + i],
                 static_cast<std::uint64_t>(i), DetailPartCallback);
        BindPart(parts[kPartRecWheels + i], slot, ids[kInstWheels + i],
                 static_cast<std::uint64_t>(i), WheelPartCallback);
    }
    if (gDemoRace == 0 && slot < kCarSlots) {
        for (int k = 0; k < kSparks; ++k) {
            BindPart(parts[kPartRecSparks + k], slot, ids[kInstSparks + k],
                     static_cast<std::uint64_t>(k), SparkPartCallback);
        }
    }
}

// Copies the position into the float triple SetObjectTransform takes.
void SetCarBodyTransform(std::int16_t slot, const Vec3& position, const float rotation[9])
{
    if (!ValidSlot(slot) || gCarView[slot].body_object < 0) {
        return;
    }
    const float p[3] = {position.x, position.y, position.z};
    SetObjectTransform(gCarView[slot].body_object, p, rotation);
}

// Every callback gets 1. Smoke and skid marks follow only for race slots, since they read
// gCarState.
void RunCarPartCallbacks(std::int16_t slot)
{
    if (!ValidSlot(slot)) {
        return;
    }
    for (CarPart& part : gCarView[slot].parts) {
        if (part.callback != nullptr) {
            part.callback(part, 1);
        }
    }
    if (slot >= kCarSlots) {
        return;
    }
    const CarView& view = gCarView[slot];
    const CarState& car = gCarState[slot];
    if ((view.state_bits & kBodySmokeBits) != 0) {
        SpawnTyreParticles(slot, kBodyWheel, false);
    }
    // A frame phase of 0..3. Each wheel passes false on one phase in four; on a counter of 14 the
    // phase is 2, so wheel 0 passes false and the others pass true.
    const std::uint64_t frame = gFrameCounter.load(std::memory_order_relaxed) & 3;
    for (int i = 0; i < kWheelCount; ++i) {
        if ((view.state_bits & kWheelSmokeBits[i]) != 0 || car.surface_class[i] == kSplashClass) {
            SpawnTyreParticles(slot, i, frame != kShortLifeFrame[i]);
        }
        // Called every frame with the current skid bit, so a cleared bit also reaches
        // UpdateSkidMark.
        UpdateSkidMark(slot, i, (view.state_bits & kWheelSkidBits[i]) != 0);
    }
}

// Compares the object's own hide flag to avoid redundant show or hide calls. Without an object it
// still returns show, so a callback can use the result either way.
bool ShowPart(CarPart& part, bool show)
{
    if (part.instance < 0) {
        return show;
    }
    const bool hidden = (GetObjectFlags(part.instance) & kObjectHideSelf) != 0;
    if (show && hidden) {
        ShowInstance(part.instance, kShowSelf);
    } else if (!show && !hidden) {
        HideInstance(part.instance, kHideSelf);
    }
    return show;
}

void SetPartFade(CarPart& part, bool useAlpha, std::int32_t alpha)
{
    if (part.instance < 0) {
        return;
    }
    // The alpha is clamped into 0..255, so 300 becomes 255 and -5 becomes 0. Without useAlpha the
    // object is fully opaque.
    const std::int32_t wanted = useAlpha ? std::clamp(alpha, 0, 255) : 255;
    if (GetWorldObject(part.instance).alpha != wanted) {
        SetObjectAlpha(part.instance, wanted);
    }
}

// After the list is full, further calls only log once; ClearFinishObjects allows the warning
// again.
void RegisterFinishObject(ObjectHandle model, std::int16_t selector)
{
    if (gFinishCount >= kFinishListSize) {
        if (!gFinishOverflowLogged) {
            spdlog::warn("Finish list full: a finish object past {:d} is not registered",
                         kFinishListSize);
            gFinishOverflowLogged = true;
        }
        return;
    }
    gFinishObjects[gFinishCount++] = {model, selector};
}

// The list is emptied whether or not the texture was found, so registered objects are used at most
// once.
void ApplyFinishTexture()
{
    ObjectHandle finish = 0;
    // Without the texture the faces keep theirs.
    const int count = FindTexture(kFinishTextureName, &finish) != nullptr ? gFinishCount : 0;
    for (int k = 0; k < count; ++k) {
        static_cast<void>(SetModelFaceTexture(gFinishObjects[k].model, 0,
                                              gFinishObjects[k].selector,
                                              static_cast<std::uint16_t>(GetHandleIndex(finish))));
    }
    gFinishCount = 0;
}

// Empties the list and allows the overflow warning to appear again.
void ClearFinishObjects()
{
    gFinishCount = 0;
    gFinishOverflowLogged = false;
}

int FinishObjectCount()
{
    return gFinishCount;
}

} // namespace cvn
