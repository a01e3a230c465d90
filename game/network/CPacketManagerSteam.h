// The peer-to-peer packet manager: turns the platform's per-channel packets into connection-oriented
// sockets, one per remote user and channel, with a small handshake on platform channel 0 (connect,
// accept, refuse after 20 s) and the sockets' data on their own channels.
#pragma once

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "platform/steam/SteamCallbacks.h"

namespace Steam {
class CClient;
}

namespace Network {

class CMain;
class CP2PSocketSteam;

class CPacketManagerSteam {
 public:
  // Control message types.
  static constexpr int32_t kConnect = 0;
  static constexpr int32_t kAccept = 1;
  static constexpr int32_t kRefuse = 2;
  static constexpr uint32_t kControlSize = 6;
  static constexpr int kControlChannel = 0;
  // A request nobody answers is refused once older than this.
  static constexpr float kRefuseSeconds = 20.0f;
  // Requests of distinct users and channels kept at once.
  static constexpr size_t kMaxPending = 256;
  static constexpr size_t kMaxReadsPerChannel = 8192;

  struct SPending {
    uint64_t user;
    uint16_t channel;
    float age;
  };

  CPacketManagerSteam(CMain& main, Steam::CClient& client);
  ~CPacketManagerSteam();
  CPacketManagerSteam(const CPacketManagerSteam&) = delete;
  CPacketManagerSteam& operator=(const CPacketManagerSteam&) = delete;

  // Once per frame: ages, control messages, pending requests, data.
  void Update(float seconds);
  void OpenSocket(CP2PSocketSteam& socket);
  void CloseSocket(CP2PSocketSteam& socket);
  void OnSessionRequest(uint64_t remote);
  void OnSessionConnectFail(uint64_t remote);
  void OnRemoteClose(uint64_t remote, uint16_t channel);
  // (Re)registers the two session callbacks, removing this object's earlier registration first.
  void RegisterCallbacks();

  CP2PSocketSteam* FindSocket(uint64_t remote, uint16_t channel) const;
  const std::vector<SPending>& GetPending() const { return m_pending; }
  // Registered sockets on the channel (0 when none).
  int GetChannelCount(uint16_t channel) const;
  size_t GetSocketCount() const { return m_sockets.size(); }

 private:
  using Key = std::pair<uint64_t, uint16_t>;
  void SendControl(uint64_t remote, int32_t type, uint16_t channel);
  void HandleControl(uint64_t sender, const uint8_t* data, uint32_t size);

  [[maybe_unused]] CMain& m_main;
  Steam::CClient& m_client;
  std::map<Key, CP2PSocketSteam*> m_sockets;
  std::map<uint16_t, int> m_channels;
  std::vector<SPending> m_pending;
  std::vector<uint8_t> m_buffer;
  Steam::CallbackHandle m_requestHandle = 0;
  Steam::CallbackHandle m_failHandle = 0;
};

}  // namespace Network
