#pragma once
// The start of a linked race: who simulates which computer car and the start
// numbers (275), the start countdown every node shows from the master's timer
// (260), and the finishes every node records (266).

#include <cstdint>

namespace cvn {

// 0 none, 1 settings being agreed, 2 race loaded, 3 start countdown running.
extern std::uint8_t gRaceStartPhase;
extern std::int32_t gRaceCountdown;
extern std::uint32_t gRaceSlotFlags;
// Nibble k: the node that simulates slot k (8 + k for a human slot).
extern std::uint32_t gSlotNodeWord;
// Nibble k: the start number of slot k.
extern std::uint32_t gDroneNumberWord;
extern std::uint8_t gRaceSettingsApplied;

// The handler of id 22.
std::int32_t OnAgreementEvent(const std::uint8_t* message, std::uint16_t length);
void BeginLinkRace();
[[nodiscard]] std::int16_t LinkMasterNode();
// Every simulation tick: the race settings while this node leads a start.
void BroadcastRaceSettings();
// Every frame of the start countdown.
void BroadcastRaceStatus();
void ApplyRaceSettings();
void OnCarFinished(std::uint32_t slot, std::uint32_t time, std::uint32_t flag);
// The race start's globals back to their start (for tests).
void ResetLinkRaceStart();

} // namespace cvn
