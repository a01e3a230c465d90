// Two online main objects meeting over the real face's loopback transport, in one process with an
// injected clock.
#include <unistd.h>

#include "game/network/CPeerMesh.h"
#include "game/network/tests/P2PFixture.h"
#include "platform/steam/SteamLoopback.h"

namespace {

using Network::CP2PSocket;

class P2PLoopbackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Bases are spaced 16 ports apart by process id, so test processes with different remainders
    // don't share one: id 4321 gives 24000 + 321 * 16 = 29136. The highest, 55984, still fits 16
    // bits.
    const auto base = static_cast<uint16_t>(24000 + (::getpid() % 2000) * 16);
    ASSERT_TRUE(m_ta.Open(base));
    ASSERT_TRUE(m_tb.Open(base));
    for (auto [client, transport] : {std::pair{&m_ca, &m_ta}, std::pair{&m_cb, &m_tb}}) {
      transport->SetClock([this] { return m_now; });
      transport->Attach(&client->Networking());
      client->Networking().SetTransport(transport);
      client->SetSteamID(transport->GetUserId());
    }
    // Built only now, because the constructor initialises the main object over its client, which
    // by then has its transport and its user id.
    m_a = std::make_unique<SP2PSide>(m_ca);
    m_b = std::make_unique<SP2PSide>(m_cb);
  }
  void Frame(float seconds = 0.016f) {
    m_now += seconds;
    m_a->Update(seconds);
    m_b->Update(seconds);
  }

  // Members are destroyed in reverse order, so the two sides go before the transports and the
  // universe they run on.
  Steam::CUniverse m_universe{4242};
  Steam::CClient& m_ca = m_universe.AddClient("A");
  Steam::CClient& m_cb = m_universe.AddClient("B");
  Steam::CLoopbackTransport m_ta;
  Steam::CLoopbackTransport m_tb;
  double m_now = 50.0;
  std::unique_ptr<SP2PSide> m_a;
  std::unique_ptr<SP2PSide> m_b;
};

TEST_F(P2PLoopbackTest, SocketsShakeHandsAndCarryDataOverUdp) {
  CP2PSocket* a = m_a->Open(m_b->Id(), 7);
  CP2PSocket* b = m_b->Open(m_a->Id(), 7);
  SSocketLog logA(*a), logB(*b);
  for (int i = 0;
       i < 20 && (a->GetState() != CP2PSocket::kConnected || b->GetState() != CP2PSocket::kConnected); ++i)
    Frame();
  ASSERT_EQ(a->GetState(), CP2PSocket::kConnected);
  ASSERT_EQ(b->GetState(), CP2PSocket::kConnected);
  EXPECT_EQ(a->Send("\x05", 1, 0), 0);
  // B needs two entries, its own connection and then the packet, and the loop stops as soon as
  // both are there.
  for (int i = 0; i < 10 && logB.events.size() < 2; ++i) Frame();
  EXPECT_EQ(logA.events, (std::vector<std::pair<char, int>>{{'c', 0}}));
  EXPECT_EQ(logB.events, (std::vector<std::pair<char, int>>{{'c', 0}, {'p', 5}}));
}

TEST_F(P2PLoopbackTest, AMeshMemberThatVanishesIsReportedOnceTheClockPassesThreeSeconds) {
  const std::vector<Network::SChannelEntry> channels = {{0, 1}};
  Network::CPeerMesh meshA(m_a->sockets, channels, m_a->Id(), Network::CEndpointUserId(m_a->Id()));
  Network::CPeerMesh meshB(m_b->sockets, channels, m_b->Id(), Network::CEndpointUserId(m_b->Id()));
  meshA.AddPeer(m_b->Id(), Network::CEndpointUserId(m_b->Id()));
  meshB.AddPeer(m_a->Id(), Network::CEndpointUserId(m_a->Id()));
  std::vector<uint64_t> gone;
  meshA.GetDisconnectedListeners().Add(
      [](void* list, void*, intptr_t user) { static_cast<std::vector<uint64_t>*>(list)->push_back(user); },
      &gone);
  // In each frame both sides are updated first and the meshes after them; 30 frames are at most
  // 0.48 s.
  for (int i = 0; i < 30 && !meshA.AreAllConnected(); ++i) {
    Frame();
    meshA.Update();
    meshB.Update();
  }
  ASSERT_TRUE(meshA.IsConnected(m_b->Id()));
  // B stops without a word: only A runs on.
  for (int i = 0; i < 70; ++i) {
    // 70 steps of 0.05 s make 3.5 s, enough to pass the three seconds. Frame would update B too,
    // so the clock and A are advanced by hand.
    m_now += 0.05;
    m_a->Update(0.05f);
    meshA.Update();
  }
  // Comparing the whole list also fails if B is reported twice.
  EXPECT_EQ(gone, std::vector<uint64_t>{m_b->Id()});
  EXPECT_FALSE(meshA.IsConnected(m_b->Id()));
}

}  // namespace
