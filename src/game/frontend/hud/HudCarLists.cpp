// The HUD's per-frame car lists and what draws from them: the tachometer's
// left half fills the speed, the time digits, each live car's screen position
// and the marker and map-dot orders; the markers over other players' cars
// and the track-map dots read them.
//
// Kept from the arcade: the markers sit before the tachometer in the chain,
// so they show the previous frame's lists; the dot order falls back to the
// last car looked at for a place nobody holds, so a car may appear twice.

#include "core/GameShared.h"
#include "core/GameTimer.h"
#include "game/frontend/hud/HudAnimations.h"
#include "game/frontend/hud/HudCommon.h"
#include "game/frontend/hud/RaceHud.h"
#include "game/frontend/kit/GameFlowGlobals.h"
#include "game/frontend/kit/Text.h"
#include "game/race/CrashWatch.h"
#include "game/race/records/RaceState.h"
#include "game/race/visuals/GameCameras.h"
#include "scene/ScreenLayout.h"
#include "scene/ViewProjection.h"
#include "scene/Views.h"

#include <algorithm>
#include <cstdlib>

namespace cvn {
namespace {

// Metric speed is the speedo value times 1.61, so a speedo of 100 shows as 161.
constexpr double kKphPerMph = 1.61;
constexpr float kMarkerLift = 4.0f;
constexpr float kMarkerHalfWidth = 8.0f;
constexpr float kMarkerHeight = 16.0f;
constexpr std::int32_t kMarkerCell = 16;
constexpr float kMarkerMargin = 32.0f;
// A marker whose car lies at a camera depth of 3.3 or less is hidden.
constexpr float kMarkerNearest = 3.3f;
// Right and bottom limits for a marker's top-left corner, scaled by the HUD scales like the
// 32-unit margin on the left and top.
constexpr float kMarkerRight = 544.0f;
constexpr float kMarkerBottom = 416.0f;
// A place_state other than this one counts as being placed in OnlyBeingPlaced.
constexpr std::int16_t kRacingPlace = -1;
constexpr std::int32_t kDotCell = 7;
// Fade used in a dot's blink phase; the other phase uses 0.
constexpr std::uint8_t kBlinkFade = 160;
// Dot depths: the viewed car uses 0, other humans 0.1 and computers 0.2.
constexpr float kOtherHumanDotDepth = 0.1f;
constexpr float kComputerDotDepth = 0.2f;

// Speed and elapsed digits come from the viewed car and are skipped when there is none. Once the
// car has finished, elapsed shows finish_time, so the clock stops. Remaining digits are always
// written in whole seconds, so 45300 ms shows 45.
void UpdateSpeedAndTimes()
{
    const std::int32_t viewed = HudViewedSlot();
    if (viewed >= 0) {
        const CarView& car = gCarView[viewed];
        const double speed = static_cast<double>(car.speedo);
        gSpeedDisplay = TruncateToInt16(gMetric != 0 ? speed * kKphPerMph : speed);
        const std::int32_t raceTime = car.finished == 1 ? car.finish_time : GetTimerElapsed();
        if (gGameMode == kModeRace) {
            FormatTimeDigits(raceTime, gElapsedDigits.data(), 'h');
        }
    }
    FormatTimeDigits(GetTimerRemaining() / 1000, gRemainingDigits.data(), 'c');
}

// Each live car's marker position; the marker list sorted farthest first.
// Returns the live slots in list order.
std::int32_t FillMarkerCars(std::array<std::int8_t, kHudCars>& live)
{
    const float s = HudScaleX();
    const float t = HudScaleY();
    // Clamped so a negative or oversized car count cannot run past the lists.
    const std::int32_t n = std::clamp<std::int32_t>(gCarCount, 0, kHudCars);
    std::int32_t count = 0;
    for (std::int32_t i = 0; i < n; ++i) {
        const std::int16_t q = gCarState[i].active_car;
        if (!IsCarSlot(q)) {
            continue;
        }
        const Vec3& p = gCarView[q].position;
        // The point is lifted 4 units above the car and projected with camera 0. It is stored
        // shifted left by half the marker width and up by its full height, so pos becomes the
        // marker's top-left corner above the car, with camera[2] as its depth.
        const float point[3] = {p.x, p.y + kMarkerLift, p.z};
        float camera[3] = {};
        std::int16_t screen[2] = {};
        WorldToScreen(0, point, gScreenCameras[0].matrix.data(), camera, screen);
        gCarScreenPos[static_cast<std::size_t>(q)] = {
            static_cast<float>(screen[0]) - kMarkerHalfWidth * s,
            static_cast<float>(screen[1]) - kMarkerHeight * t, camera[2]};
        live[static_cast<std::size_t>(count)] = static_cast<std::int8_t>(q);
        gMarkerCars[static_cast<std::size_t>(count)] = static_cast<std::int8_t>(q);
        ++count;
    }
    const auto depth = [](std::int8_t q) {
        return gCarScreenPos[static_cast<std::size_t>(q)].depth;
    };
    // Selection sort on depth, farthest first: depths 10, 40 and 25 give the order 40, 25, 10.
    for (std::int32_t i = 0; i < count; ++i) {
        std::int32_t far = i;
        for (std::int32_t j = i + 1; j < count; ++j) {
            if (depth(gMarkerCars[j]) > depth(gMarkerCars[far])) {
                far = j;
            }
        }
        std::swap(gMarkerCars[i], gMarkerCars[far]);
    }
    return count;
}

// Computers first, other humans next, the viewed car last.
void FillMapDotCars(const std::array<std::int8_t, kHudCars>& live, std::int32_t n)
{
    if (n == 0) {
        return;
    }
    std::array<std::int8_t, kHudCars> byPlace{};
    // For each place, the first live car holding it is used. A place nobody holds takes live[n-1],
    // so with places 0, 2 and 2 on three cars, place 1 gets the last car.
    for (std::int32_t k = 0; k < n; ++k) {
        std::int8_t found = live[static_cast<std::size_t>(n - 1)];
        for (std::int32_t i = 0; i < n; ++i) {
            if (gCarView[live[i]].place == k) {
                found = live[i];
                break;
            }
        }
        byPlace[k] = found;
    }
    const std::int32_t viewed = HudViewedSlot();
    // The viewed slot goes into the last entry even when it is -1.
    gMapDotCars[static_cast<std::size_t>(n - 1)] = static_cast<std::int8_t>(viewed);
    // Other entries fill backwards from n-2: humans in place order first, computers after,
    // stopping once j reaches n. With n 4, viewed car 2, car 0 human and cars 1 and 3 computers,
    // the list becomes 3, 1, 0, 2. Cars of any other driver kind never enter and leave -1 holes.
    std::int32_t j = 1;
    for (const std::int16_t driver : {kHumanDriver, kComputerDriver}) {
        for (std::int32_t k = 0; k < n && j < n; ++k) {
            const std::int8_t q = byPlace[k];
            if (q != viewed && gCarState[q].driver == driver) {
                gMapDotCars[static_cast<std::size_t>(n - 1 - j)] = q;
                ++j;
            }
        }
    }
}

// Both lists are cleared to -1 on each refresh, so entries past n stay empty. gHudListsReady stays
// set after the first refresh, and MarkerShown waits for it.
void UpdateHudLists()
{
    UpdateSpeedAndTimes();
    gMarkerCars.fill(-1);
    gMapDotCars.fill(-1);
    std::array<std::int8_t, kHudCars> live{};
    const std::int32_t n = FillMarkerCars(live);
    FillMapDotCars(live, n);
    gHudListsReady = 1;
}

bool MarkerShown(std::int8_t q)
{
    // Empty entries, inactive cars and the viewed car never get a marker.
    if (q < 0 || !CarIsActive(q) || q == gViewedSlot) {
        return false;
    }
    const float s = HudScaleX();
    const float t = HudScaleY();
    const HudScreenPos& pos = gCarScreenPos[static_cast<std::size_t>(q)];
    const bool onScreen = -kMarkerMargin * s <= pos.x && pos.x <= kMarkerRight * s &&
                          -kMarkerMargin * t <= pos.y && pos.y <= kMarkerBottom * t &&
                          pos.depth > kMarkerNearest;
    // Besides being on screen, a marker needs gRaceOption set, a human driver and no solo race.
    return onScreen && gRaceOption != 0 && gCarState[q].driver == kHumanDriver && gSoloRace == 0 &&
           gHudListsReady != 0;
}

// Being placed by the local car's scripted camera is not a fault worth a blink.
bool OnlyBeingPlaced(std::int32_t q)
{
    // True only under the scripted camera, for a car that is being placed while still in the race,
    // uncrashed, solid and not recovering. DotBlitAnimation uses it to keep such an inactive car's
    // dot from blinking.
    const CarState& car = gCarState[q];
    return gScriptedCamera != 0 && car.place_state != kRacingPlace &&
           gCarView[q].out_of_race == 0 && car.crashed == 0 && car.solid != 0 &&
           car.recovering == 0;
}

} // namespace

bool TachBlitAnimation::Animate(Blit& blit)
{
    switch (blit.user_word) {
    case 0:
        // In other modes the lists keep their last contents.
        if (gGameMode == kModeRace || gGameMode == kModeAttract) {
            UpdateHudLists();
        }
        break;
    case 2:
        // User word 2 switches between the KPH and MPH textures every frame, following gMetric.
        blit.SetTextureIf(gMetric != 0, kHudKphTexture, kHudMphTexture);
        break;
    default:
        break;
    }
    return true;
}

bool MarkerBlitAnimation::Animate(Blit& blit)
{
    // The low three bits of the user word pick the list entry, so words 8 to 15 read entries 0 to
    // 7 again.
    const auto k = static_cast<std::size_t>(blit.user_word & 7);
    const std::int8_t q = gMarkerCars[k];
    if (blit.SetHidden(!MarkerShown(q))) {
        return true;
    }
    const HudScreenPos& pos = gCarScreenPos[static_cast<std::size_t>(q)];
    blit.x = pos.x;
    blit.y = pos.y;
    blit.depth = pos.depth;
    SetHudFrame(blit, q, kMarkerCell, kMarkerCell);
    blit.Commit();
    return true;
}

// Cells: the viewed car uses OwnColourCell when human and 1 + slot otherwise, another human uses 1
// + slot (slot 3 gives 4), and a computer uses 0. The viewed dot blinks at all times; other dots
// blink only when the car is inactive and not just being placed.
bool DotBlitAnimation::Animate(Blit& blit)
{
    const auto k = static_cast<std::size_t>(blit.user_word & 7);
    const std::int8_t q = gMapDotCars[k];
    if (blit.SetHidden(q < 0)) {
        return true;
    }
    const Vec3& p = gCarView[q].position;
    const MapPoint at = TrackMapPoint(p.x, p.z);
    blit.x = at.x;
    blit.y = at.y;
    const bool blinking = !CarIsActive(q) && !OnlyBeingPlaced(q);
    const bool phase = ClockBit(kHudBlinkBit);
    const bool human = gCarState[q].driver == kHumanDriver;
    std::int32_t cell = 0;
    if (q == gViewedSlot) {
        blit.depth = 0.0f;
        blit.fade = phase ? kBlinkFade : 0;
        cell = human ? OwnColourCell() : 1 + q;
    } else {
        blit.depth = human ? kOtherHumanDotDepth : kComputerDotDepth;
        blit.fade = blinking && phase ? kBlinkFade : 0;
        cell = human ? 1 + q : 0;
    }
    SetHudFrame(blit, cell, kDotCell, kDotCell);
    blit.Commit();
    return true;
}

} // namespace cvn
