// Socket managers make the sockets of the peer-to-peer layer and let go of those nobody owns any more.
#pragma once

#include <vector>

namespace Steam {
class CClient;
}

namespace Network {

class CP2PSocket;
class CPacketManagerSteam;

class CSocketManager {
 public:
  virtual ~CSocketManager() = default;
  // A new idle socket with the flags; the caller receives an owner reference.
  virtual CP2PSocket* CreateSocket(int flags) = 0;
  // Drops unowned sockets and lets closing ones become idle.
  virtual void Update(float seconds) = 0;
};

class CSocketManagerSteam : public CSocketManager {
 public:
  CSocketManagerSteam(CPacketManagerSteam& packets, Steam::CClient& client)
      : m_packets(packets), m_client(client) {}
  ~CSocketManagerSteam() override;

  CP2PSocket* CreateSocket(int flags) override;
  void Update(float seconds) override;

  CPacketManagerSteam& GetPacketManager() { return m_packets; }
  Steam::CClient& GetClient() { return m_client; }
  size_t GetSocketCount() const { return m_sockets.size(); }

 private:
  CPacketManagerSteam& m_packets;
  Steam::CClient& m_client;
  std::vector<CP2PSocket*> m_sockets;  // plain references
};

}  // namespace Network
