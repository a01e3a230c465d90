/*
 * Tests the layers below the mesh: endpoints, single sockets and the peer that groups them. A peer
 * owns one control socket on channel 1 and one data socket for each enabled table entry, on
 * channel 100 plus its index, and derives its own state from theirs when UpdateState is called.
 * Releasing a socket takes it out of the packet manager at once, but the socket manager lets go of
 * it only on its next update. Many tests set socket states by hand, so no second user has to
 * answer.
 */
#include <memory>
#include <string>

#include "game/network/CPeer.h"
#include "game/network/tests/P2PFixture.h"

namespace {

using Network::CEndpointIp;
using Network::CEndpointUserId;
using Network::CP2PSocket;
using Network::CPeer;

TEST(EndpointTest, TextFormsAndEquality) {
  std::string text;
  // The text shows only the low 32 bits of the id, so 0x100000005 prints as 5. Equality compares
  // all 64 bits, which is why the same two ids differ further down.
  EXPECT_EQ(CEndpointUserId(0x0000000100000005ull).ToString(text), "5");
  EXPECT_EQ(CEndpointIp::FromBytes(10, 0, 0, 1).ToString(text), "10.0.0.1");
  EXPECT_EQ(CEndpointIp::FromBytes(255, 254, 0, 7).ToString(text), "255.254.0.7");
  const CEndpointIp ip(5);
  const CEndpointUserId user(5);
  EXPECT_FALSE(ip.Equals(user));
  EXPECT_FALSE(user.Equals(ip));
  EXPECT_TRUE(user.Equals(CEndpointUserId(5)));
  EXPECT_FALSE(user.Equals(CEndpointUserId(0x0000000100000005ull)));
  // The clone belongs to the caller and keeps its concrete type behind the base pointer.
  std::unique_ptr<Network::CEndpoint> copy(ip.Clone());
  EXPECT_EQ(copy->GetType(), Network::CEndpoint::kTypeIp);
  EXPECT_TRUE(copy->Equals(ip));
}

TEST_F(P2PTest, OpenAnswersSixWhenNotIdleAndSevenForAnIpEndpoint) {
  CP2PSocket* socket = m_a.Open(m_b.Id(), 7);
  // The helper has already opened this socket and it is connecting, so a second open is turned
  // down.
  EXPECT_EQ(socket->Open(CEndpointUserId(m_b.Id()), 7), CP2PSocket::kOpenNotIdle);
  CP2PSocket* fresh = m_a.sockets.CreateSocket(5);
  EXPECT_EQ(fresh->GetFlags(), 5);
  EXPECT_EQ(fresh->Open(CEndpointIp::FromBytes(127, 0, 0, 1), 7), CP2PSocket::kOpenNotUserId);
  // A refused open leaves the socket idle.
  EXPECT_EQ(fresh->GetState(), CP2PSocket::kIdle);
  fresh->ReleaseHandle();
}

TEST_F(P2PTest, SocketsRefuseSizesOverTheLimitWholeAndSendTheLimitWhole) {
  CP2PSocket* socket = m_a.Open(m_b.Id(), 7);
  std::vector<uint8_t> big(70000, 0x11);
  // Drops the opening request from the record, so that only data packets are counted below.
  m_routed.clear();
  EXPECT_NE(socket->Send(big.data(), 70000, 0), 0);
  EXPECT_NE(socket->Send(big.data(), 65536, 0), 0);
  EXPECT_TRUE(m_routed.empty());
  // Nobody has answered this socket, so its own Send does not require a connection. CPeer::Send
  // does.
  EXPECT_EQ(socket->Send(big.data(), 65535, 0), 0);
  ASSERT_EQ(m_routed.size(), 1u);
  EXPECT_EQ(m_routed[0].bytes.size(), 65535u);
  EXPECT_EQ(m_routed[0].channel, 7);
}

TEST_F(P2PTest, UnownedSocketsLeaveTheManagerAndClosingOnesGoIdleOnItsUpdate) {
  CP2PSocket* socket = m_a.sockets.CreateSocket(0);
  ASSERT_EQ(socket->Open(CEndpointUserId(m_b.Id()), 7), 0);
  socket->SetState(CP2PSocket::kConnected);
  SSocketLog log(*socket);
  socket->AddReference();  // keep it readable after its owner lets go
  // Letting go of a connected socket starts its closing. The packet manager forgets it
  // immediately, while the socket manager still counts it until the update.
  socket->ReleaseHandle();
  EXPECT_EQ(socket->GetState(), CP2PSocket::kClosing);
  EXPECT_EQ(m_a.Packets().GetSocketCount(), 0u);
  EXPECT_EQ(m_a.sockets.GetSocketCount(), 1u);
  m_a.sockets.Update(0.016f);
  EXPECT_EQ(m_a.sockets.GetSocketCount(), 0u);
  // Gives back the extra reference taken above; the pointer must not be used after this.
  socket->ReleaseReference();

  CP2PSocket* owned = m_a.Open(m_b.Id(), 8);
  SSocketLog ownedLog(*owned);
  owned->SetState(CP2PSocket::kConnected);
  // Closing without letting go takes the same path, but the socket stays with its owner, goes idle
  // on the update and reports one disconnection.
  owned->Close();
  EXPECT_EQ(owned->GetState(), CP2PSocket::kClosing);
  m_a.sockets.Update(0.016f);
  EXPECT_EQ(owned->GetState(), CP2PSocket::kIdle);
  EXPECT_EQ(ownedLog.events, (std::vector<std::pair<char, int>>{{'d', 0}}));
}

TEST_F(P2PTest, ARefusedSocketLeavesThePacketManagerWhenItsOwnerLetsGo) {
  CP2PSocket* socket = m_a.sockets.CreateSocket(0);
  ASSERT_EQ(socket->Open(CEndpointUserId(m_b.Id()), 7), 0);
  socket->SetState(CP2PSocket::kConnecting);
  m_a.Packets().OnRemoteClose(m_b.Id(), 7);
  ASSERT_EQ(socket->GetState(), CP2PSocket::kIdle);
  // A refusal makes the socket idle but leaves it registered. Letting go must therefore unregister
  // idle sockets too, or the packet manager would keep a pointer to one that the next update
  // deletes.
  ASSERT_EQ(m_a.Packets().GetSocketCount(), 1u);
  socket->ReleaseHandle();
  EXPECT_EQ(m_a.Packets().GetSocketCount(), 0u);
  EXPECT_FALSE(m_a.client.Networking().HasSession(m_b.Id()));
  m_a.sockets.Update(0.016f);  // deleted now
  Raw(m_b, m_a, Message(1, 7), 0);
  m_a.Update(0.016f);  // an accept for its key finds nothing
  EXPECT_EQ(m_a.Packets().GetSocketCount(), 0u);
}

// Each entry holds the socket flags and whether the channel is enabled, so the middle channel gets
// no socket.
std::vector<Network::SChannelEntry> Table() { return {{1, 1}, {6, 0}, {0xFF, 1}}; }

TEST_F(P2PTest, APeerHasAControlSocketAndDataSocketsForTheEnabledChannels) {
  CPeer* peer = new CPeer(m_b.Id(), CEndpointUserId(m_b.Id()), m_a.sockets, Table(), false);
  ASSERT_NE(peer->GetControlSocket(), nullptr);
  EXPECT_EQ(peer->GetControlSocket()->GetFlags(), 3);
  ASSERT_EQ(peer->GetDataSocketCount(), 3u);
  EXPECT_EQ(peer->GetDataSocket(1), nullptr);
  EXPECT_EQ(peer->GetDataSocket(0)->GetFlags(), 1);
  // Of the flags 0xFF only the low three bits arrive, which makes 7.
  EXPECT_EQ(peer->GetDataSocket(2)->GetFlags(), 7);
  ASSERT_TRUE(peer->Connect());
  EXPECT_EQ(peer->GetState(), CPeer::kConnecting);
  EXPECT_NE(m_a.Packets().FindSocket(m_b.Id(), 1), nullptr);
  EXPECT_NE(m_a.Packets().FindSocket(m_b.Id(), 100), nullptr);
  // The disabled entry leaves a gap: index 2 stays on channel 102 and does not move up to 101.
  EXPECT_EQ(m_a.Packets().FindSocket(m_b.Id(), 101), nullptr);
  EXPECT_NE(m_a.Packets().FindSocket(m_b.Id(), 102), nullptr);
  peer->GetDataSocket(0)->SetState(CP2PSocket::kConnected);
  // Index 1 is disabled and index 3 is past the end of the table; both fail without touching a
  // socket.
  EXPECT_FALSE(peer->Send(1, "x", 1));
  EXPECT_FALSE(peer->Send(3, "x", 1));
  EXPECT_TRUE(peer->Send(0, "x", 1));
  EXPECT_FALSE(peer->Send(2, "x", 1));  // still connecting
  std::vector<uint8_t> big(70000);
  EXPECT_FALSE(peer->Send(0, big.data(), 70000));
  EXPECT_TRUE(peer->Send(0, big.data(), 65535));
  // Takes all of the peer's sockets out of the packet manager at once; the socket manager needs
  // one more update.
  peer->Release();
  EXPECT_EQ(m_a.Packets().GetSocketCount(), 0u);
  m_a.sockets.Update(0.016f);
  EXPECT_EQ(m_a.sockets.GetSocketCount(), 0u);
}

TEST_F(P2PTest, APeerWhoseDataSocketIsNotIdleClosesWhatItOpenedAndStaysIdle) {
  CPeer* peer = new CPeer(m_b.Id(), CEndpointUserId(m_b.Id()), m_a.sockets, Table(), false);
  // The third entry can no longer be opened because it is not idle. Connect has already opened the
  // control socket and the first data socket by then and must close both again.
  peer->GetDataSocket(2)->SetState(CP2PSocket::kConnecting);
  EXPECT_FALSE(peer->Connect());
  EXPECT_EQ(peer->GetState(), CPeer::kIdle);
  EXPECT_EQ(peer->GetControlSocket()->GetState(), CP2PSocket::kClosing);
  EXPECT_EQ(peer->GetDataSocket(0)->GetState(), CP2PSocket::kClosing);
  EXPECT_EQ(m_a.Packets().GetSocketCount(), 0u);
  peer->GetDataSocket(2)->SetState(CP2PSocket::kIdle);
  peer->Release();
}

TEST_F(P2PTest, PeerStatesFollowTheirSockets) {
  CPeer* peer = new CPeer(m_b.Id(), CEndpointUserId(m_b.Id()), m_a.sockets, Table(), false);
  ASSERT_TRUE(peer->Connect());
  // Leaves out index 1, which has no socket in this table.
  auto all = [&](int state) {
    peer->GetControlSocket()->SetState(state);
    peer->GetDataSocket(0)->SetState(state);
    peer->GetDataSocket(2)->SetState(state);
  };
  peer->GetControlSocket()->SetState(CP2PSocket::kConnected);
  peer->UpdateState();
  // One connected socket is not enough; the peer counts as connected only when all of its sockets
  // are.
  EXPECT_EQ(peer->GetState(), CPeer::kConnecting);
  all(CP2PSocket::kConnected);
  peer->UpdateState();
  EXPECT_EQ(peer->GetState(), CPeer::kConnected);
  peer->GetDataSocket(2)->SetState(CP2PSocket::kIdle);
  peer->UpdateState();
  EXPECT_EQ(peer->GetState(), CPeer::kConnected)
      << "a connected peer stays connected when a data socket drops";
  // Once connected, the control socket alone decides: its loss makes the peer idle although the
  // first data socket is still connected.
  peer->GetControlSocket()->SetState(CP2PSocket::kIdle);
  peer->UpdateState();
  EXPECT_EQ(peer->GetState(), CPeer::kIdle);
  EXPECT_FALSE(peer->Disconnect());
  peer->SetState(CPeer::kClosing);
  // A closing peer waits for every socket. The control socket is idle already, but this one holds
  // the peer in its closing state.
  peer->GetDataSocket(0)->SetState(CP2PSocket::kClosing);
  peer->UpdateState();
  EXPECT_EQ(peer->GetState(), CPeer::kClosing);
  all(CP2PSocket::kIdle);
  peer->UpdateState();
  EXPECT_EQ(peer->GetState(), CPeer::kIdle);
  peer->Release();
}

TEST_F(P2PTest, PeerPacketsCarryTheChannelIndexOr255ForControl) {
  CPeer* peer = new CPeer(m_b.Id(), CEndpointUserId(m_b.Id()), m_a.sockets, Table(), false);
  std::vector<std::pair<char, int>> seen;
  struct Sink {
    static void Data(void* self, void*, intptr_t r) {
      static_cast<decltype(seen)*>(self)->push_back(
          {'d', reinterpret_cast<const Network::SPeerPacket*>(r)->channel});
    }
    static void Control(void* self, void*, intptr_t r) {
      static_cast<decltype(seen)*>(self)->push_back(
          {'c', reinterpret_cast<const Network::SPeerPacket*>(r)->channel});
    }
  };
  peer->GetDataListeners().Add(&Sink::Data, &seen);
  peer->GetControlListeners().Add(&Sink::Control, &seen);
  peer->GetDataSocket(2)->RaisePacket("x", 1);
  peer->GetControlSocket()->RaisePacket("y", 1);
  // The record carries the table index 2, not socket channel 102. Control packets go to their own
  // listeners, marked 255.
  EXPECT_EQ(seen, (std::vector<std::pair<char, int>>{{'d', 2}, {'c', 255}}));
  peer->Release();
}

}  // namespace
