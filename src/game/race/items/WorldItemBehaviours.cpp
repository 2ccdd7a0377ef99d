// The 25 track object behaviours, installed as the world's instance callback
// table, and the hit and animation callbacks of the items they make.

#include "game/race/items/WorldItemBehaviours.h"

#include "audio/SoundCommands.h"
#include "core/GameClock.h"
#include "core/GameMatrix.h"
#include "core/GameMode.h"
#include "core/GameRandom.h"
#include "core/GameShared.h"
#include "core/GameTimer.h"
#include "game/race/items/WorldItems.h"
#include "game/race/link/LinkMessages.h"
#include "game/race/progress/Checkpoints.h"
#include "game/race/records/RaceState.h"
#include "game/race/records/RenderAxes.h"
#include "game/race/sound/GameSoundDriver.h"
#include "game/race/visuals/CarModelInstances.h"
#include "game/race/visuals/CarParts.h"
#include "scene/Instances.h"
#include "scene/WorldObjects.h"

#include <algorithm>
#include <array>
#include <numbers>

namespace cvn {
namespace {

// Indices into the behaviour record's values: the selector goes to the finish list, and the
// parameter drives turns, model choices and each item's own parameter.
constexpr std::size_t kSelectorField = 1;
constexpr std::size_t kParameterField = 5;

// An item shows model base + frame. The fence, for example, shows 497 to 508 over its 12 frames,
// and -1 marks an item with no model.
constexpr std::int16_t kNoModel = -1;
constexpr std::int16_t kConeBase = 452;
constexpr std::int16_t kFlyingCone = 453;
constexpr std::int16_t kMeterBase = 454;
constexpr std::int16_t kFenceBase = 497;
constexpr std::array<std::int16_t, 3> kPropBases = {491, 493, 495};
constexpr std::array<std::int16_t, 5> kTreeBases = {459, 465, 468, 471, 474};
constexpr std::array<std::int16_t, 5> kTreeFrames = {6, 3, 3, 3, 3};
constexpr std::array<std::int16_t, 3> kCrowdBases = {509, 513, 517};
constexpr std::array<std::int16_t, 3> kFlagBases = {521, 531, 541};
constexpr std::int16_t kWindowABase = 477;
constexpr std::int16_t kWindowBBase = 484;
constexpr std::int16_t kWindowFrames = 7;
constexpr std::int16_t kCrowdFrames = 4;
constexpr std::int16_t kFlagFrames = 10;
constexpr std::int16_t kTwoFrames = 2;
constexpr std::int16_t kMeterFrames = 5;
constexpr std::int16_t kFenceFrames = 12;

// A record parameter turns the instance in tenths of a degree, so 900 gives 90 degrees.
constexpr float kDegreesPerStep = 0.1f;
constexpr float kRadiansPerDegree = std::numbers::pi_v<float> / 180.0f;
// Knocked cones, props, meters, fences and windows animate for this long before their node ends.
// Crowds and flags do not use it.
constexpr std::int32_t kItemLifeMs = 1000;
constexpr float kWindowFrameMs = 62.5f;
constexpr std::int32_t kCrowdFrameMs = 125;
constexpr std::int32_t kFlagFrameMs = 62;
// A knocked cone takes an eighth of the car's velocity and tumbles by this spin on every tick.
constexpr float kConeVelocityShare = 1.0f / 8.0f;
constexpr Vec3 kConeTumble{0.5f, 0.4f, 0.3f};
// Each cone tick draws g from RandomFloat(kGustLimit), then adds g × -0.5 to velocity y and g ×
// 0.25 to velocity z.
constexpr float kGustLimit = 0.15f;
constexpr float kGustSide = -0.5f;
constexpr float kGustDown = 0.25f;

// Station parameters 2 to 6 are added to the base word, so 4 gives 0x8062. Any other parameter
// uses the other word, and group 5 makes no station sound at all.
constexpr std::uint16_t kStationSoundBase = 0x805e;
constexpr std::uint16_t kStationSoundOther = 0x805f;
constexpr std::int16_t kNoStationGroup = 5;
constexpr float kStationRadius = 1000.0f;

// The result lies in 0..n-1 even for a negative value: Mod(-1, 3) is 2, where -1 % 3 is -1. n must
// not be zero.
int Mod(int value, int n)
{
    return ((value % n) + n) % n;
}

// Returns the translation row of the instance transform, in render axes and unconverted, which is
// the form AddSoundSource receives it in.
Vec3 InstancePosition(std::int32_t instance)
{
    const WorldObject& object = GetWorldObject(instance);
    return {object.transform[3][0], object.transform[3][1], object.transform[3][2]};
}

// Turns the instance by parameter / 10 degrees about the vertical.
void TurnInstance(std::int32_t instance, std::int16_t parameter)
{
    // Copies the upper 3×3 of the transform row by row, turns it, and passes it back with no
    // position argument.
    const WorldObject& object = GetWorldObject(instance);
    float rotation[9];
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            rotation[3 * r + c] = object.transform[r][c];
        }
    }
    RotateMatrixY(static_cast<float>(parameter) * kDegreesPerStep * kRadiansPerDegree, rotation);
    SetObjectTransform(instance, nullptr, rotation);
}

// Makes the instance a group item and stores what the behaviour chose: the record's parameter, the
// base as the shown model, the frame count and both callbacks. When AddWorldItem refuses (300
// items, or a group outside 0..29), nothing is stored and -1 returns.
int AddItem(ObjectHandle handle, std::int32_t instance, const SubObjectRecord* record,
            std::int16_t base, std::int16_t frames, ItemHitCallback hit, EffectCallback animation)
{
    const int index = AddWorldItem(*record, handle, instance);
    if (index == kNoWorldItem) {
        return kNoWorldItem;
    }
    WorldItem& item = gWorldItems[index];
    item.parameter = record->values[kParameterField];
    item.model = base;
    item.base = base;
    item.frames = frames;
    item.hit = hit;
    item.animation = animation;
    return index;
}

void PlaceItem(const WorldItem& item)
{
    const Vec3 p = SimToRender(item.position);
    const float position[3] = {p.x, p.y, p.z};
    SetObjectTransform(item.instance, position, item.rotation);
}

// Records the shown model so RefreshWorldItems can put it back after a model load.
void ShowItemModel(WorldItem& item, std::int16_t model)
{
    item.model = model;
    SetModelIfChanged(item.instance, ModelHandle(model));
}

// Ends the node; with keep the object stays drawn.
void EndItemNode(EffectNode& node, bool keep)
{
    // Crowds and flags pass keep so they stay on screen after their node ends. Knocked items pass
    // false.
    if (keep) {
        node.instance = -1;
    }
    ReleaseEffectNode(node, true);
}

WorldItem* NodeItem(const EffectNode& node)
{
    // node.slot holds the item index set in RunItemNode. An index at or past the item total, for
    // example after ResetWorldItems, gives null, and every animation then ends its node.
    return node.slot < gWorldItemTotal ? &gWorldItems[node.slot] : nullptr;
}

// Used for behaviour types 0, 19 and 20.
void NoBehaviour(ObjectHandle, std::int32_t, const SubObjectRecord*) {}

// An item of one base model and frame count.
template <std::int16_t Base, std::int16_t Frames, ItemHitCallback Hit, EffectCallback Animation>
void ItemBehaviour(ObjectHandle handle, std::int32_t instance, const SubObjectRecord* record)
{
    // The model base, frame count and callbacks come from the template arguments, so each table
    // entry is its own function.
    AddItem(handle, instance, record, Base, Frames, Hit, Animation);
}

void TurnedPropBehaviour(ObjectHandle handle, std::int32_t instance, const SubObjectRecord* record)
{
    // The parameter does two jobs. It turns the prop by parameter/10 degrees, and its last digit
    // picks the model: 3 gives 495, 2 gives 493, anything else 491. For example, 452 turns 45.2
    // degrees and shows 493.
    const std::int16_t parameter = record->values[kParameterField];
    TurnInstance(instance, parameter);
    const int kind = Mod(parameter, 10);
    const std::int16_t base = kind == 3 ? kPropBases[2] : kind == 2 ? kPropBases[1] : kPropBases[0];
    AddItem(handle, instance, record, base, kTwoFrames, KnockPropCallback, AnimateItemFrames);
}

void TreeBehaviour(ObjectHandle handle, std::int32_t instance, const SubObjectRecord* record)
{
    const std::int16_t parameter = record->values[kParameterField];
    // Parameters 0 to 4 pick the tree. Anything else falls back to 459 with 6 frames.
    const auto k = static_cast<std::size_t>(parameter >= 0 && parameter < 5 ? parameter : 0);
    AddItem(handle, instance, record, kTreeBases[k], kTreeFrames[k], KnockPropCallback,
            AnimateItemFrames);
}

void CrowdBehaviour(ObjectHandle handle, std::int32_t instance, const SubObjectRecord* record)
{
    const std::int16_t parameter = record->values[kParameterField];
    // The crowd turns by its parameter and picks one of three bases by parameter mod 3. A hit
    // starts the cheer, and CrowdCallback rearms the group once it ends.
    TurnInstance(instance, parameter);
    AddItem(handle, instance, record, kCrowdBases[static_cast<std::size_t>(Mod(parameter, 3))],
            kCrowdFrames, StartItemAnimation, CrowdCallback);
}

void HeadingBehaviour(ObjectHandle, std::int32_t instance, const SubObjectRecord*)
{
    // Makes no item, so the object takes no part in triggers.
    SetObjectFlags(instance, GetObjectFlags(instance) | kObjectFaceHeading);
}

template <std::uint16_t Word, int Radius>
void SoundBehaviour(ObjectHandle, std::int32_t instance, const SubObjectRecord*)
{
    // The emitter is placed once at the instance's position, with the template's radius.
    AddSoundSource(Word, InstancePosition(instance), static_cast<float>(Radius));
}

void StationBehaviour(ObjectHandle, std::int32_t instance, const SubObjectRecord* record)
{
    if (record->values[kGroupField] == kNoStationGroup) {
        return;
    }
    const std::int16_t parameter = record->values[kParameterField];
    const std::uint16_t word = parameter >= 2 && parameter <= 6
                                   ? static_cast<std::uint16_t>(kStationSoundBase + parameter)
                                   : kStationSoundOther;
    AddSoundSource(word, InstancePosition(instance), kStationRadius);
}

void FinishBehaviour(ObjectHandle handle, std::int32_t, const SubObjectRecord* record)
{
    // The finish object is listed with the record's selector value. ResetWorldItems clears that
    // list.
    RegisterFinishObject(handle, record->values[kSelectorField]);
}

void FlagBehaviour(ObjectHandle handle, std::int32_t instance, const SubObjectRecord* record)
{
    const std::int16_t parameter = record->values[kParameterField];
    TurnInstance(instance, parameter);
    // Flags have no hit callback. RefreshWorldItems starts their endless animation instead.
    AddItem(handle, instance, record, kFlagBases[static_cast<std::size_t>(Mod(parameter, 3))],
            kFlagFrames, nullptr, FlagCallback);
}

// Indexed by behaviour type. The size must stay kWorldBehaviourCount, since InitWorldObjects
// installs the table with that count. Entries 9, 16 and 22 make model-less items that act only
// through their group: 9 with no callbacks, 16 as the group's trigger, and 22 as bonus time.
constexpr std::array<InstanceCallback, kWorldBehaviourCount> kBehaviours = {
    NoBehaviour,                                                                    // 0
    ItemBehaviour<kConeBase, kTwoFrames, KnockConeCallback, ConeFlightCallback>,    // 1
    ItemBehaviour<kMeterBase, kMeterFrames, KnockPropCallback, AnimateMeterFrames>, // 2
    ItemBehaviour<kFenceBase, kFenceFrames, StartItemAnimation, AnimateItemFrames>, // 3
    TurnedPropBehaviour,                                                            // 4
    TreeBehaviour,                                                                  // 5
    CrowdBehaviour,                                                                 // 6
    ItemBehaviour<kWindowABase, kWindowFrames, StartItemAnimation, WindowCallback>, // 7
    ItemBehaviour<kWindowBBase, kWindowFrames, StartItemAnimation, WindowCallback>, // 8
    ItemBehaviour<kNoModel, 0, nullptr, nullptr>,                                   // 9
    HeadingBehaviour,                                                               // 10
    SoundBehaviour<0x8066, 400>,                                                    // 11
    StationBehaviour,                                                               // 12
    SoundBehaviour<0x8067, 400>,                                                    // 13
    SoundBehaviour<0x8068, 200>,                                                    // 14
    SoundBehaviour<0x8069, 200>,                                                    // 15
    ItemBehaviour<kNoModel, 0, TriggerCallback, nullptr>,                           // 16
    SoundBehaviour<0x8065, 800>,                                                    // 17
    SoundBehaviour<0x8065, 600>,                                                    // 18
    NoBehaviour,                                                                    // 19
    NoBehaviour,                                                                    // 20
    FinishBehaviour,                                                                // 21
    ItemBehaviour<kNoModel, 0, BonusTimeCallback, nullptr>,                         // 22
    FlagBehaviour,                                                                  // 23
    SoundBehaviour<0x806a, 800>};                                                   // 24

// Crowds and flags loop and are hit directly. TriggerCallback uses this test to tell them from
// items that act through an object-hit message.
bool IsLooping(EffectCallback animation)
{
    return animation == CrowdCallback || animation == FlagCallback;
}

} // namespace

const InstanceCallback* WorldBehaviourTable()
{
    return kBehaviours.data();
}

namespace {

// Starts the item's animation on an allocated node.
void RunItemNode(EffectNode& node, int index)
{
    // node.value counts frames from 0, and node.stamp is the start time every animation measures
    // from.
    const WorldItem& item = gWorldItems[index];
    node.instance = item.instance;
    node.slot = static_cast<std::uint16_t>(index);
    node.stamp = GameClockLow();
    node.value = 0;
    node.callback = item.animation;
    StartEffectNode(node);
}

// The hit sound of the item's model from where the item stands.
void PlayItemHitSound(int index, std::int16_t slot)
{
    // Plays the sound of the model the item shows now, so a cone sounds with its standing model.
    const WorldItem& item = gWorldItems[index];
    PlayObjectHitSound(item.model, SimToRender(item.position), slot);
}

} // namespace

bool StartItemNode(int index)
{
    // Without a free node the item is left untouched, and the hit callbacks return before
    // disarming it.
    EffectNode* node = AllocEffectNode();
    if (node == nullptr) {
        return false;
    }
    RunItemNode(*node, index);
    return true;
}

void KnockConeCallback(int index, std::int16_t slot)
{
    WorldItem& item = gWorldItems[index];
    // The node is taken first, so when none is free the cone neither moves nor sounds.
    EffectNode* node = AllocEffectNode();
    if (node == nullptr) {
        return;
    }
    item.armed = 0;
    // A car velocity of (16, 0, 0), for example, gives the cone (2, 0, 0), and its rotation is
    // aimed along that velocity in render axes.
    item.velocity = gCarView[slot].world_vel_sim * kConeVelocityShare;
    item.spin = kConeTumble;
    BasisFromDirection(SimToRender(item.velocity), item.rotation);
    PlaceItem(item);
    RunItemNode(*node, index);
    PlayItemHitSound(index, slot);
}

void KnockPropCallback(int index, std::int16_t slot)
{
    WorldItem& item = gWorldItems[index];
    // The prop is turned toward the car's travel before a node is sought, but PlaceItem only shows
    // the turn once a node was found.
    BasisFromDirection(SimToRender(gCarView[slot].world_vel_sim), item.rotation);
    if (!StartItemNode(index)) {
        return;
    }
    item.armed = 0;
    PlaceItem(item);
    PlayItemHitSound(index, slot);
}

void StartItemAnimation(int index, std::int16_t slot)
{
    if (!StartItemNode(index)) {
        return;
    }
    gWorldItems[index].armed = 0;
    PlayItemHitSound(index, slot);
}

void TriggerCallback(int index, std::int16_t slot)
{
    // The trigger's own group number picks the group it drives. A number outside 0..29 does
    // nothing.
    const std::int16_t number = gWorldItems[index].source.values[kGroupField];
    if (number < 0 || number >= kWorldGroupCount) {
        return;
    }
    const WorldItemGroup& group = gWorldGroups[number];
    EffectCallback keyed = nullptr;
    // In the first pass, keyed ends as the animation of the last member that is not a trigger. The
    // n bound caps each walk at 300 steps.
    for (int k = group.head, n = 0; k != kNoWorldItem && n < kWorldItemCount;
         k = gWorldItems[k].next, ++n) {
        if (gWorldItems[k].hit != TriggerCallback) {
            keyed = gWorldItems[k].animation;
        }
    }
    // When that member loops (crowd or flag), only the viewed car sets the group off.
    if (IsLooping(keyed) && slot != gViewedSlot) {
        return;
    }
    for (int k = group.head, n = 0; k != kNoWorldItem && n < kWorldItemCount;
         k = gWorldItems[k].next, ++n) {
        WorldItem& member = gWorldItems[k];
        // In the second pass, triggers are disarmed and armed crowd or flag members with a hit run
        // it at once. Every other member gets an object-hit message with the item bit set and acts
        // when RunWorldItemCallback receives it.
        if (member.hit == TriggerCallback) {
            member.armed = 0;
        } else if (IsLooping(member.animation)) {
            if (member.armed != 0 && member.hit != nullptr) {
                member.hit(k, slot);
            }
        } else {
            static_cast<void>(SendObjectHit(static_cast<std::uint16_t>(k | kObjectHitItemBit),
                                            kObjectHitFlags, static_cast<std::uint32_t>(slot), 0));
        }
    }
}

void BonusTimeCallback(int index, std::int16_t)
{
    // Bonus time is paid only in race mode with exactly one human player.
    if (gGameMode != kModeRace || gHumanCount != 1) {
        return;
    }
    const WorldItem& item = gWorldItems[index];
    HideInstance(item.instance, kHideTree);
    // The payout is capped at what the budget has left. With a budget of 60000 and a leader total
    // of 58000, left is 2000, so a parameter worth 5000 pays 2000. When left is 0 or below,
    // nothing is paid and no tick sounds, though the pickup is already hidden.
    const std::int64_t left =
        static_cast<std::int64_t>(gTimeBudget) - static_cast<std::int64_t>(gBonusLeader.total);
    const std::int64_t t = std::min(static_cast<std::int64_t>(item.parameter) * kMsPerSecond, left);
    if (t <= 0) {
        return;
    }
    SendSoundCommand(kSoundTimerTick);
    const auto paid = static_cast<std::uint32_t>(t);
    gBonusLeader.advance += paid;
    gBonusLeader.total += paid;
    gTimerDuration = static_cast<std::int32_t>(static_cast<std::uint32_t>(gTimerDuration) + paid);
}

void ConeFlightCallback(EffectNode& node, int alive)
{
    WorldItem* item = NodeItem(node);
    // The flight ends when the node is told to stop, when the item is gone, or 1000 ms after the
    // hit.
    if (alive == 0 || item == nullptr || GameClockSince(node.stamp) >= kItemLifeMs) {
        EndItemNode(node, false);
        return;
    }
    const float g = RandomFloat(kGustLimit);
    item->velocity = item->velocity + Vec3{0.0f, kGustSide * g, kGustDown * g};
    item->position = item->position + item->velocity;
    Vec3 tumble = item->spin;
    // The spin is applied to the rotation each tick, so the tumble builds up over the flight.
    RotateMatrixYXZ(tumble, item->rotation);
    PlaceItem(*item);
    ShowItemModel(*item, kFlyingCone);
}

namespace {

// One frame further, up to the last; with reset the meter stands upright.
void StepFrames(EffectNode& node, WorldItem& item, bool reset)
{
    // node.value is the frame shown. With 5 frames it climbs from 0 to 4 and then holds, so a
    // meter shows 454 up to 458.
    if (node.value + 1 >= item.frames) {
        return;
    }
    ++node.value;
    ShowItemModel(item, static_cast<std::int16_t>(item.base + node.value));
    if (reset) {
        // The meter gets the identity rotation and loses its face-heading and scratch flags, so it
        // no longer turns to its heading as RefreshWorldItems set up.
        SetObjectTransform(item.instance, nullptr, kIdentityMatrix);
        SetObjectFlags(item.instance,
                       GetObjectFlags(item.instance) & ~(kObjectFaceHeading | kObjectScratchBits));
    }
}

void AnimateFrames(EffectNode& node, int alive, bool reset)
{
    WorldItem* item = NodeItem(node);
    // Advances one frame per call until 1000 ms after the hit.
    if (alive == 0 || item == nullptr || GameClockSince(node.stamp) >= kItemLifeMs) {
        EndItemNode(node, false);
        return;
    }
    StepFrames(node, *item, reset);
}

} // namespace

void AnimateItemFrames(EffectNode& node, int alive)
{
    AnimateFrames(node, alive, false);
}

void AnimateMeterFrames(EffectNode& node, int alive)
{
    AnimateFrames(node, alive, true);
}

void WindowCallback(EffectNode& node, int alive)
{
    WorldItem* item = NodeItem(node);
    if (alive == 0 || item == nullptr || GameClockSince(node.stamp) >= kItemLifeMs) {
        EndItemNode(node, false);
        return;
    }
    // Windows step on time rather than per call: frame k+1 is due at (k+1) × 62.5 ms. A 7-frame
    // window therefore reaches its last frame at 375 ms, and its node ends at 1000 ms.
    if (static_cast<float>(GameClockSince(node.stamp)) >=
        static_cast<float>(node.value + 1) * kWindowFrameMs) {
        StepFrames(node, *item, false);
    }
}

void CrowdCallback(EffectNode& node, int alive)
{
    WorldItem* item = NodeItem(node);
    if (alive == 0 || item == nullptr) {
        EndItemNode(node, true);
        return;
    }
    // One frame per 125 ms, so 4 frames cover 0 to 499 ms before the base frame returns. The max
    // call stops a negative elapsed time from going below the base.
    const std::int32_t frame = GameClockSince(node.stamp) / kCrowdFrameMs;
    if (frame < item->frames) {
        ShowItemModel(*item, static_cast<std::int16_t>(item->base + std::max(frame, 0)));
        return;
    }
    ShowItemModel(*item, item->base);
    EndItemNode(node, true);
    // Once the cheer ends, every member of the group is rearmed, its trigger included, so the next
    // car pass can set it off again.
    const std::int16_t number = item->source.values[kGroupField];
    if (number < 0 || number >= kWorldGroupCount) {
        return;
    }
    for (int k = gWorldGroups[number].head, n = 0; k != kNoWorldItem && n < kWorldItemCount;
         k = gWorldItems[k].next, ++n) {
        gWorldItems[k].armed = 1;
    }
}

void FlagCallback(EffectNode& node, int alive)
{
    WorldItem* item = NodeItem(node);
    // A frame count of 0 or less would make Mod divide by zero, so the node ends instead.
    if (alive == 0 || item == nullptr || item->frames <= 0) {
        EndItemNode(node, true);
        return;
    }
    // Loops forever: 700 ms elapsed gives 700 / 62 = 11, and 11 mod 10 = 1, so model base + 1
    // shows.
    const std::int32_t frame = Mod(GameClockSince(node.stamp) / kFlagFrameMs, item->frames);
    ShowItemModel(*item, static_cast<std::int16_t>(item->base + frame));
}

} // namespace cvn
