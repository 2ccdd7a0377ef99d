/*
 * Runs the car select screen, one call of UpdateCarSelect per frame, picking a model on a four-pad
 * turntable from the wheel, pages and colours, then confirming the pick with the pedal, abort, the
 * timer or a tournament's forced option. After that, UpdateCarSelectConfirm settles the
 * transmission and then steps the link agreement until race loading begins. BuildCarSelectScene
 * makes twelve models, three on each pad, plus a cage, and ShowCarSelectScreen builds or removes
 * the 2D overlay chain. All state is shared globals: ShowCarSelectScreen stamps gSelectStartTime,
 * ConfirmCar restamps it, and gCarChosen and gTransmissionChosen pick which step runs next.
 */
#include "game/frontend/select/CarSelect.h"

#include "assets/AssetFolder.h"
#include "audio/SoundCommands.h"
#include "core/GameMatrix.h"
#include "core/GameShared.h"
#include "core/GameTimer.h"
#include "game/frontend/kit/DigitSheets.h"
#include "game/frontend/kit/GameFlowGlobals.h"
#include "game/frontend/kit/GameOptions.h"
#include "game/frontend/kit/LoadingScreen.h"
#include "game/frontend/kit/ScreenAnimations.h"
#include "game/frontend/kit/SelectFlags.h"
#include "game/frontend/kit/StartServices.h"
#include "game/frontend/kit/Text.h"
#include "game/frontend/select/CarSelectAnimations.h"
#include "game/frontend/select/SelectAgreement.h"
#include "game/frontend/select/TrackSelect.h"
#include "game/frontend/select/TrackSelectScreen.h"
#include "game/race/car/CarLevels.h"
#include "game/race/link/LinkAgreementBlock.h"
#include "game/race/link/LinkEvents.h"
#include "game/race/link/LinkRaceStart.h"
#include "game/race/records/RaceState.h"
#include "game/race/visuals/CarModelInstances.h"
#include "game/race/visuals/GameCameras.h"
#include "input/CabinetInputs.h"
#include "input/LampBlink.h"
#include "input/WheelPosition.h"
#include "scene/Instances.h"
#include "scene/SceneLookups.h"
#include "scene/ScreenLayout.h"
#include "scene/Views.h"
#include "scene/WorldObjects.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <optional>
#include <set>
#include <utility>

#include <iterator>

namespace cvn {
namespace {

// Added to the remaining time when the car is confirmed, so the transmission choice gets 11 s more
// on the clock.
constexpr std::int32_t kPickExtraMs = 11000;
// A forced transmission cuts the timer to half a second, so the screen moves on almost at once.
constexpr std::int32_t kForcedTransmissionTimerMs = 500;
// With under a second left, the transmission confirms on its own.
constexpr std::int32_t kLastSecondMs = 1000;
constexpr std::uint32_t kCarConfirmAfterMs = 1001;
// Counted by SinceSelectStart, which ConfirmCar restamps, so this delay runs from the car's
// confirm and not from the screen's start.
constexpr std::uint32_t kTransmissionConfirmAfterMs = 334;
// Measured from gTrackChosenTime, so the track's name is called out about a second after the track
// was chosen.
constexpr std::uint32_t kTrackNameAfterMs = 1001;

// Each pad sits this far out along the third row of the turntable matrix; the cage sits at the
// last pad's spot, raised by kCageHeight.
constexpr float kPadRadius = 15.0f;
constexpr float kCageHeight = 3.0f;
// A wheel's height on the pad is this minus its down offset: a down offset of 0.4 puts it at 1.2.
constexpr double kWheelLift = 1.6;
constexpr float kCarOnPad[3] = {0.0f, 1.5f, 0.0f};
constexpr std::uint32_t kRootMaskList0 = 1;
// Colour index 8 (kWhite) is offered only when drone folders exist; otherwise NextColour wraps
// from 7 to 0.
constexpr int kColoursWithoutDroneFolders = 8;
// Feedback levels cycle 0, 1, 2, 0.
constexpr int kFeedbackLevels = 3;
constexpr float kSelectFov = 60.0f;
constexpr float kRaceFov = 90.0f;

constexpr std::uint16_t kScreenSound1 = 0x804f;
constexpr std::uint16_t kScreenSound2 = 0x8049;
constexpr std::uint16_t kPageSound = 0x80b5;
constexpr std::uint16_t kCageSound1 = 0x8097;
constexpr std::uint16_t kCageSound2 = 0x808d;
constexpr std::uint16_t kPadConfirmSound = 0x804b;
constexpr std::uint16_t kTransmissionSound = 0x808a;
constexpr std::array<std::uint16_t, 8> kTrackNameSound{0x80e5, 0x80e6, 0x80e7, 0x80ed,
                                                       0x80e9, 0x80ea, 0x80eb, 0x80ec};

constexpr std::int32_t kChosenLamps = -249;    // clears lamps 0x08..0x80
constexpr std::int32_t kOptionLampsOff = -241; // clears lamps 0x10..0x80

// The texture-set entries a colour changes: all but the blast (3).
constexpr std::array<int, 16> kPaintedParts{0, 1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

// Cars whose missing sets were logged, so a lookup warns once per car.
std::set<std::int32_t> gWarnedCars;

bool Tournament()
{
    return IsTournamentMode();
}

// Outside tournament mode nothing counts as forced, even when an option holds a value.
bool Forced(std::uint8_t option)
{
    return Tournament() && option != kOptionNotForced;
}

RaceSlot& LocalSlot()
{
    return gRaceSlot[gLocalSlot % kCarSlots];
}

// The same helper times both confirms, because ConfirmCar moves gSelectStartTime to the car's
// confirm.
std::uint32_t SinceSelectStart()
{
    return SelectClock() - gSelectStartTime;
}

// Puts a body back at its spot on the pad with no rotation; a negative id means no body and is
// skipped.
void PlaceBody(std::int32_t body)
{
    if (body >= 0) {
        SetObjectTransform(body, kCarOnPad, kIdentityMatrix);
    }
}

void HideBody(int car)
{
    if (const std::int32_t body = CarSelectBody(car); body >= 0) {
        HideInstance(body, kHideSelfAndBelow);
    }
}

// Repaints all twelve models; a model without a set for the colour gets -1 and keeps its own
// textures.
void ApplyColour(std::int32_t colour)
{
    for (int k = 0; k < kCarSelectModels; ++k) {
        ApplyCarTextureSet(static_cast<std::uint16_t>(k), CarColourTextureSet(k, colour));
    }
}

bool DroneFoldersPresent()
{
    const AssetFolder* folder = AssetFolder::Get();
    return folder != nullptr && folder->DronesPresent();
}

// designY counts up from the safe bottom in design units: with safe_bottom 480 and scale_y 2, 120
// lands at y 240.
void DrawWaitingText(float designY, const char* text)
{
    const ScreenLayout& l = gScreenLayout43;
    const auto y = static_cast<int>(std::trunc(l.safe_bottom - designY * l.scale_y));
    DrawText(std::nullopt, y, text, 1, MakeFactory<WaitBlitAnimation>(), 0);
}

// The car confirm: the pick time, the lamps, the sounds and the slot's options.
void ConfirmCar()
{
    // gCarChosen sends every later frame to UpdateCarSelectConfirm instead of the picking code.
    gCarChosen = 1;
    gSelectStartTime = SelectClock();
    gCarPickTime = static_cast<std::int32_t>(gSelectStartTime);
    SetLamps(kChosenLamps);
    SetTimer(GetTimerRemaining() + kPickExtraMs);
    // The low two bits give the pad 0..3, which indexes kConfirmSound; pad 3 holds the caged car.
    const auto item = static_cast<std::size_t>(gCarWheelItem & 3);
    SendSoundCommand(kConfirmSound[item]);
    if (item == kCagedPad) {
        SendSoundCommand(kCageSound1);
        SendSoundCommand(kCageSound2);
    } else {
        SendSoundCommand(kPadConfirmSound);
    }
    // Only a turntable still turning gets the stop sound, and the flag is cleared so it is not
    // sent twice.
    if (gTurntableRotating != 0) {
        SendSoundCommand(kSoundTurntableStop);
        gTurntableRotating = 0;
    }
    RaceSlot& slot = LocalSlot();
    // Both bits are cleared first, so a drone flag left from an earlier pick does not survive
    // unless gDroneOption is 1 now.
    slot.flags = static_cast<std::uint8_t>(slot.flags & ~(kSlotDrones | kSlotSpareBit));
    if (gDroneOption == 1) {
        slot.flags |= kSlotDrones;
    }
    slot.flags = static_cast<std::uint8_t>((slot.flags & ~kSlotCarSelectFlag) |
                                           (gCarSelectFlag != 0 ? kSlotCarSelectFlag : 0));
}

// Called after gCarPage has moved on. The page before page 0 is page 8 (models 8..11): at page 4
// the bodies 0..3 are hidden and 4..7 shown.
void ShowPage()
{
    const std::int32_t previous = gCarPage - kCarsPerPage < 0 ? 8 : gCarPage - kCarsPerPage;
    for (int k = 0; k < kCarsPerPage; ++k) {
        HideBody(previous + k);
        if (const std::int32_t body = CarSelectBody(gCarPage + k); body >= 0) {
            ShowInstance(body, kShowSelfAndBelow);
        }
        SetCarPartVisible(static_cast<std::int16_t>(gCarPage + k), false);
    }
    SendSoundCommand(kPageSound);
}

// Colours go 0..7, then 8 (white), then back to 0. For example, 7 becomes 8 only when drone
// folders exist, or 0 otherwise. gCarColour gets the same value.
void NextColour()
{
    std::int32_t c = gCarSelectColour;
    c = c == kWhite ? 0 : c + 1;
    if (c == kColoursWithoutDroneFolders && !DroneFoldersPresent()) {
        c = 0;
    }
    gCarSelectColour = static_cast<std::int8_t>(c);
    gCarColour = static_cast<std::uint8_t>(c);
    ApplyColour(c);
    SendSoundCommand(kPageSound);
}

// Runs only while the radio control is held; otherwise, or when both drones and flag are forced,
// the option lamps go off. View2 toggles drones unless they are forced, and view3 steps the
// feedback level.
void Options()
{
    const bool dronesForced = Forced(gOptionDrones);
    if (!IsControlHeld(kControlRadio) || (dronesForced && Forced(gOptionFlag))) {
        SetLamps(kOptionLampsOff);
        return;
    }
    SetLamps(kLampRadio);
    if (!dronesForced) {
        BlinkLamp(kLampView1, kControlView1);
    }
    BlinkLamp(kLampView2, kControlView2);
    if (!dronesForced && IsControlPressed(kControlView2)) {
        gDroneOption = gDroneOption == 1 ? 0 : 1;
    }
    if (IsControlPressed(kControlView3)) {
        gFeedbackLevel = static_cast<std::uint8_t>((gFeedbackLevel + 1) % kFeedbackLevels);
    }
}

// When forced, the value TransmissionStep stored stands. Otherwise wheel position 0 of 2 means
// automatic (1). The choice goes to the local car state and out to the other cabinets in a
// kCarChoice event, with the track's difficulty and laps.
void ConfirmTransmission(bool forced)
{
    const std::uint16_t value = forced ? gAutoTransmission : (GetWheelSelection(2, 3) == 0 ? 1 : 0);
    gAutoTransmission = value;
    gCarState[gLocalSlot % kCarSlots].ctl_auto = static_cast<std::int16_t>(value);
    gTransmissionChosen = 1;
    SetLamps(kChosenLamps);
    SendSoundCommand(kTransmissionSound);
    // The modulo keeps the settings lookup inside the kTrackCount entries.
    const std::size_t track = static_cast<std::size_t>(gTrackIndex) % kTrackCount;
    const std::array<LinkEventItem, 6> items{{{kKeyNode, gLocalSlot},
                                              {kKeyCar, gChosenCar},
                                              {kKeyWord, LocalSlot().flags & kSlotSentMask},
                                              {kKeyDifficulty, gTrackDifficultySetting[track]},
                                              {kKeyOption, gRaceOptionSetting},
                                              {kKeyLaps, gTrackLapsSetting[track]}}};
    SendLinkEvent(kCarChoice, items);
}

// Forcing waits the same 334 ms as a manual confirm, and applies only in option mode 2 or when the
// car was forced too. Until a confirm, the wheel updates gAutoTransmission each frame as a
// preview.
void TransmissionStep()
{
    const bool timeIn = SinceSelectStart() >= kTransmissionConfirmAfterMs;
    bool forced = false;
    if (Forced(gOptionTransmission) && timeIn &&
        (gOptionMode == kOptionMode2 || gOptionCar != kOptionNotForced)) {
        gAutoTransmission = gOptionTransmission != 0 ? 1 : 0;
        SetTimer(kForcedTransmissionTimerMs);
        forced = true;
    }
    if (timeIn && (PollPedalStart(true) || IsControlPressed(kControlAbort) ||
                   GetTimerRemaining() < kLastSecondMs || IsTimerExpired() || forced)) {
        ConfirmTransmission(forced);
        return;
    }
    static_cast<void>(SampleBrake());
    gAutoTransmission = GetWheelSelection(2, 3) == 0 ? 1 : 0;
}

// Waits until the timer runs out or gReadySince is set, which clears gReadySince; a solo race goes
// straight to agreed, a linked one to the exchange. Once agreed, it calls BeginLinkRace until
// gRaceSettingsApplied is set, then switches to race load once, as the mode check stops a repeat.
void AgreementStep()
{
    switch (gCarSyncState) {
    case kSyncIdle:
    case kSyncWaiting:
        gRaceStartPhase = 0;
        gCarSyncState = kSyncWaiting;
        if (IsTimerExpired() || gReadySince != 0) {
            gReadySince = 0;
            gCarSyncState = gSoloRace != 0 ? kSyncAgreed : kSyncExchanging;
        }
        break;
    case kSyncExchanging:
        SyncCarSelectState();
        break;
    case kSyncAgreed:
        if (gRaceSettingsApplied == 0) {
            BeginLinkRace();
        } else if (gGameMode != kModeRaceLoad) {
            SetGameMode(kModeRaceLoad);
            ShowCarSelectScreen(false);
            ShowLogoScreen(true, true);
        }
        break;
    default:
        break;
    }
}

} // namespace

std::int16_t gCarPage = 0;
std::int16_t gCarWheelItem = 0;
std::int16_t gCarChoiceCount = 0;
std::int32_t gCarPickTime = 0;
std::int8_t gCarSelectColour = 0;
std::shared_ptr<Blit> gCarSelectHead;
std::int32_t gCarSelectScreen = kNoObject;
std::int32_t gCarSelectRotor = kNoObject;
std::int32_t gCarSelectDoor = kNoObject;
std::int32_t gCarSelectPosts = kNoObject;
std::int32_t gCarSelectLevelSign = kNoObject;
std::int32_t gCarSelectScreenBack = kNoObject;
std::int32_t gCarSelectPads[kCarsPerPage] = {kNoObject, kNoObject, kNoObject, kNoObject};
std::int32_t gCarSelectCage = kNoObject;

// A car not in the map, or a colour that is negative or past the car's list, gives -1. find never
// adds an entry, and gWarnedCars logs each car once, whatever colour was asked.
std::int32_t CarColourTextureSet(std::int32_t car, std::int32_t colour)
{
    const auto found = gCarColourTextureSets.find(car);
    if (found != gCarColourTextureSets.end() && colour >= 0 &&
        static_cast<std::size_t>(colour) < found->second.size()) {
        return found->second[static_cast<std::size_t>(colour)];
    }
    if (gWarnedCars.insert(car).second) {
        spdlog::warn("Car {} has no texture set for colour {}; it keeps its own textures", car,
                     colour);
    }
    return -1;
}

// Any car outside 0..kCarInstanceSlots-1 gives kNoObject rather than reading past gCarInstances.
std::int32_t CarSelectBody(int car)
{
    if (car < 0 || car >= kCarInstanceSlots) {
        return kNoObject;
    }
    return gCarInstances[car][kInstBody];
}

// Paints every part in kPaintedParts that exists; parts with a negative id are skipped.
void ApplyCarTextureSet(std::uint16_t car, std::int32_t set)
{
    if (car >= kCarInstanceSlots) {
        return;
    }
    for (const int part : kPaintedParts) {
        if (const std::int32_t id = gCarInstances[car][part]; id >= 0) {
            SetObjectTextureSet(id, set);
        }
    }
}

// The matrix starts as identity and turns -45 degrees about Y after each of the first three pads,
// so pads sit at 0, -45, -90 and -135 degrees. Pad 0 is at 15 times the third row, (0, 0, 15) for
// identity. The cage takes the last pad's spot, as no turn follows it.
void BuildCarSelectScene()
{
    gCarSelectColour = static_cast<std::int8_t>(gCarColour);
    gCarouselPos = -1;
    float m[9];
    std::copy(std::begin(kIdentityMatrix), std::end(kIdentityMatrix), m);
    const CarLevel& level = gCarLevels[0];
    for (int i = 0; i < kCarsPerPage; ++i) {
        // One model from each of the three pages shares this pad; only the first page's model (k
        // == i) stays visible.
        const std::array<int, 3> models{i, i + kCarsPerPage, i + 2 * kCarsPerPage};
        for (const int k : models) {
            const auto slot = static_cast<std::int16_t>(k);
            CreateCarInstances(slot, false);
            UpdateCarVisual(slot, slot, false);
            InstallCarPartCallbacks(slot);
            if (k != i) {
                HideBody(k);
            }
        }
        for (int j = 0; j < 4; ++j) {
            // Offsets are forward, right, down in feet.
            const Vec3& v = level.wheel_offset[j];
            // The offsets map into the pad's axes: right becomes x, the lifted height becomes y,
            // and forward becomes z.
            const float wheel[3] = {v.y, static_cast<float>(kWheelLift - static_cast<double>(v.z)),
                                    v.x};
            for (const int k : models) {
                if (const std::int32_t id = gCarInstances[k][kInstWheels + j]; id >= 0) {
                    SetObjectTransform(id, wheel, kIdentityMatrix);
                }
            }
        }
        for (const int k : models) {
            PlaceBody(CarSelectBody(k));
        }
        const float pad[3] = {kPadRadius * m[6], kPadRadius * m[7], kPadRadius * m[8]};
        gCarSelectPads[i] =
            CreateInstance(FindObject(kSelectPadObject), pad, m, gCarSelectRotor, 0);
        for (const int k : models) {
            if (const std::int32_t body = CarSelectBody(k); body >= 0) {
                // Each pad carries its three models, so placing and showing works within the pad.
                ReparentObject(body, gCarSelectPads[i], kRootMaskList0);
            }
        }
        if (i < kCarsPerPage - 1) {
            RotateMatrixY(-std::numbers::pi_v<float> / 4.0f, m);
        }
    }
    const float cage[3] = {kPadRadius * m[6], kPadRadius * m[7] + kCageHeight, kPadRadius * m[8]};
    gCarSelectCage = CreateInstance(FindObject(kSelectCageObject), cage, m, gCarSelectRotor, 0);
    ApplyColour(gCarSelectColour);
}

// The sync group is copied out and put back, so ResetAgreementBlock clears the rest of the
// agreement state but keeps the group; the track step is then marked agreed.
void EnterCarSelect()
{
    SetGameMode(kModeCarSelect);
    SetTimer(kSelectTimerMs);
    ShowTrackSelectPanel(false);
    gCameraKeysStart = 1;
    ShowCarSelectScreen(true);
    const std::array<std::int32_t, 8> groups = std::to_array(gSyncGroup);
    ResetAgreementBlock();
    std::copy(groups.begin(), groups.end(), std::begin(gSyncGroup));
    gTrackSyncState = kSyncAgreed;
}

// The check on gCarSelectHead makes a repeated show or hide do nothing, so the timer, start time
// and sounds happen once per showing.
void ShowCarSelectScreen(bool show)
{
    if (show && !gCarSelectHead) {
        static_cast<void>(SetViewFovDegrees(kSelectFov, 0));
        ResolveDigitSheets();
        gCarSelectHead = CreateBlitChain(CarSelectLayout());
        SelectFont(kFont3, true);
        if (gSoloRace != 0) {
            DrawWaitingText(120.0f, "PREPARING CAR");
        } else {
            DrawWaitingText(120.0f, "WAITING FOR OTHERS");
            DrawWaitingText(87.0f, "TO CHOOSE");
        }
        SetTimer(kSelectTimerMs);
        gSelectStartTime = SelectClock();
        SendSoundCommand(kScreenSound1);
        SendSoundCommand(kScreenSound2);
        return;
    }
    if (!show && gCarSelectHead) {
        ClearText();
        RemoveBlit(gCarSelectHead);
        gCarSelectHead.reset();
        static_cast<void>(SetViewFovDegrees(kRaceFov, 0));
    }
}

// Steps run in this order: forced options, a confirm (which ends the frame), wheel and page,
// placing bodies, colour, options, and the track-name sound.
void UpdateCarSelect()
{
    PlayCameraKeys();
    if (gCarChosen != 0) {
        UpdateCarSelectConfirm();
        return;
    }
    const bool carForced = Forced(gOptionCar);
    bool autoConfirm = false;
    if (Tournament()) {
        if (gOptionDrones != kOptionNotForced) {
            gDroneOption = gOptionDrones;
        }
        if (gOptionFlag != kOptionNotForced) {
            gCarSelectFlag = gOptionFlag;
        }
        if (carForced) {
            // A forced car is wrapped into the twelve models, and its low two bits pick the pad
            // for the confirm sound.
            gChosenCar = static_cast<std::int16_t>(gOptionCar % kCarSelectModels);
            gCarWheelItem = static_cast<std::int16_t>(gOptionCar & 3);
            autoConfirm = SinceSelectStart() >= kCarConfirmAfterMs;
        }
    }
    if (SinceSelectStart() >= kCarConfirmAfterMs &&
        (PollPedalStart(true) || IsControlPressed(kControlAbort) || IsTimerExpired() ||
         autoConfirm)) {
        ConfirmCar();
        return;
    }
    const bool pageTurned = IsControlPressed(kControlView1);
    if (!carForced) {
        // The wheel gives pad 0..3 and the page adds 0, 4 or 8: page 8 with pad 2 is car 10. Pages
        // go 0, 4, 8, then back to 0.
        const auto p = static_cast<std::int16_t>(GetWheelSelection(kCarsPerPage, 1));
        gChosenCar = p;
        gCarWheelItem = p;
        if (pageTurned) {
            gCarPage = static_cast<std::int16_t>(gCarPage + kCarsPerPage);
            if (gCarPage >= kCarSelectModels) {
                gCarPage = 0;
            }
        }
        gChosenCar = static_cast<std::int16_t>(gChosenCar + gCarPage);
    }
    // Every body is placed again each frame, so all twelve keep their spot on the pad.
    for (int k = 0; k < kCarSelectModels; ++k) {
        PlaceBody(CarSelectBody(k));
    }
    if (pageTurned) {
        ShowPage();
    }
    if (IsControlPressed(kControlView3)) {
        NextColour();
    }
    Options();
    // Plays once and then clears gTrackChosenTime; the index wraps over the eight sounds.
    if (gTrackChosenTime != 0 && SelectClock() - gTrackChosenTime >= kTrackNameAfterMs) {
        SendSoundCommand(kTrackNameSound[static_cast<std::size_t>(gTrackIndex) % 8]);
        gTrackChosenTime = 0;
    }
}

void UpdateCarSelectConfirm()
{
    if (gTransmissionChosen == 0) {
        TransmissionStep();
        return;
    }
    AgreementStep();
}

// The list's order is the blit chain's order. The colour bars form two rows of eight, 64 units
// apart, at 250 and 261, and each gets the value row*0x10+k, 0x00..0x07 and 0x10..0x17.
std::vector<BlitDescriptor> CarSelectLayout()
{
    const ScreenLayout& l = gScreenLayout43;
    const auto x = [&](float anchor, float offset) {
        return PlaceX(l, anchor, offset);
    };
    const auto y = [&](float anchor, float offset) {
        return PlaceY(l, anchor, offset);
    };
    static constexpr std::array<std::string_view, 16> kBars{
        "COLORBAR01", "COLORBAR02", "COLORBAR03", "COLORBAR04", "COLORBAR05", "COLORBAR06",
        "COLORBAR07", "COLORBAR08", "COLORBAR09", "COLORBAR10", "COLORBAR11", "COLORBAR12",
        "COLORBAR13", "COLORBAR14", "COLORBAR15", "COLORBAR16"};
    std::vector<BlitDescriptor> list{
        {"BLACK2", x(l.left, 0), y(l.top, 0), 0, MakeFactory<CarSelectBlitAnimation>(), 0},
        {"PANEL02", x(l.left, 0), y(l.top, 256), 0, {}, 0},
        {"PANEL03", x(l.left, 256), y(l.top, 256), 0, {}, 0},
        {"SPEEDCON00", x(l.left, 0), y(l.top, 228), 0, {}, 0},
        {"SPEEDCON01", x(l.left, 256), y(l.top, 228), 0, {}, 0},
    };
    for (int row = 0; row < 2; ++row) {
        for (int k = 0; k < 8; ++k) {
            list.push_back({kBars[static_cast<std::size_t>(row * 8 + k)],
                            x(l.left, 64.0f * static_cast<float>(k)),
                            y(l.top, row == 0 ? 250.0f : 261.0f), 0,
                            MakeFactory<BarBlitAnimation>(), row * 0x10 + k});
        }
    }
    const std::vector<BlitDescriptor> tail{
        {"BLACK2", x(l.left, 0), y(l.top, 0), 255, MakeFactory<TransmissionBlitAnimation>(), 2},
        {"DRONES", x(l.safe_left, 0), y(l.safe_top, 0), 0, MakeFactory<DroneBlitAnimation>(), -1},
        {"FEEDREG", x(l.safe_left, 70), y(l.safe_top, 0), 0, MakeFactory<FeedbackBlitAnimation>(),
         -1},
        {"AUTOTRANS", x(l.centre_x, -142), y(l.top, 0), 0, MakeFactory<TransmissionBlitAnimation>(),
         0},
        {"DANGER", x(l.safe_left, 255), y(l.centre_y, -86), 0, MakeFactory<DangerBlitAnimation>(),
         0},
        {"MANUAL", x(l.centre_x, 14), y(l.top, 0), 0, MakeFactory<TransmissionBlitAnimation>(), 1},
        {"WHEEL", x(l.safe_left, 5), y(l.safe_bottom, -72), 0, MakeFactory<WheelBlitAnimation>(),
         0},
        {"TURNCHOOSE", x(l.safe_left, 50), y(l.safe_bottom, -100), 0,
         MakeFactory<InstructionalTextBlitAnimation>(), 0},
        {"PEDAL", x(l.safe_right, -62), y(l.safe_bottom, -72), 0, MakeFactory<PedalBlitAnimation>(),
         0},
        {"PRESSSELECT", x(l.safe_right, -175), y(l.safe_bottom, -100), 0,
         MakeFactory<InstructionalTextBlitAnimation>(), 1},
        {"DIGIT6", x(l.left, 218), y(l.top, 292), 0, MakeFactory<TimerBlitAnimation>(), 0x60},
        {"DIGIT6", x(l.left, 258), y(l.top, 292), 0, MakeFactory<TimerBlitAnimation>(), 0x61},
    };
    list.insert(list.end(), tail.begin(), tail.end());
    return list;
}

const char* CarColourName(std::uint8_t colour)
{
    static constexpr std::array<const char*, 9> kNames{
        "RED", "GREEN", "BLUE", "PURPLE", "YELLOW", "TEAL", "BLACK", "ORANGE", "WHITE"};
    return colour < kNames.size() ? kNames[colour] : "??????";
}

// gWarnedCars is emptied too, so a missing texture set is logged again after a reset.
void ResetCarSelect()
{
    gCarPage = 0;
    gCarWheelItem = 0;
    gCarChoiceCount = 0;
    gCarPickTime = 0;
    gCarSelectColour = 0;
    gCarSelectHead.reset();
    gCarSelectScreen = kNoObject;
    gCarSelectRotor = kNoObject;
    gCarSelectDoor = kNoObject;
    gCarSelectPosts = kNoObject;
    gCarSelectLevelSign = kNoObject;
    gCarSelectScreenBack = kNoObject;
    std::fill(std::begin(gCarSelectPads), std::end(gCarSelectPads), kNoObject);
    gCarSelectCage = kNoObject;
    gWarnedCars.clear();
    ResetCarSelectAnimations();
}

} // namespace cvn
