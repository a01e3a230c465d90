/*
 * Sends packets between two clients of one universe without a transport, so a send reaches the
 * receiver's networking directly, and checks how sessions gate them. Packets from a user not yet
 * accepted are held by the receiver; accepting that user, or sending to it, releases them to the
 * channel reads. The fixture records B's session requests without accepting them, so a test
 * decides that itself.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/steam/SteamUniverse.h"

namespace {

class BusTest : public ::testing::Test {
 protected:
  BusTest() : m_a(m_universe.AddClient("A")), m_b(m_universe.AddClient("B")) {
    m_b.Callbacks().Register(Steam::kP2PSessionRequest, [this](const void* record) {
      m_requests.push_back(static_cast<const Steam::P2PSessionRequest*>(record)->remote);
    });
  }
  // Fills the packet with one byte value, so its first byte is enough to tell it in ReadAll.
  bool SendAB(uint8_t byte, int channel, uint32_t size = 1) {
    std::vector<uint8_t> data(size, byte);
    return m_a.Networking().SendP2PPacket(m_b.GetSteamID(), data.data(), size, Steam::k_EP2PSendReliable,
                                          channel);
  }
  // The first byte of every packet waiting on the channel, in order.
  std::vector<int> ReadAll(Steam::CClient& client, int channel) {
    std::vector<int> bytes;
    uint32_t size = 0;
    while (client.Networking().IsP2PPacketAvailable(&size, channel)) {
      std::vector<uint8_t> buffer(size);
      uint32_t read = 0;
      uint64_t remote = 0;
      EXPECT_TRUE(client.Networking().ReadP2PPacket(buffer.data(), size, &read, &remote, channel));
      EXPECT_EQ(remote, m_a.GetSteamID());
      bytes.push_back(read > 0 ? buffer[0] : -1);
    }
    return bytes;
  }

  Steam::CUniverse m_universe{7};
  Steam::CClient& m_a;
  Steam::CClient& m_b;
  std::vector<uint64_t> m_requests;
};

TEST_F(BusTest, AFirstPacketIsHeldAndRequestsASessionOnceUntilAccepted) {
  ASSERT_TRUE(SendAB(1, 4));
  ASSERT_TRUE(SendAB(2, 5));
  ASSERT_TRUE(SendAB(3, 4));
  EXPECT_TRUE(ReadAll(m_b, 4).empty());
  // Three packets on two channels raise one request, since the session is per user and not per
  // channel.
  m_b.RunCallbacks();
  ASSERT_EQ(m_requests, std::vector<uint64_t>{m_a.GetSteamID()});
  EXPECT_EQ(m_b.Networking().GetHeldCount(m_a.GetSteamID()), 3u);
  m_b.Networking().AcceptP2PSessionWithUser(m_a.GetSteamID());
  EXPECT_EQ(ReadAll(m_b, 4), (std::vector<int>{1, 3}));
  EXPECT_EQ(ReadAll(m_b, 5), (std::vector<int>{2}));
  SendAB(4, 4);
  m_b.RunCallbacks();
  EXPECT_EQ(m_requests.size(), 1u);
  EXPECT_EQ(ReadAll(m_b, 4), (std::vector<int>{4}));
}

TEST_F(BusTest, SendingToTheRequesterOpensTheSessionAndClosingDropsWhatIsUnread) {
  SendAB(1, 0);
  const uint8_t answer = 9;
  // B never accepts explicitly: its own send to A opens the session, and the held packet 1 comes
  // out before packet 2.
  ASSERT_TRUE(m_b.Networking().SendP2PPacket(m_a.GetSteamID(), &answer, 1, Steam::k_EP2PSendReliable, 0));
  EXPECT_TRUE(m_b.Networking().HasSession(m_a.GetSteamID()));
  SendAB(2, 0);
  EXPECT_EQ(ReadAll(m_b, 0), (std::vector<int>{1, 2}));
  SendAB(3, 0);
  EXPECT_TRUE(m_b.Networking().CloseP2PSessionWithUser(m_a.GetSteamID()));
  EXPECT_TRUE(ReadAll(m_b, 0).empty());
  EXPECT_EQ(m_b.Networking().GetQueuedCount(), 0u);
}

TEST_F(BusTest, SizesAndHoldingAreBounded) {
  EXPECT_TRUE(SendAB(1, 2, Steam::kMaxP2PPacketSize));
  EXPECT_FALSE(SendAB(1, 2, Steam::kMaxP2PPacketSize + 1));
  for (int i = 0; i < 100; ++i) SendAB(static_cast<uint8_t>(i), 2);
  EXPECT_EQ(m_b.Networking().GetHeldCount(m_a.GetSteamID()), Steam::CNetworking::kMaxHeldPerUser);
  // The refused oversize packet is not counted: one large and 100 small ones were sent, so 101
  // less the held number were dropped. The first ones are kept, as the large one found below
  // shows.
  EXPECT_EQ(m_b.Networking().GetDroppedCount(), 101u - Steam::CNetworking::kMaxHeldPerUser);
  m_b.Networking().AcceptP2PSessionWithUser(m_a.GetSteamID());
  // A buffer too small leaves the packet where it is.
  uint8_t small[16];
  uint32_t read = 0;
  uint64_t remote = 0;
  EXPECT_FALSE(m_b.Networking().ReadP2PPacket(small, sizeof(small), &read, &remote, 2));
  uint32_t size = 0;
  ASSERT_TRUE(m_b.Networking().IsP2PPacketAvailable(&size, 2));
  EXPECT_EQ(size, Steam::kMaxP2PPacketSize);
}

TEST_F(BusTest, PacketsNeverTakenForTenSecondsFailTheSendersSession) {
  std::vector<uint64_t> lost;
  m_a.Callbacks().Register(Steam::kP2PSessionConnectFail, [&](const void* record) {
    lost.push_back(static_cast<const Steam::P2PSessionConnectFail*>(record)->remote);
  });
  SendAB(1, 0);
  m_universe.SetTime(10.0);
  // B runs first in both rounds, so that A can learn of the failure in the same round. Ten seconds
  // exactly is still in time; 10.01 is too late.
  m_b.RunCallbacks();
  m_a.RunCallbacks();
  EXPECT_TRUE(lost.empty());
  m_universe.SetTime(10.01);
  m_b.RunCallbacks();
  m_a.RunCallbacks();
  EXPECT_EQ(lost, std::vector<uint64_t>{m_b.GetSteamID()});
  EXPECT_FALSE(m_a.Networking().HasSession(m_b.GetSteamID()));
  EXPECT_EQ(m_b.Networking().GetHeldCount(m_a.GetSteamID()), 0u);
}

TEST_F(BusTest, AStoppedClientHearsNothingAndTellsNothing) {
  m_b.SetStopped(true);
  // The send still succeeds although B will not get the packet, whereas an unknown user, 999
  // below, makes it fail.
  EXPECT_TRUE(SendAB(1, 0));
  m_b.RunCallbacks();
  EXPECT_TRUE(m_requests.empty());
  EXPECT_EQ(m_b.Networking().GetHeldCount(m_a.GetSteamID()), 0u);
  EXPECT_FALSE(m_a.Networking().SendP2PPacket(999, "x", 1, Steam::k_EP2PSendReliable, 0));
}

}  // namespace
