// The room protocol's packets: each starts with its id byte and its fields follow, little-endian, with
// no length and no padding; a message is one or more packets. Readers are constructors over a stream
// just behind the id; a packet cut short or with a count that cannot fit is read as not valid.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "code_shared/base/CBaseMemoryStreamOut.h"
#include "code_shared/base/CBaseStream.h"

namespace Network::RoomPacket {

// Names longer than this many UTF-16 units are refused when read.
constexpr uint32_t kMaxNameUnits = 128;

struct PlayerRecord {
  uint32_t number = 0;
  uint8_t byteId = 0;
  uint64_t peerUserId = 0;
  uint8_t localIndex = 0;
  uint8_t guestMark = 0;
  uint64_t profileUserId = 0;
  // Carried where a packet holds a whole player: after the record, the name, then the flags.
  std::u16string name;
  uint8_t flags = 0;

  bool operator==(const PlayerRecord&) const = default;
  // Record, name and flags.
  void Write(CBaseStreamOut& out) const;
  // The bytes a whole player takes at least (an empty name).
  static constexpr uint32_t kMinWholeSize = 4 + 1 + 8 + 1 + 1 + 8 + 4 + 1;
};

struct RoomData {
  int32_t searchMode = 0;
  int32_t search[5] = {0, 0, 0, 0, 0};

  bool operator==(const RoomData&) const = default;
};

class CBase {
 public:
  virtual void Write(CBaseMemoryStreamOut& out) const = 0;
  virtual ~CBase() = default;

  // False when the reader ran out of bytes or met a count or length that cannot fit.
  bool IsValid() const { return m_valid; }

 protected:
  bool m_valid = true;
};

// Field reading with the checks every reader shares: a failed read marks the reader failed and every
// later read gives zeros.
class CFieldReader {
 public:
  explicit CFieldReader(CBaseStreamIn& in) : m_in(in) {}
  template <class T>
  T Get() {
    T value{};
    if (m_ok && !m_in.Read(&value, sizeof(T))) m_ok = false;
    return m_ok ? value : T{};
  }
  // A uint32 count and that many bytes, the count checked against the bytes left first.
  std::vector<uint8_t> GetBytes();
  // A uint32 count of units (at most kMaxNameUnits) and the units.
  std::u16string GetName();
  // A uint32 count, at most limit and at most what the bytes left hold at minSize bytes per item.
  uint32_t GetCount(uint32_t limit, uint32_t minSize);
  PlayerRecord GetPlayer();
  bool Ok() const { return m_ok; }
  void Fail() { m_ok = false; }

 private:
  CBaseStreamIn& m_in;
  bool m_ok = true;
};

void WriteBytes(CBaseStreamOut& out, const std::vector<uint8_t>& bytes);

}  // namespace Network::RoomPacket
