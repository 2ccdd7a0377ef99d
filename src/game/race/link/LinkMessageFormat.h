/*
 * Fixes the byte offsets, lengths and constant words of each link message kind: the common 16-byte
 * header, car state, acknowledgement, link event, object hit, and the separate 128-byte node
 * status packet. Offsets count from the start of a message, so each kind's own fields begin at 16,
 * right after the header. The minimum lengths here feed the offer's length table in
 * LinkMessages.cpp.
 */
#pragma once
// Byte layout of the link messages (little-endian; read and written through
// explicit offsets, never through struct casts).

#include <cstddef>
#include <cstdint>

namespace cvn {

// The 16-byte header of every link message.
inline constexpr std::size_t kMsgType = 0;
// Header: type at byte 0, id at byte 1, a 16-bit length at 2, and 32-bit session, sender word and
// sender time at 4, 8 and 12.
inline constexpr std::size_t kMsgId = 1;
inline constexpr std::size_t kMsgLength = 2;
inline constexpr std::size_t kMsgSession = 4;
inline constexpr std::size_t kMsgSender = 8;
inline constexpr std::size_t kMsgSenderTime = 12;
inline constexpr std::size_t kLinkHeaderSize = 16;

// The offer rejects any type byte other than 24 or 4.
inline constexpr std::uint8_t kLinkMessageType = 24;
inline constexpr std::uint8_t kStatusPacketType = 4;

// Message ids.
inline constexpr std::uint8_t kCarStateId = 1;
inline constexpr std::uint8_t kAckId = 15;
inline constexpr std::uint8_t kEventId = 21;
inline constexpr std::uint8_t kAgreementId = 22;
inline constexpr std::uint8_t kObjectHitId = 29;
// Ids 0..30 index the handler table; RunHandler returns 0 for any id at or past 31.
inline constexpr std::uint8_t kLastMessageId = 31;
inline constexpr std::uint8_t kHandlerSlots = 31;

// A tag: the word 69, then a node or slot number.
inline constexpr std::uint16_t kLinkTagWord = 69;
// A sender word is the node shifted left by four.
inline constexpr int kSenderShift = 4;

// Car state (id 1).
inline constexpr std::uint16_t kCarStateLength = 180;
// The tag at 16 and the slot at 18 are 16-bit; DrainCarStates groups car states by the slot word.
inline constexpr std::size_t kCsTag = 16;
inline constexpr std::size_t kCsSlot = 18;
inline constexpr std::size_t kCsVel = 24;
inline constexpr std::size_t kCsPos = 36;
inline constexpr std::size_t kCsQuat = 48;
inline constexpr std::size_t kCsEngine = 64;
inline constexpr std::size_t kCsTach = 66;
inline constexpr std::size_t kCsStateBits = 68;
inline constexpr std::size_t kCsLinkBits = 72;
inline constexpr std::size_t kCsSteer = 76;
inline constexpr std::size_t kCsSpin = 80;
inline constexpr std::size_t kCsSuspComp = 96;
inline constexpr std::size_t kCsTicks = 112;
inline constexpr std::size_t kCsTimeScale = 116;
inline constexpr std::size_t kCsSuspPos = 120;
inline constexpr std::size_t kCsSuspRate = 136;
inline constexpr std::size_t kCsAccel = 152;
inline constexpr std::size_t kCsAngVel = 164;
// Checkpoint and lap are single bytes at 176 and 177.
inline constexpr std::size_t kCsCheckpoint = 176;
inline constexpr std::size_t kCsLap = 177;
inline constexpr std::size_t kCsFollowerLaps = 178;

// Acknowledgement (id 15).
inline constexpr std::uint16_t kAckLength = 36;
// The acked node at 18 must be the receiving node, or the offer drops the acknowledgement; the
// acked sender at 32 echoes that node's header sender word.
inline constexpr std::size_t kAckAckedTag = 16;
inline constexpr std::size_t kAckAckedNode = 18;
inline constexpr std::size_t kAckAckingTag = 20;
inline constexpr std::size_t kAckAckingNode = 22;
inline constexpr std::size_t kAckKind = 24;
inline constexpr std::size_t kAckCount = 28;
inline constexpr std::size_t kAckAckedSender = 32;
inline constexpr std::uint32_t kAckKindWord = 3;
inline constexpr std::uint32_t kAckCountWord = 1;

// Link event (ids 21 and 22): 40 + 8 n bytes.
inline constexpr std::uint16_t kEventBaseLength = 40;
// Layout: marker word -1 at 16, tag at 20..23, event number and count at 24 and 28, a zero word at
// 32, then key/value items from 36. A message with n items spans 40 + 8n bytes, four past its last
// item's end at 36 + 8n.
inline constexpr std::size_t kEvMarker = 16;
inline constexpr std::size_t kEvTag = 20;
inline constexpr std::size_t kEvNode = 22;
inline constexpr std::size_t kEvNumber = 24;
inline constexpr std::size_t kEvCount = 28;
inline constexpr std::size_t kEvZero = 32;
inline constexpr std::size_t kEvItems = 36;
inline constexpr std::size_t kEvItemSize = 8;
inline constexpr std::int32_t kEventMarkerWord = -1;
// The receiver's item buffer.
inline constexpr std::uint32_t kMaxEventItems = 16;

// Object hit (id 29).
inline constexpr std::uint16_t kObjectHitLength = 32;
inline constexpr std::size_t kHitTag = 16;
inline constexpr std::size_t kHitItem = 18;
inline constexpr std::size_t kHitFlagsA = 20;
inline constexpr std::size_t kHitFlagsB = 21;
inline constexpr std::size_t kHitCar = 24;
// The car at 24 and the value at 28 are 32-bit words, while both flag bytes at 20 and 21 are
// single bytes.
inline constexpr std::size_t kHitValue = 28;

// Node status packet (type 4): 128 bytes.
inline constexpr std::uint16_t kStatusLength = 128;
// Status packets carry the sender at byte 1 rather than in the common header layout; the hashes
// run from 24 up to the blocks that start at 88.
inline constexpr std::size_t kStSender = 1;
inline constexpr std::size_t kStZeroWord = 4;
inline constexpr std::size_t kStClock = 16;
inline constexpr std::size_t kStSequence = 20;
inline constexpr std::size_t kStHashes = 24;
inline constexpr std::size_t kStBlock = 88;
inline constexpr std::size_t kStatusBlockSize = 24;

} // namespace cvn
