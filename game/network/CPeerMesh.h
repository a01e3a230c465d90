// The peers of one room, keyed by user id, with one local peer for the local user. Turns peer state
// changes into connected and disconnected events and hands received packets to its listeners in the
// frame after they arrive (the data is valid only during that call).
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "game/network/CEvent.h"
#include "game/network/CMain.h"
#include "game/network/CPeer.h"

namespace Network {

class CEndpoint;
class CSocketManager;

class CPeerMesh {
 public:
  static_assert(sizeof(intptr_t) >= sizeof(uint64_t), "user ids travel as event arguments");

  CPeerMesh(CSocketManager& sockets, const std::vector<SChannelEntry>& channels, uint64_t localUserId,
            const CEndpoint& localEndpoint);
  ~CPeerMesh();
  CPeerMesh(const CPeerMesh&) = delete;
  CPeerMesh& operator=(const CPeerMesh&) = delete;

  // True when the user now has a peer at that endpoint (an existing one at another endpoint: false).
  bool AddPeer(uint64_t userId, const CEndpoint& endpoint);
  bool RemovePeer(uint64_t userId);
  // True when every listed user was sent to; every user is tried.
  bool SendTo(const std::vector<uint64_t>& userIds, uint8_t channelIndex, const void* data, unsigned size);
  // States, connected events, queued packets, closing peers, lost users.
  void Update();
  bool AreAllConnected() const;
  void GetUserIds(std::vector<uint64_t>& out) const;
  bool IsConnected(uint64_t userId) const;
  const CEndpoint* GetPeerEndpoint(uint64_t userId) const;

  // Connected and disconnected listeners get (mesh, user id); packet listeners the address of an
  // SPeerPacket.
  CListenerList& GetConnectedListeners() { return m_connected; }
  CListenerList& GetDisconnectedListeners() { return m_disconnected; }
  CListenerList& GetPacketListeners() { return m_packetListeners; }
  CPeer* GetPeer(uint64_t userId) const;
  size_t GetQueuedCount() const { return m_queue.size(); }
  size_t GetClosingCount() const { return m_closing.size(); }

 private:
  static void OnPeerPacket(void* self, void* peer, intptr_t record);
  static void IgnorePacket(void*, void*, intptr_t) {}
  void FreeQueue(std::vector<SPeerPacket>& queue);

  CListenerList m_connected;
  CListenerList m_disconnected;
  CListenerList m_packetListeners;
  CSocketManager& m_sockets;
  std::vector<SChannelEntry> m_channels;
  uint64_t m_localUserId;
  std::map<uint64_t, CPeer*> m_peers;  // referenced
  std::vector<SPeerPacket> m_queue;    // data: pooled copies owned by the mesh
  std::vector<CPeer*> m_closing;       // referenced
  std::vector<uint64_t> m_lost;
};

}  // namespace Network
