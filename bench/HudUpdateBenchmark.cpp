// The main-thread cost of the race HUD per frame: UpdateBlits over the whole
// HUD chain in a race of eight cars spread in front of the camera, the cars
// moving a little each frame so the lists and positions change.
#include "FrontendHarness.h"
#include "HudTestScene.h"

#include "core/GameShared.h"
#include "core/GameTimer.h"
#include "game/frontend/hud/RaceHud.h"
#include "game/race/records/RaceState.h"
#include "scene/Blits.h"

#include <benchmark/benchmark.h>

namespace {

void HudUpdateBlits(benchmark::State& state)
{
    using namespace cvn;
    test::FrontendHarness harness{test::HudHarnessOptions()};
    gGameMode = kModeRace;
    gRaceOption = 1;
    ResetTrackMapName();
    test::SetHudCamera();
    std::vector<test::HudCar> cars;
    for (std::int16_t slot = 0; slot < kCarSlots; ++slot) {
        const auto human = static_cast<std::int16_t>(slot % 2 == 0 ? 2 : 1);
        cars.push_back({slot, static_cast<float>(slot * 3 - 12), static_cast<float>(20 + slot * 9),
                        human, static_cast<std::uint8_t>(kCarSlots - 1 - slot)});
    }
    test::PlaceHudCars(cars);
    SetTimer(90000);
    ShowRaceHud();
    float step = 0.0f;
    for (auto _ : state) {
        step += 0.25f;
        for (std::int16_t slot = 0; slot < kCarSlots; ++slot) {
            gCarView[slot].position.z = static_cast<float>(20 + slot * 9) + step;
        }
        harness.Advance(16.0);
        UpdateBlits();
        benchmark::DoNotOptimize(gMarkerCars.data());
    }
}
BENCHMARK(HudUpdateBlits);

} // namespace

BENCHMARK_MAIN();
