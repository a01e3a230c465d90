// Rooms between machines that meet over the real face: lobbies and packets over UDP on 127.0.0.1, in
// one process with an injected clock.
#include <unistd.h>

#include <functional>

#include "game/network/tests/RoomFixture.h"
#include "platform/steam/SteamLobbyLoopback.h"

namespace {

using Network::CRoom;

class RoomLoopbackTest : public ::testing::Test {
 protected:
  // The machine is declared after the transport, so it is destroyed first.
  struct SSide {
    Steam::CLoopbackTransport transport;
    std::unique_ptr<SMachine> machine;
    bool dead = false;
  };
  // Bases lie 16 ports apart, from 26000 to at most 49984, so test processes running together
  // mostly get their own.
  void SetUp() override { m_base = static_cast<uint16_t>(26000 + (::getpid() % 1500) * 16); }
  void TearDown() override {
    // The machines go first, then the lobbies that use the transports.
    for (auto& side : m_sides) side->machine.reset();
    // m_universe is declared before m_sides and outlives it, so its clients would otherwise still
    // refer to the transports when those are gone. A headless matchmaking and a null transport cut
    // both ties.
    for (size_t i = 0; i < m_universe.GetClientCount(); ++i) {
      Steam::CClient& client = m_universe.GetClient(i);
      client.SetMatchmaking(std::make_unique<Steam::CMatchmakingHeadless>(m_universe, client));
      client.Networking().SetTransport(nullptr);
    }
  }
  SMachine& Add(const char* name) {
    auto side = std::make_unique<SSide>();
    EXPECT_TRUE(side->transport.Open(m_base));
    Steam::CClient& client = m_universe.AddClient(name);
    side->transport.SetClock([this] { return m_now; });
    side->transport.Attach(&client.Networking());
    client.Networking().SetTransport(&side->transport);
    client.SetSteamID(side->transport.GetUserId());
    client.SetMatchmaking(std::make_unique<Steam::CMatchmakingLoopback>(client, side->transport));
    // Made last: the client already has its transport, the id taken from it and its loopback
    // lobbies when the main object is built.
    side->machine = std::make_unique<SMachine>(client);
    side->machine->main.Update(0.016f);
    m_sides.push_back(std::move(side));
    return *m_sides.back()->machine;
  }
  void Frame(float seconds = 0.02f) {
    m_now += seconds;
    // A dead side gets no updates, though the shared clock goes on.
    for (auto& side : m_sides)
      if (!side->dead) side->machine->main.Update(seconds);
  }
  // Checks the condition before each frame and once after the last. 200 frames of 0.02 s give 4 s,
  // and a condition already met costs no frame.
  bool Until(const std::function<bool()>& done, int frames = 200) {
    for (int i = 0; i < frames; ++i) {
      if (done()) return true;
      Frame();
    }
    return done();
  }
  std::vector<Network::RoomInfo> Search(SMachine& m) {
    Network::RoomSearchParams params;
    params.searchMode = 3;
    params.search[0] = 4;
    Network::THandle<Network::CRoomSearch> search;
    EXPECT_EQ(m.Matchmaking().SearchRooms(m.Profile(), params, search), 0);
    EXPECT_TRUE(Until([&] { return search->IsFinished(); }, 60));
    return search->GetResults();
  }
  static bool Connected(SMachine& m) { return m.room && m.room->GetState() == CRoom::kConnected; }
  // Ends a side without a word, as a killed process would.
  void Kill(SMachine& m) {
    for (auto& side : m_sides)
      if (side->machine.get() == &m) {
        // The machine object stays, so the test's reference to it remains valid; it just stops
        // being updated and loses its transport.
        side->dead = true;
        side->transport.Close();
      }
  }

  Steam::CUniverse m_universe{4242};
  uint16_t m_base = 0;
  double m_now = 10.0;
  std::vector<std::unique_ptr<SSide>> m_sides;
};

TEST_F(RoomLoopbackTest, AHostIsFoundJoinedAndRunsAMatchWithItsClient) {
  SMachine& a = Add("A");
  SMachine& b = Add("B");
  ASSERT_EQ(a.Create(), 0);
  ASSERT_TRUE(Until([&] { return Connected(a); }));
  const auto found = Search(b);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].data, (Network::RoomData{3, {5, 0, 0, 0, 0}}));
  // Four slots less the host's own player.
  EXPECT_EQ(found[0].freePlayerSlots, 3);
  ASSERT_EQ(b.Join(found[0]), 0);
  ASSERT_TRUE(Until([&] { return Connected(b) && a.room->GetPlayers().size() == 2; }));
  // Both machines hold the same numbers and byte ids, 1/9 and 2/10; only the local mark differs.
  EXPECT_EQ(a.Players(), (std::vector<std::string>{"1/9/L", "2/10"}));
  EXPECT_EQ(b.Players(), (std::vector<std::string>{"1/9", "2/10/L"}));

  ASSERT_TRUE(a.room->RequestCreateMatch({1}));
  ASSERT_TRUE(Until([&] { return b.room->GetCurrentMatch() != nullptr; }));
  // Both sides report loaded before the test waits for the running state on each.
  a.room->GetCurrentMatch()->SetLoaded();
  b.room->GetCurrentMatch()->SetLoaded();
  ASSERT_TRUE(Until([&] {
    return b.room->GetCurrentMatch()->GetState() == Network::CMatch::kRunning &&
           a.room->GetCurrentMatch()->GetState() == Network::CMatch::kRunning;
  }));
  a.room->GetCurrentMatch()->End(false);
  EXPECT_TRUE(Until([&] { return !a.room->GetCurrentMatch() && !b.room->GetCurrentMatch(); }));

  // B leaves: A hears of it and removes B's player.
  b.Matchmaking().LeaveRoom(b.room);
  // 20 frames are 0.4 s, far below the transport's 3 s, so the removal has to come from B's
  // leaving and not from silence.
  EXPECT_TRUE(Until([&] { return a.log.Has("removed 2"); }, 20));
  EXPECT_EQ(a.room->GetState(), CRoom::kConnected);
}

TEST_F(RoomLoopbackTest, AKilledClientIsRemovedAndAKilledHostClosesItsClients) {
  SMachine& a = Add("A");
  SMachine& b = Add("B");
  SMachine& c = Add("C");
  ASSERT_EQ(a.Create(), 0);
  ASSERT_TRUE(Until([&] { return Connected(a); }));
  const auto found = Search(b);
  ASSERT_EQ(found.size(), 1u);
  ASSERT_EQ(b.Join(found[0]), 0);
  ASSERT_TRUE(Until([&] { return Connected(b); }));
  ASSERT_EQ(c.Join(Search(c)[0]), 0);
  ASSERT_TRUE(Until([&] { return Connected(c) && a.room->GetPlayers().size() == 3; }));
  // List is compared rather than Players, as the local mark differs between B and C.
  EXPECT_EQ(c.List(), b.List());

  Kill(c);
  const double killed = m_now;
  // 400 frames allow 8 s; the check below then holds the removal to under 4 s.
  ASSERT_TRUE(Until([&] { return a.log.Has("removed 3") && b.log.Has("removed 3"); }, 400));
  EXPECT_LT(m_now - killed, 4.0);  // the transport's 3 s, well inside the room's 11 s
  EXPECT_EQ(a.Players().size(), 2u);

  Kill(a);
  // With the host gone, B's room is expected to close, not merely to lose a player.
  EXPECT_TRUE(Until([&] { return b.log.Has("closed 9"); }, 400));
}

}  // namespace
