// The game a room's players play together: created by the host, loaded on every machine, started when
// all have loaded, ended in an orderly handshake. It listens to its room's closed, player-added and
// player-removed lists while attached.
#pragma once

#include <cstdint>
#include <vector>

#include "code_shared/base/CBaseOrphanable.h"
#include "game/network/CEvent.h"
#include "game/network/room/CRoomTypes.h"

namespace Network {

class CRoom;
class CRoomMatchInterface;

class CMatch : public CBaseOrphanable<SRoomNoLock> {
 public:
  enum EState { kCreated = 0, kLoaded = 1, kRunning = 2, kEnding = 3, kEnded = 4 };

  void OnOrphaned() override;
  ~CMatch() override;
  virtual bool CanLoad() = 0;
  virtual void SetLoaded() = 0;
  virtual void End(bool force) = 0;

  // Listeners get (match, player).
  CListenerList& GetPlayerJoinedListeners() { return m_joined; }
  CListenerList& GetPlayerLeftListeners() { return m_left; }
  CRoom* GetRoom() const { return m_room; }
  const std::vector<uint8_t>& GetData() const { return m_data; }
  uint32_t GetId() const { return m_id; }
  int GetState() const { return m_state; }
  void SetState(int state) { m_state = state; }
  // Unhooks from a room that still has handles and drops the room.
  void DetachFromRoom();

 protected:
  CMatch(CRoom& room, CRoomMatchInterface& rules, uint32_t id, std::vector<uint8_t> data);

  CListenerList m_joined;
  CListenerList m_left;
  CRoomMatchInterface* m_rules;
  CRoom* m_room;  // referenced
  std::vector<uint8_t> m_data;
  uint32_t m_id;
  int m_state = kCreated;

 private:
  static void OnRoomClosed(void* self, void* room, intptr_t reason);
  static void OnPlayerAdded(void* self, void* room, intptr_t player);
  static void OnPlayerRemoved(void* self, void* room, intptr_t player);
};

class CMatchImpl : public CMatch {
 public:
  CMatchImpl(CRoom& room, CRoomMatchInterface& rules, uint32_t id, std::vector<uint8_t> data)
      : CMatch(room, rules, id, std::move(data)) {}
  bool CanLoad() override;
  void SetLoaded() override;
  void End(bool force) override;
  // End with force when the room allows migration; used when the room starts closing.
  void EndForClose();
};

}  // namespace Network
