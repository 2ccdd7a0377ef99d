/*
 * Runs the track select screen and sets up the car select room. Each frame, UpdateTrackSelect
 * plays the camera keys and syncs the shared countdown, runs EntrySteps once while gShownTrack
 * reads kSelectNotBegun, then runs ChoosingSteps until the track is confirmed and WaitingSteps
 * after that. Waiting either goes straight to car select for a solo race, or tallies the other
 * nodes' votes and, once the timer runs out, hands over to SyncCarSelectChoices. Meanwhile the
 * node broadcasts its slot flags and track as link events and reads the others' choices from
 * gLinkNodes for the join, vote and voice sounds.
 */
#include "game/frontend/select/TrackSelect.h"

#include "assets/AssetFolder.h"
#include "audio/SoundCommands.h"
#include "core/GameClock.h"
#include "core/GameMatrix.h"
#include "core/GameRandom.h"
#include "core/GameShared.h"
#include "core/GameTimer.h"
#include "game/frontend/kit/AttractState.h"
#include "game/frontend/kit/BlitChains.h"
#include "game/frontend/kit/DigitSheets.h"
#include "game/frontend/kit/GameFlowGlobals.h"
#include "game/frontend/kit/GameOptions.h"
#include "game/frontend/kit/LoadJobs.h"
#include "game/frontend/kit/LoadingScreen.h"
#include "game/frontend/kit/ScreenAnimations.h"
#include "game/frontend/kit/SelectFlags.h"
#include "game/frontend/kit/StartServices.h"
#include "game/frontend/kit/Text.h"
#include "game/frontend/select/CarSelect.h"
#include "game/frontend/select/CarSelectAnimations.h"
#include "game/frontend/select/SelectAgreement.h"
#include "game/frontend/select/TrackSelectScreen.h"
#include "game/race/TrackLoad.h"
#include "game/race/car/CarSets.h"
#include "game/race/link/LinkAgreementBlock.h"
#include "game/race/link/LinkEvents.h"
#include "game/race/link/LinkMessages.h"
#include "game/race/link/LinkNodeStatus.h"
#include "game/race/link/LinkRaceStart.h"
#include "game/race/records/RaceState.h"
#include "game/race/visuals/EffectTextures.h"
#include "game/race/visuals/GameCameras.h"
#include "input/CabinetInputs.h"
#include "input/LampBlink.h"
#include "input/WheelPosition.h"
#include "scene/Instances.h"
#include "scene/SceneLookups.h"
#include "scene/ScreenLayout.h"
#include "scene/TextureBanks.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

namespace cvn {
namespace {

// The attract sequence's duration of its loading page (999 s).
constexpr std::int32_t kLoadingPageMs = 999000;
// The select job loads textures and models; the colour job loads textures only.
constexpr LoadJobFlags kSelectJobFlags = kLoadTextures | kLoadModels | kLoadSizeStaging;
constexpr LoadJobFlags kColourJobFlags = kLoadTextures | kLoadSizeStaging;

constexpr std::int32_t kTournamentQuickTimerMs = 5000;
// Confirmation is ignored for the first second after entry.
constexpr std::uint32_t kConfirmLockMs = 1000;
// Once the countdown reaches 500 or less, the track confirms by itself.
constexpr std::int32_t kCountdownConfirmMs = 500;
constexpr std::int32_t kGroupDoneTimerMs = 1000;
// A radio press reports the remaining time less this amount.
constexpr std::int32_t kRadioTimeLess = 1000;

constexpr std::uint8_t kSelectCameraMode = 3;
constexpr std::uint16_t kRoomSound = 0x8046;
constexpr std::int32_t kRoomLamps = -497;     // clears 0x1f0
constexpr std::int32_t kWaitingLamps = -265;  // clears the abort lamp and the LED
constexpr std::int32_t kAgreeingLamps = -233; // clears the view lamps and the abort lamp
constexpr std::uint16_t kClickSound = 0x808b;
constexpr std::uint16_t kAllVotedSound = 0x80c2;
constexpr std::uint16_t kSomeVotedSound = 0x80d1;

// These flags are announced on joining. kSoloChosenFlags also serves CheckLinkedTrackChoices,
// which needs a node that has chosen a track and is not alone.
constexpr std::uint8_t kEntryFlags = kSlotJoined | kSlotInTrackSelect | kSlotOptions;
constexpr std::uint8_t kSoloChosenFlags = kSlotTrackChosen | kSlotAlone;

constexpr int kTrackChoices = static_cast<int>(kTrackCount);
// The number of other nodes. It caps the join and leave sound indices, and a tally of this many
// votes means every other node chose this track.
constexpr int kOtherNodes = 7;
// An option of 255 defers to the view option for the track, or to the default of 1 for drones and
// flag.
constexpr std::uint8_t kForcedTrackFromView = 255;
constexpr std::uint8_t kOptionFromDefault = 255;
constexpr std::uint32_t kLinkStateTrackChosen = 3;

// The minimum gap between track announcements, and between hurry voices.
constexpr std::uint32_t kAnnounceGapMs = 5000;
constexpr std::int32_t kAnnounceMinLeftMs = 3001;
constexpr std::uint32_t kVoiceResetMs = 3001;
constexpr std::int32_t kHurryMinLeftMs = 1001;
constexpr std::int32_t kTimerPullBackMs = 100;

// One voice per track index, played when the other nodes agree on that track.
constexpr std::array<std::uint16_t, kTrackChoices> kTrackVoice{0x80dc, 0x80dd, 0x80de, 0x80e4,
                                                               0x80e0, 0x80e1, 0x80e2};
constexpr std::array<std::uint16_t, 7> kHurryVoice{0x80ee, 0x80ef, 0x80f0, 0x80f1,
                                                   0x80f2, 0x80f3, 0x80f4};
constexpr std::array<std::uint16_t, 7> kJoinSound{0x80c3, 0x80c4, 0x80c5, 0x80c6,
                                                  0x80c7, 0x80c8, 0x80c9};
constexpr std::array<std::uint16_t, 7> kLeaveSound{0x80d0, 0x80cf, 0x80ce, 0x80cd,
                                                   0x80cc, 0x80cb, 0x80ca};

constexpr float kWaitTextScale = 0.75f;
// Design Y values are measured up from the safe bottom of the 4:3 layout.
constexpr float kWaitingY = 170.0f;
constexpr float kToJoinY = 137.0f;
constexpr float kTrackTournamentY = 203.0f;

bool Tournament()
{
    return IsTournamentMode();
}

RaceSlot& LocalSlot()
{
    return gRaceSlot[gLocalSlot % kCarSlots];
}

// The forced track of tournament play, or the view option's; a value that
// names no track is taken as track 0.
std::int16_t TournamentTrack()
{
    std::int32_t track = gOptionTrack;
    if (gOptionTrack == kForcedTrackFromView || gOptionTrack >= kTrackChoices) {
        track = gViewOption;
    }
    return static_cast<std::int16_t>(track >= 0 && track < kTrackChoices ? track : 0);
}

std::int16_t CurrentTrack()
{
    // Tournament play ignores the wheel when picking the track.
    return Tournament() ? TournamentTrack()
                        : static_cast<std::int16_t>(GetWheelSelection(kTrackChoices, 1));
}

void FollowWheelCar()
{
    gCarWheelItem = static_cast<std::int16_t>(GetWheelSelectionRaw(kCarsPerPage, 1));
    // The chosen car is the wheel item offset by the current page.
    gChosenCar = static_cast<std::int16_t>(gCarWheelItem + gCarPage);
}

void SendTrackEvent(std::uint32_t event, std::int32_t last)
{
    // Track choices carry their last item as milliseconds and other events as a plain word. The
    // join event sends the entry flags rather than the slot's current ones.
    const std::uint32_t lastKey = event == kTrackChoice ? kKeyMs : kKeyWord;
    const std::uint8_t flags = event == kTrackSelectJoin ? kEntryFlags : LocalSlot().flags;
    const std::array<LinkEventItem, 4> items{
        {{kKeyNode, gLocalSlot}, {kKeyTrack, gTrackIndex}, {kKeyWord, flags}, {lastKey, last}}};
    SendLinkEvent(event, items);
}

std::int32_t TournamentItem()
{
    return Tournament() ? 1 : 0;
}

void EntrySteps()
{
    // Stamps this node's start time and resets the link session, then resets every choice left
    // from the previous game.
    gLinkNodes[gLocalSlot % kLinkNodeCount].start_nanos =
        static_cast<std::uint64_t>(GameTimeNanos());
    ResetLinkSession();

    gCarChosen = 0;
    gTransmissionChosen = 0;
    gAutoTransmission = 1;
    gChosenCar = -1;
    gCarPage = 0;
    if (Tournament()) {
        gDroneOption = gOptionDrones == kOptionFromDefault ? 1 : gOptionDrones;
        gCarSelectFlag = gOptionFlag == kOptionFromDefault ? 1 : gOptionFlag;
    } else {
        gDroneOption = 1;
        gCarSelectFlag = 1;
    }
    gFeedbackLevel = 1;

    gJoinCount = 0;
    gTrackChosenTime = 0;
    gVoteState = 0;
    SetTimer(kSelectTimerMs);
    gLastSolo = 0;
    // Holding reverse while entering asks for a solo race.
    gSoloRace = IsControlHeld(kControlGearReverse) ? 1 : 0;

    gTrackIndex = CurrentTrack();
    gShownTrack = gTrackIndex;
    FollowWheelCar();

    // The mask starts with only this node; the agreement rounds add the others.
    gLinkNodeMask = 1u << (gLocalSlot % kLinkNodeCount);
    gSelectStartTime = SelectClock();

    LocalSlot().flags = kEntryFlags;
    SendTrackEvent(kTrackSelectJoin, TournamentItem());

    gCarChoiceCount = kCarsPerPage;
    BuildCarSelectScene();
    ResetAgreementBlock();
}

// From step 2 on when the late solo choice confirms an already chosen track.
void Confirm(bool fromStart)
{
    // When the choosing step confirms in tournament play, the panel is shown and the forced track
    // is taken.
    if (fromStart && Tournament()) {
        ShowTrackSelectPanel(true);
        gTrackIndex = TournamentTrack();
    }
    // Plays one leave sound per counted joiner, 10 ms apart, for at most 7 joiners.
    for (std::int16_t j = 0; j < gJoinCount && j < kOtherNodes; ++j) {
        SendSoundCommand(kLeaveSound[static_cast<std::size_t>(j)]);
        WaitTenMs();
    }
    if (!Tournament()) {
        gTrackChosenTime = SelectClock();
    }
    // A solo confirmation sets the chosen and alone flags, clicks only the first time and marks
    // this node ready. Otherwise the alone flag is cleared and the votes are tallied before the
    // choice is sent.
    if (gSoloRace != 0) {
        LocalSlot().flags |= kSoloChosenFlags;
        SendTrackEvent(kTrackChoice, GetTimerRemaining());
        if (gTrackChosen == 0) {
            SendSoundCommand(kClickSound);
        }
        gTrackChosen = 1;
        MarkNodeReady(gLocalSlot);
        return;
    }
    LocalSlot().flags &= static_cast<std::uint8_t>(~kSlotAlone);
    gVoteState = TallyTrackVotes(gVoteState);
    gTrackChosen = 1;
    SendTrackEvent(kTrackChoice, GetTimerRemaining());
}

bool ConfirmPressed()
{
    // Unsigned subtraction; nothing confirms during the first kConfirmLockMs.
    if (SelectClock() - gSelectStartTime <= kConfirmLockMs) {
        return false;
    }
    // Tournament play confirms as soon as the lock ends.
    return Tournament() || PollPedalStart(true) || IsControlPressed(kControlAbort) ||
           GetTimerRemaining() <= kCountdownConfirmMs;
}

void SoundJoinCount()
{
    std::int16_t n = 0;
    // Counts other slots on this track that have chosen it or are still in track select.
    for (int s = 0; s < kCarSlots; ++s) {
        const RaceSlot& slot = gRaceSlot[s];
        if (s != gLocalSlot && slot.track == gTrackIndex &&
            (slot.flags & (kSlotTrackChosen | kSlotInTrackSelect)) != 0) {
            ++n;
        }
    }
    // First plays leave sounds for lost joiners from the highest down, then join sounds for new
    // ones: going from 3 to 1 plays leave sounds 2 and 1. Indices above 6 reuse the last sound.
    for (std::int16_t j = static_cast<std::int16_t>(gJoinCount - 1); j >= n; --j) {
        SendSoundCommand(kLeaveSound[static_cast<std::size_t>(std::min<int>(j, kOtherNodes - 1))]);
        WaitTenMs();
    }
    for (std::int16_t j = gJoinCount; j < n; ++j) {
        SendSoundCommand(kJoinSound[static_cast<std::size_t>(std::min<int>(j, kOtherNodes - 1))]);
        WaitTenMs();
    }
    gJoinCount = n;
}

void ChoosingSteps()
{
    if (ConfirmPressed()) {
        Confirm(true);
        return;
    }
    ShowTrackSelectPanel(true);
    gTrackIndex = CurrentTrack();
    FollowWheelCar();
    if (IsControlPressed(kControlView1)) {
        gMirrorTrack = gMirrorTrack == 0 ? 1 : 0;
    }
    // A race is solo only while reverse is held, and never in tournament play.
    gSoloRace = !Tournament() && IsControlHeld(kControlGearReverse) ? 1 : 0;
    // Any change of track or solo choice updates the alone flag, is announced with a reply event
    // and clicks.
    if (gTrackIndex != gShownTrack || gSoloRace != gLastSolo) {
        RaceSlot& slot = LocalSlot();
        slot.flags = static_cast<std::uint8_t>((slot.flags & ~kSlotAlone) |
                                               (gSoloRace != 0 ? kSlotAlone : 0));
        SendTrackEvent(kTrackSelectReply, TournamentItem());
        gShownTrack = gTrackIndex;
        gLastSolo = gSoloRace;
        SendSoundCommand(kClickSound);
    }
    SoundJoinCount();
    CheckLinkedTrackChoices();
}

void WaitingSteps()
{
    ShowTrackSelectPanel(true);
    // A solo race skips both the vote and the agreement.
    if (gSoloRace != 0) {
        if (!Tournament()) {
            MarkNodeReady(gLocalSlot);
        }
        EnterCarSelect();
        return;
    }
    // Once the exchange has begun, only the agreement runs.
    if (gTrackSyncState >= kSyncExchanging) {
        SyncCarSelectChoices();
        return;
    }
    gTrackSyncState = kSyncWaiting;
    SetLamps(kWaitingLamps);
    BlinkLamp(kLampRadio, kControlRadio);
    // When the group is done, a countdown longer than one second is cut to one second.
    if (gTrackGroupDone != 0 && GetTimerRemaining() > kGroupDoneTimerMs) {
        SetTimer(kGroupDoneTimerMs);
    }
    if (IsControlPressed(kControlRadio)) {
        SendTrackEvent(kTrackChoice, GetTimerRemaining() - kRadioTimeLess);
    }
    FollowWheelCar();
    // A late solo: holding reverse while pressing start or abort confirms the chosen track as a
    // solo race.
    if (gSoloRace == 0 && !Tournament() && IsControlHeld(kControlGearReverse) &&
        (PollPedalStart(true) || IsControlPressed(kControlAbort))) {
        gSoloRace = 1;
        Confirm(false);
        return;
    }
    gVoteState = TallyTrackVotes(gVoteState);
    // The exchange starts once the timer has run out and the last tally found no undecided node
    // (vote state 2 or more).
    if (GetTimerRemaining() <= 0 && gVoteState >= 2) {
        gTrackSyncState = kSyncExchanging;
        SetLamps(kAgreeingLamps);
    }
}

bool SameTournament(int node)
{
    // A node counts only when its tournament mode matches this node's.
    return IsNodeInTournament(node) == Tournament();
}

void DrawWaitingText(float designY, const char* text, const BlitAnimationFactory& factory)
{
    const ScreenLayout& layout = gScreenLayout43;
    const auto y = static_cast<int>(layout.safe_bottom - designY * layout.scale_y);
    DrawText(std::nullopt, y, text, 0, factory, 0);
}

void SetTextScale(float scale)
{
    // Without a text cursor, the scale is left as it is.
    if (gTextCursor) {
        gTextCursor->scale_x = scale;
        gTextCursor->scale_y = scale;
    }
}

} // namespace

// kSelectNotBegun makes the next UpdateTrackSelect run EntrySteps.
std::int16_t gShownTrack = kSelectNotBegun;
std::uint8_t gLastSolo = 0;
std::int16_t gJoinCount = 0;
std::uint16_t gVoteState = 0;
std::uint32_t gSelectStartTime = 0;
std::uint32_t gTrackChosenTime = 0;
// One bit per timed node, set while that node is selecting; a change restarts the timer.
std::uint8_t gSelectNodePattern = 0;
std::shared_ptr<Blit> gTrackSelectPanelHead;
std::uint32_t gVoiceTime = 0;
std::uint32_t gHurryTime = 0;
// Holds -1 until the first hurry voice picks a random start.
std::int32_t gHurryIndex = -1;
std::uint8_t gVoiceResetPending = 0;

std::uint32_t SelectClock()
{
    return static_cast<std::uint32_t>(GameClockLow());
}

void BeginGame()
{
    SendSoundCommand(kSoundLoading);
    SetTimer(kLoadingPageMs);
    // Job 0 takes the colour car sets plus the SELECT and REFLECT sets; job 1 takes all car sets,
    // with drones when the asset folder has them.
    std::vector<std::string> select = CarSetsForColour();
    select.emplace_back("SELECT");
    select.emplace_back("REFLECT");
    LoadJobService& jobs = GetLoadJobService();
    gSelectJobs[0] = jobs.Submit(std::move(select), kSelectJobFlags);
    const AssetFolder* folder = AssetFolder::Get();
    gSelectJobs[1] =
        jobs.Submit(AllCarSets(folder != nullptr && folder->DronesPresent()), kColourJobFlags);
    SetGameMode(kModeTrackSelect);
}

void InitCarSelectScene()
{
    gCarChoiceCount = 0;
    gTrackChosen = 0;
    SetTimer(kSelectTimerMs);
    LoadEffectTextures(false);

    gCarPickTime = 0;
    gPadTilt = 0.0f;
    gCameraKeysStart = 0;
    gDriveOffState = 0;
    gLitPad = -1;
    gTurntableRotating = 0;
    gShownTrack = kSelectNotBegun;
    gReadySince = 0;
    gRaceSettingsApplied = 0;
    gMirrorTrack = 0;
    gTrackMirrored = 0;

    const auto make = [&](const char* name, std::int32_t parent) {
        return CreateInstance(FindObject(name), kOrigin, kIdentityMatrix, parent, 0);
    };
    gCarSelectScreen = make(kSelectScreenObject, -1);
    gCarSelectRotor = make(kSelectRotorObject, -1);
    gCarSelectDoor = make(kSelectDoorObject, -1);
    // The posts and level sign are children of the rotor, so they turn with it as well as by their
    // own angle.
    gCarSelectPosts = make(kSelectPostsObject, gCarSelectRotor);
    gCarSelectLevelSign = make(kSelectLevelSignObject, gCarSelectRotor);
    static_cast<void>(make(kSelectRoomObject, -1));
    gCarSelectScreenBack = make(kSelectScreenBackObject, -1);

    gCameraMode = kSelectCameraMode;
    ResetCameraKeys();
    PlayCameraKeys();

    SendSoundCommand(kRoomSound);
    SetLamps(kRoomLamps);

    TextureBank = 0;
    gLinkSession = 0;
    gTrackChosen = 0;
    gTournamentStartPending = 0;
    gAttractWaitPage = 0;
    gAttractRaceRunning = 0;
    gDemoRace = 0;
    gViewedSlot = gLocalSlot;
    gEndMusicTime = 0;
    gEndMusicDelayTime = 0;
}

void UpdateTrackSelect()
{
    PlayCameraKeys();
    SyncTrackSelectTimer();
    // The first frame of a selection runs the entry steps before the choosing step.
    if (gShownTrack == kSelectNotBegun) {
        EntrySteps();
    }
    if (gTrackChosen != 0) {
        WaitingSteps();
    } else {
        ChoosingSteps();
    }
}

std::uint16_t TallyTrackVotes(std::uint16_t previous)
{
    bool undecided = false;
    int votes = 0;
    for (int n = 0; n < kLinkNodeCount; ++n) {
        const LinkNode& node = gLinkNodes[n];
        // Skips this node, nodes with no timer, nodes outside the select modes and solo nodes.
        if (n == gLocalSlot || node.timer == 0 ||
            (node.game_mode != kModeTrackSelect && node.game_mode != kModeCarSelect) ||
            (node.slot_flags & kSlotAlone) != 0) {
            continue;
        }
        if ((node.slot_flags & kSlotTrackChosen) == 0) {
            undecided = true;
        } else if (node.track == gTrackIndex) {
            ++votes;
        }
    }
    // Vote states: 0 nothing decided, 1 undecided nodes again after a result, 2 no other node on
    // this track, 3 some other nodes on it, 4 all seven.
    if (undecided) {
        return previous != 0 ? 1 : 0;
    }
    // All seven on this track gives state 4 and plays its sound once.
    if (previous != 4 && votes == kOtherNodes) {
        SendSoundCommand(kAllVotedSound);
        return 4;
    }
    // From 0 or 1 the result is 2 or 3; its sound plays only when coming from 0.
    if (previous == 0 || previous == 1) {
        const std::uint16_t result = votes == 0 ? 2 : 3;
        if (previous == 0) {
            SendSoundCommand(result == 2 ? kClickSound : kSomeVotedSound);
        }
        return result;
    }
    return previous;
}

void CheckLinkedTrackChoices()
{
    const std::uint32_t now = SelectClock();
    std::optional<std::uint8_t> agreed;
    for (int n = 0; n < kLinkNodeCount; ++n) {
        const LinkNode& node = gLinkNodes[n];
        // Considers other nodes of the same tournament mode that are in track select, have chosen
        // a track and are not racing alone.
        if (n == gLocalSlot || !SameTournament(n) || node.game_mode != kModeTrackSelect ||
            (node.slot_flags & kSoloChosenFlags) != kSlotTrackChosen) {
            continue;
        }
        // On any disagreement the voice time is cleared and nothing is announced.
        if (agreed && *agreed != node.track) {
            gVoiceTime = 0;
            return;
        }
        agreed = node.track;
    }
    // In attract mode, a pending reset clears all sound 3001 ms after the announcement; leaving
    // attract mode drops the pending reset.
    if (gVoiceResetPending != 0) {
        if (gGameMode != kModeAttract) {
            gVoiceResetPending = 0;
        } else if (now - gVoiceTime >= kVoiceResetMs) {
            SendSoundCommand(kSoundResetAll);
            gVoiceResetPending = 0;
        }
    }
    // Announces the agreed track at most once per kAnnounceGapMs while at least 3001 ms are left,
    // and pushes the hurry voice back.
    if (agreed && *agreed < kTrackChoices && GetTimerRemaining() >= kAnnounceMinLeftMs) {
        if (now - gVoiceTime >= kAnnounceGapMs) {
            if (gGameMode == kModeAttract) {
                SendSoundCommand(kSoundResetAll);
            }
            SendSoundCommand(kTrackVoice[*agreed]);
            gVoiceResetPending = gGameMode == kModeAttract ? 1 : 0;
            gVoiceTime = now;
            gHurryTime = now;
        }
        return;
    }
    // Hurry voices play only outside track select mode, with at least 1001 ms left and 5 s since
    // the last one.
    if (gGameMode == kModeTrackSelect || GetTimerRemaining() < kHurryMinLeftMs ||
        now - gHurryTime < kAnnounceGapMs) {
        return;
    }
    std::int32_t index = gHurryIndex;
    if (index == -1) {
        // A draw of 32767 gives exactly 7.0: capped to the last voice.
        const auto draw = static_cast<std::int32_t>(RandomFloat(static_cast<float>(kTrackChoices)));
        index = std::min(draw, static_cast<std::int32_t>(kHurryVoice.size()) - 1);
    }
    // Steps to the next hurry voice and wraps to 0 after the last.
    ++index;
    if (index >= static_cast<std::int32_t>(kHurryVoice.size()) || index < 0) {
        index = 0;
    }
    gHurryIndex = index;
    SendSoundCommand(kHurryVoice[static_cast<std::size_t>(index)]);
    gHurryTime = now;
}

void SyncTrackSelectTimer()
{
    if (gGameMode != kModeTrackSelect) {
        return;
    }
    std::uint8_t pattern = 0;
    std::int32_t most = 0;
    int counting = 0;
    for (int n = 0; n < kLinkNodeCount; ++n) {
        const LinkNode& node = gLinkNodes[n];
        if (node.timer == 0 || !SameTournament(n)) {
            continue;
        }
        const bool selecting =
            node.game_mode == kModeTrackSelect || node.game_mode == kModeCarSelect;
        // pattern gains one bit per timed node of the same tournament mode.
        pattern = static_cast<std::uint8_t>((pattern << 1) | (selecting ? 1 : 0));
        if (node.game_mode != kModeTrackSelect) {
            continue;
        }
        if (n != gLocalSlot) {
            most = std::max(most, LinkNodeTimeLeft(static_cast<std::uint32_t>(n)));
        }
        // counting tallies the track-select nodes, this one included, whose link state is not
        // kLinkStateTrackChosen.
        if (gRaceSlot[n].link_state != kLinkStateTrackChosen) {
            ++counting;
        }
    }
    if (pattern != gSelectNodePattern) {
        RestartTimer();
        gSelectNodePattern = pattern;
        return;
    }
    const std::int32_t remaining = GetTimerRemaining();
    // Pulls the local timer up to 100 ms below the longest remaining time: another node at 20000
    // with this one at 15000 sets 19900. This happens only while time remains and some node is
    // still counting.
    if (most - kTimerPullBackMs > remaining && remaining > 0 && counting != 0) {
        SetTimer(most - kTimerPullBackMs);
    }
}

void ShowTrackSelectPanel(bool show)
{
    // The panel is built once; later calls with true do nothing.
    if (show && !gTrackSelectPanelHead) {
        ResolveDigitSheets();
        gTrackSelectPanelHead = CreateBlitChain(TrackSelectLayout());
        SelectFont(kFont3, true);
        if (gLanguage != kLanguageJapanese) {
            SetTextScale(kWaitTextScale);
            const BlitAnimationFactory wait = MakeFactory<WaitBlitAnimation>();
            DrawWaitingText(kWaitingY, "WAITING FOR OTHERS", wait);
            DrawWaitingText(kToJoinY, "TO JOIN", wait);
        }
        if (Tournament()) {
            DrawWaitingText(kTrackTournamentY, "TOURNAMENT", MakeFactory<BlinkBlitAnimation>());
        }
        SetTextScale(1.0f);
        // Each build restarts the timer, at 5 s in tournament option mode 2.
        SetTimer(Tournament() && gOptionMode == kOptionMode2 ? kTournamentQuickTimerMs
                                                             : kSelectTimerMs);
        return;
    }
    // Hiding clears all drawn text and removes the chain.
    if (!show && gTrackSelectPanelHead) {
        ClearText();
        RemoveBlit(gTrackSelectPanelHead);
        gTrackSelectPanelHead.reset();
    }
}

void ResetTrackSelect()
{
    // Returns every track select global to its start value, so the next update runs the entry
    // steps again.
    gShownTrack = kSelectNotBegun;
    gLastSolo = 0;
    gJoinCount = 0;
    gVoteState = 0;
    gSelectStartTime = 0;
    gTrackChosenTime = 0;
    gSelectNodePattern = 0;
    gTrackSelectPanelHead.reset();
    gVoiceTime = 0;
    gHurryTime = 0;
    gHurryIndex = -1;
    gVoiceResetPending = 0;
}

} // namespace cvn
