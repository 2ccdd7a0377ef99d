#pragma once
// Link event messages: the event numbers and item keys, and building and
// checking the messages.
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

struct LinkEventItem
{
    std::uint32_t key;
    std::int32_t value;
};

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

} // namespace cvn
