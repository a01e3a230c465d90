/*
 * Sorts arriving packets into one queue per channel, or holds them per user until the game opens a
 * session with the sender by accepting or sending. Receive takes packets in, OpenSession moves
 * held ones to the inbox, and ReadP2PPacket takes them out. The packet and byte totals and
 * m_fullness mirror m_inbox, so each change to a queue has to update them too.
 */
#include "platform/steam/SteamNetworking.h"

#include <cstring>
#include <memory>

#include "platform/steam/SteamUniverse.h"

namespace Steam {

bool CNetworking::SendP2PPacket(uint64_t remote, const void* data, uint32_t size, int, int channel) {
  if (size > kMaxP2PPacketSize || (size > 0 && data == nullptr) || m_transport == nullptr) return false;
  // Sending counts as accepting: packets held from this user reach the inbox even if the send
  // below fails.
  OpenSession(remote);
  return m_transport->Send(remote, channel, static_cast<const uint8_t*>(data), size);
}

bool CNetworking::IsP2PPacketAvailable(uint32_t* size, int channel) {
  auto it = m_inbox.find(channel);
  if (it == m_inbox.end() || it->second.empty()) {
    // The transport is pumped only when the channel has nothing waiting. Pumping can change
    // m_inbox, hence the fresh lookup.
    Pump();
    it = m_inbox.find(channel);
    if (it == m_inbox.end() || it->second.empty()) return false;
  }
  if (size != nullptr) *size = static_cast<uint32_t>(it->second.front().bytes.size());
  return true;
}

bool CNetworking::ReadP2PPacket(void* buffer, uint32_t size, uint32_t* read, uint64_t* remote, int channel) {
  auto it = m_inbox.find(channel);
  if (it == m_inbox.end() || it->second.empty()) return false;
  SPacket& packet = it->second.front();
  // A buffer that is too small leaves the packet at the front of its queue, so the read can be
  // repeated with a larger one.
  if (packet.bytes.size() > size || (buffer == nullptr && !packet.bytes.empty())) return false;
  if (!packet.bytes.empty()) std::memcpy(buffer, packet.bytes.data(), packet.bytes.size());
  if (read != nullptr) *read = static_cast<uint32_t>(packet.bytes.size());
  if (remote != nullptr) *remote = packet.from;
  --m_queuedPackets;
  m_queuedBytes -= packet.bytes.size();
  it->second.pop_front();
  Refill(channel, it->second.size() + 1, it->second.size());
  if (it->second.empty()) m_inbox.erase(it);
  return true;
}

bool CNetworking::AcceptP2PSessionWithUser(uint64_t remote) {
  OpenSession(remote);
  return true;
}

bool CNetworking::CloseP2PSessionWithUser(uint64_t remote) {
  const bool had = m_sessions.erase(remote) != 0;
  m_held.erase(remote);
  for (auto it = m_inbox.begin(); it != m_inbox.end();) {
    std::deque<SPacket>& queue = it->second;
    const size_t before = queue.size();
    for (auto p = queue.begin(); p != queue.end();) {
      if (p->from == remote) {
        --m_queuedPackets;
        m_queuedBytes -= p->bytes.size();
        p = queue.erase(p);
      } else {
        ++p;
      }
    }
    // Must come before the erase below, which ends the life of both the key and the queue.
    Refill(it->first, before, queue.size());
    it = queue.empty() ? m_inbox.erase(it) : std::next(it);
  }
  return had;
}

void CNetworking::OpenSession(uint64_t user) {
  if (!m_sessions.insert(user).second) return;
  auto it = m_held.find(user);
  if (it == m_held.end()) return;
  std::vector<SPacket> held = std::move(it->second.packets);
  // The packets are moved out before the entry goes, then queued in arrival order. They count
  // towards the inbox totals from here on, not while held.
  m_held.erase(it);
  for (SPacket& packet : held) Queue(std::move(packet));
}

void CNetworking::Queue(SPacket packet) {
  while (!m_fullness.empty() &&
         (m_queuedPackets >= kMaxQueuedPackets || m_queuedBytes + packet.bytes.size() > kMaxQueuedBytes)) {
    // The last entry is the channel with the most packets, even when bytes are what ran out; on a
    // tie the higher channel number gives way. Each round evicts that channel's oldest packet
    // until the newcomer fits.
    const int channel = m_fullness.rbegin()->second;
    // The newcomer's own channel being the fullest, the newcomer goes rather than its elders.
    if (channel == packet.channel) {
      ++m_dropped;
      return;
    }
    std::deque<SPacket>& fullest = m_inbox[channel];
    --m_queuedPackets;
    m_queuedBytes -= fullest.front().bytes.size();
    fullest.pop_front();
    ++m_dropped;
    Refill(channel, fullest.size() + 1, fullest.size());
    if (fullest.empty()) m_inbox.erase(channel);
  }
  ++m_queuedPackets;
  m_queuedBytes += packet.bytes.size();
  const int channel = packet.channel;
  std::deque<SPacket>& queue = m_inbox[channel];
  queue.push_back(std::move(packet));
  Refill(channel, queue.size() - 1, queue.size());
}

// Keeps one {packet count, channel} entry per non-empty queue. Going from 3 packets to 2 on
// channel 5 swaps {3, 5} for {2, 5}; a wrong count would leave a stale entry behind for Queue to
// pick.
void CNetworking::Refill(int channel, size_t before, size_t after) {
  if (before == after) return;
  if (before > 0) m_fullness.erase({before, channel});
  if (after > 0) m_fullness.insert({after, channel});
}

void CNetworking::Receive(uint64_t from, int channel, const uint8_t* data, uint32_t size) {
  if (size > kMaxP2PPacketSize) {
    ++m_dropped;
    return;
  }
  SPacket packet{from, channel, std::vector<uint8_t>(data, data + size)};
  if (HasSession(from)) {
    Queue(std::move(packet));
    return;
  }
  auto it = m_held.find(from);
  if (it == m_held.end()) {
    if (m_held.size() >= kMaxHeldUsers) {
      ++m_dropped;
      return;
    }
    // The waiting time runs from the first held packet and later ones do not renew it. The session
    // request is likewise posted once per entry, not per packet.
    it = m_held.emplace(from, SHeld{m_transport != nullptr ? m_transport->Now() : 0.0, {}}).first;
    auto request = std::make_shared<P2PSessionRequest>();
    request->remote = from;
    m_client.Post(kP2PSessionRequest, request);
  }
  if (it->second.packets.size() >= kMaxHeldPerUser) {
    ++m_dropped;
    return;
  }
  it->second.packets.push_back(std::move(packet));
}

void CNetworking::LoseUser(uint64_t user) {
  // Read before closing, which erases the session. A user with held packets but no session
  // vanishes without a failure event.
  const bool had = HasSession(user);
  CloseP2PSessionWithUser(user);
  if (!had) return;
  auto fail = std::make_shared<P2PSessionConnectFail>();
  fail->remote = user;
  fail->error = 3;
  m_client.Post(kP2PSessionConnectFail, fail);
}

void CNetworking::Pump() {
  if (m_transport == nullptr) return;
  m_transport->Pump();
  const double now = m_transport->Now();
  std::vector<uint64_t> refused;
  for (auto it = m_held.begin(); it != m_held.end();) {
    if (now - it->second.since > kHeldSeconds) {
      m_dropped += it->second.packets.size();
      refused.push_back(it->first);
      it = m_held.erase(it);
    } else {
      ++it;
    }
  }
  // Refusals wait until the walk over m_held is done, so nothing they set off can disturb its
  // iterator.
  for (uint64_t user : refused) m_transport->Refuse(user);
}

size_t CNetworking::GetHeldCount(uint64_t user) const {
  auto it = m_held.find(user);
  return it == m_held.end() ? 0 : it->second.packets.size();
}

}  // namespace Steam
