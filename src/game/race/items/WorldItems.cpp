/*
 * Keeps the track items in a fixed 300-slot array and up to 30 trigger groups. Each group is a
 * singly linked list through next, with a box, centre and radius that grow as items join. The
 * behaviour table adds items through AddWorldItem. Each frame, CheckWorldTriggers tests a car
 * against every group sphere and then its armed members, either running crowd and flag hits at
 * once or sending an object-hit message that returns through RunWorldItemCallback. Fog groups are
 * only measured for the viewed car, and the nearest one holding it becomes gFogZone.
 */
#include "game/race/items/WorldItems.h"

#include "core/GameMatrix.h"
#include "core/GameShared.h"
#include "game/race/items/WorldItemBehaviours.h"
#include "game/race/link/LinkMessages.h"
#include "game/race/records/RaceState.h"
#include "game/race/records/RenderAxes.h"
#include "game/race/visuals/CarModelInstances.h"
#include "scene/GpuAssetServices.h"
#include "scene/ObjectLoaderRegistry.h"
#include "scene/SceneLookups.h"
#include "scene/WorldObjects.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace cvn {
namespace {

// The record value holding the group's kind, read from the group's head item.
constexpr std::size_t kKindField = 6;
constexpr std::int16_t kCrowdKind = 6;
constexpr std::int16_t kFogKind = 9;
constexpr std::int16_t kFlagKind = 23;
constexpr float kFarAway = 9999999.0f;
// Added to every sphere radius as the car's own reach.
constexpr float kCarReach = 11.2f;
// Half sizes, in the car's local axes, of the box an item must fall inside: 3 across (y) and 7
// along (x).
constexpr float kNearAcross = 3.0f;
constexpr float kNearAlong = 7.0f;
constexpr std::int16_t kMeterModel = 454;
constexpr std::int16_t kWindowAModel = 477;
constexpr std::int16_t kWindowBModel = 484;
constexpr float kWindowReach = 1.0f / 3.0f;
constexpr std::size_t kFogValueField = 5;

WorldItemGroup EmptyGroup()
{
    return WorldItemGroup{0, 0.0f, kFarAway, {}, {}, {}, kNoWorldItem, kNoWorldItem};
}

// -1 marks no next item, instance, parameter, model or base. RefreshWorldItems skips items with no
// instance or model.
void ResetItem(WorldItem& item)
{
    item = WorldItem{};
    item.next = kNoWorldItem;
    item.instance = kNoWorldItem;
    item.parameter = -1;
    item.model = -1;
    item.base = -1;
}

std::int16_t GroupKind(const WorldItemGroup& group)
{
    // Reads the head item's record, so it is only valid for a group whose count is above 0.
    return gWorldItems[group.head].source.values[kKindField];
}

bool IsWindow(const WorldItem& item)
{
    return item.model == kWindowAModel || item.model == kWindowBModel ||
           item.base == kWindowAModel || item.base == kWindowBModel;
}

float Axis(const Vec3& v, int axis)
{
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}

void SetAxis(Vec3& v, int axis, float value)
{
    (axis == 0 ? v.x : axis == 1 ? v.y : v.z) = value;
}

} // namespace

WorldItem gWorldItems[kWorldItemCount];
int gWorldItemTotal = 0;
WorldItemGroup gWorldGroups[kWorldGroupCount];
int gWorldGroupTotal = 0;

// The track number is not used.
void InitWorldObjects(std::int16_t)
{
    SetWorldObjectCallbacks({WorldBehaviourTable(), kWorldBehaviourCount});
    ResetWorldItems();
}

void ResetWorldItems()
{
    gWorldItemTotal = 0;
    ClearFinishObjects();
    for (WorldItem& item : gWorldItems) {
        ResetItem(item);
    }
    std::fill(std::begin(gWorldGroups), std::end(gWorldGroups), EmptyGroup());
    gWorldGroupTotal = 0;
    gFogZone.reset();
}

int AddWorldItem(const SubObjectRecord& source, ObjectHandle handle, std::int32_t instance)
{
    if (gWorldItemTotal >= kWorldItemCount) {
        return kNoWorldItem;
    }
    // The slot stays taken even when the group number then proves invalid. That item keeps its
    // record and instance but joins no group.
    const int index = gWorldItemTotal++;
    WorldItem& item = gWorldItems[index];
    ResetItem(item);
    item.source = source;
    item.instance = instance;
    item.armed = 1;
    const WorldObject& object = GetWorldObject(instance);
    item.position =
        RenderToSim({object.transform[3][0], object.transform[3][1], object.transform[3][2]});
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            item.rotation[3 * r + c] = object.transform[r][c];
        }
    }
    // The sphere radius is twice the model radius. No model handle gives 0, so such an item is
    // reached only through the car's reach.
    const float radius =
        handle == 0 || handle == kNoObjectHandle ? 0.0f : 2.0f * GetObjectRadius(handle);
    item.radius = radius;

    const std::int16_t number = source.values[kGroupField];
    if (number < 0 || number >= kWorldGroupCount) {
        return kNoWorldItem;
    }
    gWorldGroupTotal = std::max(gWorldGroupTotal, number + 1);
    WorldItemGroup& group = gWorldGroups[number];
    // The first member sets the box to its own cube, and later members stretch it. The radius
    // keeps the largest half-extent on any one axis: radius-1 items at x 0 and x 10 give min -1,
    // max 11, centre 5 and radius 6.
    if (group.count == 0) {
        group.head = index;
        group.radius = radius;
        group.centre = item.position;
        group.min = item.position - Vec3{radius, radius, radius};
        group.max = item.position + Vec3{radius, radius, radius};
    } else {
        gWorldItems[group.tail].next = index;
        for (int axis = 0; axis < 3; ++axis) {
            const float p = Axis(item.position, axis);
            const float lo = std::min(Axis(group.min, axis), p - radius);
            const float hi = std::max(Axis(group.max, axis), p + radius);
            SetAxis(group.min, axis, lo);
            SetAxis(group.max, axis, hi);
            SetAxis(group.centre, axis, (lo + hi) * 0.5f);
            if (hi - lo > 2.0f * group.radius) {
                group.radius = (hi - lo) * 0.5f;
            }
        }
    }
    group.tail = index;
    ++group.count;
    return index;
}

void RefreshWorldItems()
{
    for (int i = 0; i < gWorldItemTotal; ++i) {
        WorldItem& item = gWorldItems[i];
        if (item.instance < 0 || item.model < 0) {
            continue;
        }
        SetObjectHandle(item.instance, ModelHandle(item.model));
        if (item.model == kMeterModel) {
            SetObjectFlags(item.instance, GetObjectFlags(item.instance) | kObjectFaceHeading);
        }
        // Flags with no running node start waving again.
        if (item.animation == FlagCallback &&
            !HasActiveEffectNode(FlagCallback, static_cast<std::uint16_t>(i))) {
            static_cast<void>(StartItemNode(i));
        }
    }
}

bool CarInSphere(std::int16_t slot, const Vec3& point, float radius)
{
    if (slot < 0 || slot >= kCarSlots || gCarView[slot].pose_valid == 0) {
        return false;
    }
    const Vec3 d = gCarView[slot].position_sim - point;
    const float reach = radius + kCarReach;
    // Compared squared: with an item radius of 2, the car must be within 13.2.
    return Dot(d, d) <= reach * reach;
}

bool IsPointNearCar(const WorldItem& item, std::int16_t slot)
{
    if (slot < 0 || slot >= kCarSlots) {
        return false;
    }
    const CarView& view = gCarView[slot];
    Vec3 local;
    // The item offset is rotated into the car's axes through the transposed orientation.
    TransposeTransform(local, item.position - view.position_sim, view.orient);
    return std::fabs(local.y) < kNearAcross && std::fabs(local.x) < kNearAlong;
}

void CheckWorldTriggers(std::int16_t slot)
{
    if (slot < 0 || slot >= kCarSlots) {
        return;
    }
    const bool viewed = slot == gViewedSlot;
    int nearestFog = kNoWorldItem;
    for (int g = 0; g < gWorldGroupTotal; ++g) {
        WorldItemGroup& group = gWorldGroups[g];
        if (group.count == 0) {
            continue;
        }
        const std::int16_t kind = GroupKind(group);
        // Fog groups never trigger. For the viewed car, the nearest fog group whose sphere holds
        // it is kept.
        if (kind == kFogKind && viewed) {
            const Vec3 d = gCarView[slot].position_sim - group.centre;
            group.distance = Dot(d, d);
            if (group.distance <= group.radius * group.radius &&
                (nearestFog == kNoWorldItem ||
                 group.distance < gWorldGroups[nearestFog].distance)) {
                nearestFog = g;
            }
            continue;
        }
        // The whole-group sphere test comes first, so members of far groups are never visited.
        if (!CarInSphere(slot, group.centre, group.radius)) {
            continue;
        }
        for (int k = group.head, n = 0; k != kNoWorldItem && n < kWorldItemCount;
             k = gWorldItems[k].next, ++n) {
            const WorldItem& item = gWorldItems[k];
            if (item.armed == 0) {
                continue;
            }
            // Crowd and flag members run their hit at once whenever the car is inside the group
            // sphere.
            if (kind == kCrowdKind || kind == kFlagKind) {
                if (item.hit != nullptr) {
                    item.hit(k, slot);
                }
                continue;
            }
            // Other members need the car inside the item sphere, and either the item inside the
            // car's 3 by 7 box or, for windows, the car within a third of the radius plus reach.
            // Only then does the message go out.
            if (CarInSphere(slot, item.position, item.radius) &&
                (IsPointNearCar(item, slot) ||
                 (IsWindow(item) &&
                  CarInSphere(slot, item.position, item.radius * kWindowReach)))) {
                static_cast<void>(SendObjectHit(static_cast<std::uint16_t>(k | kObjectHitItemBit),
                                                kObjectHitFlags, static_cast<std::uint32_t>(slot),
                                                0));
            }
        }
    }
    if (!viewed) {
        return;
    }
    // If no fog group holds the viewed car, the zone is cleared. Otherwise it takes the group
    // centre in render axes, the group radius and the head record's value.
    if (nearestFog == kNoWorldItem) {
        gFogZone.reset();
        return;
    }
    const WorldItemGroup& zone = gWorldGroups[nearestFog];
    const Vec3 centre = SimToRender(zone.centre);
    gFogZone = FogZone{{centre.x, centre.y, centre.z},
                       zone.radius,
                       gWorldItems[zone.head].source.values[kFogValueField]};
}

void RunWorldItemCallback(std::uint32_t item, std::uint32_t car)
{
    // Both numbers arrive in a message, so they are range-checked and the car must be live.
    if (item >= static_cast<std::uint32_t>(gWorldItemTotal) || car >= kCarSlots ||
        gCarState[car].live == 0) {
        return;
    }
    WorldItem& target = gWorldItems[item];
    if (target.armed == 0 || target.hit == nullptr) {
        return;
    }
    target.hit(static_cast<int>(item), static_cast<std::int16_t>(car));
    // The item is disarmed after the hit, so it acts once until something rearms it.
    target.armed = 0;
}

bool SetModelFaceTexture(ObjectHandle model, int lod, int selector, std::uint16_t value)
{
    if (model == 0 || model == kNoObjectHandle) {
        return false;
    }
    const std::shared_ptr<ObjectLoader> loader = GetObjectLoader(model);
    const std::int32_t index = GetHandleIndex(model);
    if (index < 0 || index >= loader->GetObjectCount()) {
        return false;
    }
    LoadedObject& object = loader->GetObject(index);
    if (lod < 0 || static_cast<std::size_t>(lod) >= object.levels.size()) {
        return false;
    }
    std::vector<ObjectFaceRecord>& faces = object.levels[static_cast<std::size_t>(lod)].faces;
    const auto count = static_cast<int>(faces.size());
    // For example, -3 on 10 faces sets faces 0 to 2, -20 sets all 10, and 4 sets face 4 alone.
    int first = 0;
    int end = count;
    if (selector >= 0) {
        if (selector >= count) {
            return false;
        }
        first = selector;
        end = selector + 1;
    } else if (selector < -1) {
        end = std::min(-selector, count);
    }
    for (int f = first; f < end; ++f) {
        faces[static_cast<std::size_t>(f)].texture = value;
    }
    UpdateObjectModel(&object);
    return true;
}

} // namespace cvn
