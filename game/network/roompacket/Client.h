// The packets a room's client sends to the host (ids 128 to 135).
#pragma once

#include <vector>

#include "game/network/roompacket/CPacketShapes.h"

namespace Network::RoomPacket::Client {

// Introduces a client machine: its local players, then the users it can already reach.
class CInitialConnection : public CBase {
 public:
  static constexpr uint8_t kId = 128;
  // The reader refuses a higher count, so a longer list must not be written.
  static constexpr uint32_t kMaxLocalPlayers = 4;
  struct SLocalPlayer {
    uint8_t localIndex = 0;
    uint8_t guestMark = 0;
    uint64_t profileUserId = 0;
    std::u16string name;
    bool operator==(const SLocalPlayer&) const = default;
  };
  CInitialConnection(std::vector<SLocalPlayer> locals = {}, std::vector<uint64_t> reached = {})
      : players(std::move(locals)), peers(std::move(reached)) {}
  explicit CInitialConnection(CBaseStreamIn& in);
  void Write(CBaseMemoryStreamOut& out) const override;
  std::vector<SLocalPlayer> players;
  std::vector<uint64_t> peers;  // the users the client already reaches
};

// Reports one match as the client sees it: its id, stage, a block of bytes and a set of players.
class CMatchState : public CBase {
 public:
  static constexpr uint8_t kId = 129;
  enum EState : uint8_t { kCreated = 0, kLoaded = 1, kRunning = 2, kEnding = 3 };
  CMatchState() = default;
  explicit CMatchState(CBaseStreamIn& in);
  void Write(CBaseMemoryStreamOut& out) const override;
  // The 256-bit set of player byte ids.
  void SetPlayer(uint8_t byteId) { players[byteId / 32] |= 1u << (byteId % 32); }
  // Byte id 37 is bit 5 of players[1], as 37 / 32 is 1 and 37 % 32 is 5. The highest id, 255,
  // falls in players[7], so no uint8_t value can leave the array.
  bool HasPlayer(uint8_t byteId) const { return (players[byteId / 32] >> (byteId % 32)) & 1u; }
  uint32_t matchId = 0;
  // Kept as a plain byte; the reader does not compare it with EState.
  uint8_t state = kCreated;
  std::vector<uint8_t> data;
  uint32_t players[8] = {0, 0, 0, 0, 0, 0, 0, 0};
};

// Names one local player by index and profile. Unlike SLocalPlayer it has no guest mark, and
// Host::CAddPlayerFailed carries the same index and profile id.
class CAddPlayer : public CBase {
 public:
  static constexpr uint8_t kId = 130;
  CAddPlayer(uint8_t index = 0, uint64_t profile = 0, std::u16string who = {})
      : localIndex(index), profileUserId(profile), name(std::move(who)) {}
  explicit CAddPlayer(CBaseStreamIn& in);
  void Write(CBaseMemoryStreamOut& out) const override;
  uint8_t localIndex = 0;
  uint64_t profileUserId = 0;
  std::u16string name;
};

using CRemovePlayer = CPlayerBytePacket<131>;
using CSetReady = CPlayerBytePacket<132>;
using CLoadedMatch = CMatchIdPacket<133>;
using CStartedMatch = CMatchIdPacket<134>;
using CEndedMatch = CMatchIdPacket<135>;

}  // namespace Network::RoomPacket::Client
