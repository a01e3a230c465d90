// The room the platform matchmaking makes: it creates or joins a platform lobby, learns the lobby's
// owner (the room's host), publishes the searchable room data as lobby data, follows the members coming
// and going (and the host leaving) and drives the room's closing.
#pragma once

#include <cstdint>
#include <memory>

#include "game/network/CSocketManager.h"
#include "game/network/room/CRoom.h"
#include "platform/steam/SteamCallbacks.h"

namespace Steam {
class CClient;
}

namespace Network {

class CMainSteam;
class CMatchmaking;
class CProfile;

class CRoomSteam : public CRoom {
 public:
  CRoomSteam(CMainSteam& main, Steam::CClient& client, CMatchmaking& matchmaking);
  ~CRoomSteam() override;

  bool SetRoomData(const RoomData& data) override;
  const RoomData& GetRoomData() const override { return m_roomData; }
  bool IsHost() override { return m_hostUser == m_localUser; }
  bool CanRelease() override;
  uint64_t GetLobbyId() const override { return m_lobby; }
  void Update(float seconds) override;
  std::unique_ptr<CPeerMesh> CreatePeerMesh(const std::vector<SChannelEntry>& channels) override;
  int OnPlayerAddedHook(CPlayer*) override { return 0; }
  int OnPlayerRemovedHook(CPlayer*) override { return 0; }
  void Close(int reason) override;
  void ReservedHook() override {}
  void OnMatchStoppedHook(CMatch*) override {}
  bool HoldsMatchEnding() override { return false; }
  int32_t GetPlayerMetric(uint64_t) override { return 0; }
  // The platform user of this machine, known from the lobby's answer (0 before).
  uint64_t GetLocalUserId() override { return m_localUser; }
  uint64_t GetHostUserId() override { return m_hostUser; }
  void StoreRoomData(const RoomData& data) override { m_roomData = data; }

  // Requests from matchmaking.
  void Create(CProfile& profile, const RoomCreateParams& params);
  void Join(CProfile& profile, const RoomInfo& info);

  int GetCloseReason() const { return m_closeReason; }
  CSocketManagerSteam& GetSockets() { return *m_sockets; }

 private:
  void OnCreated(const void* record);
  void OnEntered(const void* record);
  void OnMemberChange(const void* record);
  void Refuse(int code);
  // Both answers: the lobby is known; start the protocol and reach the host.
  bool TakeLobby(uint64_t lobby);

  Steam::CallbackHandle m_createCall = 0;
  Steam::CallbackHandle m_joinCall = 0;
  Steam::CallbackHandle m_memberCallback = 0;
  uint64_t m_lobby = 0;
  uint64_t m_localUser = 0;
  uint64_t m_hostUser = 0;
  CMatchmaking& m_manager;
  RoomData m_roomData;
  int m_closeReason = 0;
  std::unique_ptr<CSocketManagerSteam> m_sockets;
  Steam::CClient& m_client;
};

}  // namespace Network
