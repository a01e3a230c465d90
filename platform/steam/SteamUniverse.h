// The platform clients of one process: a universe holds several, each with its own user id, persona and
// statistics store, its callback registry and its queue of answers, delivered at its next RunCallbacks.
// The headless face keeps the store in memory; the real face reads and writes it as a text file per
// application id under the user's data folder, with the login name as persona.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/steam/SteamCallbacks.h"
#include "platform/steam/SteamFriends.h"
#include "platform/steam/SteamMatchmaking.h"
#include "platform/steam/SteamNetworking.h"
#include "platform/steam/SteamStatsStore.h"
#include "platform/steam/SteamUserStats.h"
#include "platform/steam/SteamUtils.h"

namespace Steam {

class CClient {
 public:
  // storePath: the real face's file; empty for the headless face (memory only).
  CClient(uint32_t appId, uint64_t userId, std::string persona, std::string storePath);

  uint32_t GetAppId() const { return m_appId; }
  // The 64-bit game id the callbacks carry: the application id with a high word of 0.
  uint64_t GetGameId() const { return m_appId; }
  uint64_t GetSteamID() const { return m_userId; }
  // The real face names its user after the port it bound.
  void SetSteamID(uint64_t userId) { m_userId = userId; }
  const std::string& GetStorePath() const { return m_storePath; }

  CUserStats& UserStats() { return m_userStats; }
  CFriends& Friends() { return m_friends; }
  CUtils& Utils() { return m_utils; }
  CCallbacks& Callbacks() { return m_callbacks; }
  CNetworking& Networking() { return m_networking; }
  // The lobbies as this client sees them (headless unless the real face set its own).
  CMatchmaking& Matchmaking() { return *m_matchmaking; }
  void SetMatchmaking(std::unique_ptr<CMatchmaking> matchmaking) { m_matchmaking = std::move(matchmaking); }
  // Headless: a stopped client neither sends nor receives anything on the bus, without a word.
  void SetStopped(bool stopped) { m_stopped = stopped; }
  bool IsStopped() const { return m_stopped; }

  // Delivers the answers that are due, in the order they were queued (the packet service is pumped
  // first).
  void RunCallbacks();
  // Queues a callback for the next RunCallbacks (or a later one: after `dispatches` further ones).
  void Post(int callbackId, std::shared_ptr<const void> record, int dispatches = 0);
  // Queues the answer to a call for the next RunCallbacks (or a later one).
  void PostCallResult(CallbackHandle call, std::shared_ptr<const void> record, int dispatches = 0);
  size_t GetQueuedCount() const { return m_queue.size(); }

 private:
  struct SQueued {
    int id;
    std::shared_ptr<const void> record;
    int wait;
    CallbackHandle call = 0;
  };

  uint32_t m_appId;
  uint64_t m_userId;
  std::string m_storePath;
  CCallbacks m_callbacks;
  std::deque<SQueued> m_queue;
  CNetworking m_networking{*this};
  std::unique_ptr<CP2PTransport> m_bus;
  std::unique_ptr<CMatchmaking> m_matchmaking;
  bool m_stopped = false;
  friend class CUniverse;
  CUserStats m_userStats;
  CFriends m_friends;
  CUtils m_utils;
};

class CUniverse {
 public:
  explicit CUniverse(uint32_t appId) : m_appId(appId) {}
  // A headless client; user ids count up from 1 in creation order.
  CClient& AddClient(const std::string& persona);
  // A real-face client: the store is the file at storePath.
  CClient& AddFileClient(const std::string& persona, const std::string& storePath);
  size_t GetClientCount() const { return m_clients.size(); }
  CClient& GetClient(size_t index) { return *m_clients[index]; }
  // The client of a user id, or null.
  CClient* FindClient(uint64_t userId);
  // The bus: hands a packet to the user's client, reliably and in order; false when there is no such
  // client or either end is stopped.
  bool Route(uint64_t from, uint64_t to, int channel, const uint8_t* data, uint32_t size);
  // The bus: the receiver never took the sender's packets; the sender's session with it fails.
  void RouteRefusal(uint64_t from, uint64_t to);
  // Sees every packet the bus carries (tests).
  using RouteHook =
      std::function<void(uint64_t from, uint64_t to, int channel, const uint8_t* data, uint32_t size)>;
  void SetRouteHook(RouteHook hook) { m_routeHook = std::move(hook); }
  // The bus's clock in seconds (held packets expire by it); tests move it.
  void SetTime(double seconds) { m_time = seconds; }
  double GetTime() const { return m_time; }

  // The lobbies of the headless face.
  static constexpr uint64_t kLobbyIdBase = 0x0186000000000000ull;
  SLobby& NewLobby();
  SLobby* FindLobby(uint64_t id);
  const std::map<uint64_t, SLobby>& GetLobbies() const { return m_lobbies; }
  // Takes the user out; the others hear of it with the change. An empty lobby is gone.
  void RemoveLobbyMember(uint64_t id, uint64_t user, uint32_t change);

 private:
  CClient& Add(std::unique_ptr<CClient> client);

  uint32_t m_appId;
  std::vector<std::unique_ptr<CClient>> m_clients;
  RouteHook m_routeHook;
  double m_time = 0.0;
  std::map<uint64_t, SLobby> m_lobbies;
  uint64_t m_lastLobby = 0;
};

// The store file of an application for the real face: <data folder>/emberfall/stats-<app id>.txt, the
// data folder being $XDG_DATA_HOME or ~/.local/share. Empty when no such folder can be made.
std::string GetStatsFilePath(uint32_t appId);
// The login name of the user running the program ("player" when none can be found).
std::string GetLoginName();

}  // namespace Steam
