#pragma once
// The car and effect models resolved per load, and the world objects of each
// car on screen: a body with a cockpit half, brake lights, a blast, wheels,
// wheel details, damage panels, sparks, smoke puffs and a shadow quad, kept up
// to date every frame through the twenty part records of its view.
//
// Kept from the arcade: both side sparks sit by the rear right wheel, the
// viewed car's body bounce is stepped by every wheel's callback, and the
// wheel details' callbacks switch the environment maps as the car's road
// flags byte (its reflection state) changes. Unlike the arcade: every damage panel
// variant is clamped to 0..2 and the cockpit index to 0, 2 or 4 (a roll-over
// would otherwise name the next car's parts), every model table index is
// checked, and a 13th finish object is not registered (logged once).

#include "assets/ObjectHandle.h"
#include "core/GameVector.h"
#include "game/race/visuals/EffectNodes.h"

#include <cstdint>

namespace cvn {

inline constexpr int kModelIdCount = 551;
inline constexpr int kCarModelParts = 29;
inline constexpr int kCarInstanceSlots = 12;
inline constexpr int kCarInstanceCount = 69;

// Parts of a car, offsets from car × kCarModelParts.
inline constexpr int kPartFrame = 0;
inline constexpr int kPartWheel = 1;
inline constexpr int kPartWheelBlur = 2;
inline constexpr int kPartBrakes = 3;
inline constexpr int kPartWheelDetail = 4; // four: D0_WD1, D0_WF1, D0_WP1, D0_WB1
inline constexpr int kPartCockpitLeft = 8; // H0_L, H0_R, H1_L, H1_R, H2_L, H2_R
inline constexpr int kPartCockpitRight = 9;
inline constexpr int kPartPanels = 14; // five panels of three variants each

// Effect and track models.
inline constexpr int kModelHulk = 348;
inline constexpr int kModelCarBlast = 356; // CARBLAST1..15
inline constexpr int kModelSpark = 371;
inline constexpr int kModelSmoke = 372;
inline constexpr int kModelSmokeFast = 388;
inline constexpr int kModelSmokeDark = 404;
inline constexpr int kModelDust = 420;
inline constexpr int kModelSplash = 436;
inline constexpr int kFirstEffectModel = 348;
inline constexpr int kFirstTrackModel = 452;

// Slots of gCarInstances.
inline constexpr int kInstBody = 0;
inline constexpr int kInstCockpit = 1;
inline constexpr int kInstBrakes = 2;
inline constexpr int kInstBlast = 3;
inline constexpr int kInstWheelDetails = 4;
inline constexpr int kInstWheels = 8;
inline constexpr int kInstPanels = 12;
inline constexpr int kInstPuffs = 17;
inline constexpr int kPuffCount = 48;
inline constexpr int kInstPuffIndex = 65;
inline constexpr int kInstSparks = 66;

// Part records of a view.
inline constexpr int kPartRecBlast = 0;
inline constexpr int kPartRecBrakes = 1;
inline constexpr int kPartRecSparks = 2;
inline constexpr int kPartRecWheels = 5;
inline constexpr int kPartRecShadow = 9;
inline constexpr int kPartRecPanels = 10;
inline constexpr int kPartRecDetails = 15;
inline constexpr int kPartRecBody = 19;

// The kind UpdateCarVisual takes for a wrecked car.
inline constexpr std::int16_t kWreckKind = 12;

// Model handles: kNoObjectHandle none, 0 a missing effect or track model.
extern ObjectHandle gModelIdTable[kModelIdCount];
// World object ids per car (-1 none); [65] is the car's next smoke puff.
extern std::int32_t gCarInstances[kCarInstanceSlots][kCarInstanceCount];
// Vertical bounce of the viewed car, for the cockpit view.
extern float gBodyBounce;

// The texture the finish line's faces take when a track folder has it.
inline constexpr const char* kFinishTextureName = "FINISH";

// The name looked up for a table entry ("TEMP" + part name for cars).
[[nodiscard]] const char* ModelName(int index);
// The handle of a table entry for creating or setting a model: 0 for an index
// outside the table or an entry that holds none.
[[nodiscard]] ObjectHandle ModelHandle(int index);

// Resolves the model handles of the cars (12 for the front end, 8 in a race,
// each in its own loader, strictly) and in a race of the effects and track
// items (by name anywhere, 0 when missing), then refreshes the world items.
void LoadCarModels(bool race);
// Forgets every car's world objects.
void ClearCarInstances();
// The car's tree of world objects (slot 0..11).
void CreateCarInstances(std::int16_t slot, bool race);
// Race set-up: instances, part callbacks, shadows, puffs and blasts of the
// live cars.
void InitCarVisuals();
// Sets the car's models for its damage and view (kind 12: the wreck).
void UpdateCarVisual(std::int16_t slot, std::int16_t kind, bool race);
// Hides the car's body tree and ends every part.
void HideCar(std::int16_t slot);
// Ends every part, leaving the body.
void ReleaseCarParts(std::int16_t slot);
// Shows or hides every part's object.
void SetCarPartVisible(std::int16_t slot, bool show);
// The crashed car's blast flash; the car becomes the wreck at frame 7.
void StartCarFlash(std::int16_t slot);
// The car's part records and their callbacks.
void InstallCarPartCallbacks(std::int16_t slot);
// Environment maps (EffectTextures indices) of the body, cockpit, panels
// and wheel details.
void SetCarEnvMaps(std::int16_t slot, int wheelEnv, int bodyEnv, float scale);
// The body model for the car's kind and view.
[[nodiscard]] ObjectHandle GetBodyModel(std::int16_t slot, std::int16_t kind);
// The car's body object placed at position with rotation (rows across, up,
// forward), when it has one.
void SetCarBodyTransform(std::int16_t slot, const Vec3& position, const float rotation[9]);
// Once per race frame: the callbacks of the car's part records, then its
// smoke and skid marks.
void RunCarPartCallbacks(std::int16_t slot);

// Shows the record's object when show and it is hidden, hides it when not
// show and it is shown; returns show.
bool ShowPart(CarPart& part, bool show);
// The record's object alpha becomes alpha (255 without use_alpha), set only
// when it differs.
void SetPartFade(CarPart& part, bool useAlpha, std::int32_t alpha);

// The finish-line objects (behaviour type 21): their models and face
// selectors, and the "FINISH" texture put on them on the final lap.
void RegisterFinishObject(ObjectHandle model, std::int16_t selector);
void ApplyFinishTexture();
void ClearFinishObjects();
[[nodiscard]] int FinishObjectCount();

} // namespace cvn
