/*
 * Follows the peer-to-peer handshake and its failures through the packet managers of two or three
 * simulated users. Opening a socket sends a request on control channel 0; the other side's update
 * matches it to a socket of its own and accepts, or keeps it pending and refuses it later. Nothing
 * is read until a side's Update runs, so the order of the updates decides who learns what first.
 * The tests compare the raw control messages, the socket states and the logged events: 'c' with 0
 * for connected or 1 for failed, 'd' for disconnected, 'p' for a packet with its first byte.
 */
#include "game/network/tests/P2PFixture.h"

namespace {

using Network::CP2PSocket;
using Events = std::vector<std::pair<char, int>>;

TEST_F(P2PTest, BothSidesOpeningShakeHandsAndReportConnectedOnce) {
  CP2PSocket* a = m_a.Open(m_b.Id(), 7);
  CP2PSocket* b = m_b.Open(m_a.Id(), 7);
  SSocketLog logA(*a), logB(*b);
  EXPECT_EQ(Control(m_a, m_b), std::vector<std::vector<uint8_t>>{Message(0, 7)});
  EXPECT_EQ(Control(m_b, m_a), std::vector<std::vector<uint8_t>>{Message(0, 7)});
  // The kind is in the first byte (0 request, 1 accept, 2 refusal) and the channel starts at the
  // fifth.
  EXPECT_EQ(Message(0, 7), (std::vector<uint8_t>{0, 0, 0, 0, 7, 0}));
  // A reads B's request, finds its own socket for the same key and answers with an accept.
  m_a.Update(0.016f);
  EXPECT_EQ(Control(m_a, m_b), (std::vector<std::vector<uint8_t>>{Message(0, 7), Message(1, 7)}));
  m_b.Update(0.016f);
  EXPECT_EQ(Control(m_b, m_a), (std::vector<std::vector<uint8_t>>{Message(0, 7), Message(1, 7)}));
  // B's one update read both A's request and A's accept, so B is connected already. A's accept
  // from B was sent only during that update, so A needs another one to read it.
  EXPECT_EQ(b->GetState(), CP2PSocket::kConnected);
  m_a.Update(0.016f);
  EXPECT_EQ(a->GetState(), CP2PSocket::kConnected);
  // Further rounds must add nothing: no second connected event and no third control message from
  // A.
  for (int i = 0; i < 5; ++i) {
    m_a.Update(0.016f);
    m_b.Update(0.016f);
  }
  EXPECT_EQ(logA.events, (Events{{'c', 0}}));
  EXPECT_EQ(logB.events, (Events{{'c', 0}}));
  EXPECT_EQ(Control(m_a, m_b).size(), 2u);
  // Data now flows both ways on the socket's channel, as it was sent.
  EXPECT_EQ(a->Send("\x2A", 1, 0), 0);
  m_b.Update(0.016f);
  EXPECT_EQ(logB.events.back(), (std::pair<char, int>{'p', 0x2A}));
}

// A peer that floods a channel nobody reads takes no room from the channel that is read: its packets still
// arrive, and in their order.
TEST_F(P2PTest, AFloodOnAnUnreadChannelLeavesTheReadChannelItsPackets) {
  CP2PSocket* a = m_a.Open(m_b.Id(), 100);
  CP2PSocket* b = m_b.Open(m_a.Id(), 100);
  SSocketLog logA(*a);
  for (int i = 0; i < 4; ++i) {
    m_a.Update(0.016f);
    m_b.Update(0.016f);
  }
  ASSERT_EQ(a->GetState(), CP2PSocket::kConnected);
  const size_t limit = Steam::CNetworking::kMaxQueuedPackets;
  // Channel 55 has no socket in A, so nobody drains it. Each of the two floods is larger than the
  // whole queue limit, so without separate treatment either one could push out the packets on
  // channel 100.
  for (size_t i = 0; i < limit + 808; ++i) Raw(m_b, m_a, {0x55}, 55);
  EXPECT_EQ(b->Send("\x01", 1, 0), 0);
  for (size_t i = 0; i < limit + 100; ++i) Raw(m_b, m_a, {0x55}, 55);
  EXPECT_EQ(b->Send("\x02", 1, 0), 0);
  m_a.Update(0.016f);
  EXPECT_EQ(logA.events, (Events{{'c', 0}, {'p', 1}, {'p', 2}}));
  EXPECT_LE(m_a.client.Networking().GetQueuedCount(), limit);
}

// A request on a channel nobody opens is refused once older than 20 s. B reaches A on channel 9, so the
// platform session is open and only the channel is missing.
TEST_F(P2PTest, AnUnansweredRequestIsRefusedOnTheFirstUpdateOlderThanTwentySeconds) {
  m_b.Open(m_a.Id(), 9);
  CP2PSocket* a = m_a.Open(m_b.Id(), 7);
  SSocketLog logA(*a);
  m_b.Update(0.5f);  // the request arrives: age 0
  ASSERT_EQ(m_b.Packets().GetPending().size(), 1u);
  // Forty updates of 0.5 s make the request exactly 20.0 s old, which is not yet too old. The next
  // one makes it 20.5 s.
  for (int i = 1; i <= 40; ++i) m_b.Update(0.5f);
  EXPECT_EQ(m_b.Packets().GetPending().size(), 1u) << "age 20 is not yet over 20";
  // B's last control message is still its own opening request, so no refusal has gone out yet.
  EXPECT_EQ(Control(m_b, m_a).back(), Message(0, 9));
  m_b.Update(0.5f);  // the 41st
  EXPECT_TRUE(m_b.Packets().GetPending().empty());
  EXPECT_EQ(Control(m_b, m_a).back(), Message(2, 7));
  // A reads the refusal here, which takes its connecting socket back to idle and reports a failed
  // connection.
  m_a.Update(0.5f);
  EXPECT_EQ(a->GetState(), CP2PSocket::kIdle);
  EXPECT_EQ(logA.events, (Events{{'c', 1}}));
}

// Without any session the platform never hands the request over; it fails the requester's session
// after ten seconds, and the connecting socket learns it failed.
TEST_F(P2PTest, ARequestToAUserWithNoSocketAtAllFailsThroughThePlatform) {
  CP2PSocket* a = m_a.Open(m_b.Id(), 7);
  SSocketLog logA(*a);
  for (int i = 0; i < 3; ++i) {
    // The clock reads 0, 6 and 12 s, so only the last round is past the ten-second limit.
    m_universe.SetTime(i * 6.0);
    m_b.Update(0.016f);
    m_a.Update(0.016f);
  }
  EXPECT_EQ(a->GetState(), CP2PSocket::kIdle);
  EXPECT_EQ(logA.events, (Events{{'c', 1}}));
}

TEST_F(P2PTest, RepeatedRequestsKeepOneEntryAgedFromTheFirstAndAtMost256Keys) {
  m_a.Open(m_b.Id(), 9);  // the session with B is open
  for (int i = 0; i < 1000; ++i) Raw(m_b, m_a, Message(0, 5), 0);
  m_a.Update(0.5f);
  ASSERT_EQ(m_a.Packets().GetPending().size(), 1u);
  const size_t sent = Control(m_a, m_b).size();
  for (int i = 1; i <= 41; ++i) {
    // Repeats arrive before every update. If they restarted the age, the entry would never get
    // past 0.5 s and the refusal below would never be sent.
    for (int k = 0; k < 25; ++k) Raw(m_b, m_a, Message(0, 5), 0);
    m_a.Update(0.5f);
    if (i == 40) {
      // At an age of 20.0 s A has still sent nothing new.
      EXPECT_EQ(Control(m_a, m_b).size(), sent);
      EXPECT_EQ(m_a.Packets().GetPending().size(), 1u);
    }
  }
  // Refused 20.5 s after the first request, whatever came later.
  const auto control = Control(m_a, m_b);
  EXPECT_EQ(std::count(control.begin(), control.end(), Message(2, 5)), 1);
  // 300 different channels make 300 different keys, more than the table may hold, so the surplus
  // is not stored.
  for (uint16_t channel = 1000; channel < 1300; ++channel) Raw(m_b, m_a, Message(0, channel), 0);
  m_a.Update(0.5f);
  EXPECT_EQ(m_a.Packets().GetPending().size(), Network::CPacketManagerSteam::kMaxPending);
}

TEST_F(P2PTest, OnlyWholeSixByteMessagesAreRead) {
  CP2PSocket* a = m_a.Open(m_b.Id(), 7);
  m_b.Open(m_a.Id(), 3);
  // One byte too short, then one too long. Both begin like a valid accept for channel 7, and B is
  // never updated, so only these hand-made messages could connect the socket.
  Raw(m_b, m_a, {1, 0, 0, 0, 7}, 0);
  Raw(m_b, m_a, {1, 0, 0, 0, 7, 0, 0}, 0);
  m_a.Update(0.016f);
  EXPECT_EQ(a->GetState(), CP2PSocket::kConnecting);
  Raw(m_b, m_a, {1, 0, 0, 0, 7, 0}, 0);
  m_a.Update(0.016f);
  EXPECT_EQ(a->GetState(), CP2PSocket::kConnected);
}

TEST_F(P2PTest, TheSameKeyOpenedTwiceRegistersOnceAndRequestsOnce) {
  m_a.Open(m_b.Id(), 7);
  m_a.Open(m_b.Id(), 7);
  // The user and channel form the key, so the second open adds neither a registration nor a
  // channel count nor another request.
  EXPECT_EQ(m_a.Packets().GetSocketCount(), 1u);
  EXPECT_EQ(m_a.Packets().GetChannelCount(7), 1);
  EXPECT_EQ(Control(m_a, m_b).size(), 1u);
}

TEST_F(P2PTest, TheSessionEndsWithTheLastSocketOfTheUser) {
  CP2PSocket* first = m_a.Open(m_b.Id(), 7);
  CP2PSocket* second = m_a.Open(m_b.Id(), 8);
  ASSERT_TRUE(m_a.client.Networking().HasSession(m_b.Id()));
  first->Close();
  // The platform session is shared by all sockets to one user. Channel 8 still needs it, although
  // channel 7 already has no sockets left.
  EXPECT_TRUE(m_a.client.Networking().HasSession(m_b.Id()));
  EXPECT_EQ(m_a.Packets().GetChannelCount(7), 0);
  second->Close();
  EXPECT_FALSE(m_a.client.Networking().HasSession(m_b.Id()));
  EXPECT_EQ(m_a.Packets().GetSocketCount(), 0u);
}

TEST_F(P2PTest, AnAcceptForAConnectedSocketReportsConnectedAgain) {
  CP2PSocket* a = m_a.Open(m_b.Id(), 7);
  SSocketLog log(*a);
  m_b.Open(m_a.Id(), 7);
  m_a.Update(0.016f);
  m_b.Update(0.016f);
  m_a.Update(0.016f);
  ASSERT_EQ(a->GetState(), CP2PSocket::kConnected);
  // A repeated accept is not filtered out: the state stays connected but the event is raised
  // again, so a listener must cope with more than one.
  Raw(m_b, m_a, Message(1, 7), 0);
  m_a.Update(0.016f);
  EXPECT_EQ(a->GetState(), CP2PSocket::kConnected);
  EXPECT_EQ(log.events, (Events{{'c', 0}, {'c', 0}}));
}

TEST_F(P2PTest, DataForAConnectingSocketOrAnUnknownUserIsReadAndDropped) {
  Steam::CClient& cClient = m_universe.AddClient("C");
  SP2PSide c(cClient);
  CP2PSocket* a = m_a.Open(m_b.Id(), 7);
  SSocketLog log(*a);
  m_b.Open(m_a.Id(), 9);
  // No socket of A names C, so the session is accepted by hand to let C's packet reach A's queue.
  m_a.client.Networking().AcceptP2PSessionWithUser(c.Id());
  Raw(m_b, m_a, {1}, 7);
  Raw(c, m_a, {2}, 7);
  m_a.Update(0.016f);
  EXPECT_TRUE(log.events.empty());
  uint32_t size = 0;
  // Both packets were taken off the queue although no socket reported them, so they cannot pile up
  // on the channel.
  EXPECT_FALSE(m_a.client.Networking().IsP2PPacketAvailable(&size, 7));
}

TEST_F(P2PTest, AFailedSessionFailsConnectingSocketsAndDisconnectsTheOthers) {
  CP2PSocket* connecting = m_a.Open(m_b.Id(), 7);
  CP2PSocket* connected = m_a.Open(m_b.Id(), 9);
  // Set by hand, so that one failure for the same user meets a connecting and a connected socket.
  // The first reports a failed connection, the second a disconnection, and both end idle.
  connected->SetState(CP2PSocket::kConnected);
  SSocketLog one(*connecting), two(*connected);
  auto fail = std::make_shared<Steam::P2PSessionConnectFail>();
  fail->remote = m_b.Id();
  m_a.client.Post(Steam::kP2PSessionConnectFail, fail);
  m_a.Update(0.016f);
  EXPECT_EQ(one.events, (Events{{'c', 1}}));
  EXPECT_EQ(two.events, (Events{{'d', 0}}));
  EXPECT_EQ(connecting->GetState(), CP2PSocket::kIdle);
  EXPECT_EQ(connected->GetState(), CP2PSocket::kIdle);
}

TEST_F(P2PTest, RegisteringTheCallbacksAgainKeepsOneRegistration) {
  m_a.Packets().RegisterCallbacks();
  m_a.Packets().RegisterCallbacks();
  CP2PSocket* a = m_a.Open(m_b.Id(), 7);
  a->SetState(CP2PSocket::kConnected);
  SSocketLog log(*a);
  auto fail = std::make_shared<Steam::P2PSessionConnectFail>();
  fail->remote = m_b.Id();
  m_a.client.Post(Steam::kP2PSessionConnectFail, fail);
  m_a.Update(0.016f);
  // A single event shows that the repeated registration did not make one failure count twice.
  EXPECT_EQ(log.events, (Events{{'d', 0}}));
}

}  // namespace
