/*
 * Opens, closes and polls the sockets for one remote user as a group; a local peer has none and
 * hands its sends straight to its own data listeners. Packets from all sockets arrive in one
 * static handler, which finds the channel by comparing the sender's address. Socket states are not
 * pushed to the peer, so UpdateState has to be called regularly after Connect or Disconnect for
 * its state to move on.
 */
#include "game/network/CPeer.h"

#include "game/network/CEndpoint.h"
#include "game/network/CP2PSocket.h"
#include "game/network/CSocketManager.h"
#include "platform/steam/SteamNetworking.h"

namespace Network {

CPeer::CPeer(uint64_t userId, const CEndpoint& endpoint, CSocketManager& sockets,
             const std::vector<SChannelEntry>& channels, bool local)
    : CBaseReferenceable(1), m_endpoint(endpoint.Clone()), m_userId(userId), m_local(local) {
  // A local peer keeps a null control socket and an empty m_data, so the methods below test
  // m_local before using them.
  if (m_local) return;
  m_control = sockets.CreateSocket(kControlFlags);
  m_control->GetPacketListeners().Add(&CPeer::OnSocketPacket, this);
  // The table's count is a byte.
  const size_t count = std::min(channels.size(), kMaxChannels);
  // Unused entries stay null, so a position is also the channel index: with 0 and 2 in use, index
  // 2 still opens on channel 102.
  m_data.assign(count, nullptr);
  for (size_t i = 0; i < count; ++i) {
    if (channels[i].inUse == 0) continue;
    // Only the low three flag bits reach the socket: 11 becomes 3.
    m_data[i] = sockets.CreateSocket(channels[i].flags & 7);
    m_data[i]->GetPacketListeners().Add(&CPeer::OnSocketPacket, this);
  }
}

CPeer::~CPeer() {
  if (!m_local) {
    // The handler holds a plain pointer to this peer, so it is removed before the handles go and
    // no socket can call it afterwards.
    if (m_control != nullptr) m_control->GetPacketListeners().Remove(&CPeer::OnSocketPacket, this);
    for (CP2PSocket* socket : m_data)
      if (socket != nullptr) socket->GetPacketListeners().Remove(&CPeer::OnSocketPacket, this);
  }
  if (m_control != nullptr) m_control->ReleaseHandle();
  for (CP2PSocket* socket : m_data)
    if (socket != nullptr) socket->ReleaseHandle();
  delete m_endpoint;
}

// Undoes a partly done Connect. The argument is an upper index, not a count of sockets, as null
// slots below it are skipped.
void CPeer::CloseOpened(size_t dataSocketsOpened) {
  m_control->Close();
  for (size_t i = 0; i < dataSocketsOpened; ++i)
    if (m_data[i] != nullptr) m_data[i]->Close();
}

bool CPeer::Connect() {
  if (m_local) return true;
  if (m_state != kIdle || m_control->GetState() != CP2PSocket::kIdle) return false;
  if (m_control->Open(*m_endpoint, kControlChannel) != CP2PSocket::kOpenOk) return false;
  // This state makes the packet manager report a refusal as a failed connection rather than a
  // disconnection.
  m_control->SetState(CP2PSocket::kConnecting);
  for (size_t i = 0; i < m_data.size(); ++i) {
    CP2PSocket* socket = m_data[i];
    if (socket == nullptr) continue;
    if (socket->GetState() != CP2PSocket::kIdle ||
        socket->Open(*m_endpoint, kFirstDataChannel + static_cast<int>(i)) != CP2PSocket::kOpenOk) {
      // Slot i itself did not open, so only those before it are closed. m_state is still idle,
      // which allows a later retry once the sockets are idle again.
      CloseOpened(i);
      return false;
    }
    socket->SetState(CP2PSocket::kConnecting);
  }
  m_state = kConnecting;
  return true;
}

bool CPeer::Disconnect() {
  if (m_state == kIdle) return false;
  if (m_local) return true;
  // The peer stays in this state until UpdateState finds every socket idle.
  m_state = kClosing;
  m_control->Close();
  for (CP2PSocket* socket : m_data)
    if (socket != nullptr) socket->Close();
  return true;
}

void CPeer::UpdateState() {
  if (m_local) return;
  if (m_state == kConnecting || m_state == kConnected) {
    bool all = m_control->GetState() == CP2PSocket::kConnected;
    for (CP2PSocket* socket : m_data)
      if (socket != nullptr && socket->GetState() != CP2PSocket::kConnected) all = false;
    const int control = m_control->GetState();
    // Becoming connected takes all sockets, but only the control socket ends the connection: a
    // connected peer stays connected when just a data socket drops.
    if (control == CP2PSocket::kConnecting || control == CP2PSocket::kConnected) {
      if (m_state == kConnecting && all) m_state = kConnected;
    } else {
      m_state = kIdle;
    }
  } else if (m_state == kClosing) {
    bool idle = m_control->GetState() == CP2PSocket::kIdle;
    for (CP2PSocket* socket : m_data)
      if (socket != nullptr && socket->GetState() != CP2PSocket::kIdle) idle = false;
    if (idle) m_state = kIdle;
  }
}

bool CPeer::Send(uint8_t channelIndex, const void* data, unsigned size) {
  // Keeps the 16-bit size below exact: 65535 fits, while 65536 would turn into 0.
  if (size > Steam::kMaxP2PPacketSize) return false;
  if (m_local) {
    // Delivered during the call with the caller's own pointer, so listeners must copy data they
    // keep.
    SPeerPacket packet{data, static_cast<uint16_t>(size), m_userId, channelIndex};
    RaiseEvent(m_dataListeners, this, reinterpret_cast<intptr_t>(&packet));
    return true;
  }
  if (channelIndex >= m_data.size()) return false;
  CP2PSocket* socket = m_data[channelIndex];
  if (socket == nullptr || socket->GetState() != CP2PSocket::kConnected) return false;
  return socket->Send(data, size, 0) == 0;
}

void CPeer::OnSocketPacket(void* self, void* sender, intptr_t argument) {
  auto* peer = static_cast<CPeer*>(self);
  const auto* packet = reinterpret_cast<const SSocketPacket*>(argument);
  if (sender == peer->m_control) {
    SPeerPacket record{packet->data, packet->size, peer->m_userId, kControlIndex};
    RaiseEvent(peer->m_controlListeners, peer, reinterpret_cast<intptr_t>(&record));
    return;
  }
  // The table holds at most 255 entries, so data indices end at 254 and never meet the control
  // index 255.
  for (size_t i = 0; i < peer->m_data.size(); ++i) {
    if (peer->m_data[i] != sender) continue;
    SPeerPacket record{packet->data, packet->size, peer->m_userId, static_cast<uint8_t>(i)};
    RaiseEvent(peer->m_dataListeners, peer, reinterpret_cast<intptr_t>(&record));
    return;
  }
}

}  // namespace Network
