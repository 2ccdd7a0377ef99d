#pragma once
// STAND-IN for the scene layer's synchronous texture-bank loads that a track
// load calls (LoadPhaseTextures, LoadTextureBank); the scene-rendering work
// provides them and the real ones replace this include. Each call is recorded
// so tests can see what a load asked of the scene, and tests choose which
// banks fail. Nothing is loaded: lookups by name find nothing in these banks.

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace cvn {

// Loads the asset folders of a game phase; the race ignores the result.
void LoadPhaseTextures(int phase);

// Loads an asset folder synchronously; its loader index, negative on failure.
int LoadTextureBank(std::string_view folder, bool reset_first);

// What the stand-ins were asked, and which banks fail.
struct SceneStandIn
{
    std::vector<int> phases;
    std::vector<std::string> banks;
    std::set<std::string, std::less<>> failing_banks;
};

SceneStandIn& GetSceneStandIn();
void ResetSceneStandIn();

} // namespace cvn
