// Matchmaking: the entry to rooms. It creates a room as host, joins a room a search found, starts
// searches, keeps its rooms up to date every frame and passes their opened and closed reports on. The
// platform version makes lobby-backed rooms and lobby searches.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "game/network/CEvent.h"
#include "game/network/room/CRoom.h"
#include "game/network/room/CRoomSearch.h"

namespace Steam {
class CClient;
}

namespace Network {

class CMain;
class CMainSteam;
class CProfile;
class CMatchmaking;

// Tries candidate rooms one after another and creates a room when none takes it.
class CAutoJoinRequest : public CBaseOrphanable<SRoomNoLock> {
 public:
  enum EState { kIdle = 0, kWaiting = 2, kTrying = 3, kJoining = 4, kCreating = 5, kDone = 6 };
  static constexpr float kWaitSeconds = 0.2f;
  struct SResult {
    CRoom* room;
    int code;
  };

  CAutoJoinRequest(CMatchmaking& manager, CProfile& profile, const RoomCreateParams& params)
      : m_manager(manager), m_profile(profile), m_params(params) {}
  void OnOrphaned() override {}
  bool CanRelease() const { return true; }
  // The step matchmaking runs each frame.
  void Step(float seconds);
  virtual void Update(float) {}

  // Listeners get (request, address of an SResult).
  CListenerList& GetListeners() { return m_listeners; }
  std::vector<RoomInfo>& GetCandidates() { return m_candidates; }
  void Begin() {
    m_state = kWaiting;
    m_timer = kWaitSeconds;
  }
  int GetState() const { return m_state; }
  int GetCode() const { return m_code; }
  CRoom* GetRoom() const { return m_room.Get(); }

 private:
  void Finish(int code);

  CMatchmaking& m_manager;
  CProfile& m_profile;
  RoomCreateParams m_params;
  std::vector<RoomInfo> m_candidates;
  THandle<CRoom> m_room;
  int m_state = kIdle;
  int m_code = 0;
  float m_timer = 0.0f;
  CListenerList m_listeners;
};

class CMatchmakingRoomInterface;

class CMatchmaking : public CMatchmakingRoomInterface {
 public:
  enum ECode { kDone = 0, kUnusable = 1, kNotOffered = 2, kAnotherRoom = 3 };

  void OnRoomOpened(CRoom* room, int code) override;
  void OnRoomClosed(CRoom* room, int reason) override;
  ~CMatchmaking() override;
  virtual int ReservedRequest(int, int, int, THandle<CRoom>& out) {
    out.Reset();
    return kNotOffered;
  }
  virtual int CreateRoom(CProfile& profile, const RoomCreateParams& params, THandle<CRoom>& out) = 0;
  virtual int JoinRoom(CProfile& profile, const RoomInfo& info, THandle<CRoom>& out) = 0;
  virtual void LeaveRoom(THandle<CRoom>& room) = 0;
  virtual int SearchRooms(CProfile& profile, const RoomSearchParams& params, THandle<CRoomSearch>& out) = 0;
  virtual bool IsAvailable() = 0;
  virtual void Update(float seconds) = 0;

  bool CanOpenRoom() const;
  int CreateTrackedRoom(CProfile& profile, const RoomCreateParams& params, THandle<CRoom>& out);
  int JoinTrackedRoom(CProfile& profile, const RoomInfo& info, THandle<CRoom>& out);

  // Listeners get (room, code) and (room, reason).
  CListenerList& GetOpenedListeners() { return m_opened; }
  CListenerList& GetClosedListeners() { return m_closed; }
  const std::vector<TRef<CRoom>>& GetTrackedRooms() const { return m_tracked; }
  const std::vector<TRef<CRoom>>& GetClosedRooms() const { return m_closedRooms; }
  // Kept and stepped as the rest; nothing in the game adds one (tests do).
  std::vector<TRef<CRoomSearch>>& GetSearches() { return m_searches; }
  std::vector<TRef<CAutoJoinRequest>>& GetAutoJoinRequests() { return m_autoJoins; }

 protected:
  // The frame step shared by every platform.
  void UpdateLists(float seconds);

  CListenerList m_opened;
  CListenerList m_closed;
  std::vector<TRef<CRoom>> m_tracked;
  std::vector<TRef<CRoom>> m_closedRooms;
  std::vector<TRef<CRoomSearch>> m_searches;
  std::vector<TRef<CAutoJoinRequest>> m_autoJoins;
};

class CMatchmakingSteam : public CMatchmaking {
 public:
  CMatchmakingSteam(CMainSteam& main, Steam::CClient& client) : m_main(main), m_client(client) {}
  int CreateRoom(CProfile& profile, const RoomCreateParams& params, THandle<CRoom>& out) override;
  int JoinRoom(CProfile& profile, const RoomInfo& info, THandle<CRoom>& out) override;
  void LeaveRoom(THandle<CRoom>& room) override;
  int SearchRooms(CProfile& profile, const RoomSearchParams& params, THandle<CRoomSearch>& out) override;
  bool IsAvailable() override { return true; }
  void Update(float seconds) override { UpdateLists(seconds); }

  // Counts the platform requests made (tests).
  int GetPlatformCalls() const { return m_platformCalls; }

 private:
  CMainSteam& m_main;
  Steam::CClient& m_client;
  int m_platformCalls = 0;
};

}  // namespace Network
