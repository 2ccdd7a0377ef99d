#pragma once
// The track's items and object behaviours. Track models carry a behaviour
// type; when the world loader creates an instance of one it calls that
// type's behaviour, which turns the instance into an item of a trigger group
// (cones, meters, fences, props, windows, crowds, flags, bonus-time pickups
// and fog zones), a sound emitter or a finish-line object. Every frame each
// car is tested against the groups; a hit acts at once (crowds and flags) or
// goes out as an object-hit message and acts when it comes back, so linked
// cabinets agree.
//
// Kept from the arcade: a group's radius is its largest half-extent along one
// axis, not the diagonal of its box; a trigger keys on the last member that
// is not a trigger. Unlike the arcade: crowds choose their base by parameter mod 3, as
// flags do; an object hit acts only for an item below the count and a live
// car below 8, since both arrive in a message.

#include "assets/ObjectHandle.h"
#include "assets/ObjectsRomFormat.h"
#include "core/GameVector.h"
#include "game/race/visuals/EffectNodes.h"
#include "scene/Instances.h"

#include <cstdint>

namespace cvn {

// No item, no instance: the end of an item list.
inline constexpr int kNoWorldItem = -1;

inline constexpr std::size_t kGroupField = 4;

inline constexpr int kWorldItemCount = 300;
inline constexpr int kWorldGroupCount = 30;
inline constexpr int kWorldBehaviourCount = 25;
inline constexpr std::uint16_t kObjectHitItemBit = 0x8000;
inline constexpr std::uint32_t kObjectHitFlags = 32;

using ItemHitCallback = void (*)(int item, std::int16_t slot);

struct WorldItem
{
    // Next member of the group, -1 none.
    int next;
    // The behaviour record that made the item (a copy).
    SubObjectRecord source;
    std::int32_t instance;
    // Simulation axes.
    Vec3 position;
    // Render axes, rows.
    float rotation[9];
    Vec3 velocity;
    Vec3 spin;
    std::int16_t parameter;
    // gModelIdTable index, -1 none.
    std::int16_t model;
    float radius;
    ItemHitCallback hit;
    EffectCallback animation;
    std::uint8_t armed;
    std::int16_t base;
    std::int16_t frames;
};

struct WorldItemGroup
{
    std::uint16_t count;
    float radius;
    float distance;
    Vec3 centre;
    Vec3 min;
    Vec3 max;
    int head;
    int tail;
};

extern WorldItem gWorldItems[kWorldItemCount];
extern int gWorldItemTotal;
extern WorldItemGroup gWorldGroups[kWorldGroupCount];
extern int gWorldGroupTotal;

// Installs the behaviour table (resetting the world scene and trimming the
// loaders) and empties the items, groups, finish list and fog zone.
void InitWorldObjects(std::int16_t track);
// The items, groups, finish list and fog zone emptied, the scene untouched.
void ResetWorldItems();
// The behaviour table that InitWorldObjects installs.
[[nodiscard]] const InstanceCallback* WorldBehaviourTable();
// A new item of the record's group; -1 when 300 exist or the group number is
// outside 0..29 (the record stays counted then). handle: the instance's model.
int AddWorldItem(const SubObjectRecord& source, ObjectHandle handle, std::int32_t instance);
// The item models after a model load; meters face their heading; flags start
// waving.
void RefreshWorldItems();
// Per race frame for the viewed car and the drones simulated here.
void CheckWorldTriggers(std::int16_t slot);
[[nodiscard]] bool CarInSphere(std::int16_t slot, const Vec3& point, float radius);
[[nodiscard]] bool IsPointNearCar(const WorldItem& item, std::int16_t slot);
// The object-hit handler: item and car as the message carries them.
void RunWorldItemCallback(std::uint32_t item, std::uint32_t car);
// Writes value into the texture field of the selected faces of the model's
// level: selector >= 0 that face (false past the last), -1 every face, -k the
// first k faces; then the model is rebuilt.
bool SetModelFaceTexture(ObjectHandle model, int lod, int selector, std::uint16_t value);

} // namespace cvn
