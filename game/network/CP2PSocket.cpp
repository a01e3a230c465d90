/*
 * Carries packets to one remote user over the platform's peer-to-peer channel and manages the
 * sockets' lifetimes. Closing takes two steps: Close leaves the packet manager at once, and the
 * socket manager's next Update makes the socket idle and reports the disconnection.
 */
#include "game/network/CP2PSocket.h"

#include "game/network/CEndpoint.h"
#include "game/network/CPacketManagerSteam.h"
#include "game/network/CSocketManager.h"
#include "platform/steam/SteamUniverse.h"

namespace Network {

// Disconnect also runs when Close returned early, so CloseSocket must accept a socket that has
// already been taken out.
CP2PSocketSteam::~CP2PSocketSteam() {
  CP2PSocketSteam::Close();
  CP2PSocketSteam::Disconnect();
}

void CP2PSocketSteam::Close() {
  if (m_state == kIdle || m_state == kClosing) return;
  m_state = kClosing;
  Disconnect();
}

int CP2PSocketSteam::Open(const CEndpoint& endpoint, int channel) {
  if (m_state != kIdle) return kOpenNotIdle;
  if (endpoint.GetType() != CEndpoint::kTypeUserId) return kOpenNotUserId;
  // The type test above is what makes this cast valid.
  m_remoteUser = static_cast<const CEndpointUserId&>(endpoint).GetUserId();
  m_channel = static_cast<uint16_t>(channel);
  m_manager.GetPacketManager().OpenSocket(*this);
  return kOpenOk;
}

void CP2PSocketSteam::Disconnect() { m_manager.GetPacketManager().CloseSocket(*this); }

int CP2PSocketSteam::Send(const void* data, unsigned size, int) {
  // A size that does not fit the platform's 16-bit limit is refused whole, never cut.
  if (size > Steam::kMaxP2PPacketSize) return 1;
  m_manager.GetClient().Networking().SendP2PPacket(m_remoteUser, data, size, Steam::k_EP2PSendReliable,
                                                   m_channel);
  return 0;
}

void CP2PSocketSteam::OnClosed(float) {
  if (m_state != kClosing) return;
  // Idle is set before the event, so a listener may open the socket again at once.
  m_state = kIdle;
  RaiseDisconnection(kEventDisconnected);
}

CSocketManagerSteam::~CSocketManagerSteam() {
  for (CP2PSocket* socket : m_sockets) socket->ReleaseReference();
}

CP2PSocket* CSocketManagerSteam::CreateSocket(int flags) {
  auto* socket = new CP2PSocketSteam(*this, static_cast<uint8_t>(flags));
  socket->AddReference();   // the manager's plain reference
  socket->AcquireHandle();  // the caller's owner reference
  m_sockets.push_back(socket);
  return socket;
}

// A socket whose last handle is gone is dropped without OnClosed, so it raises no disconnection
// event here. The index stays valid if a listener creates a socket and the vector grows.
void CSocketManagerSteam::Update(float seconds) {
  for (size_t i = 0; i < m_sockets.size();) {
    CP2PSocket* socket = m_sockets[i];
    if (socket->GetHandleCount() == 0) {
      m_sockets.erase(m_sockets.begin() + static_cast<std::ptrdiff_t>(i));
      socket->ReleaseReference();
      continue;
    }
    socket->OnClosed(seconds);
    ++i;
  }
}

}  // namespace Network
