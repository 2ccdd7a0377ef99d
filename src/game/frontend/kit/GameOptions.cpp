/*
 * Decodes the tournament controller's option word into forced-choice bytes and the tournament
 * mask, and turns the cabinet view switches into view-select link events. DecodeGameOptions only
 * writes option words. UpdateViewSelect keeps the last view and a latch in file-local state
 * between frames, so it has to run once each frame after the switch words are read.
 * ResetGameOptions clears that state together with the options.
 */
#include "game/frontend/kit/GameOptions.h"

#include "game/race/link/LinkItems.h"
#include "game/race/records/RaceState.h"
#include "input/CabinetInputs.h"

#include <algorithm>

namespace cvn {
namespace {

// Option word bits: 1-2 mode, 3-5 track, 6-9 car, 10-11 transmission, 12-13 drones, 14-15 flag,
// 16-23 tournament mask.
constexpr std::uint32_t kModeShift = 1;
constexpr std::uint32_t kTrackShift = 3;
constexpr std::uint32_t kCarShift = 6;
constexpr std::uint32_t kTransmissionShift = 10;
constexpr std::uint32_t kDronesShift = 12;
constexpr std::uint32_t kFlagShift = 14;
constexpr std::uint32_t kMaskShift = 16;
constexpr std::uint32_t kNoCarBits = 0x300;
constexpr std::uint32_t kNoTransmissionBit = 0x800;
constexpr std::uint32_t kNoDronesBit = 0x2000;
constexpr std::uint32_t kNoFlagBit = 0x8000;
constexpr std::uint32_t kNoTrack = 7;
constexpr std::int16_t kMaxLaps = 99;

constexpr std::uint16_t kViewSelectEvent = 270;
constexpr std::uint32_t kView3Switch = 0x80;
constexpr std::uint32_t kView2Switch = 0x40;
constexpr std::uint32_t kView1Switch = 0x20;
constexpr std::uint32_t kViewSwitchLatchBits = 0x80f0;
constexpr std::uint32_t kTournamentViewSwitch = 0x8000;
constexpr std::uint8_t kItemView = 2;
constexpr std::uint8_t kItemForced = 11;

std::int32_t gLastView = 0;
bool gViewSwitchLatched = false;

std::uint8_t Field(std::uint32_t word, std::uint32_t shift, std::uint32_t mask)
{
    return static_cast<std::uint8_t>((word >> shift) & mask);
}

} // namespace

std::uint8_t gOptionTrack = 0;
std::uint8_t gOptionCar = 0;
std::uint8_t gOptionTransmission = 0;
std::uint8_t gOptionDrones = 0;
std::uint8_t gOptionFlag = 0;
std::uint16_t gOptionLaps = 0;

void DecodeGameOptions(std::uint32_t word, std::int16_t count)
{
    gOptionMode = Field(word, kModeShift, 3);
    const std::uint8_t track = Field(word, kTrackShift, 7);
    // A track field of 7 means not forced. Example: word 0x38 sets all three track bits, so
    // gOptionTrack becomes 255.
    gOptionTrack = track == kNoTrack ? kOptionNotForced : track;
    // The car is unforced only when both bits 8 and 9 are set. Otherwise all four car bits form
    // the car, so bits 6-9 of 0b0110 give car 6.
    gOptionCar = (word & kNoCarBits) == kNoCarBits ? kOptionNotForced : Field(word, kCarShift, 15);
    // For transmission, drones and flag, the high bit of the two-bit field alone means not forced,
    // so only values 0 and 1 can be forced.
    gOptionTransmission =
        (word & kNoTransmissionBit) != 0 ? kOptionNotForced : Field(word, kTransmissionShift, 3);
    gOptionDrones = (word & kNoDronesBit) != 0 ? kOptionNotForced : Field(word, kDronesShift, 3);
    gOptionFlag = (word & kNoFlagBit) != 0 ? kOptionNotForced : Field(word, kFlagShift, 3);
    gTournamentMask = (word >> kMaskShift) & 0xffu;
    // The lap count is clamped to 0..99: -5 becomes 0 and 150 becomes 99.
    gOptionLaps = static_cast<std::uint16_t>(std::clamp<std::int16_t>(count, 0, kMaxLaps));
}

void UpdateViewSelect()
{
    const std::uint32_t word0 = gSwitchWord0;
    const std::uint32_t word1 = gSwitchWord1;
    std::int32_t view = 0;
    // A higher view switch wins: with the view 3 and view 1 switches both set, the view is 3.
    if ((word0 & kView3Switch) != 0) {
        view = 3;
    } else if ((word0 & kView2Switch) != 0) {
        view = 2;
    } else if ((word0 & kView1Switch) != 0) {
        view = 1;
    }
    // Once any latch bit shows, the latch stays set until ResetGameOptions. Before that, view
    // changes send nothing.
    if ((word1 & kViewSwitchLatchBits) != 0) {
        gViewSwitchLatched = true;
    }
    // A forced request, meaning a controlled mode plus switch bit 15, sends on every frame it is
    // held, even when the view hasn't changed.
    const bool forced = gOptionMode != 0 && (word1 & kTournamentViewSwitch) != 0;
    if (forced || (view != gLastView && gViewSwitchLatched)) {
        const LinkEventItem items[] = {
            {kKeyNode, gLocalSlot}, {kItemView, view}, {kItemForced, forced ? 1 : 0}};
        SendLinkEvent(kViewSelectEvent, items);
    }
    // The view is stored even when no event went out, so a change made before the latch sets is
    // never sent afterwards.
    gLastView = view;
}

bool IsControlledTournament()
{
    return IsTournamentMode() && gOptionMode != 0;
}

void ResetGameOptions()
{
    gOptionMode = 0;
    gOptionTrack = 0;
    gOptionCar = 0;
    gOptionTransmission = 0;
    gOptionDrones = 0;
    gOptionFlag = 0;
    gOptionLaps = 0;
    gTournamentMask = 0;
    gTournamentStartPending = 0;
    gLastView = 0;
    gViewSwitchLatched = false;
}

} // namespace cvn
