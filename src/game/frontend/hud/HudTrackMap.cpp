// The HUD's track map: its two halves placed once when the HUD is built (the
// map transform of the track comes from the first half's place), the finish
// flag on it and the lap digits that replace the flag.
//
// Kept from the arcade: the map's y offset uses the x scale and its world
// terms are not scaled by 40; the offset table is matched to exactly that. A
// map half keeps its place for the whole race, also across size changes.

#include "core/GameShared.h"
#include "core/GameTimer.h"
#include "game/frontend/hud/HudAnimations.h"
#include "game/frontend/hud/HudCommon.h"
#include "game/frontend/hud/RaceHud.h"
#include "game/frontend/kit/DigitSheets.h"
#include "game/race/TrackLoad.h"
#include "game/race/progress/Checkpoints.h"
#include "game/race/records/RaceState.h"
#include "game/race/track/RoadData.h"
#include "scene/ScreenLayout.h"

#include <cstdint>

namespace cvn {
namespace {

// Every per-track table below has this many entries; TrackMapBlitAnimation::Animate hides the map
// for a track index outside 0 to 7 rather than index past them.
constexpr int kMapTracks = 8;

// UpdateTrackMapTransform takes scale from the spans between the two points and offset from the
// first point; swapping a pair of points flips the scale's sign.
struct MapCalibration
{
    float world_x0;
    float world_z0;
    float world_x1;
    float world_z1;
    float map_x0;
    float map_y0;
    float map_x1;
    float map_y1;
};

// Two world points (feet) and the map design pixels they fall on.
constexpr MapCalibration kTrackMapCalibration[kMapTracks] = {
    {1996.686f, -6510.893f, -3557.542f, 3124.747f, 0, 0, 101, 174},
    {-6050, 600, 1430, -4540, 0, 0, 128, 89},
    {-8510, -1680, -1250, 4150, 0, 136, 169, 0},
    {-2360, 1998, 752, -1238, 0, 0, 90, 92},
    {48.8f, 2578.6f, 3691.3f, 258.9f, 96, 46, 12, 2},
    {2900, 2320, 10, 550, 57, 50, 116, 13},
    {-205.3f, 1725.6f, 2173.3f, -6274.9f, 10, 17, 42, 121},
    {-2360, 1998, 752, -1238, 0, 0, 90, 92},
};

// Design-pixel shift added to the offset of an unmirrored map, multiplied by the HUD scale; for a
// mirrored map kMirroredOffsetX takes the place of x, while y is used either way.
struct MapOffset
{
    std::int32_t x;
    std::int32_t y;
};
constexpr MapOffset kTrackMapOffset[kMapTracks] = {{33, 56}, {97, 75},  {184, -43}, {65, 56},
                                                   {0, -50}, {54, -42}, {2, 20},    {65, 56}};
constexpr std::int32_t kMirroredOffsetX[kMapTracks] = {-11, -103, -232, -31, 15, -106, 4, 65};

// Design width used to right-align each map against safe_right; FillTables multiplies it by the
// current x scale.
constexpr float kMapWidth[kMapTracks] = {100, 125, 165, 112, 126, 122, 58, 112};
// Only tracks 0 and 2 have non-zero shifts for the second half, matching HasTwoHalves.
constexpr float kSecondDx[kMapTracks] = {62, 0, 128, 0, 0, 0, 0, 0};
constexpr float kSecondDy[kMapTracks] = {128, 0, 0, 0, 0, 0, 0, 0};

// Character positions in kFirstTrackMapName that TrackMapTextureName overwrites with the track and
// half digits, so that name must be at least eight characters long.
constexpr std::size_t kTrackDigitAt = 5;
constexpr std::size_t kHalfDigitAt = 7;
constexpr float kMapTop = 82.0f;
constexpr float kMirroredTrack0Width = 128.0f;
constexpr float kMirroredTrack2Shift = 5.0f;
constexpr float kMirroredTrack0SecondShift = 4.0f;
constexpr std::uint8_t kMapFade = 128;
constexpr float kMapDepth = 0.3f;
constexpr std::int32_t kFlagCellWidth = 15;
constexpr std::int32_t kFlagCellHeight = 16;
constexpr std::int32_t kFlagCells = 5;
constexpr std::uint32_t kFlagStepMs = 125;
constexpr std::int32_t kLapDigitSheet = 0x50;
constexpr float kLapDigitRight = 6.0f;
constexpr float kLapDigitStep = 12.0f;
constexpr float kLapDigitRaise = 8.0f;

bool HasTwoHalves(std::int32_t track)
{
    return track == 0 || track == 2;
}

// Fits the map so that TrackMapPoint gives x = worldX * span_x * s / world span_x + offset:
// kRoadUnitsPerFoot is divided out of the scale here and multiplied back in there. Only the first
// half calls this, so the flag and anything else using TrackMapPoint follow where that half was
// put.
void UpdateTrackMapTransform(const Blit& first, std::int32_t track, bool mirrored)
{
    const float s = HudScaleX();
    const float t = HudScaleY();
    const MapCalibration& k = kTrackMapCalibration[track];
    const MapOffset& o = kTrackMapOffset[track];
    gTrackMapScaleX = (k.map_x1 - k.map_x0) * s / static_cast<float>(kRoadUnitsPerFoot) /
                      (k.world_x1 - k.world_x0);
    if (mirrored) {
        gTrackMapOffsetX = static_cast<float>(kMirroredOffsetX[track]) * s +
                           (k.world_x0 * gTrackMapScaleX + k.map_x1 * s + first.x);
    } else {
        gTrackMapOffsetX =
            static_cast<float>(o.x) * s + (k.map_x0 * s - k.world_x0 * gTrackMapScaleX + first.x);
    }
    gTrackMapScaleY = (k.map_y1 - k.map_y0) * t / static_cast<float>(kRoadUnitsPerFoot) /
                      (k.world_z1 - k.world_z0);
    gTrackMapOffsetY =
        static_cast<float>(o.y) * t + (-gTrackMapScaleX * k.world_z0 + k.map_y0 * t + first.y);
}

} // namespace

// For track 2, half 1, the digit characters become '3' and '1'; a track above 8 would write a
// character past '9'.
std::string TrackMapTextureName(std::int32_t track, std::int32_t half)
{
    std::string name = kFirstTrackMapName;
    name[kTrackDigitAt] = static_cast<char>('1' + track);
    name[kHalfDigitAt] = static_cast<char>('0' + half);
    return name;
}

// Caches the width and second-half shifts at the HUD scale current when Begin or Reset runs.
void TrackMapBlitAnimation::FillTables()
{
    const float s = HudScaleX();
    const float t = HudScaleY();
    for (int i = 0; i < kMapTracks; ++i) {
        map_width_[i] = kMapWidth[i] * s;
        second_dx_[i] = kSecondDx[i] * s;
        second_dy_[i] = kSecondDy[i] * t;
    }
}

void TrackMapBlitAnimation::Begin(Blit& blit)
{
    BlitAnimation::Begin(blit);
    FillTables();
}

void TrackMapBlitAnimation::Reset(Blit& blit)
{
    BlitAnimation::Reset(blit);
    FillTables();
}

// Places one half once, then drops its own animation so the picture stays fixed.
bool TrackMapBlitAnimation::Animate(Blit& blit)
{
    const std::int32_t track = gTrackIndex;
    if (track < 0 || track >= kMapTracks) {
        blit.SetHidden(true);
        blit.animation.reset();
        return true;
    }
    // cache_word holds track + 1, so a zero cache never matches track 0 by mistake.
    if (blit.cache_word == track + 1) {
        blit.animation.reset();
        return true;
    }
    const std::int64_t half = blit.user_word;
    // Shared name is rewritten by whichever half runs, then read back by SetTexture below.
    gTrackMapName = TrackMapTextureName(track, static_cast<std::int32_t>(half));
    // Set before the early return for a missing second half, so on its next call that half takes
    // the branch above and drops its animation while staying hidden.
    blit.cache_word = track + 1;
    const bool mirrored = gTrackMirrored != 0;
    blit.mirror = mirrored ? 1 : 0;
    if (half == 2 && !HasTwoHalves(track)) {
        blit.SetHidden(true);
        return true;
    }
    const float s = HudScaleX();
    const float t = HudScaleY();
    const ScreenLayout& l = gScreenLayoutHud;
    blit.SetTexture(gTrackMapName, false);
    blit.y = l.safe_top + kMapTop * t;
    // Mirrored track 0 is aligned by a fixed 128-pixel width instead of its table width.
    blit.x = mirrored && track == 0 ? l.safe_right - kMirroredTrack0Width * s
                                    : l.safe_right - map_width_[track];
    if (half == 1) {
        if (mirrored && track == 2) {
            // The mirrored track 2 moves its first half instead of its second.
            blit.x += map_width_[2] - second_dx_[2] - kMirroredTrack2Shift * s;
        }
        UpdateTrackMapTransform(blit, track, mirrored);
    } else {
        // Mirrored tracks other than 0 get no x shift for the second half, only the y shift.
        blit.y += second_dy_[track];
        if (mirrored && track == 0) {
            blit.x += second_dx_[0] - kMirroredTrack0SecondShift * s;
        } else if (!mirrored) {
            blit.x += second_dx_[track];
        }
    }
    blit.fade = kMapFade;
    blit.depth = kMapDepth;
    blit.Commit();
    // A fixed picture from now on: this object goes with it.
    blit.animation.reset();
    return true;
}

// Plays the flag's five cells at the point SetHudFinishFlagMarker stored.
bool FinishFlagMapBlitAnimation::Animate(Blit& blit)
{
    if (blit.SetHidden(gFinishFlagHidden != 0)) {
        return true;
    }
    blit.x = gFinishFlagX;
    blit.y = gFinishFlagY;
    const std::int64_t step = static_cast<std::uint32_t>(GameClockLow()) / kFlagStepMs;
    // cache_word keeps the last 125 ms step; a gap of several steps still advances just one cell.
    if (step != blit.cache_word) {
        blit.cache_word = step;
        blit.user_word = (blit.user_word + 1) % kFlagCells;
    }
    SetHudFrame(blit, static_cast<std::int32_t>(blit.user_word), kFlagCellWidth, kFlagCellHeight);
    blit.Commit();
    return true;
}

// Shows the lap count in the flag's place, so these digits appear only while the flag is hidden.
bool LapDigitBlitAnimation::Animate(Blit& blit)
{
    if (blit.SetHidden(gFinishFlagHidden == 0 || gDemoRace != 0)) {
        return true;
    }
    const std::int32_t p = static_cast<std::int32_t>(blit.user_word & 0xf);
    const float s = HudScaleX();
    const float t = HudScaleY();
    // Element 0 is the units digit, at the flag plus 6; element 1, the tens, sits 12 scaled pixels
    // further left.
    blit.x = gFinishFlagX + kLapDigitRight * s - kLapDigitStep * s * static_cast<float>(p);
    blit.y = gFinishFlagY - kLapDigitRaise * t;
    // Keeps p in the low nibble, so the next call reads the same element.
    blit.user_word = kLapDigitSheet + p;
    // With 12 laps element 0 shows 2 and element 1 shows 1; with 5 laps element 1 gets 0 and
    // hides, so single counts show no leading zero.
    const std::int32_t n = p == 0 ? gHudLaps : gHudLaps / 10;
    // A lap count below zero shows nothing either.
    if (blit.SetHidden(n <= 0)) {
        return true;
    }
    SetBlitDigit(blit, n % 10);
    blit.Commit();
    return true;
}

} // namespace cvn
