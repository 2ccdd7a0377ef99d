#pragma once
// The car and effect models resolved per load and the world objects of each
// car on screen.

#include "core/GameVector.h"

#include <cstdint>

namespace cvn {

inline constexpr int kCarInstanceSlots = 12;
inline constexpr int kCarInstanceCount = 69;
// Slots of CarInstances.
inline constexpr int kInstBody = 0;
inline constexpr int kInstWheels = 8;

// World object ids per car (-1 none). STAND-IN: nothing fills it until the
// car model instances come.
extern std::int32_t CarInstances[kCarInstanceSlots][kCarInstanceCount];

// The car's tree of world objects (slot 0..11).
void CreateCarInstances(std::int16_t slot, bool race);
// The car's part records and their callbacks.
void InstallCarPartCallbacks(std::int16_t slot);
// Shows or hides every part's object.
void SetCarPartVisible(std::int16_t slot, bool show);

// Resolves the model handles of the cars (and in a race of the effects and
// track items) for the loaded asset folders.
void LoadCarModels(bool race);
// Forgets every car's world objects.
void ClearCarInstances();
// Builds (or rebuilds) the car's body and parts for its model.
void UpdateCarVisual(std::int16_t slot, std::int16_t carModel, bool rebuild);
// The crashed car's flashing light.
void StartCarFlash(std::int16_t slot);
// The car's body object placed at position with rotation (rows across, up,
// forward), when it has one.
void SetCarBodyTransform(std::int16_t slot, const Vec3& position, const float rotation[9]);
// The car's finish-lap texture, from the last checkpoint before the finish.
void ApplyFinishTexture(std::int16_t slot);
// Once per race frame: the callbacks of the car's part records.
void RunCarPartCallbacks(std::int16_t slot);

} // namespace cvn
