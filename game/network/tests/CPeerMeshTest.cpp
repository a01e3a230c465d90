/*
 * Checks how a mesh turns the states of its peers' sockets into connected, packet and disconnected
 * events. Socket updates move data and change states, but the mesh tells its listeners only in its
 * own Update, in a fixed order: connections, packets, disconnections. Packets wait in a queue
 * until then, and a removed peer stays in a closing list until its sockets are idle. The local
 * user is a peer as well, without a control socket, and its connection is reported on the first
 * mesh update.
 */
#include <string>

#include "code_shared/base/CBaseSmallObject.h"
#include "game/network/CPeerMesh.h"
#include "game/network/tests/P2PFixture.h"

namespace {

using Network::CEndpointUserId;
using Network::CP2PSocket;
using Network::CPeer;
using Network::CPeerMesh;

// What a mesh told its listeners, in order: "+id" connected, "-id" disconnected, "p<id>:<text>" packets.
struct SMeshLog {
  explicit SMeshLog(CPeerMesh& mesh) {
    mesh.GetConnectedListeners().Add(&SMeshLog::Connected, this);
    mesh.GetDisconnectedListeners().Add(&SMeshLog::Disconnected, this);
    mesh.GetPacketListeners().Add(&SMeshLog::Packet, this);
  }
  static void Connected(void* self, void*, intptr_t user) {
    static_cast<SMeshLog*>(self)->events.push_back("+" + std::to_string(static_cast<uint64_t>(user)));
  }
  static void Disconnected(void* self, void*, intptr_t user) {
    static_cast<SMeshLog*>(self)->events.push_back("-" + std::to_string(static_cast<uint64_t>(user)));
  }
  static void Packet(void* self, void*, intptr_t record) {
    // The listener argument is a pointer to the record cast to an integer. The text is copied here
    // because the record and its data last only for the call.
    const auto* packet = reinterpret_cast<const Network::SPeerPacket*>(record);
    static_cast<SMeshLog*>(self)->events.push_back(
        "p" + std::to_string(packet->sender) + ":" +
        std::string(static_cast<const char*>(packet->data), packet->size));
  }
  std::vector<std::string> events;
};

// Both channels are enabled. Index 0 travels on socket channel 100 and index 1 on 101.
const std::vector<Network::SChannelEntry> kChannels = {{0, 1}, {0, 1}};

// The base class is built first and destroyed last, so both sides' sockets outlive the meshes that
// use them.
class MeshTest : public P2PTest {
 protected:
  MeshTest()
      : m_meshA(m_a.sockets, kChannels, m_a.Id(), CEndpointUserId(m_a.Id())),
        m_meshB(m_b.sockets, kChannels, m_b.Id(), CEndpointUserId(m_b.Id())) {}
  // Both sides read their sockets before either mesh updates, so a packet read in this frame is
  // also reported in it.
  void Frame() {
    m_a.Update(0.016f);
    m_b.Update(0.016f);
    m_meshA.Update();
    m_meshB.Update();
  }
  // Not for the local peer, whose control socket is null. Data sockets are checked because a
  // disabled channel leaves a null entry.
  static void SetAll(CPeer& peer, int state) {
    peer.GetControlSocket()->SetState(state);
    for (size_t i = 0; i < peer.GetDataSocketCount(); ++i)
      if (peer.GetDataSocket(i) != nullptr) peer.GetDataSocket(i)->SetState(state);
  }
  static std::string Id(uint64_t user) { return std::to_string(user); }

  CPeerMesh m_meshA;
  CPeerMesh m_meshB;
};

TEST_F(MeshTest, TwoMeshesMeetAndPacketsArriveOnTheNextUpdateValidOnlyDuringTheCall) {
  SMeshLog logA(m_meshA), logB(m_meshB);
  ASSERT_TRUE(m_meshA.AddPeer(m_b.Id(), CEndpointUserId(m_b.Id())));
  ASSERT_TRUE(m_meshB.AddPeer(m_a.Id(), CEndpointUserId(m_a.Id())));
  for (int i = 0; i < 4; ++i) Frame();
  EXPECT_TRUE(m_meshA.AreAllConnected());
  EXPECT_TRUE(m_meshB.AreAllConnected());
  // The first event is the mesh's own local user, the second the remote one.
  EXPECT_EQ(logA.events, (std::vector<std::string>{"+" + Id(m_a.Id()), "+" + Id(m_b.Id())}));
  ASSERT_TRUE(m_meshA.SendTo({m_b.Id()}, 1, "hello", 5));
  // Only the sockets are updated here, not the mesh, so the packet can get no further than the
  // mesh's queue.
  m_b.Update(0.016f);
  EXPECT_EQ(m_meshB.GetQueuedCount(), 1u);
  EXPECT_EQ(logB.events.size(), 2u) << "nothing before the mesh's next update";
  m_meshB.Update();
  EXPECT_EQ(logB.events.back(), "p" + Id(m_a.Id()) + ":hello");
  EXPECT_EQ(m_meshB.GetQueuedCount(), 0u);
}

TEST_F(MeshTest, OneUpdateReportsConnectionsThenPacketsThenDisconnections) {
  const uint64_t x = 501, y = 502, z = 503;
  for (uint64_t user : {x, y, z}) m_meshA.AddPeer(user, CEndpointUserId(user));
  SetAll(*m_meshA.GetPeer(y), CP2PSocket::kConnected);
  SetAll(*m_meshA.GetPeer(z), CP2PSocket::kConnected);
  // Reports y, z and the local user as connected before the log is attached, so the log holds only
  // what the next update brings.
  m_meshA.Update();
  SMeshLog log(m_meshA);
  // Fetched before the removal, because the sockets of the closing peer must still be set to idle
  // afterwards.
  CPeer* closing = m_meshA.GetPeer(z);
  ASSERT_TRUE(m_meshA.RemovePeer(z));
  EXPECT_EQ(m_meshA.GetClosingCount(), 1u);
  SetAll(*closing, CP2PSocket::kIdle);
  SetAll(*m_meshA.GetPeer(x), CP2PSocket::kConnected);
  m_meshA.GetPeer(y)->GetDataSocket(0)->RaisePacket("data", 4);
  m_meshA.Update();
  // The changes were made in the order z, x, y, so the events follow their kind and not the time
  // they happened.
  EXPECT_EQ(log.events, (std::vector<std::string>{"+501", "p502:data", "-503"}));
  EXPECT_EQ(m_meshA.GetClosingCount(), 0u);
}

// Blocks of the pool's size class in use.
size_t UsedBlocks(size_t size) {
  const auto& sizeClass =
      CBaseSmallObjectAllocator::Instance().GetSizeClass(CBaseSmallObjectAllocator::SizeClassOf(size));
  size_t used = sizeClass.GetChunkCount() * sizeClass.GetBlocksPerChunk();
  for (size_t i = 0; i < sizeClass.GetChunkCount(); ++i) used -= sizeClass.GetChunk(i)->m_available;
  return used;
}

TEST_F(MeshTest, ALocalSendDeliversAtOnceAndItsCopyIsBackInThePoolAfterTheCall) {
  CPeer* local = m_meshA.GetPeer(m_a.Id());
  ASSERT_NE(local, nullptr);
  EXPECT_EQ(local->GetControlSocket(), nullptr);
  SMeshLog log(m_meshA);
  m_meshA.Update();
  EXPECT_EQ(log.events, std::vector<std::string>{"+" + Id(m_a.Id())});
  EXPECT_TRUE(m_meshA.IsConnected(m_a.Id()));
  std::string seenDuringCall;
  struct Peek {
    static void Data(void* self, void*, intptr_t r) {
      const auto* p = reinterpret_cast<const Network::SPeerPacket*>(r);
      static_cast<std::string*>(self)->assign(static_cast<const char*>(p->data), p->size);
    }
  };
  // A listener on the peer itself hears the packet inside SendTo, while the mesh's own listeners
  // wait for Update.
  local->GetDataListeners().Add(&Peek::Data, &seenDuringCall);
  const std::string text(37, 'q');
  const size_t usedBefore = UsedBlocks(text.size());
  ASSERT_TRUE(m_meshA.SendTo({m_a.Id()}, 0, text.data(), static_cast<unsigned>(text.size())));
  EXPECT_EQ(seenDuringCall, text);
  EXPECT_EQ(m_meshA.GetQueuedCount(), 1u);
  // The one extra block is the queued copy of the text; the mesh update below delivers it and
  // gives the block back.
  EXPECT_EQ(UsedBlocks(text.size()), usedBefore + 1);
  m_meshA.Update();
  EXPECT_EQ(log.events.back(), "p" + Id(m_a.Id()) + ":" + text);
  EXPECT_EQ(m_meshA.GetQueuedCount(), 0u);
  EXPECT_EQ(UsedBlocks(text.size()), usedBefore);
}

TEST_F(MeshTest, AddingAPeerTwiceAnswersWhetherTheEndpointIsTheSame) {
  EXPECT_TRUE(m_meshA.AddPeer(77, CEndpointUserId(77)));
  EXPECT_TRUE(m_meshA.AddPeer(77, CEndpointUserId(77)));
  EXPECT_FALSE(m_meshA.AddPeer(77, CEndpointUserId(78)));
  // The number is the same, but an endpoint of another type is never equal.
  EXPECT_FALSE(m_meshA.AddPeer(77, Network::CEndpointIp(77)));
  std::vector<uint64_t> users;
  m_meshA.GetUserIds(users);
  // The local user and 77. The two refused calls added nobody and, as checked next, left the
  // endpoint as it was.
  EXPECT_EQ(users.size(), 2u);
  EXPECT_TRUE(m_meshA.GetPeerEndpoint(77)->Equals(CEndpointUserId(77)));
  EXPECT_EQ(m_meshA.GetPeerEndpoint(79), nullptr);
}

TEST_F(MeshTest, RemovingAConnectingPeerReportsNothingAndAConnectedOneOnceItsSocketsAreIdle) {
  SMeshLog log(m_meshA);
  m_meshA.Update();
  m_meshA.AddPeer(m_b.Id(), CEndpointUserId(m_b.Id()));
  ASSERT_TRUE(m_meshA.RemovePeer(m_b.Id()));
  EXPECT_FALSE(m_meshA.RemovePeer(m_b.Id()));
  for (int i = 0; i < 3; ++i) Frame();
  // The only event is the local user's own connection, so removing a peer that was still
  // connecting stays silent.
  EXPECT_EQ(log.events.size(), 1u);

  m_meshA.AddPeer(m_b.Id(), CEndpointUserId(m_b.Id()));
  m_meshB.AddPeer(m_a.Id(), CEndpointUserId(m_a.Id()));
  for (int i = 0; i < 4; ++i) Frame();
  ASSERT_EQ(log.events.back(), "+" + Id(m_b.Id()));
  ASSERT_TRUE(m_meshA.RemovePeer(m_b.Id()));
  m_meshA.Update();
  EXPECT_EQ(log.events.back(), "+" + Id(m_b.Id())) << "its sockets are still closing";
  // Only this update takes closing sockets to idle. Without it the mesh would hold the peer as
  // closing and never report it.
  m_a.sockets.Update(0.016f);  // closing sockets go idle
  m_meshA.Update();
  EXPECT_EQ(log.events.back(), "-" + Id(m_b.Id()));
  m_meshA.Update();
  EXPECT_EQ(std::count(log.events.begin(), log.events.end(), "-" + Id(m_b.Id())), 1);
}

TEST_F(MeshTest, APeerThatNeverConnectedIsReportedDisconnectedWhenItDropsToIdle) {
  SMeshLog log(m_meshA);
  m_meshA.Update();
  m_meshA.AddPeer(m_b.Id(), CEndpointUserId(m_b.Id()));
  m_meshA.Update();
  // Channel 1 is the control socket's channel.
  m_a.Packets().OnRemoteClose(m_b.Id(), 1);  // the control socket is refused
  m_meshA.Update();
  // A disconnection can therefore arrive without a connection before it, unlike for a connecting
  // peer that is removed on purpose.
  EXPECT_EQ(log.events.back(), "-" + Id(m_b.Id()));
}

TEST_F(MeshTest, SendToTriesEveryUserAndNeverSendsNothingOrTooMuch) {
  m_meshA.AddPeer(m_b.Id(), CEndpointUserId(m_b.Id()));
  m_meshB.AddPeer(m_a.Id(), CEndpointUserId(m_a.Id()));
  for (int i = 0; i < 4; ++i) Frame();
  SMeshLog log(m_meshB);
  m_routed.clear();
  // The unknown user 999 makes the result false, but the send goes on to B, so false does not mean
  // that nobody got the packet.
  EXPECT_FALSE(m_meshA.SendTo({999, m_b.Id()}, 0, "abc", 3));
  ASSERT_EQ(m_routed.size(), 1u);
  EXPECT_EQ(m_routed[0].channel, 100);
  EXPECT_FALSE(m_meshA.SendTo({m_b.Id()}, 0, "abc", 0));
  std::vector<uint8_t> big(70000, 'z');
  // Cut to 16 bits, 70000 would become 4464 and 65536 would become 0. Both must be refused whole,
  // not sent in part.
  EXPECT_FALSE(m_meshA.SendTo({m_b.Id()}, 1, big.data(), 70000));
  EXPECT_FALSE(m_meshA.SendTo({m_b.Id()}, 1, big.data(), 65536));
  EXPECT_EQ(m_routed.size(), 1u);
  EXPECT_TRUE(m_meshA.SendTo({m_b.Id()}, 1, big.data(), 65535));
  ASSERT_EQ(m_routed.size(), 2u);
  EXPECT_EQ(m_routed[1].bytes.size(), 65535u);
  EXPECT_EQ(m_routed[1].channel, 101);
  Frame();
  ASSERT_EQ(log.events.size(), 2u);
  // The letter p, the sender's id, a colon and the full 65535 bytes.
  EXPECT_EQ(log.events[1].size(), 1 + Id(m_a.Id()).size() + 1 + 65535);
}

}  // namespace
