#pragma once
// Link events: the vocabulary in which the linked cabinets agree on a race
// (who joins track select and which track each picks, whose timer counts,
// which cars they choose, who simulates which computer car, when the start
// countdown runs and when cars finish), the liveness of nodes, the session
// reset and the agreement on a link group number. Every event also returns
// to its sender, which applies it like any other node's.
//
// Changed on purpose: an event is checked whole before any of it is applied:
// at most 16 items that its length covers, each key in 1..22 with its value
// in range, the keys at each position those the event is sent with (so every
// node or slot item lies in 0..7), and the sending node in item 0 and the tag
// equal to the header's sender. Anything else is dropped (-2).

#include <cstdint>
#include <span>

namespace cvn {

inline constexpr std::int32_t kLinkBadMessage = -2;

// Event numbers.
inline constexpr std::uint32_t kTrackSelectJoin = 256;
inline constexpr std::uint32_t kTrackSelectReply = 257;
inline constexpr std::uint32_t kTrackChoice = 258;
inline constexpr std::uint32_t kCarChoice = 259;
inline constexpr std::uint32_t kRaceCountdownStatus = 260;
inline constexpr std::uint32_t kTimerReply = 261;
inline constexpr std::uint32_t kCarSelectSync = 262;
inline constexpr std::uint32_t kCarSelectState = 263;
inline constexpr std::uint32_t kCarFinishedEvent = 266;
inline constexpr std::uint32_t kHeartbeat = 267;
inline constexpr std::uint32_t kViewChange = 270;
inline constexpr std::uint32_t kGroupProposal = 274;
inline constexpr std::uint32_t kRaceSettings = 275;

// Item keys.
inline constexpr std::uint32_t kKeyNode = 1;
inline constexpr std::uint32_t kKeyTrack = 2;
inline constexpr std::uint32_t kKeyCar = 4;
inline constexpr std::uint32_t kKeyWord = 5;
inline constexpr std::uint32_t kKeySeconds = 6;
inline constexpr std::uint32_t kKeyTime = 8;
inline constexpr std::uint32_t kKeyFlag = 9;
inline constexpr std::uint32_t kKeyMark = 11;
inline constexpr std::uint32_t kKeySlotNodes = 13;
inline constexpr std::uint32_t kKeyDroneNumbers = 14;
inline constexpr std::uint32_t kKeyMs = 15;
inline constexpr std::uint32_t kKeySlot = 16;
inline constexpr std::uint32_t kKeyDifficulty = 17;
inline constexpr std::uint32_t kKeyLinkState = 20;
inline constexpr std::uint32_t kKeyOption = 21;
inline constexpr std::uint32_t kKeyLaps = 22;

// Node link states (RaceSlot.link_state); 5 only marks a node as heard.
inline constexpr std::uint32_t kNodeGone = 0;
inline constexpr std::uint32_t kNodePresent = 1;
inline constexpr std::uint32_t kNodeInTrackSelect = 2;
inline constexpr std::uint32_t kNodeTrackChosen = 3;
inline constexpr std::uint32_t kNodeCommitted = 4;
inline constexpr std::uint32_t kNodeHeard = 5;

inline constexpr std::uint8_t kTournamentStarts = 2;
inline constexpr std::uint32_t kNoLinkGroup = 255;

struct LinkEventItem
{
    std::uint32_t key;
    std::int32_t value;
};

// Group table: per node its group [n] and proposal [8 + n] (255 none), the
// receive time [16 + n] (0 none), the pick [24] and this node's proposal [25].
inline constexpr int kGroupTableSize = 26;
inline constexpr int kGroupProposals = 8;
inline constexpr int kGroupTimes = 16;
inline constexpr int kGroupPick = 24;
inline constexpr int kOwnProposal = 25;

extern std::uint32_t gLinkNodeMask;
extern std::uint32_t gLinkAliveMask;
extern std::uint32_t gLinkGroup;
extern std::uint32_t gLinkGroupTable[kGroupTableSize];
// 0 none, 1 settings being agreed, 2 race loaded, 3 start countdown running.
extern std::uint8_t gRaceStartPhase;
extern std::int32_t gRaceCountdown;
extern std::uint32_t gRaceSlotFlags;
// Nibble k: the node that simulates slot k (8 + k for a human slot).
extern std::uint32_t gSlotNodeWord;
// Nibble k: the start number of slot k.
extern std::uint32_t gDroneNumberWord;
extern std::uint8_t gRaceSettingsApplied;
extern std::uint32_t gReadySince;
extern std::uint8_t gTrackGroupDone;
extern std::int16_t gViewOption;

// Sends an event: 274 and 275 to the broadcast address as id 22, 270 and
// (in the attract race) 267 to the broadcast address, the rest to
// gLinkDestination; 0, or -3 when no packet could be had.
std::int32_t SendLinkEvent(std::uint32_t event, std::span<const LinkEventItem> items);
// The event number and items of a checked event; 0 or -2.
[[nodiscard]] std::int32_t UnpackLinkItems(const std::uint8_t* message, std::uint16_t length,
                                           std::uint32_t& event, std::uint32_t& count,
                                           std::span<LinkEventItem> items);
// As UnpackLinkItems, with the sending node of the first item; -2 as well for
// a node past the car slots.
[[nodiscard]] std::int32_t UnpackNodeEvent(const std::uint8_t* message, std::uint16_t length,
                                           std::uint32_t& event, std::uint32_t& count,
                                           std::uint32_t& node, std::span<LinkEventItem> items);
// Handlers of ids 21 and 22.
std::int32_t OnLinkEvent(const std::uint8_t* message, std::uint16_t length);
std::int32_t OnAgreementEvent(const std::uint8_t* message, std::uint16_t length);

void ResetLinkSession();
void SetNodeAlive(std::uint32_t node, std::uint32_t state);
void SendLinkHeartbeat(bool force);
// Reason changes nothing (5, 6 from the select screens, or the silent node's
// heard_at); nothing for the local node, a node not alive or past car select.
void DropLinkNode(std::uint32_t reason, std::uint32_t node);
void MarkNodeReady(std::uint32_t node);
void AssignDroneNumbers();

// op 0 resets, op 1 sets this node's proposal, op 2 runs the agreement
// (every simulation tick); returns gLinkGroup.
std::uint32_t UpdateLinkGroup(std::int32_t op, std::int32_t value);
void BeginLinkRace();
[[nodiscard]] std::int16_t LinkMasterNode();
// Every simulation tick: the race settings while this node leads a start.
void BroadcastRaceSettings();
// Every frame of the start countdown.
void BroadcastRaceStatus();
void ApplyRaceSettings();
void OnCarFinished(std::uint32_t slot, std::uint32_t time, std::uint32_t flag);

// The group agreement as after op 0 but evaluating at once (for tests).
void ResetLinkGroup();
// Every global of the events back to its start (for tests).
void ResetLinkEvents();

} // namespace cvn
