/*
 * Builds the track select screen's blit list and animates each blit every frame from shared game
 * state: the chosen track and transmission, slot flags, language and the countdown's remaining
 * time. TrackSelectLayout gives each descriptor an animation factory and a user word, which the
 * animation reads to pick its role, such as a car icon's slot or a backdrop's kind. Positions are
 * design coordinates scaled by the 4:3 layout and offset from its edges. Blinking comes from bits
 * of the remaining timer, so all blinking blits switch on the same frames.
 */
#include "game/frontend/select/TrackSelectScreen.h"

#include "core/GameShared.h"
#include "core/GameTimer.h"
#include "game/frontend/kit/GameFlowGlobals.h"
#include "game/frontend/kit/ScreenAnimations.h"
#include "game/frontend/kit/SelectFlags.h"
#include "game/frontend/select/CarSelect.h"
#include "game/frontend/select/CarSelectAnimations.h"
#include "game/race/records/RaceState.h"
#include "input/CabinetInputs.h"
#include "input/WheelPosition.h"
#include "scene/SceneLookups.h"
#include "scene/ScreenLayout.h"
#include "scene/WorldObjects.h"

#include <fmt/format.h>

#include <array>
#include <cmath>

namespace cvn {
namespace {

// Blink phases taken from the remaining timer: bit 7 switches twice as often as bit 8.
constexpr std::uint32_t kBlinkBit8 = 0x100;
constexpr std::uint32_t kBlinkBit7 = 0x80;
// A fade of 255 is fully invisible. The backdrop drops by 8 a frame while its fade is at least 65,
// so starting from 255 it passes 71 and stops at 63.
constexpr std::uint8_t kInvisible = 255;
constexpr std::uint8_t kBackdropFloor = 65;
constexpr std::uint8_t kBackdropStep = 8;
// Stored in a backdrop's cache word once it has been stretched to the full screen, so the resize
// runs only once.
constexpr std::int64_t kBackdropPlaced = -5;
constexpr std::uint8_t kUnselectedFade = 144;

constexpr std::int32_t kAutomatic = 0;
constexpr std::int32_t kManual = 1;
constexpr std::int32_t kCarBackdrop = 2;
constexpr std::int32_t kTrackBackdrop = 3;

const ScreenLayout& L()
{
    return gScreenLayout43;
}

RaceSlot& Slot(int s)
{
    // Reduces any slot number modulo kCarSlots, so an out-of-range value still reads a table
    // entry; for example, kCarSlots reads slot 0.
    return gRaceSlot[static_cast<unsigned>(s) % kCarSlots];
}

// Map column and row of a track: 0..3 up the left edge, 4..6 down the right.
float MapColumn(int track)
{
    return track < 4 ? 12.0f : 448.0f;
}

float MapRow(int track)
{
    // Track 0 sits on row 3 and track 3 on row 0, while track 4 is row 0 and track 6 is row 2.
    return static_cast<float>(track < 4 ? 3 - track : track - 4);
}

bool Blink8()
{
    return (static_cast<std::uint32_t>(GetTimerRemaining()) & kBlinkBit8) != 0;
}

bool WaitShown(const Blit& blit)
{
    if (blit.user_word == 0) {
        return gTrackChosen != 0;
    }
    if (blit.user_word == 1) {
        return gTransmissionChosen != 0;
    }
    return true;
}

// Returns early, leaving the fade alone, when SetHidden returns true. The blit is asked to hide if
// the caller forces it or its wait condition is unmet.
bool AnimateWait(Blit& blit, bool hide)
{
    if (blit.SetHidden(hide || !WaitShown(blit))) {
        return true;
    }
    // The remaining time shifted right by 2 and truncated to 8 bits, so the fade cycles through 0
    // to 255 every 1024 timer counts.
    blit.fade = static_cast<std::uint8_t>(static_cast<std::uint32_t>(GetTimerRemaining()) >> 2);
    blit.Commit();
    return true;
}

template <typename Animation> BlitAnimationFactory F()
{
    return MakeFactory<Animation>();
}

} // namespace

std::vector<BlitDescriptor> TrackSelectLayout()
{
    const ScreenLayout& l = L();
    const auto x = [&](float anchor, float offset) {
        return PlaceX(l, anchor, offset);
    };
    const auto y = [&](float anchor, float offset) {
        return PlaceY(l, anchor, offset);
    };
    std::vector<BlitDescriptor> list{
        {"PANEL00", x(l.left, 0), y(l.top, 0), 0, {}, 0},
        {"SWHEEL01", x(l.left, 295), y(l.top, 54), 0, F<SteeringWheelBlitAnimation>(), 0},
        {"PANEL01", x(l.left, 256), y(l.top, 0), 0, F<PanelBlitAnimation>(), 0},
        {"PANEL02", x(l.left, 0), y(l.top, 256), 0, F<PanelBlitAnimation>(), 0},
        {"PANEL03", x(l.left, 256), y(l.top, 256), 0, F<PanelBlitAnimation>(), 1},
        {"CARICONGLOW", x(l.left, 0), y(l.top, 0), 0, F<GlowBlitAnimation>(), 0},
        {"LINKLIGHT", x(l.left, 80), y(l.top, 50), 0, F<LinkBlitAnimation>(), 0},
        {"SOLO", x(l.left, 85), y(l.top, 46), 0, F<SoloBlitAnimation>(), 0},
        {"BLACK2", x(l.left, 0), y(l.top, 0), kInvisible, F<TransmissionBlitAnimation>(),
         kTrackBackdrop},
        {"TRKPIC01", x(l.left, 152), y(l.top, 12), 0, F<TrackBlitAnimation>(), -1},
        {"TRKNUMBER1", x(l.left, 0), y(l.top, 0), 0, F<TrackNumberBlitAnimation>(), -1},
    };
    // The icon column repeats every four slots: slot 5 gets x 26 (kIconX[1]) and, being past slot
    // 3, the lower row at y 36.
    constexpr std::array<float, 4> kIconX{12, 26, 40, 54};
    for (int s = 0; s < kCarSlots; ++s) {
        list.push_back({"CARICON", x(l.left, kIconX[static_cast<std::size_t>(s & 3)]),
                        y(l.top, s < 4 ? 12.0f : 36.0f), 0, F<CarBlitAnimation>(), s});
    }
    const std::vector<BlitDescriptor> tail{
        {"WHEEL", x(l.safe_left, 5), y(l.safe_bottom, -72), 0, F<WheelBlitAnimation>(), 0},
        {"TURNCHOOSE", x(l.safe_left, 50), y(l.safe_bottom, -100), 0,
         F<InstructionalTextBlitAnimation>(), 0},
        {"PEDAL", x(l.safe_right, -62), y(l.safe_bottom, -72), 0, F<PedalBlitAnimation>(), 0},
        {"PRESSSELECT", x(l.safe_right, -175), y(l.safe_bottom, -100), 0,
         F<InstructionalTextBlitAnimation>(), 1},
        {"DIGIT6", x(l.left, 218), y(l.top, 292), 0, F<TimerBlitAnimation>(), 0x60},
        {"DIGIT6", x(l.left, 258), y(l.top, 292), 0, F<TimerBlitAnimation>(), 0x61},
        {"JWAITJOIN", x(l.centre_x, -128), y(l.safe_bottom, -85), 0, F<WaitJBlitAnimation>(), 0},
    };
    list.insert(list.end(), tail.begin(), tail.end());
    return list;
}

std::string SteeringWheelTexture(int picture)
{
    // Picture 0 gives "SWHEEL01" and picture 9 gives "SWHEEL10".
    return fmt::format("SWHEEL{:02d}", picture + 1);
}

bool SteeringWheelBlitAnimation::Animate(Blit& blit)
{
    if (blit.SetHidden(gTrackChosen != 0)) {
        return true;
    }
    blit.SetTexture(SteeringWheelTexture(GetWheelSelectionRaw(kWheelPictures, 1)), false);
    const ScreenLayout& l = L();
    // The position is set each frame to (14, 275) with size 180 by 85, replacing the descriptor's
    // starting position.
    blit.x = l.left + 14.0f * l.scale_x;
    blit.y = l.top + 275.0f * l.scale_y;
    blit.width = 180.0f * l.scale_x;
    blit.height = 85.0f * l.scale_y;
    blit.Commit();
    return true;
}

bool PanelBlitAnimation::Animate(Blit& /*blit*/)
{
    return true;
}

bool GlowBlitAnimation::Animate(Blit& blit)
{
    // Hidden once the track is chosen; until then it blinks on timer bit 8.
    blit.fade = gTrackChosen != 0 || Blink8() ? kInvisible : 0;
    const int s = gLocalSlot;
    const int t = Slot(s).track;
    const ScreenLayout& l = L();
    // Example: slot 5 on track 2 gives x = 12 - 5 + 14 = 21 and y = 67 + 30 + 8 = 105 design
    // units.
    blit.x = l.left + (MapColumn(t) - 5.0f + 14.0f * static_cast<float>(s & 3)) * l.scale_x;
    blit.y = l.top + (67.0f * MapRow(t) + 6.0f * static_cast<float>(s) + 8.0f) * l.scale_y;
    SetFrameIfLoaded(blit, 0, 22, 32);
    return true;
}

bool LinkBlitAnimation::Animate(Blit& blit)
{
    const RaceSlot& local = Slot(gLocalSlot);
    bool hidden = true;
    // The light shows only if the local slot is not alone and some other slot on the same track is
    // joined and not alone. It then blinks on bit 7; otherwise it stays hidden.
    if ((local.flags & kSlotAlone) == 0) {
        for (int s = 0; s < kCarSlots; ++s) {
            const RaceSlot& other = gRaceSlot[s];
            if (s != gLocalSlot && other.track == local.track &&
                (other.flags & (kSlotJoined | kSlotAlone)) == kSlotJoined) {
                hidden = (static_cast<std::uint32_t>(GetTimerRemaining()) & kBlinkBit7) != 0;
                break;
            }
        }
    }
    blit.SetHidden(hidden);
    return true;
}

bool SoloBlitAnimation::Animate(Blit& blit)
{
    blit.SetHidden((Slot(gLocalSlot).flags & kSlotAlone) == 0);
    return true;
}

bool TransmissionBlitAnimation::Animate(Blit& blit)
{
    const std::int64_t u = blit.user_word;
    // User words 0 to 2 wait for the car to be chosen; the track backdrop waits for the track.
    const bool hide = u < kTrackBackdrop ? gCarChosen == 0 : gTrackChosen == 0;
    if (blit.SetHidden(hide)) {
        return true;
    }
    const ScreenLayout& l = L();
    if (u == kCarBackdrop || u == kTrackBackdrop) {
        if (blit.fade >= kBackdropFloor) {
            blit.fade = static_cast<std::uint8_t>(blit.fade - kBackdropStep);
            blit.Commit();
        }
        if (blit.cache_word != kBackdropPlaced) {
            blit.cache_word = kBackdropPlaced;
            blit.x = gScreenLayoutFull.left;
            blit.y = gScreenLayoutFull.top;
            blit.width = gScreenLayoutFull.width;
            blit.height = gScreenLayoutFull.height;
            blit.Commit();
        }
        return true;
    }
    // The slide starts at 60 scaled units below the centre. Each frame it moves up by step, and
    // step grows by 0.25 scaled units. With scale 1 and centre 240, the offset runs 300, 299, 297
    // and so on until it falls below step.
    if (offset < 0) {
        offset = static_cast<std::int32_t>(std::trunc(60.0f * l.scale_y + l.centre_y));
        step = l.scale_y;
    } else if (static_cast<float>(offset) >= step) {
        offset = static_cast<std::int32_t>(std::trunc(static_cast<float>(offset) - step));
        step += 0.25f * l.scale_y;
    }
    const bool japanese = gLanguage == kLanguageJapanese;
    if (u == kAutomatic) {
        blit.SetTextureIf(japanese, kJapaneseAutomaticTexture, kAutomaticTexture);
    } else {
        blit.SetTextureIf(japanese, kJapaneseManualTexture, kManualTexture);
    }
    // The picture that matches gAutoTransmission is drawn opaque and 25 design units higher.
    const bool selected =
        (u == kAutomatic && gAutoTransmission == 1) || (u == kManual && gAutoTransmission == 0);
    const auto d = static_cast<float>(offset);
    if (selected) {
        blit.fade = 0;
        blit.y = l.centre_y - 105.0f * l.scale_y - d;
        blit.Commit();
        return true;
    }
    blit.fade = kUnselectedFade;
    blit.y = l.centre_y - 80.0f * l.scale_y - d;
    // Once a transmission is chosen, only the selected picture stays visible.
    if (gTransmissionChosen != 0) {
        blit.SetHidden(true);
    } else {
        blit.Commit();
    }
    return true;
}

bool TrackBlitAnimation::Animate(Blit& blit)
{
    const int t = gTrackIndex;
    const bool japanese = gLanguage == kLanguageJapanese;
    // In Japanese, track index 2 gives "JTRKPIC03". The name feeds the car select screen object's
    // texture override.
    const std::string name = fmt::format("{}TRKPIC0{:d}", japanese ? "J" : "", t + 1);
    const ScreenLayout& l = L();
    // A mirrored track also shifts the picture right by 3 scaled units.
    blit.x = l.left + 152.0f * l.scale_x + (gMirrorTrack != 0 ? 3.0f * l.scale_x : 0.0f);
    blit.mirror = gMirrorTrack != 0 ? 1 : 0;
    blit.Commit();
    // Only when a car select screen object exists. FindTexture's result is ignored, so the
    // override receives whatever index the handle holds.
    if (gCarSelectScreen >= 0) {
        ObjectHandle handle = 0;
        static_cast<void>(FindTexture(name, &handle));
        SetObjectTextureOverride(gCarSelectScreen, GetHandleIndex(handle));
    }
    if (japanese) {
        SetBlitTextureByIndexChanged(blit, t, kJapaneseTrackPictureTextures);
    } else {
        SetBlitTextureByIndexChanged(blit, t, kTrackPictureTextures);
    }
    return true;
}

bool TrackNumberBlitAnimation::Animate(Blit& blit)
{
    const int t = gTrackIndex;
    float designX = 400.0f;
    // Right-hand tracks: track 5 gives (400, 72). Left-hand tracks below 3: track 0 gives (35,
    // 208).
    float designY = 68.0f * static_cast<float>(t - 4) + 4.0f;
    if (t < 3) {
        designX = 35.0f;
        designY = 68.0f * static_cast<float>(3 - t) + 4.0f;
    } else if (t == 3) {
        designX = 41.0f;
        designY = 3.0f;
    }
    const ScreenLayout& l = L();
    blit.x = l.left + designX * l.scale_x;
    blit.y = l.top + designY * l.scale_y;
    blit.Commit();
    SetBlitTextureByIndexChanged(blit, t, kTrackNumberTextures);
    return true;
}

bool CarBlitAnimation::Animate(Blit& blit)
{
    const auto u = static_cast<std::int32_t>(blit.user_word);
    // The low 4 bits are the slot; the low 2 bits pick the icon's column beside its track.
    const int s = u & 15;
    const bool local = s == gLocalSlot;
    const RaceSlot& slot = Slot(s);
    // An icon is hidden until its slot joins. In a solo race, only the local icon shows.
    if (blit.SetHidden((slot.flags & kSlotJoined) == 0 || (gSoloRace != 0 && !local))) {
        return true;
    }
    const int t = slot.track;
    const ScreenLayout& l = L();
    blit.x = l.left + (MapColumn(t) + 14.0f * static_cast<float>(u & 3)) * l.scale_x;
    blit.y = l.top + (67.0f * MapRow(t) + 6.0f * static_cast<float>(s) + 12.0f) * l.scale_y;
    std::int8_t colour = static_cast<std::int8_t>(s);
    if (local) {
        // The local icon uses the chosen car colour, with white passed as -1; other slots use
        // their slot number as the colour.
        colour = gCarColour == kWhite ? -1 : static_cast<std::int8_t>(gCarColour);
    }
    // Blinks on bit 8 while that slot is still flagged as in track select.
    const bool blink = (slot.flags & kSlotInTrackSelect) != 0 && Blink8();
    SetCarColourIcon(blit, colour, blink ? 1 : 0);
    return true;
}

bool WaitBlitAnimation::Animate(Blit& blit)
{
    return AnimateWait(blit, false);
}

bool WaitJBlitAnimation::Animate(Blit& blit)
{
    // Forced hidden unless the language is Japanese.
    return AnimateWait(blit, gLanguage != kLanguageJapanese);
}

} // namespace cvn
