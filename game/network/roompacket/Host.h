// The packets a room's host sends (ids 64 to 75).
#pragma once

#include <vector>

#include "game/network/roompacket/CPacketShapes.h"

namespace Network::RoomPacket::Host {

// A fixed packet of 5 bytes: the id and the host player's number.
class CPeerConnected : public CBase {
 public:
  static constexpr uint8_t kId = 64;
  explicit CPeerConnected(uint32_t number = 0) : hostPlayerNumber(number) {}
  explicit CPeerConnected(CBaseStreamIn& in);
  void Write(CBaseMemoryStreamOut& out) const override;
  uint32_t hostPlayerNumber = 0;  // 0 when the room has no host player
};

// Carries whole player records behind a count, so a list of any length has to be split over
// several packets.
class CPeerConnectingPlayers : public CBase {
 public:
  static constexpr uint8_t kId = 65;
  // Serves both as the reader's limit and as the chunk size of WriteChunks; the two must agree, or
  // written chunks would be refused when read.
  static constexpr uint32_t kMaxPlayers = 8;
  explicit CPeerConnectingPlayers(std::vector<PlayerRecord> list = {}) : players(std::move(list)) {}
  explicit CPeerConnectingPlayers(CBaseStreamIn& in);
  // One packet: at most kMaxPlayers records (use WriteChunks for a whole list).
  void Write(CBaseMemoryStreamOut& out) const override;
  // The whole list as packets of 8 records each; nothing for an empty list.
  static void WriteChunks(CBaseMemoryStreamOut& out, const std::vector<PlayerRecord>& players);
  std::vector<PlayerRecord> players;
};

// A failed read also leaves reason at 0, which equals kNotYet, so IsValid has to be checked before
// the reason is trusted.
class CConnectionRefused : public CBase {
 public:
  static constexpr uint8_t kId = 66;
  enum EReason : uint8_t { kNotYet = 0, kNoRoom = 1, kLocked = 2 };
  explicit CConnectionRefused(uint8_t why = kNotYet) : reason(why) {}
  explicit CConnectionRefused(CBaseStreamIn& in);
  void Write(CBaseMemoryStreamOut& out) const override;
  uint8_t reason = 0;
};

// Pairs a counted block of description bytes with the searchable room data; the block may be
// empty.
class CRoomData : public CBase {
 public:
  static constexpr uint8_t kId = 67;
  CRoomData(std::vector<uint8_t> bytes = {}, RoomData room = {})
      : description(std::move(bytes)), data(room) {}
  explicit CRoomData(CBaseStreamIn& in);
  void Write(CBaseMemoryStreamOut& out) const override;
  std::vector<uint8_t> description;
  RoomData data;
};

// Carries one whole player, at least 29 bytes with the id: 28 for the record with an empty name,
// and 1 for the id. Client::CAddPlayer shares the name but has its own id and fewer fields.
class CAddPlayer : public CBase {
 public:
  static constexpr uint8_t kId = 68;
  explicit CAddPlayer(PlayerRecord record = {}) : player(std::move(record)) {}
  explicit CAddPlayer(CBaseStreamIn& in);
  void Write(CBaseMemoryStreamOut& out) const override;
  PlayerRecord player;
};

using CRemovePlayer = CPlayerBytePacket<69>;

class CMigrationComplete : public CBase {
 public:
  static constexpr uint8_t kId = 70;
  CMigrationComplete() = default;
  // There are no fields to read, so m_valid keeps its default of true.
  explicit CMigrationComplete(CBaseStreamIn&) {}
  void Write(CBaseMemoryStreamOut& out) const override { out << kId; }
};

// A fixed 11 bytes: id, local index, 8-byte profile id and reason.
class CAddPlayerFailed : public CBase {
 public:
  static constexpr uint8_t kId = 71;
  CAddPlayerFailed(uint8_t index = 0, uint64_t profile = 0, uint8_t why = 0)
      : localIndex(index), profileUserId(profile), reason(why) {}
  explicit CAddPlayerFailed(CBaseStreamIn& in);
  void Write(CBaseMemoryStreamOut& out) const override;
  uint8_t localIndex = 0;
  uint64_t profileUserId = 0;
  uint8_t reason = 0;  // 1: a match runs and the room takes nobody during matches
};

using CSetReady = CPlayerBytePacket<72>;

// The data block travels with its own count, so the smallest packet is 9 bytes: id, match id and a
// count of 0.
class CCreateMatch : public CBase {
 public:
  static constexpr uint8_t kId = 73;
  CCreateMatch(uint32_t id = 0, std::vector<uint8_t> bytes = {}) : matchId(id), data(std::move(bytes)) {}
  explicit CCreateMatch(CBaseStreamIn& in);
  void Write(CBaseMemoryStreamOut& out) const override;
  uint32_t matchId = 0;
  std::vector<uint8_t> data;
};

using CStartMatch = CMatchIdPacket<74>;
using CMatchEnding = CMatchIdPacket<75>;

}  // namespace Network::RoomPacket::Host
