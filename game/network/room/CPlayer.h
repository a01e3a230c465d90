// A member of a room: its record, whether it is the host player and whether it plays on this machine,
// its index in the room's list and, for a local player, its profile. The room holds its handle; an owner
// keeps a player with a reference.
#pragma once

#include <cstdint>
#include <string>

#include "code_shared/base/CBaseOrphanable.h"
#include "game/network/room/CRoomTypes.h"

namespace Network {

class CRoom;
class CProfile;

class CPlayer : public CBaseOrphanable<SRoomNoLock> {
 public:
  static constexpr uint32_t kFlagHost = 1;
  static constexpr uint32_t kFlagLocal = 2;
  static constexpr uint8_t kRecordReady = 1;

  // The room's let-go: the player forgets its room and has no index any more.
  void OnOrphaned() override;
  ~CPlayer() override;

  const PlayerRecord& GetRecord() const { return m_record; }
  uint32_t GetNumber() const { return m_record.number; }
  uint8_t GetByteId() const { return m_record.byteId; }
  uint64_t GetPeerUserId() const { return m_record.peerUserId; }
  bool IsReady() const { return (m_record.flags & kRecordReady) != 0; }
  uint32_t GetFlags() const { return m_flags; }
  bool IsHostPlayer() const { return (m_flags & kFlagHost) != 0; }
  bool IsLocal() const { return (m_flags & kFlagLocal) != 0; }
  const std::u16string& GetDisplayName() const { return m_displayName; }
  int32_t GetIndex() const { return m_index; }
  CProfile* GetProfile() const { return m_profile; }
  int32_t GetMetric() const { return m_metric; }
  CRoom* GetRoom() const { return m_room; }

 protected:
  CPlayer(CRoom& room, const PlayerRecord& record, bool local, bool host, CProfile* profile);

 private:
  friend class CRoom;
  CRoom* m_room;  // referenced
  PlayerRecord m_record;
  uint32_t m_flags = 0;
  std::u16string m_displayName;
  int32_t m_index = -1;
  CProfile* m_profile = nullptr;
  int32_t m_metric = -1;
};

class CPlayerImpl : public CPlayer {
 public:
  CPlayerImpl(CRoom& room, const PlayerRecord& record, bool local, bool host, CProfile* profile)
      : CPlayer(room, record, local, host, profile) {}
};

}  // namespace Network
