/*
 * Keeps one registered socket per remote user and channel and runs the handshake that connects the
 * two sides. Opening a socket sends a connect message, which the receiver stores as pending and
 * answers from Update: accept once it has a socket under the same key, refuse when the wait runs
 * out. Answers and failed platform sessions change the socket's state here and raise its events.
 * Update handles control messages before data, so a socket accepted in a frame can already receive
 * data in that frame.
 */
#include "game/network/CPacketManagerSteam.h"

#include <algorithm>

#include "game/network/CP2PSocket.h"
#include "platform/steam/SteamUniverse.h"

namespace Network {

CPacketManagerSteam::CPacketManagerSteam(CMain& main, Steam::CClient& client)
    : m_main(main), m_client(client) {
  RegisterCallbacks();
}

CPacketManagerSteam::~CPacketManagerSteam() {
  // Both callbacks capture this, so they must be unregistered before the object goes.
  m_client.Callbacks().Unregister(m_requestHandle);
  m_client.Callbacks().Unregister(m_failHandle);
}

void CPacketManagerSteam::RegisterCallbacks() {
  Steam::CCallbacks& callbacks = m_client.Callbacks();
  // A zero handle means nothing is registered yet, as on the call from the constructor.
  if (m_requestHandle != 0) callbacks.Unregister(m_requestHandle);
  if (m_failHandle != 0) callbacks.Unregister(m_failHandle);
  m_requestHandle = callbacks.Register(Steam::kP2PSessionRequest, [this](const void* record) {
    OnSessionRequest(static_cast<const Steam::P2PSessionRequest*>(record)->remote);
  });
  m_failHandle = callbacks.Register(Steam::kP2PSessionConnectFail, [this](const void* record) {
    OnSessionConnectFail(static_cast<const Steam::P2PSessionConnectFail*>(record)->remote);
  });
}

CP2PSocketSteam* CPacketManagerSteam::FindSocket(uint64_t remote, uint16_t channel) const {
  auto it = m_sockets.find(Key{remote, channel});
  return it == m_sockets.end() ? nullptr : it->second;
}

int CPacketManagerSteam::GetChannelCount(uint16_t channel) const {
  auto it = m_channels.find(channel);
  return it == m_channels.end() ? 0 : it->second;
}

void CPacketManagerSteam::SendControl(uint64_t remote, int32_t type, uint16_t channel) {
  // Low byte first whatever the host's byte order, matching HandleControl: accept (1) for channel
  // 100 is 01 00 00 00 64 00.
  const uint8_t message[kControlSize] = {
      static_cast<uint8_t>(type),       static_cast<uint8_t>(type >> 8), static_cast<uint8_t>(type >> 16),
      static_cast<uint8_t>(type >> 24), static_cast<uint8_t>(channel),   static_cast<uint8_t>(channel >> 8)};
  // Reliable, because a connect or an answer is sent once and not repeated from here.
  m_client.Networking().SendP2PPacket(remote, message, kControlSize, Steam::k_EP2PSendReliable,
                                      kControlChannel);
}

void CPacketManagerSteam::OpenSocket(CP2PSocketSteam& socket) {
  const Key key{socket.GetRemoteUser(), socket.GetChannel()};
  // emplace keeps an existing entry, so a second open under the same key neither sends another
  // connect nor counts twice.
  if (!m_sockets.emplace(key, &socket).second) return;
  SendControl(key.first, kConnect, key.second);
  ++m_channels[key.second];
}

void CPacketManagerSteam::CloseSocket(CP2PSocketSteam& socket) {
  const Key key{socket.GetRemoteUser(), socket.GetChannel()};
  auto it = m_sockets.find(key);
  // The key may belong to another socket, since OpenSocket keeps the first one; comparing
  // addresses stops this call from unregistering that socket.
  if (it == m_sockets.end() || it->second != &socket) return;
  m_sockets.erase(it);
  auto channel = m_channels.find(key.second);
  // Update polls the channels in this map, so a channel without sockets must leave it.
  if (channel != m_channels.end() && --channel->second <= 0) m_channels.erase(channel);
  // The platform session is shared by all of a user's channels. With 1 and 100 open, closing 100
  // keeps the session and closing 1 afterwards ends it.
  const bool userLeft = std::none_of(m_sockets.begin(), m_sockets.end(),
                                     [&](const auto& entry) { return entry.first.first == key.first; });
  if (userLeft) m_client.Networking().CloseP2PSessionWithUser(key.first);
}

void CPacketManagerSteam::OnSessionRequest(uint64_t remote) {
  // Only a user with at least one registered socket is accepted; the channel plays no part, as the
  // session covers them all.
  for (const auto& [key, socket] : m_sockets) {
    if (key.first == remote) {
      m_client.Networking().AcceptP2PSessionWithUser(remote);
      return;
    }
  }
}

void CPacketManagerSteam::OnSessionConnectFail(uint64_t remote) {
  // Collected first: OnRemoteClose raises events, and a listener that closes a socket would erase
  // from the map being walked.
  std::vector<uint16_t> channels;
  for (const auto& [key, socket] : m_sockets)
    if (key.first == remote) channels.push_back(key.second);
  for (uint16_t channel : channels) OnRemoteClose(remote, channel);
}

// Ends a socket after a refusal or a failed session. The entry stays in m_sockets, because only
// CloseSocket removes it. The state is set before the event, so listeners already see an idle
// socket.
void CPacketManagerSteam::OnRemoteClose(uint64_t remote, uint16_t channel) {
  CP2PSocketSteam* socket = FindSocket(remote, channel);
  if (socket == nullptr) return;
  if (socket->GetState() == CP2PSocket::kConnecting) {
    socket->SetState(CP2PSocket::kIdle);
    socket->RaiseConnection(CP2PSocket::kEventConnectionFailed);
  } else {
    socket->SetState(CP2PSocket::kIdle);
    socket->RaiseDisconnection(CP2PSocket::kEventDisconnected);
  }
}

void CPacketManagerSteam::HandleControl(uint64_t sender, const uint8_t* data, uint32_t size) {
  // Only whole control messages count: a shorter or longer packet is no message of ours.
  if (size != kControlSize) return;
  const int32_t type =
      static_cast<int32_t>(static_cast<uint32_t>(data[0]) | (static_cast<uint32_t>(data[1]) << 8) |
                           (static_cast<uint32_t>(data[2]) << 16) | (static_cast<uint32_t>(data[3]) << 24));
  // Bytes 44 and 1 give 44 + 256 = 300.
  const uint16_t channel = static_cast<uint16_t>(data[4] | (data[5] << 8));
  switch (type) {
    case kConnect: {
      // One request per user and channel, aged from the first: repeats neither grow the list nor
      // put the refusal off.
      const bool known = std::any_of(m_pending.begin(), m_pending.end(), [&](const SPending& p) {
        return p.user == sender && p.channel == channel;
      });
      // When the list is full, a new request is dropped without an answer.
      if (!known && m_pending.size() < kMaxPending) m_pending.push_back(SPending{sender, channel, 0.0f});
      break;
    }
    case kAccept:
      if (CP2PSocketSteam* socket = FindSocket(sender, channel)) {
        socket->SetState(CP2PSocket::kConnected);
        socket->RaiseConnection(CP2PSocket::kEventConnected);
      }
      break;
    case kRefuse:
      OnRemoteClose(sender, channel);
      break;
    default:
      break;
  }
}

void CPacketManagerSteam::Update(float seconds) {
  // Ages grow before new messages are read, so a request arriving in this frame starts at 0.
  for (SPending& pending : m_pending) pending.age += seconds;

  Steam::CNetworking& networking = m_client.Networking();
  uint32_t size = 0;
  // A bounded number of reads per channel and frame: a flood waits for the next frame.
  size_t reads = 0;
  while (reads++ < kMaxReadsPerChannel && networking.IsP2PPacketAvailable(&size, kControlChannel)) {
    m_buffer.resize(size);
    uint32_t read = 0;
    uint64_t sender = 0;
    if (!networking.ReadP2PPacket(m_buffer.data(), size, &read, &sender, kControlChannel)) break;
    HandleControl(sender, m_buffer.data(), read);
  }

  // The index moves on only past a kept entry, since erasing shifts the next one into its place. A
  // matching socket wins over age, and a request aged exactly 20 s still waits.
  for (size_t i = 0; i < m_pending.size();) {
    const SPending pending = m_pending[i];
    if (FindSocket(pending.user, pending.channel) != nullptr) {
      SendControl(pending.user, kAccept, pending.channel);
    } else if (pending.age > kRefuseSeconds) {
      SendControl(pending.user, kRefuse, pending.channel);
    } else {
      ++i;
      continue;
    }
    m_pending.erase(m_pending.begin() + static_cast<std::ptrdiff_t>(i));
  }

  // Listeners may open or close sockets: walk a copy of the channels, and find each socket afresh.
  std::vector<uint16_t> channels;
  for (const auto& [channel, count] : m_channels)
    if (count > 0) channels.push_back(channel);
  for (uint16_t channel : channels) {
    reads = 0;
    while (reads++ < kMaxReadsPerChannel && networking.IsP2PPacketAvailable(&size, channel)) {
      m_buffer.resize(size);
      uint32_t read = 0;
      uint64_t sender = 0;
      if (!networking.ReadP2PPacket(m_buffer.data(), size, &read, &sender, channel)) break;
      // Packets for an unknown or unconnected socket are read and dropped. The others are passed
      // on inside m_buffer, which the next read overwrites, so a listener must copy what it keeps.
      CP2PSocketSteam* socket = FindSocket(sender, channel);
      if (socket != nullptr && socket->GetState() == CP2PSocket::kConnected)
        socket->RaisePacket(m_buffer.data(), static_cast<uint16_t>(read));
    }
  }
}

}  // namespace Network
