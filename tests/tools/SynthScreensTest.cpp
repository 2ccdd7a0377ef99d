// Every picture the game's screens name is in the synthetic banks: each
// attract phase's screen and the game-over screen are shown through the
// front-end harness, and the textures of the blits they build are looked up
// in the generator's lists (which the data test finds in the banks written).
#include "FrontendHarness.h"
#include "core/SimulationThread.h"
#include "game/frontend/attract/AttractPages.h"
#include "game/frontend/attract/Movies.h"
#include "game/frontend/kit/AttractState.h"
#include "scene/Blits.h"
#include "synth/SynthNames.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

namespace cvn {
namespace {

// What a screen may name: the generated textures, and the movies' frames,
// which are drawn from their folders by number and only labelled with the
// first frame's name.
std::set<std::string> NamesAScreenMayShow()
{
    std::set<std::string> names;
    for (const auto& list : {synth::SharedTextureNames(), synth::HudTextureNames(),
                             synth::SelectScreenNames(), synth::AttractScreenNames()}) {
        names.insert(list.begin(), list.end());
    }
    for (const MovieInfo& movie : MovieInfos) {
        names.emplace(movie.first_frame);
    }
    return names;
}

TEST(SynthScreens, EveryPictureAScreenShowsIsGenerated)
{
    test::FrontendHarness harness;
    harness.InitGame();
    const std::set<std::string> generated = NamesAScreenMayShow();
    std::vector<std::pair<std::string, std::function<void(bool)>>> screens;
    for (std::int32_t phase = 0; phase < kAttractPhaseCount; ++phase) {
        screens.emplace_back(fmt::format("attract phase {}", phase),
                             [phase](bool show) { ShowAttractPageScreen(phase, show); });
    }
    screens.emplace_back("game over", ShowGameOverScreen);
    // Called outside a frame: the screens run game code under the mutex.
    SimulationLock lock(*gSimulationMutex);
    for (const auto& [name, show] : screens) {
        show(true);
        for (const BlitPtr& blit : GetBlitList()) {
            EXPECT_TRUE(generated.contains(blit->texture))
                << name << " shows \"" << blit->texture << "\", which the demo's data lacks";
        }
        show(false);
    }
}

} // namespace
} // namespace cvn
