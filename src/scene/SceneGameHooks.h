#pragma once
// What the scene calls in the game libraries above it. The game installs its
// functions at start-up; without a game (the scene's own tests) the scene
// answers for an empty world.

#include <cstdint>

namespace cvn {

struct SceneGameHooks
{
    // Installs the world's behaviour table for the track and forgets the fog zone.
    void (*initWorldObjects)(std::int16_t track);
    // Loads every car's texture folder; false at the first that fails.
    bool (*loadAllCarSets)();
    void (*showLogoScreen)(std::uint8_t show, std::uint8_t flag);
    // Squared distance between the car slot's render position and the point.
    float (*carDistanceSquared)(std::int16_t slot, const float point[3]);
};

// Null members keep the empty world's answers.
void SetSceneGameHooks(const SceneGameHooks& hooks);
// Back to the empty world's answers.
void ResetSceneGameHooks();
[[nodiscard]] const SceneGameHooks& GetSceneGameHooks();

} // namespace cvn
