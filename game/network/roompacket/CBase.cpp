/*
 * Reads and writes the variable-length pieces that room packets share: byte blocks, names, item
 * counts and whole players. Each count is compared with the bytes left before anything is sized by
 * it, and a mismatch puts the reader in its lasting failed state.
 */
#include "game/network/roompacket/CBase.h"

namespace Network::RoomPacket {

void PlayerRecord::Write(CBaseStreamOut& out) const {
  out << number << byteId << peerUserId << localIndex << guestMark << profileUserId << name << flags;
}

std::vector<uint8_t> CFieldReader::GetBytes() {
  const uint32_t count = Get<uint32_t>();
  if (!m_ok) return {};
  if (count > m_in.Remaining()) {
    m_ok = false;
    return {};
  }
  std::vector<uint8_t> bytes(count);
  if (count != 0 && !m_in.Read(bytes.data(), count)) {
    m_ok = false;
    return {};
  }
  return bytes;
}

std::u16string CFieldReader::GetName() {
  const uint32_t count = Get<uint32_t>();
  if (!m_ok) return {};
  // Units are two bytes each, so a count of 10 needs 20 bytes left.
  if (count > kMaxNameUnits || static_cast<uint64_t>(count) * 2 > m_in.Remaining()) {
    m_ok = false;
    return {};
  }
  std::u16string name;
  for (uint32_t i = 0; i < count && m_ok; ++i) {
    uint8_t unit[2];
    if (!m_in.Read(unit, 2)) m_ok = false;
    name.push_back(static_cast<char16_t>(unit[0] | (unit[1] << 8)));
  }
  return m_ok ? name : std::u16string();
}

uint32_t CFieldReader::GetCount(uint32_t limit, uint32_t minSize) {
  const uint32_t count = Get<uint32_t>();
  if (!m_ok) return 0;
  // The product is taken in 64 bits: 536870913 items of 8 bytes would wrap to 8 in 32 bits and
  // pass.
  if (count > limit || static_cast<uint64_t>(count) * minSize > m_in.Remaining()) {
    m_ok = false;
    return 0;
  }
  return count;
}

// The order of reads must mirror PlayerRecord::Write. After a failure the remaining fields are
// zero or empty, so callers check Ok before using the player.
PlayerRecord CFieldReader::GetPlayer() {
  PlayerRecord player;
  player.number = Get<uint32_t>();
  player.byteId = Get<uint8_t>();
  player.peerUserId = Get<uint64_t>();
  player.localIndex = Get<uint8_t>();
  player.guestMark = Get<uint8_t>();
  player.profileUserId = Get<uint64_t>();
  player.name = GetName();
  player.flags = Get<uint8_t>();
  return player;
}

void WriteBytes(CBaseStreamOut& out, const std::vector<uint8_t>& bytes) {
  out << static_cast<uint32_t>(bytes.size());
  if (!bytes.empty()) out.Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

}  // namespace Network::RoomPacket
