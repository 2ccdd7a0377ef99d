/*
 * Animates the car select room each frame through CarSelectBlitAnimation::Animate, whose own blit
 * stays hidden and only serves as the per-frame hook. It re-shows every object, hides car bodies
 * that are off the current page and swaps the lit pad model. It then turns the rotor with Chase
 * while gCarPickTime is zero, or with Blend once a car is picked, when TiltPad and DriveOff also
 * run. Those steps share their progress through the file's globals, which ResetCarSelectAnimations
 * and the track select's InitCarSelectScene set back to their start values. The bar, drone,
 * feedback and danger animations only read the wheel and choice globals to decide what their blits
 * show.
 */
#include "game/frontend/select/CarSelectAnimations.h"

#include "audio/SoundCommands.h"
#include "core/GameClock.h"
#include "core/GameMatrix.h"
#include "core/GameTimer.h"
#include "game/frontend/kit/BlitChains.h"
#include "game/frontend/kit/GameFlowGlobals.h"
#include "game/frontend/kit/GameOptions.h"
#include "game/frontend/kit/ScreenAnimations.h"
#include "game/frontend/kit/SelectFlags.h"
#include "game/frontend/select/CarSelect.h"
#include "game/frontend/select/TrackSelect.h"
#include "game/race/records/RaceState.h"
#include "game/race/visuals/CarModelInstances.h"
#include "game/race/visuals/GameCameras.h"
#include "input/CabinetInputs.h"
#include "scene/Instances.h"
#include "scene/SceneLookups.h"
#include "scene/ScreenLayout.h"
#include "scene/WorldObjects.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string>

namespace cvn {
namespace {

constexpr float kTurnOffset = 1.745329f; // 100 degrees
// Turns Chase's fraction of a full carousel turn into radians.
constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;
// One threshold serves for both speed and distance: below it the turntable counts as stopped,
// which decides the start and stop sounds.
constexpr float kTurntableStillSpeed = 0.05f;
// The blend weight starts here on the first frame after the pick and falls by kBlendStep each
// frame until it is clamped at 0, which takes about 20 frames and is not scaled by frame time.
constexpr float kBlendStart = 0.95f;
constexpr float kBlendStep = 0.05f;
// TiltPad starts the drive-off when the accumulated tilt crosses this value; the pad itself stops
// turning earlier, at kTiltLimit.
constexpr float kDriveOffTilt = -0.12f;
constexpr float kTiltLimit = -0.1f;
// The door rises one unit per 500 ms after the pick and stops at kDoorTop, so it is fully up after
// 5000 ms.
constexpr float kDoorMsPerUnit = 500.0f;
constexpr float kDoorTop = 10.0f;
constexpr double kSignDrop = 7.5;
// Car model k sits on pad k mod kPads.
constexpr int kPads = 4;

constexpr std::uint16_t kRotationStartSound = 0x808e;
constexpr std::uint16_t kPadLitSound = 0x808c;
constexpr std::array<std::uint16_t, kPads> kPadSound{0x80b6, 0x80b8, 0x80ba, 0x8098};

constexpr int kIconCellWidth = 12;
constexpr int kIconCellHeight = 24;
constexpr int kIconColours = 9;
constexpr int kBarTexels = 64;
constexpr int kBarHeight = 8;

// Rows of a world object's rotation, four floats apart.
float* RotationRows(std::int32_t id)
{
    return &GetWorldObject(id).transform[0][0];
}

float* Position(std::int32_t id)
{
    // Row 3 of the transform holds the translation, which callers change in place through this
    // pointer.
    return GetWorldObject(id).transform[3];
}

void TurnAbout(std::int32_t id, const float position[3], float angle)
{
    // A negative id marks an instance that was not created, so the call does nothing.
    if (id < 0) {
        return;
    }
    float m[9];
    Vec3 angles{0.0f, angle, 0.0f};
    EulerToMatrix(m, angles);
    // Passes the EulerToMatrix result transposed, with its rows and columns swapped.
    const float r[9] = {m[0], m[3], m[6], m[1], m[4], m[7], m[2], m[5], m[8]};
    SetObjectTransform(id, position, r);
}

void OverrideTexture(std::int32_t id, const std::string& name)
{
    if (id < 0) {
        return;
    }
    ObjectHandle handle = 0;
    // The lookup's status is discarded, and the override takes whatever handle the lookup leaves,
    // which is 0 if it writes none.
    static_cast<void>(FindTexture(name, &handle));
    SetObjectTextureOverride(id, GetHandleIndex(handle));
}

void SetPadModel(int pad, const char* model)
{
    // Ignores pads outside 0..3 and pads whose instance does not exist.
    if (pad >= 0 && pad < kPads && gCarSelectPads[pad] >= 0) {
        SetObjectHandle(gCarSelectPads[pad], FindObject(model));
    }
}

bool CarForced()
{
    // In tournament play with the car option set, Animate skips the per-pad sound.
    return IsTournamentMode() && gOptionCar != kOptionNotForced;
}

std::int32_t WheelItem()
{
    return gCarWheelItem;
}

} // namespace

// Holds -1 until Chase first runs and snaps the carousel to the wheel; after that it holds the car
// index nearest the turntable.
std::int16_t gCarouselPos = -1;
std::int16_t gLitPad = -1;
// Stays 1 from the rotation start sound until the stop sound, so each sound plays once per
// movement.
std::uint8_t gTurntableRotating = 0;
float gPadTilt = 0.0f;
// 0 is idle, 1 is set by TiltPad to start the drive-off, 2 to 5 are its phases and 6 means it has
// finished.
std::int16_t gDriveOffState = 0;

bool SetFrameIfLoaded(Blit& blit, std::int32_t cell, std::int32_t width, std::int32_t height)
{
    // Fails only for a blit flagged as missing its texture whose sheet still cannot be found.
    if (blit.texture_missing != 0 && FindTexture(blit.texture) == nullptr) {
        return false;
    }
    return blit.SetFrame(cell, width, height);
}

bool SetCarColourIcon(Blit& blit, std::int8_t colour, std::int8_t row)
{
    blit.hidden = 0;
    // Example: colour 2 in row 1 shows cell 2 + 9 + 1 = 12. The frame result is dropped and true
    // is returned either way.
    SetFrameIfLoaded(blit, colour + kIconColours * row + 1, kIconCellWidth, kIconCellHeight);
    return true;
}

bool CarSelectBlitAnimation::Animate(Blit& blit)
{
    const std::int32_t p = WheelItem();
    const std::int32_t n = gCarChoiceCount;
    const bool chosen = gCarPickTime != 0;

    // Everything is shown first, so each frame's hides below start from all objects shown, and a
    // body reappears once its page is current again.
    for (std::int32_t id = 0; id < GetObjectCount(); ++id) {
        ShowInstance(id, kShowSelf);
    }
    // Walks the models pad by pad (k = b, b+4, ...). Every model has its visual refreshed, and
    // bodies outside gCarPage .. gCarPage + kCarsPerPage - 1 are hidden together with their
    // children.
    for (int b = 0; b < kPads; ++b) {
        for (int k = b; k < kCarSelectModels; k += kPads) {
            UpdateCarVisual(static_cast<std::int16_t>(k), static_cast<std::int16_t>(k), false);
            const bool onPage = k >= gCarPage && k < gCarPage + kCarsPerPage;
            if (const std::int32_t body = CarSelectBody(k); !onPage && body >= 0) {
                HideInstance(body, kHideSelfAndBelow);
            }
        }
    }

    // Re-armed every frame before the pick, so the first Blend call after the pick restarts the
    // weight at kBlendStart.
    if (!chosen) {
        settling = 1;
    }
    // On a pad change the new pad gets the lit model and the old one the plain model. Sounds play
    // only before the pick, but gLitPad follows the wheel either way.
    if (gLitPad != p) {
        SetPadModel(p, kSelectLitPadObject);
        if (gLitPad >= 0) {
            SetPadModel(gLitPad, kSelectPadObject);
        }
        if (!chosen) {
            if (gLitPad >= 0 && gLitPad < kPads) {
                SendSoundCommand(kConfirmSound[static_cast<std::size_t>(gLitPad)]);
            }
            if (!CarForced() && p >= 0 && p < kPads) {
                SendSoundCommand(kPadSound[static_cast<std::size_t>(p)]);
            }
        }
        gLitPad = static_cast<std::int16_t>(p);
        if (!chosen) {
            SendSoundCommand(kPadLitSound);
        }
    }

    const float angle = chosen ? Blend(p, n) : Chase(p, n);
    // Hidden again every frame because the loop above showed it.
    if (gCarSelectScreenBack >= 0) {
        HideInstance(gCarSelectScreenBack, kHideSelf);
    }
    TurnAbout(gCarSelectRotor, kOrigin, angle);

    if (chosen) {
        TiltPad(p, n);
        DriveOff();
    }
    blit.SetHidden(true);
    return true;
}

float CarSelectBlitAnimation::Chase(std::int32_t wheel, std::int32_t n)
{
    // The posts and level sign face wheel × π/4, so wheel 2 gives π/2.
    const float r = static_cast<float>(wheel) * std::numbers::pi_v<float> / 4.0f;
    bob_angle += static_cast<float>(ScaleByFrameTime(0.6, 1));
    // y swings between -2 and 0, so the sign swings between -7.7 and -7.5.
    const float y = std::sin(bob_angle) - 1.0f;
    const float posts[3] = {0.0f, y, 0.0f};
    TurnAbout(gCarSelectPosts, posts, r);
    const float sign[3] = {0.0f, static_cast<float>(static_cast<double>(y) / 10.0 - kSignDrop),
                           0.0f};
    TurnAbout(gCarSelectLevelSign, sign, r);
    OverrideTexture(gCarSelectPosts, fmt::format("GRAD{:02d}", wheel));
    OverrideTexture(
        gCarSelectLevelSign,
        fmt::format("{}CARLEVEL{:02d}", gLanguage == kLanguageJapanese ? "J" : "", wheel));

    const auto p = static_cast<float>(wheel);
    const auto full = static_cast<float>(2 * n);
    if (gCarouselPos == -1) {
        gCarouselPos = static_cast<std::int16_t>(wheel);
        position = p;
        velocity = 0.0f;
    }
    // Takes the shorter way round: with n 4, full 8, position 7 and wheel 0, delta -7 becomes +1.
    delta = p - position;
    if (delta > static_cast<float>(n)) {
        delta -= full;
    }
    if (delta < -static_cast<float>(n)) {
        delta += full;
    }
    // The sounds change only when the turntable is nearly still: the stop sound plays once it has
    // also arrived, the start sound when it still has distance to go.
    if (std::fabs(velocity) < kTurntableStillSpeed) {
        if (std::fabs(delta) < kTurntableStillSpeed) {
            if (gTurntableRotating != 0) {
                SendSoundCommand(kSoundTurntableStop);
            }
            gTurntableRotating = 0;
        } else if (gTurntableRotating == 0) {
            SendSoundCommand(kRotationStartSound);
            gTurntableRotating = 1;
        }
    }

    const float a = ScaleByFrameTimeF(0.0025f, 1);
    const float vmax = ScaleByFrameTimeF(0.05f, 1);
    const auto far = static_cast<float>(ScaleByFrameTime(0.5, 1));
    const auto k = static_cast<float>(ScaleByFrameTime(0.25, 1));
    const float d = delta;
    const float v = velocity;
    float accel = 0.0f;
    // The cases are tried in order. Far away, it accelerates toward the target; otherwise a speed
    // above a brakes by a; a speed above the remaining distance brakes in proportion to that
    // distance; moving away pushes back in proportion; in every other case the speed is kept. A
    // delta of exactly 0 takes the second branch.
    if (d > 0.0f) {
        if (d >= far) {
            accel = a;
        } else if (v > a) {
            accel = -a;
        } else if (v > d) {
            accel = -d * k;
        } else if (v < 0.0f) {
            accel = d * k;
        }
    } else {
        if (d <= -far) {
            accel = -a;
        } else if (v < -a) {
            accel = a;
        } else if (v < d) {
            accel = -d * k;
        } else if (v > 0.0f) {
            accel = d * k;
        }
    }
    velocity = std::clamp(v + accel, -vmax, vmax);
    position += velocity;
    if (position > full) {
        position -= full;
    }
    if (position < 0.0f) {
        position += full;
    }
    // Only car indices 0..n-1 are checked, and the highest one within vmax of position wins; when
    // none is that close, gCarouselPos keeps its value.
    for (std::int32_t i = 0; i < n; ++i) {
        const auto at = static_cast<float>(i);
        if (position - vmax <= at && at <= position + vmax) {
            gCarouselPos = static_cast<std::int16_t>(i);
        }
    }
    // Example: position 2 of full 8 gives a fraction of 0.25 and an angle of -π/2 + kTurnOffset.
    // Blend later reuses fraction.
    fraction = position / full;
    return fraction * -kTwoPi + kTurnOffset;
}

float CarSelectBlitAnimation::Blend(std::int32_t wheel, std::int32_t n)
{
    if (settling != 0) {
        position = kBlendStart;
        settling = 0;
    } else {
        position = std::max(0.0f, position - kBlendStep);
    }
    const float w = position;
    // This is the target fraction of the wheel's pad. It moves up by a whole turn when that is
    // nearer to the last chased fraction, so the blend takes the shorter way.
    delta = static_cast<float>(wheel) / static_cast<float>(2 * n);
    if (std::fabs(delta - fraction) > std::fabs(delta + 1.0f - fraction)) {
        delta += 1.0f;
    }
    if (w <= 0.0f && gTurntableRotating != 0) {
        SendSoundCommand(kSoundTurntableStop);
        gTurntableRotating = 0;
    }
    // fraction is the last value Chase left. Example: fraction 0.2, target 0.25 and weight 0.5
    // give 0.225 of a turn.
    return (fraction * w + (1.0f - w) * delta) * -kTwoPi + kTurnOffset;
}

void CarSelectBlitAnimation::TiltPad(std::int32_t wheel, std::int32_t n)
{
    const auto t = static_cast<float>(ScaleByFrameTime(-0.005, 1));
    gPadTilt += t;
    // True only in the frame whose step took gPadTilt across kDriveOffTilt: with t at -0.005, the
    // window is -0.125 .. -0.12.
    if (gPadTilt <= kDriveOffTilt && gPadTilt >= t + kDriveOffTilt) {
        gDriveOffState = 1;
        gCameraKeysStart = 1;
    }
    // The pad tilts only while gPadTilt is above kTiltLimit, and only for a wheel within both the
    // car count and the four pads. The caged pad also lowers its cage.
    if (gPadTilt > kTiltLimit && wheel >= 0 && wheel < n && wheel < kPads &&
        gCarSelectPads[wheel] >= 0) {
        RotateMatrixRows2(t, RotationRows(gCarSelectPads[wheel]));
        MarkObjectDirty(gCarSelectPads[wheel]);
        if (wheel == kCagedPad && gCarSelectCage >= 0) {
            Position(gCarSelectCage)[1] -= static_cast<float>(ScaleByFrameTime(0.2, 1));
            MarkObjectDirty(gCarSelectCage);
        }
    }
    if (gCarSelectDoor >= 0) {
        // Unsigned subtraction keeps the elapsed time right across a clock wrap. Example: 2500 ms
        // after the pick, the door stands at 5.
        const std::uint32_t since = SelectClock() - static_cast<std::uint32_t>(gCarPickTime);
        const float door[3] = {0.0f, std::min(static_cast<float>(since) / kDoorMsPerUnit, kDoorTop),
                               0.0f};
        SetObjectTransform(gCarSelectDoor, door, nullptr);
    }
}

void CarSelectBlitAnimation::DriveOff()
{
    const std::int32_t body = CarSelectBody(gChosenCar);
    if (gDriveOffState == 1) {
        if (body >= 0) {
            MarkObjectDirty(body);
        }
        drive_frames = ScaleForFrameRate(27.0f, 1);
        drive_accel = static_cast<float>(ScaleByFrameTime(0.03, 1));
        drive_velocity = 0.0f;
        gDriveOffState = 2;
        return;
    }
    if (gDriveOffState < 2 || gDriveOffState > 5) {
        return;
    }
    // Post-decrement: a count of 27 gives 26 moving frames, then one frame that ends the phase.
    const bool moving = drive_frames-- >= 2;
    const float step = ScaleByFrameTimeF(drive_velocity, 1);
    if (moving) {
        if (body >= 0) {
            float* at = Position(body);
            float* rows = RotationRows(body);
            // Phase 2 drives along Z, phase 3 turns about X while still moving along Z, phase 4
            // turns back while moving along X, and phase 5 keeps moving along X.
            switch (gDriveOffState) {
            case 2:
                at[2] += step;
                break;
            case 3:
                RotateMatrixRowsX(static_cast<float>(ScaleByFrameTime(0.0959931, 1)), rows);
                at[2] += step;
                MarkObjectDirty(body);
                break;
            case 4:
                RotateMatrixRowsX(static_cast<float>(ScaleByFrameTime(-0.0349066, 1)), rows);
                at[0] += step;
                MarkObjectDirty(body);
                break;
            default:
                at[0] += step;
                break;
            }
        }
        // drive_velocity carries over from one phase to the next; only the acceleration and the
        // frame count change.
        drive_velocity += drive_accel;
        return;
    }
    // Ending a phase: after 2 the body lifts by 0.5 and 20 frames slow it down; after 3, 10 frames
    // speed it up; after 4, 40 frames speed it up harder; after 5 the state moves past 5 and the
    // sequence ends.
    switch (gDriveOffState) {
    case 2:
        if (body >= 0) {
            Position(body)[1] += 0.5f;
        }
        drive_frames = ScaleForFrameRate(20.0f, 1);
        drive_accel = static_cast<float>(ScaleByFrameTime(-0.02, 1));
        break;
    case 3:
        drive_frames = ScaleForFrameRate(10.0f, 1);
        drive_accel = static_cast<float>(ScaleByFrameTime(0.1, 1));
        break;
    case 4:
        drive_frames = ScaleForFrameRate(40.0f, 1);
        drive_accel = static_cast<float>(ScaleByFrameTime(0.32, 1));
        break;
    default:
        drive_frames = ScaleForFrameRate(70.0f, 1);
        break;
    }
    ++gDriveOffState;
}

void BarBlitAnimation::Layout()
{
    const ScreenLayout& l = gScreenLayout43;
    constexpr std::array<float, 4> kEnds{100.0f, 200.0f, 350.0f, 500.0f};
    for (std::size_t i = 0; i < kEnds.size(); ++i) {
        row_a[i] = l.left + kEnds[i] * l.scale_x;
        // row_b runs in reverse: wheel 0 takes the 500 end and wheel 3 the 100 end.
        row_b[i] = l.left + kEnds[kEnds.size() - 1 - i] * l.scale_x;
    }
}

void BarBlitAnimation::Begin(Blit& blit)
{
    BlitAnimation::Begin(blit);
    Layout();
    // Only blits whose user_word low byte is 0x10 or 0x11 get the Japanese picture.
    if (gLanguage == kLanguageJapanese && (blit.user_word & 0xFE) == 0x10) {
        // A picture missing from the data keeps the English one.
        const std::string name = "J" + blit.texture;
        if (FindTexture(name) != nullptr) {
            blit.SetTexture(name, true);
        }
    }
}

void BarBlitAnimation::Reset(Blit& blit)
{
    BlitAnimation::Reset(blit);
    Layout();
}

bool BarBlitAnimation::Animate(Blit& blit)
{
    if (blit.SetHidden(gCarChosen != 0)) {
        return true;
    }
    const std::int32_t wheel = WheelItem();
    // A wheel outside the pads uses item 0's target.
    const std::size_t p = wheel >= 0 && wheel < kPads ? static_cast<std::size_t>(wheel) : 0;
    // cache_word holds the bar's current end pixel between frames; a nonzero high nibble of
    // user_word picks row_b.
    const float target = (blit.user_word & 0xF0) != 0 ? row_b[p] : row_a[p];
    if (blit.cache_word < 0) {
        blit.cache_word = 0;
    }
    const auto c = static_cast<double>(blit.cache_word);
    // Moves half the remaining distance per frame (scaled), truncated: going from 0 toward 101
    // gives 50.5, which becomes 50.
    blit.cache_word = static_cast<std::int64_t>(
        std::trunc(c + (static_cast<double>(target) - c) * ScaleByFrameTime(0.5, 1)));
    // Width in layout units from the blit's left edge; the bar is hidden at 0 or less and capped
    // at 64 texels.
    const auto width = static_cast<std::int32_t>(
        std::trunc((static_cast<float>(blit.cache_word) - blit.x) / gScreenLayout43.scale_x));
    if (blit.SetHidden(width <= 0)) {
        return true;
    }
    SetFrameIfLoaded(blit, 0, std::min(width, kBarTexels), kBarHeight);
    return true;
}

bool DroneBlitAnimation::Animate(Blit& blit)
{
    // After the pick, the picture hides when the local slot carries the drones flag. Before it,
    // the picture shows only while radio is held or the option is not 1.
    const bool hide = gCarChosen != 0 ? (gRaceSlot[gLocalSlot % kCarSlots].flags & kSlotDrones) != 0
                                      : !IsControlHeld(kControlRadio) && gDroneOption == 1;
    if (blit.SetHidden(hide)) {
        return true;
    }
    SetBlitTextureByIndexChanged(blit, gDroneOption, kDroneOptionTextures);
    return true;
}

bool FeedbackBlitAnimation::Animate(Blit& blit)
{
    // Same rule as the drone picture, except that after the pick it hides at feedback level 1
    // whether or not radio is held.
    const bool hide = gCarChosen != 0 ? gFeedbackLevel == 1
                                      : !IsControlHeld(kControlRadio) && gFeedbackLevel == 1;
    if (blit.SetHidden(hide)) {
        return true;
    }
    SetBlitTextureByIndexChanged(blit, gFeedbackLevel, kFeedbackTextures);
    return true;
}

bool DangerBlitAnimation::Animate(Blit& blit)
{
    if (blit.SetHidden(WheelItem() != kCagedPad || gCarChosen != 0)) {
        return true;
    }
    // The fade follows the timer: a remaining value of 1000 gives 250, and the fade wraps every
    // 1024 as the timer counts down.
    blit.fade = static_cast<std::uint8_t>((GetTimerRemaining() >> 2) & 0xFF);
    blit.Commit();
    return true;
}

void ResetCarSelectAnimations()
{
    // Restores only the shared globals; per-animation fields such as position and settling keep
    // their values.
    gCarouselPos = -1;
    gLitPad = -1;
    gTurntableRotating = 0;
    gPadTilt = 0.0f;
    gDriveOffState = 0;
}

} // namespace cvn
