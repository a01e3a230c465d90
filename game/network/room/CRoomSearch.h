// A search for rooms: asks the platform for a filtered lobby list and turns it into room records.
#pragma once

#include <cstdint>
#include <vector>

#include "code_shared/base/CBaseOrphanable.h"
#include "game/network/CEvent.h"
#include "game/network/room/CRoomTypes.h"
#include "platform/steam/SteamCallbacks.h"

namespace Steam {
class CClient;
}

namespace Network {

class CMain;

class CRoomSearch : public CBaseOrphanable<SRoomNoLock> {
 public:
  void OnOrphaned() override {}
  ~CRoomSearch() override = default;
  virtual bool CanRelease() { return true; }
  virtual void Update(float) {}

  // Listeners get (search, code): 0 finished, 1 failed.
  CListenerList& GetListeners() { return m_listeners; }
  const std::vector<RoomInfo>& GetResults() const { return m_results; }
  bool IsFinished() const { return m_finished; }

 protected:
  CListenerList m_listeners;
  std::vector<RoomInfo> m_results;
  bool m_finished = false;
};

class CRoomSearchSteam : public CRoomSearch {
 public:
  CRoomSearchSteam(CMain& main, Steam::CClient& client) : m_main(main), m_client(client) {}
  ~CRoomSearchSteam() override;
  // Sets the filters and asks for the list; false when the mode is not registered or the platform
  // refused (the search then stays unanswered).
  bool Request(const RoomSearchParams& params);
  // The platform's comparison for a filter kind (0 for an unknown kind).
  static int MapComparison(int32_t kind);

 private:
  void OnList(const void* record);

  CMain& m_main;
  Steam::CClient& m_client;
  Steam::CallbackHandle m_call = 0;
};

}  // namespace Network
