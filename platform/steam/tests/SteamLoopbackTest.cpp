/*
 * Runs two clients of one universe against each other over UDP sockets on the loopback interface
 * and checks delivery, timeouts and the rejection of bad datagrams. The fixture ties one transport
 * to each client and gives both transports the same hand-moved clock. Step moves that clock and
 * runs A, then B; B accepts session requests while m_accept is set, and lost sessions collect in
 * m_lost. Some tests skip the network and hand B's transport a datagram built byte by byte.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <vector>

#include "platform/steam/SteamLoopback.h"
#include "platform/steam/SteamUniverse.h"

namespace {

using Steam::CLoopbackTransport;

// A port range of this process's own, so that parallel runs rarely meet.
uint16_t TestBasePort() { return static_cast<uint16_t>(20000 + (::getpid() % 2000) * 16); }

class LoopbackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Both start at the same base port, so the second finds it taken and moves on to the next.
    // Process 4321 starts at 20000 + 321 * 16 = 25136.
    ASSERT_TRUE(m_ta.Open(TestBasePort()));
    ASSERT_TRUE(m_tb.Open(TestBasePort()));
    Attach(m_a, m_ta);
    Attach(m_b, m_tb);
    m_b.Callbacks().Register(Steam::kP2PSessionRequest, [this](const void* record) {
      if (m_accept)
        m_b.Networking().AcceptP2PSessionWithUser(
            static_cast<const Steam::P2PSessionRequest*>(record)->remote);
    });
    for (Steam::CClient* client : {&m_a, &m_b})
      client->Callbacks().Register(Steam::kP2PSessionConnectFail, [this, client](const void* record) {
        m_lost[client].push_back(static_cast<const Steam::P2PSessionConnectFail*>(record)->remote);
      });
  }
  // Wires both directions: the transport delivers into the client's networking and the networking
  // sends through the transport. The client then takes the transport's user id, which names its
  // port, in place of the one from the universe.
  void Attach(Steam::CClient& client, CLoopbackTransport& transport) {
    transport.SetClock([this] { return m_now; });
    transport.Attach(&client.Networking());
    client.Networking().SetTransport(&transport);
    client.SetSteamID(transport.GetUserId());
  }
  // A runs before B, so B can take in one step what A has sent, while B's answer waits for A's
  // next turn.
  void Step(double seconds) {
    m_now += seconds;
    m_a.RunCallbacks();
    m_b.RunCallbacks();
  }

  Steam::CUniverse m_universe{7};
  Steam::CClient& m_a = m_universe.AddClient("A");
  Steam::CClient& m_b = m_universe.AddClient("B");
  CLoopbackTransport m_ta;
  CLoopbackTransport m_tb;
  double m_now = 100.0;
  bool m_accept = true;
  std::map<Steam::CClient*, std::vector<uint64_t>> m_lost;
};

// The last term tells offsets 256 apart: for packet 0, offset 0 gives 0 and offset 256 gives 1792
// + 1, which is 1 in a byte. Without it the pattern would repeat every 256 bytes and misplaced
// fragments could pass.
uint8_t PatternByte(int packet, uint32_t offset) {
  return static_cast<uint8_t>(packet * 31 + offset * 7 + (offset >> 8));
}

TEST_F(LoopbackTest, TheSecondTransportTakesTheNextPortAndUserIdsNameThePort) {
  EXPECT_EQ(m_tb.GetPort(), m_ta.GetPort() + 1);
  EXPECT_EQ(m_ta.GetUserId(), CLoopbackTransport::kUserIdHighWord | m_ta.GetPort());
}

TEST_F(LoopbackTest, AThousandPacketsOnThreeChannelsArriveWholeAndInOrderThroughLoss) {
  uint32_t counter = 0;
  uint64_t dropped = 0;
  // Drops about one datagram in ten. The counter is captured by reference, so both transports draw
  // from one sequence. The low bits of such a generator repeat quickly, hence the shift.
  auto lose = [&](const uint8_t*, size_t) {
    counter = counter * 1103515245u + 12345u;
    const bool drop = (counter >> 16) % 10 == 0;
    dropped += drop ? 1 : 0;
    return drop;
  };
  m_ta.SetDropHook(lose);
  m_tb.SetDropHook(lose);
  const int channels[3] = {3, 100, 101};
  std::vector<uint32_t> sizes;
  uint32_t seed = 7;
  for (int i = 0; i < 1000; ++i) {
    seed = seed * 1664525u + 1013904223u;
    uint32_t size = 1 + (seed >> 8) % Steam::kMaxP2PPacketSize;
    // Fixes the edge sizes: one byte, the largest packet, exactly one full fragment and the
    // smallest packet that needs two.
    if (i == 0) size = 1;
    if (i == 1) size = Steam::kMaxP2PPacketSize;
    if (i == 2) size = CLoopbackTransport::kFragmentSize;
    if (i == 3) size = CLoopbackTransport::kFragmentSize + 1;
    sizes.push_back(size);
  }
  int sent = 0;
  std::map<int, std::vector<int>> expected;
  std::map<int, size_t> received;
  int total = 0;
  for (int loop = 0; loop < 200000 && total < 1000; ++loop) {
    // Keep a few hundred kilobytes queued at A.
    for (int k = 0; k < 8 && sent < 1000; ++k, ++sent) {
      std::vector<uint8_t> data(sizes[sent]);
      for (uint32_t o = 0; o < data.size(); ++o) data[o] = PatternByte(sent, o);
      // Packets go round the channels: 0 to 3, 1 to 100, 2 to 101, 3 to 3 again. Order is checked
      // within a channel, not between channels.
      const int channel = channels[sent % 3];
      ASSERT_TRUE(m_a.Networking().SendP2PPacket(m_b.GetSteamID(), data.data(), sizes[sent],
                                                 Steam::k_EP2PSendReliable, channel));
      expected[channel].push_back(sent);
    }
    Step(0.01);
    for (int channel : channels) {
      uint32_t size = 0;
      while (m_b.Networking().IsP2PPacketAvailable(&size, channel)) {
        std::vector<uint8_t> buffer(size);
        uint32_t read = 0;
        uint64_t remote = 0;
        ASSERT_TRUE(m_b.Networking().ReadP2PPacket(buffer.data(), size, &read, &remote, channel));
        ASSERT_EQ(remote, m_a.GetSteamID());
        const size_t nth = received[channel]++;
        ASSERT_LT(nth, expected[channel].size());
        const int packet = expected[channel][nth];
        ASSERT_EQ(read, sizes[packet]) << "packet " << packet;
        std::vector<uint8_t> want(read);
        for (uint32_t o = 0; o < read; ++o) want[o] = PatternByte(packet, o);
        ASSERT_TRUE(std::memcmp(buffer.data(), want.data(), read) == 0) << "packet " << packet;
        ++total;
      }
    }
  }
  EXPECT_EQ(total, 1000);
  EXPECT_GT(dropped, 100u);
  EXPECT_TRUE(m_lost.empty());
}

TEST_F(LoopbackTest, AClientStoppedWithoutAWordIsGoneOnceTheOthersClockPassesThreeSeconds) {
  ASSERT_TRUE(m_a.Networking().SendP2PPacket(m_b.GetSteamID(), "hi", 2, Steam::k_EP2PSendReliable, 1));
  Step(0.01);
  Step(0.01);
  ASSERT_TRUE(m_b.Networking().HasSession(m_a.GetSteamID()));
  m_a.RunCallbacks();  // what B said last reaches A now
  // The steps stop at or just after 2.95 seconds of silence and short of 3, so the session must
  // still stand; 3.05 is then past the limit.
  const double lastHeard = m_now;
  // B is stopped: only A runs from now on.
  while (m_now < lastHeard + 2.95) {
    m_now += 0.05;
    m_a.RunCallbacks();
  }
  EXPECT_TRUE(m_lost[&m_a].empty());
  m_now = lastHeard + 3.05;
  m_a.RunCallbacks();
  EXPECT_EQ(m_lost[&m_a], std::vector<uint64_t>{m_b.GetSteamID()});
  EXPECT_FALSE(m_a.Networking().HasSession(m_b.GetSteamID()));
  EXPECT_FALSE(m_ta.KnowsUser(m_b.GetSteamID()));
}

// A well-formed data datagram from the user of `port`, as bytes.
std::vector<uint8_t> Datagram(uint16_t port, uint8_t kind, uint8_t index, uint8_t count, uint32_t payload) {
  // Header bytes: 0 to 3 magic, 4 version, 5 kind, 6 fragment index, 7 fragment count, 8 channel,
  // 10 to 17 sender, from 18 the instance and from 22 the sequence. The rest and the payload stay
  // zero, and the sender is copied because offset 10 is not aligned for 64 bits.
  std::vector<uint8_t> d(CLoopbackTransport::kHeaderSize + payload, 0);
  const uint64_t sender = CLoopbackTransport::UserIdOfPort(port);
  const uint32_t magic = CLoopbackTransport::kMagic;
  std::memcpy(&d[0], &magic, 4);
  d[4] = CLoopbackTransport::kVersion;
  d[5] = kind;
  d[6] = index;
  d[7] = count;
  d[8] = 9;  // channel 9
  std::memcpy(&d[10], &sender, 8);
  d[18] = 1;  // instance 1
  d[22] = 1;  // sequence 1
  return d;
}

TEST_F(LoopbackTest, ForgedAndMalformedDatagramsAreDroppedAndCounted) {
  const uint16_t port = 40001;
  const uint32_t local = 0x7F000001u;
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    uint32_t address;
    uint16_t fromPort;
  };
  std::vector<Case> cases;
  auto data = [&] { return Datagram(port, CLoopbackTransport::kKindData, 0, 1, 4); };
  cases.push_back({"not from 127.0.0.1", data(), 0x0A000001u, port});
  auto bad = data();
  bad[0] ^= 1;
  cases.push_back({"magic", bad, local, port});
  bad = data();
  bad[4] = 2;
  cases.push_back({"version", bad, local, port});
  bad = data();
  bad[5] = 9;
  cases.push_back({"kind", bad, local, port});
  cases.push_back({"sender of another port", data(), local, static_cast<uint16_t>(port + 1)});
  bad = data();
  bad.resize(CLoopbackTransport::kHeaderSize - 1);
  cases.push_back({"cut header", bad, local, port});
  cases.push_back({"index past count", Datagram(port, CLoopbackTransport::kKindData, 1, 1, 4), local, port});
  cases.push_back(
      {"too many fragments", Datagram(port, CLoopbackTransport::kKindData, 0, 5, 4), local, port});
  cases.push_back({"fragment too long",
                   Datagram(port, CLoopbackTransport::kKindData, 0, 1, CLoopbackTransport::kFragmentSize + 1),
                   local, port});
  // Fragment 0 of 2 is not the last one and so must be full; 100 bytes is too short.
  cases.push_back(
      {"short inner fragment", Datagram(port, CLoopbackTransport::kKindData, 0, 2, 100), local, port});
  // Index, count and length each fit here; only the whole packet, four full fragments, is too
  // long.
  cases.push_back({"past 65535 bytes",
                   Datagram(port, CLoopbackTransport::kKindData, 3, 4, CLoopbackTransport::kFragmentSize),
                   local, port});
  cases.push_back({"heartbeat from a stranger", Datagram(port, CLoopbackTransport::kKindHeartbeat, 0, 0, 0),
                   local, port});
  cases.push_back(
      {"ack from a stranger", Datagram(port, CLoopbackTransport::kKindAck, 0, 0, 0), local, port});
  cases.push_back(
      {"heartbeat with bytes", Datagram(port, CLoopbackTransport::kKindHeartbeat, 0, 0, 3), local, port});
  uint64_t rejected = m_tb.GetRejectedCount();
  for (const Case& c : cases) {
    m_tb.HandleDatagram(c.bytes.data(), c.bytes.size(), c.address, c.fromPort);
    EXPECT_EQ(m_tb.GetRejectedCount(), ++rejected) << c.what;
  }
  EXPECT_EQ(m_tb.GetPeerCount(), 0u);
  EXPECT_EQ(m_b.Networking().GetHeldCount(CLoopbackTransport::UserIdOfPort(port)), 0u);
  // The same datagram whole is taken: held, with a session request.
  const auto good = data();
  m_tb.HandleDatagram(good.data(), good.size(), local, port);
  EXPECT_EQ(m_tb.GetRejectedCount(), rejected);
  EXPECT_EQ(m_b.Networking().GetHeldCount(CLoopbackTransport::UserIdOfPort(port)), 1u);

  // Through the socket itself: a datagram claiming to be A's, sent from another port.
  const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = htonl(0x7F000001u);
  to.sin_port = htons(m_tb.GetPort());
  // The socket is not bound, so the system gives it a port of its own and the sender id, which
  // names A's port, does not match it.
  const auto forged = Datagram(m_ta.GetPort(), CLoopbackTransport::kKindData, 0, 1, 4);
  ASSERT_EQ(::sendto(fd, forged.data(), forged.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof(to)),
            static_cast<ssize_t>(forged.size()));
  ::close(fd);
  // Arrival through the system takes a moment: B polls up to 50 times, about a millisecond apart,
  // until the count moves.
  for (int i = 0; i < 50 && m_tb.GetRejectedCount() == rejected; ++i) {
    m_b.RunCallbacks();
    ::usleep(1000);
  }
  EXPECT_EQ(m_tb.GetRejectedCount(), rejected + 1);
  EXPECT_EQ(m_b.Networking().GetHeldCount(m_a.GetSteamID()), 0u);
}

TEST_F(LoopbackTest, AUserThatNeverTakesThePacketsRefusesTheSenderAfterTenSeconds) {
  // Both clients keep running in quarter-second steps, so neither falls silent for three seconds;
  // what ends A's session is B's unanswered request.
  m_accept = false;
  ASSERT_TRUE(m_a.Networking().SendP2PPacket(m_b.GetSteamID(), "x", 1, Steam::k_EP2PSendReliable, 1));
  const double sent = m_now;
  while (m_now < sent + 11.0) Step(0.25);
  EXPECT_EQ(m_lost[&m_a], std::vector<uint64_t>{m_b.GetSteamID()});
  EXPECT_FALSE(m_a.Networking().HasSession(m_b.GetSteamID()));
}

TEST_F(LoopbackTest, ARestartedProgramOnAKnownPortEndsTheOldUser) {
  ASSERT_TRUE(m_a.Networking().SendP2PPacket(m_b.GetSteamID(), "x", 1, Steam::k_EP2PSendReliable, 1));
  Step(0.01);
  ASSERT_TRUE(m_b.Networking().HasSession(m_a.GetSteamID()));
  auto later = Datagram(m_ta.GetPort(), CLoopbackTransport::kKindData, 0, 1, 1);
  // B has seen A's port with one instance already; another instance from the same port means a new
  // program there, and the old session is reported lost.
  later[18] = 0x55;  // another instance
  m_tb.HandleDatagram(later.data(), later.size(), 0x7F000001u, m_ta.GetPort());
  m_b.RunCallbacks();
  EXPECT_EQ(m_lost[&m_b], std::vector<uint64_t>{m_a.GetSteamID()});
}

}  // namespace
