// The real face's lobbies, kept without a server: the owner's process holds a lobby and tells its members
// of every change over the loopback transport; a search asks each port of the range and collects the
// answers for half a second; a member gone by the transport's liveness rule is "disconnected" to the
// others, and when the owner goes every member makes the earliest-joined remaining member the owner.
// A message about a lobby its sender does not own or belong to is dropped.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/steam/SteamLoopback.h"
#include "platform/steam/SteamMatchmaking.h"

namespace Steam {

class CMatchmakingLoopback : public CMatchmaking, public CLobbySink {
 public:
  static constexpr double kSearchSeconds = 0.5;
  static constexpr double kJoinSeconds = 5.0;
  static constexpr uint64_t kLobbyIdBase = 0x0187000000000000ull;
  static constexpr size_t kMaxLobbiesPerAnswer = 16;
  static constexpr size_t kMaxSeenLobbies = 256;
  // Message kinds.
  static constexpr uint8_t kJoin = 1;
  static constexpr uint8_t kLeave = 2;
  static constexpr uint8_t kState = 3;
  static constexpr uint8_t kRefuse = 4;

  CMatchmakingLoopback(CClient& client, CLoopbackTransport& transport);
  ~CMatchmakingLoopback() override;

  CallbackHandle CreateLobby(int type, int maxMembers) override;
  CallbackHandle JoinLobby(uint64_t lobby) override;
  void LeaveLobby(uint64_t lobby) override;
  uint64_t GetLobbyOwner(uint64_t lobby) override;
  bool SetLobbyData(uint64_t lobby, const std::string& key, const std::string& value) override;
  std::string GetLobbyData(uint64_t lobby, const std::string& key) override;
  CallbackHandle RequestLobbyList() override;
  int GetLobbyMemberLimit(uint64_t lobby) override;
  int GetNumLobbyMembers(uint64_t lobby) override;
  uint64_t GetLobbyMemberByIndex(uint64_t lobby, int index) override;
  void Pump() override;

  void OnLobbyMessage(uint64_t from, const uint8_t* data, uint32_t size) override;
  std::vector<uint8_t> OnLobbyQuery(uint64_t from) override;
  void OnLobbyAnswer(uint64_t from, const uint8_t* data, uint32_t size) override;
  void OnUserLost(uint64_t user) override;

  uint64_t GetDroppedCount() const { return m_dropped; }
  const SLobby* FindLobby(uint64_t lobby) const;

 private:
  struct SPendingJoin {
    CallbackHandle call;
    uint64_t lobby;
    double deadline;
  };
  struct SPendingSearch {
    CallbackHandle call = 0;
    double deadline = 0.0;
    std::vector<SLobbyFilter> filters;
    std::vector<uint64_t> heard;
  };
  uint64_t Self() const;
  void Broadcast(const SLobby& lobby, uint32_t change, uint64_t changed, uint64_t except);
  void SendTo(uint64_t user, const std::vector<uint8_t>& bytes);
  void PostChange(uint64_t lobby, uint64_t user, uint32_t change);
  // Takes the user out of a lobby this process knows; the earliest remaining member owns it when the
  // owner went. False when the user was not a member.
  bool DropMember(SLobby& lobby, uint64_t user);
  void ApplyState(uint64_t from, const SLobby& state, uint32_t change, uint64_t changed);
  void FinishJoin(size_t index, uint32_t response);

  CClient& m_client;
  CLoopbackTransport& m_transport;
  std::map<uint64_t, SLobby> m_lobbies;  // owned or joined
  std::map<uint64_t, SLobby> m_seen;     // heard of in searches
  std::vector<SPendingJoin> m_joins;
  SPendingSearch m_search;
  uint32_t m_created = 0;
  uint64_t m_dropped = 0;
};

// Lobby records on the wire: the lobby id, owner, type, limit, members and data, each count checked
// against its limit and the bytes left.
void WriteLobby(std::vector<uint8_t>& out, const SLobby& lobby);
bool ReadLobby(const uint8_t* data, uint32_t size, uint32_t& offset, SLobby& lobby);

}  // namespace Steam
