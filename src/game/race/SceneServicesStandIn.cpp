/*
 * Records each phase and bank load in one file-local SceneStandIn, which tests read through
 * GetSceneStandIn and clear with ResetSceneStandIn.
 */
#include "game/race/SceneServicesStandIn.h"

namespace cvn {
namespace {

SceneStandIn gSceneStandIn;

} // namespace

SceneStandIn& GetSceneStandIn()
{
    return gSceneStandIn;
}

void ResetSceneStandIn()
{
    gSceneStandIn = SceneStandIn{};
}

void LoadPhaseTextures(int phase)
{
    gSceneStandIn.phases.push_back(phase);
}

int LoadTextureBank(std::string_view folder, bool)
{
    gSceneStandIn.banks.emplace_back(folder);
    // A failing folder is still recorded before the check, so it takes an index and later banks
    // count it.
    if (gSceneStandIn.failing_banks.contains(folder)) {
        return -1;
    }
    // The index is the folder's position in the recorded list, so the first bank loaded after a
    // reset gets 0.
    return static_cast<int>(gSceneStandIn.banks.size()) - 1;
}

} // namespace cvn
