/*
 * Builds the race HUD and the radio overlay as blit chains from descriptor lists, and owns the
 * globals those blits' animations read and write. Each descriptor's user word picks the element's
 * role, mostly with a digit index in its low nibble. ShowRaceHud and HideRaceHud create and remove
 * the main chain, ShowRadioOverlay adds or extends the second one, and the checkpoint and bonus
 * calls only set clock deadlines that the animations compare against. World positions reach the
 * map through the transform set by the first track-map half, so markers placed before it is set
 * use zero scale and offset.
 */
#include "game/frontend/hud/RaceHud.h"

#include "core/GameShared.h"
#include "core/GameTimer.h"
#include "game/frontend/hud/HudAnimations.h"
#include "game/frontend/hud/RaceHudGeometry.h"
#include "game/frontend/kit/DigitSheets.h"
#include "game/frontend/kit/StartPrompt.h"
#include "game/frontend/kit/Text.h"
#include "game/race/track/RoadData.h"
#include "scene/ScreenLayout.h"

namespace cvn {
namespace {

// Moves the flag picture's corner up and left of the map point by 14 scaled pixels.
constexpr float kFlagHalf = 14.0f;

struct Place
{
    float anchor;
    float offset;
};

// The user word ends up in the blit's user_word, which the animation reads to know which part it
// draws.
template <typename Animation>
BlitDescriptor Element(std::string_view texture, std::int32_t x, std::int32_t y, std::uint8_t fade,
                       std::int32_t user)
{
    return {texture, x, y, fade, MakeFactory<Animation>(), user};
}

} // namespace

// Null while the HUD is not shown; ShowRaceHud uses it to avoid building a second chain.
std::shared_ptr<Blit> gRaceHud;
std::shared_ptr<Blit> gRadioOverlay;
std::string gTrackMapName = kFirstTrackMapName;
float gTrackMapScaleX = 0.0f;
float gTrackMapScaleY = 0.0f;
float gTrackMapOffsetX = 0.0f;
float gTrackMapOffsetY = 0.0f;
float gFinishFlagX = 0.0f;
float gFinishFlagY = 0.0f;
// Non-zero hides the flag and lets the lap digits show instead.
std::uint8_t gFinishFlagHidden = 0;
std::int16_t gSpeedDisplay = 0;
std::int16_t gHudListsReady = 0;
std::array<std::int8_t, kHudCars> gMarkerCars{-1, -1, -1, -1, -1, -1, -1, -1};
std::array<std::int8_t, kHudCars> gMapDotCars{-1, -1, -1, -1, -1, -1, -1, -1};
std::array<HudScreenPos, kHudCars> gCarScreenPos{};
std::array<std::uint8_t, kHudDigits> gElapsedDigits{};
std::array<std::uint8_t, kHudDigits> gRemainingDigits{};
std::array<std::uint8_t, kHudDigits> gCheckpointDigits{};
// These deadlines are game-clock milliseconds; the animations compare them by wrapping
// subtraction.
std::int32_t gCheckpointShowUntil = 0;
std::int32_t gBonusShowUntil = 0;
std::uint32_t gRadioOverlayUntil = 0;
// Set to 1 while the wrong-way text drives the lamp, so the lamp-off command is sent once when it
// hides.
std::uint8_t gWrongWayLamp = 0;

std::vector<BlitDescriptor> RaceHudLayout()
{
    const ScreenLayout& l = gScreenLayoutHud;
    const auto x = [&](float anchor, float offset) {
        return PlaceX(l, anchor, offset);
    };
    const auto y = [&](float anchor, float offset) {
        return PlaceY(l, anchor, offset);
    };
    const float cx = l.centre_x;
    const float cy = l.centre_y;
    const float left = l.safe_left;
    const float right = l.safe_right;
    const float top = l.safe_top;
    const float bottom = l.safe_bottom;

    std::vector<BlitDescriptor> list;
    // 63 is the number of entries pushed when kHudCars is eight.
    list.reserve(63);
    for (std::int32_t k = 0; k < kHudCars; ++k) {
        list.push_back(Element<MarkerBlitAnimation>("MARKERS", 0, 0, 0, k));
    }
    list.push_back(Element<TachBlitAnimation>("NEWTACH15L", x(cx, -69), y(top, -7), 0, 0));
    list.push_back(Element<TachBlitAnimation>("NEWTACH15R", x(cx, 59), y(top, -7), 0, 1));
    list.push_back(Element<TachBlitAnimation>("MPH", x(cx, -15), y(top, 20), 0, 2));
    list.push_back(Element<NeedleBlitAnimation>("DOT", x(cx, -16), y(top, 50), 0, 0));
    const std::array<Place, 3> speed{{{cx, -33}, {cx, -11}, {cx, 11}}};
    for (std::int32_t p = 0; p < 3; ++p) {
        list.push_back(Element<SpeedBlitAnimation>("DIGIT0", x(speed[p].anchor, speed[p].offset),
                                                   y(top, 0), 0, p));
    }
    // User words 1 and 2 pick the first and second map half.
    list.push_back(Element<TrackMapBlitAnimation>("TMAPDOT", 0, 0, 128, 1));
    list.push_back(Element<TrackMapBlitAnimation>("TMAPDOT", 0, 0, 128, 2));
    for (std::int32_t k = 0; k < kHudCars; ++k) {
        list.push_back(Element<DotBlitAnimation>("TMAPDOT", 0, 0, 0, k));
    }
    list.push_back(Element<RadarBlitAnimation>("MAPFRAME1", x(left, 0), y(top, 60), 0, 1));
    list.push_back(Element<RadarBlitAnimation>("MAPFRAME2", x(left, 1), y(top, 92), 0, 2));
    list.push_back(Element<RadarBlitAnimation>("MAPFRAME2", x(left, 60), y(top, 92), 0, 3));
    list.push_back(Element<RadarBlitAnimation>("MAPFRAME3", x(left, 0), y(top, 300), 0, 4));
    for (std::int32_t q = 0; q < kHudCars; ++q) {
        list.push_back(Element<RadarTrafficBlitAnimation>("TRAFFIC", 0, 0, 0, q));
    }
    // A user word of -1 never equals a cell index, so the first Animate always sets the frame.
    list.push_back(Element<ShifterBlitAnimation>("SHIFTER", x(right, -50), y(bottom, -64), 0, -1));
    const std::array<float, 3> timer{-105, -72, -39};
    for (std::int32_t p = 0; p < 3; ++p) {
        // The low nibble 0 to 2 indexes gRemainingDigits.
        list.push_back(Element<CountdownTimerBlitAnimation>("DIGIT9", x(right, timer[p]), y(top, 0),
                                                            0, 0x90 + p));
    }
    list.push_back(Element<RacePositionBlitAnimation>("OUTOF8", x(right, -37), y(top, 40), 0, 1));
    // 0x80 marks the place digit itself; the picture at user word 1 is only hidden or shown.
    list.push_back(
        Element<RacePositionBlitAnimation>("DIGIT8", x(right, -55), y(top, 40), 0, 0x80));
    // No animation factory: this picture never changes.
    list.push_back({"TIMETOP", x(left, 1), y(top, 0), 128, {}, -1});
    const std::array<Place, 5> elapsed{{{3, 0}, {18, 0}, {29, 0}, {45, 6}, {54, 6}}};
    for (std::int32_t p = 0; p < 5; ++p) {
        const std::int32_t sheet = p < 3 ? 0x10 : 0x20;
        list.push_back(Element<ElapsedTimeBlitAnimation>(p < 3 ? "DIGIT1" : "DIGIT2",
                                                         x(left, elapsed[p].anchor),
                                                         y(top, elapsed[p].offset), 0, sheet + p));
    }
    // User word 6 is above kLastDigit, so this picture only takes the fade, not a digit.
    list.push_back(
        Element<CheckpointTimeBlitAnimation>("TIMEBOT", x(left, -25), y(top, 27), 128, 6));
    const std::array<Place, 5> checkpoint{{{11, 27}, {28, 27}, {39, 27}, {56, 33}, {65, 33}}};
    for (std::int32_t p = 0; p < 5; ++p) {
        const std::int32_t sheet = p < 3 ? 0x30 : 0x40;
        list.push_back(Element<CheckpointTimeBlitAnimation>(
            p < 3 ? "DIGIT3" : "DIGIT4", x(left, checkpoint[p].anchor),
            y(top, checkpoint[p].offset), 0, sheet + p));
    }
    const std::array<float, 4> arrows{-128, 130, -150, -170};
    for (std::int32_t k = 0; k < 4; ++k) {
        list.push_back(
            Element<WrongWayBlitAnimation>("HUDARROW", x(cx, arrows[k]), y(cy, -32), 96, k));
    }
    list.push_back(Element<BonusTimeBlitAnimation>("BONUS", x(cx, -128), y(cy, 64), 0, 0));
    // Element 1 is the tens digit and element 0 the units.
    list.push_back(Element<LapDigitBlitAnimation>("DIGIT5", 0, 0, 0, 1));
    list.push_back(Element<LapDigitBlitAnimation>("DIGIT5", 0, 0, 0, 0));
    list.push_back(Element<FinishFlagMapBlitAnimation>("FLAG", 0, 0, 0, 0));
    return list;
}

std::vector<BlitDescriptor> RadioOverlayLayout()
{
    const ScreenLayout& l = gScreenLayoutHud;
    return {
        Element<RadioBlitAnimation>("CDPLAYER", PlaceX(l, l.centre_x, -128),
                                    PlaceY(l, l.safe_bottom, -64), 0, 0),
        Element<RadioBlitAnimation>("DIGIT2", PlaceX(l, l.centre_x, 55),
                                    PlaceY(l, l.safe_bottom, -34), 0, 0x42),
    };
}

void ShowRaceHud()
{
    if (gRaceHud) {
        return;
    }
    ResolveDigitSheets();
    gRaceHud = CreateBlitChain(RaceHudLayout());
    gFinishFlagHidden = 1;
    // A deadline of now counts as expired, so no radio overlay shows and the wrong-way text is not
    // held back.
    gRadioOverlayUntil = static_cast<std::uint32_t>(GameClockLow());
    // A demo race also gets the start prompt on the HUD chain.
    if (gDemoRace != 0) {
        ShowStartPrompt(gRaceHud, kPromptPageMode, true);
    }
    gHudListsReady = 0;
}

void HideRaceHud()
{
    if (gRadioOverlay) {
        RemoveBlit(gRadioOverlay);
        gRadioOverlay.reset();
    }
    if (gRaceHud) {
        RemoveBlit(gRaceHud);
        gFinishFlagHidden = 1;
        gRaceHud.reset();
    }
    ClearText();
}

void ShowRadioOverlay()
{
    // The game-over place message keeps the radio overlay away.
    if (gGameMode != kModeRace || gHudMessageId == kHudMessageGameOverPlace) {
        return;
    }
    // The chain is built once; later calls only push the deadline to kHudShowMs from now.
    if (!gRadioOverlay) {
        gRadioOverlay = CreateBlitChain(RadioOverlayLayout());
        gHudMessageId = kHudMessageRadio;
    }
    gRadioOverlayUntil = static_cast<std::uint32_t>(GameClockLow()) + kHudShowMs;
}

void ShowHudCheckpointTime()
{
    gCheckpointShowUntil = static_cast<std::int32_t>(static_cast<std::uint32_t>(GameClockLow()) +
                                                     static_cast<std::uint32_t>(kHudShowMs));
    // The digits are frozen at the elapsed time of this call.
    FormatTimeDigits(GetTimerElapsed(), gCheckpointDigits.data(), 'h');
}

// BonusTimeBlitAnimation subtracts a second from this deadline, so with ms 5000 the picture shows
// for 4000 ms, opaque for the first 3000.
void ShowHudTimeBonus(std::int32_t ms)
{
    gBonusShowUntil = static_cast<std::int32_t>(static_cast<std::uint32_t>(GameClockLow()) +
                                                static_cast<std::uint32_t>(ms));
}

void SetHudFinishFlagMarker(const float position[3], std::uint8_t hidden)
{
    const float s = gScreenLayoutHud.scale_x;
    const float t = gScreenLayoutHud.scale_y;
    gFinishFlagHidden = hidden;
    // Uses x and z; the height in position[1] plays no part.
    const MapPoint at = TrackMapPoint(position[0], position[2]);
    gFinishFlagX = at.x - kFlagHalf * s;
    gFinishFlagY = at.y - kFlagHalf * t;
}

// kRoadUnitsPerFoot cancels the division in the scale, so a world x equal to the first calibration
// x lands at the first design pixel, before the offset table is added.
MapPoint TrackMapPoint(float worldX, float worldZ)
{
    return {static_cast<float>(kRoadUnitsPerFoot) * worldX * gTrackMapScaleX + gTrackMapOffsetX,
            static_cast<float>(kRoadUnitsPerFoot) * worldZ * gTrackMapScaleY + gTrackMapOffsetY};
}

void ResetTrackMapName()
{
    gTrackMapName = kFirstTrackMapName;
    gRadioOverlayUntil = 0;
    // Recomputes the radar frame geometry after clearing the map name and radio deadline.
    UpdateMapFrameGeometry();
}

void ResetRaceHud()
{
    // Only drops the pointers; HideRaceHud is the path that calls RemoveBlit.
    gRaceHud.reset();
    gRadioOverlay.reset();
    gTrackMapName = kFirstTrackMapName;
    gTrackMapScaleX = gTrackMapScaleY = gTrackMapOffsetX = gTrackMapOffsetY = 0.0f;
    gFinishFlagX = gFinishFlagY = 0.0f;
    gFinishFlagHidden = 0;
    gSpeedDisplay = 0;
    gHudListsReady = 0;
    gMarkerCars.fill(-1);
    gMapDotCars.fill(-1);
    gCarScreenPos = {};
    gElapsedDigits = {};
    gRemainingDigits = {};
    gCheckpointDigits = {};
    gCheckpointShowUntil = 0;
    gBonusShowUntil = 0;
    gRadioOverlayUntil = 0;
    gWrongWayLamp = 0;
    gRadarScaleX = gRadarScaleY = gRadarCentreX = gRadarCentreY = 0.0f;
}

} // namespace cvn
