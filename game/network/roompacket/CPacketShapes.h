// Packet shapes several room packets share: a match id alone, and a player number with one byte.
#pragma once

#include "game/network/roompacket/CBase.h"

namespace Network::RoomPacket {

template <uint8_t Id>
class CMatchIdPacket : public CBase {
 public:
  static constexpr uint8_t kId = Id;
  explicit CMatchIdPacket(uint32_t id = 0) : matchId(id) {}
  explicit CMatchIdPacket(CBaseStreamIn& in) {
    CFieldReader r(in);
    matchId = r.Get<uint32_t>();
    m_valid = r.Ok();
  }
  void Write(CBaseMemoryStreamOut& out) const override { out << kId << matchId; }

  uint32_t matchId = 0;
};

// Player number and a byte: the reason of a removal, or the ready mark.
template <uint8_t Id>
class CPlayerBytePacket : public CBase {
 public:
  static constexpr uint8_t kId = Id;
  CPlayerBytePacket(uint32_t number = 0, uint8_t value = 0) : playerNumber(number), byte(value) {}
  explicit CPlayerBytePacket(CBaseStreamIn& in) {
    CFieldReader r(in);
    playerNumber = r.Get<uint32_t>();
    byte = r.Get<uint8_t>();
    m_valid = r.Ok();
  }
  void Write(CBaseMemoryStreamOut& out) const override { out << kId << playerNumber << byte; }

  uint32_t playerNumber = 0;
  uint8_t byte = 0;  // reason (removals) or ready (0 or 1)
};

}  // namespace Network::RoomPacket
