/*
 * Holds a reference to each peer of the room and drives them all from Update, which finds
 * connections and losses by comparing a peer's state before and after polling it. Packets are
 * copied into a queue on arrival and delivered by Update, those sent to the local peer included. A
 * peer that was connected when removed moves to a closing list and is polled there until idle. A
 * lost peer stays in the map until RemovePeer is called.
 */
#include "game/network/CPeerMesh.h"

#include <cstring>

#include "code_shared/base/CBaseSmallObject.h"
#include "game/network/CEndpoint.h"

namespace Network {

CPeerMesh::CPeerMesh(CSocketManager& sockets, const std::vector<SChannelEntry>& channels,
                     uint64_t localUserId, const CEndpoint& localEndpoint)
    : m_sockets(sockets), m_channels(channels), m_localUserId(localUserId) {
  // The local peer starts idle and is marked connected by the first Update, so listeners get a
  // connected event for the local user too.
  AddPeer(localUserId, localEndpoint);
}

CPeerMesh::~CPeerMesh() {
  // Nothing is delivered or announced here: queued packets are freed unread, and closing peers are
  // released without a disconnected event.
  FreeQueue(m_queue);
  for (auto& [userId, peer] : m_peers) peer->Release();
  m_peers.clear();
  for (CPeer* peer : m_closing) peer->Release();
  m_closing.clear();
}

CPeer* CPeerMesh::GetPeer(uint64_t userId) const {
  auto it = m_peers.find(userId);
  return it == m_peers.end() ? nullptr : it->second;
}

bool CPeerMesh::AddPeer(uint64_t userId, const CEndpoint& endpoint) {
  if (CPeer* existing = GetPeer(userId)) return existing->GetEndpoint().Equals(endpoint);
  auto* peer = new CPeer(userId, endpoint, m_sockets, m_channels, userId == m_localUserId);
  m_peers[userId] = peer;
  if (!peer->IsLocal()) peer->Connect();
  peer->GetDataListeners().Add(&CPeerMesh::OnPeerPacket, this);
  peer->GetControlListeners().Add(&CPeerMesh::IgnorePacket, this);
  return true;
}

bool CPeerMesh::RemovePeer(uint64_t userId) {
  auto it = m_peers.find(userId);
  if (it == m_peers.end()) return false;
  CPeer* peer = it->second;
  // Tested before Disconnect, which changes the state. The closing list needs its own reference
  // because the map's is released below: 1 goes to 2 and back to 1. A peer that was not connected
  // gets no closing entry and no disconnected event.
  if (peer->GetState() == CPeer::kConnected) {
    peer->AddRef();
    m_closing.push_back(peer);
  }
  peer->Disconnect();
  m_peers.erase(it);
  peer->Release();
  return true;
}

bool CPeerMesh::SendTo(const std::vector<uint64_t>& userIds, uint8_t channelIndex, const void* data,
                       unsigned size) {
  // An empty list yields true. A size whose low 16 bits are zero, such as 0 or 65536, fails for
  // each user without reaching Send.
  bool all = true;
  for (uint64_t userId : userIds) {
    CPeer* peer = GetPeer(userId);
    if (peer == nullptr || static_cast<uint16_t>(size) == 0 || !peer->Send(channelIndex, data, size))
      all = false;
  }
  return all;
}

void CPeerMesh::FreeQueue(std::vector<SPeerPacket>& queue) {
  // The allocator is given the same size as in OnPeerPacket, so a queued record's size must not
  // change.
  for (const SPeerPacket& packet : queue)
    CBaseSmallObjectAllocator::Instance().Deallocate(const_cast<void*>(packet.data), packet.size);
  queue.clear();
}

void CPeerMesh::Update() {
  m_lost.clear();
  // Listeners may add or remove peers: walk the user ids as they were, finding each peer afresh.
  std::vector<uint64_t> userIds;
  GetUserIds(userIds);
  for (uint64_t userId : userIds) {
    CPeer* peer = GetPeer(userId);
    if (peer == nullptr) continue;
    const int before = peer->GetState();
    if (peer->IsLocal())
      peer->SetState(CPeer::kConnected);
    else
      peer->UpdateState();
    const int after = peer->GetState();
    // Connecting to connected raises the event at once. Any change to idle is only noted, so a
    // failed connection attempt also ends in a disconnected event.
    if (after == CPeer::kConnected && before != CPeer::kConnected) {
      RaiseEvent(m_connected, this, static_cast<intptr_t>(userId));
    } else if ((after == CPeer::kConnecting && before == CPeer::kConnected) ||
               (after == CPeer::kIdle && before != CPeer::kIdle)) {
      m_lost.push_back(userId);
    }
  }

  // Packets that listeners send to the local peer now wait for the next update.
  std::vector<SPeerPacket> delivering;
  // The swap also keeps the loop valid, since a listener sending to the local peer appends to
  // m_queue.
  delivering.swap(m_queue);
  for (const SPeerPacket& packet : delivering)
    RaiseEvent(m_packetListeners, this, reinterpret_cast<intptr_t>(&packet));
  // The copies end here, after the last listener has run.
  FreeQueue(delivering);

  for (size_t i = 0; i < m_closing.size();) {
    CPeer* peer = m_closing[i];
    if (peer->IsLocal())
      peer->SetState(CPeer::kConnected);
    else
      peer->UpdateState();
    if (peer->GetState() != CPeer::kIdle) {
      ++i;
      continue;
    }
    // The entry leaves the list before listeners run, and the index stays, as the next peer moves
    // into this place. The reference is released last, so the peer lives through its event.
    m_closing.erase(m_closing.begin() + static_cast<std::ptrdiff_t>(i));
    RaiseEvent(m_disconnected, this, static_cast<intptr_t>(peer->GetUserId()));
    peer->Release();
  }

  // Lost users come last, so listeners get a user's queued packets before hearing of the loss. A
  // listener may call RemovePeer here: the peer is idle by then and brings no second event.
  const std::vector<uint64_t> lost = std::move(m_lost);
  m_lost.clear();
  for (uint64_t userId : lost) RaiseEvent(m_disconnected, this, static_cast<intptr_t>(userId));
}

bool CPeerMesh::AreAllConnected() const {
  // The local peer counts too, so this is false until an Update has run.
  for (const auto& [userId, peer] : m_peers)
    if (peer->GetState() != CPeer::kConnected) return false;
  return true;
}

void CPeerMesh::GetUserIds(std::vector<uint64_t>& out) const {
  // Appends to the list without clearing it first.
  for (const auto& [userId, peer] : m_peers) out.push_back(userId);
}

bool CPeerMesh::IsConnected(uint64_t userId) const {
  CPeer* peer = GetPeer(userId);
  return peer != nullptr && peer->GetState() == CPeer::kConnected;
}

const CEndpoint* CPeerMesh::GetPeerEndpoint(uint64_t userId) const {
  CPeer* peer = GetPeer(userId);
  // The endpoint belongs to the peer, so the pointer is valid only while that peer lives.
  return peer != nullptr ? &peer->GetEndpoint() : nullptr;
}

void CPeerMesh::OnPeerPacket(void* self, void*, intptr_t argument) {
  auto* mesh = static_cast<CPeerMesh*>(self);
  SPeerPacket record = *reinterpret_cast<const SPeerPacket*>(argument);
  // The incoming data lies in the receive buffer or the sender's memory and does not outlast this
  // call, hence the copy. If the pool gives no memory, the packet is dropped.
  void* copy = CBaseSmallObjectAllocator::Instance().Allocate(record.size);
  if (copy == nullptr) return;
  if (record.size != 0) std::memcpy(copy, record.data, record.size);
  record.data = copy;
  mesh->m_queue.push_back(record);
}

}  // namespace Network
