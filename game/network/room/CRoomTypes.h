// What rooms, their protocol and matchmaking share: room flags, the records of creation, search and
// found rooms, user packets, and the handles through which owners hold rooms, players and matches.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "game/network/CEndpoint.h"
#include "game/network/roompacket/CBase.h"

namespace Network {

using RoomPacket::PlayerRecord;
using RoomPacket::RoomData;

// Counts of the orphanable base are atomic by themselves; rooms live on the main thread.
struct SRoomNoLock {};

enum RoomFlags : uint32_t {
  kRoomLobby = 1,           // a platform lobby backs the room; host decisions are broadcast
  kRoomMatchExits = 2,      // match-exit events
  kRoomMigration = 4,       // the host may hand over; also forces the match's end at close
  kRoomJoinDuringMatch = 8  // players may join while a match exists
};

// Close and failure codes.
enum RoomClose : int {
  kCloseByOwner = 0,
  kCloseFailure = 1,
  kCloseRefused = 2,
  kCloseNoRoom = 3,
  kCloseMatchOutOfStep = 4,
  kCloseReleased = 6,
  kCloseAnotherRoom = 8,
  kCloseHostLeft = 9
};

struct RoomCreateParams {
  uint32_t flags = 0;
  int32_t playerSlots = 0;
  int32_t reservedSlots = 0;
  RoomData data;
};

// A room found by a search or described by a room.
struct RoomInfo {
  uint64_t lobbyId = 0;
  std::unique_ptr<CEndpoint> hostEndpoint;
  int32_t playerSlots = 0;
  int32_t reservedSlots = 0;
  int32_t freePlayerSlots = 0;
  int32_t freeReservedSlots = 0;
  uint32_t flags = 0;
  RoomData data;

  RoomInfo() = default;
  RoomInfo(const RoomInfo& other) { *this = other; }
  RoomInfo& operator=(const RoomInfo& other) {
    if (this == &other) return *this;
    lobbyId = other.lobbyId;
    hostEndpoint.reset(other.hostEndpoint ? other.hostEndpoint->Clone() : nullptr);
    playerSlots = other.playerSlots;
    reservedSlots = other.reservedSlots;
    freePlayerSlots = other.freePlayerSlots;
    freeReservedSlots = other.freeReservedSlots;
    flags = other.flags;
    data = other.data;
    return *this;
  }
  RoomInfo(RoomInfo&&) = default;
  RoomInfo& operator=(RoomInfo&&) = default;
};

struct RoomSearchParams {
  int32_t search[5] = {0, 0, 0, 0, 0};
  int32_t searchMode = 0;
};

class CPlayer;

// What user-packet listeners receive (as the event argument's address).
struct UserPacketRecord {
  CPlayer* sender = nullptr;
  std::vector<CPlayer*> targets;  // null where a byte id names nobody
  std::vector<uint8_t> payload;
  uint8_t channel = 0;
};

// An owner's hold on an orphanable object: a handle (THandle) or a plain reference (TRef).
template <class T, bool Handle>
class THold {
 public:
  THold() = default;
  explicit THold(T* object) { Reset(object); }
  THold(const THold& other) { Reset(other.m_object); }
  THold(THold&& other) noexcept : m_object(other.m_object) { other.m_object = nullptr; }
  THold& operator=(const THold& other) {
    if (this != &other) Reset(other.m_object);
    return *this;
  }
  THold& operator=(THold&& other) noexcept {
    if (this != &other) {
      Reset();
      m_object = other.m_object;
      other.m_object = nullptr;
    }
    return *this;
  }
  ~THold() { Reset(); }
  void Reset(T* object = nullptr) {
    if (object != nullptr) {
      if constexpr (Handle)
        object->AcquireHandle();
      else
        object->AddReference();
    }
    T* old = m_object;
    m_object = object;
    if (old != nullptr) {
      if constexpr (Handle)
        old->ReleaseHandle();
      else
        old->ReleaseReference();
    }
  }
  T* Get() const { return m_object; }
  T* operator->() const { return m_object; }
  T& operator*() const { return *m_object; }
  explicit operator bool() const { return m_object != nullptr; }

 private:
  T* m_object = nullptr;
};

template <class T>
using THandle = THold<T, true>;
template <class T>
using TRef = THold<T, false>;

}  // namespace Network
