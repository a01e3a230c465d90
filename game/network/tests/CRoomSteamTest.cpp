// Lobby-backed rooms between machines of one headless universe: made, found, joined, numbered, left.
#include "code_shared/base/CBaseMemoryStreamOut.h"
#include "game/network/roompacket/Client.h"
#include "game/network/roompacket/Host.h"
#include "game/network/tests/RoomFixture.h"

namespace {

using Network::CRoom;

// Two hosts publish rooms that differ only in their first integer, 5 against 3, and a search for
// at least 4 must return the first alone. The test also pins the text keys in which a room is
// stored, since the searching side reads them back into the same room data.
TEST_F(RoomTest, AHostPublishesItsRoomAndAFilteredSearchFindsIt) {
  SMachine& a = Add("A");
  SMachine& b = Add("B");
  SMachine& c = Add("C");
  ASSERT_EQ(a.Create(Network::kRoomLobby, 4, {3, {5, 0, 0, 0, 0}}), 0);
  ASSERT_EQ(c.Create(Network::kRoomLobby, 4, {3, {3, 0, 0, 0, 0}}), 0);
  ASSERT_TRUE(Connect({&a, &c}));
  const uint64_t lobby = a.room->GetLobbyId();
  Steam::CMatchmaking& lobbies = a.client.Matchmaking();
  const std::vector<std::pair<const char*, const char*>> data = {{"KEY_SEARCH_MODE", "3"},
                                                                 {"KEY_SEARCH_FLAGS", "1"},
                                                                 {"KEY_SEARCH_INTEGER_0", "5"},
                                                                 {"KEY_SEARCH_INTEGER_1", "0"},
                                                                 {"KEY_SEARCH_INTEGER_4", "0"}};
  // Numbers are published as decimal text, and integers left at zero are written as "0" too.
  for (const auto& [key, value] : data) EXPECT_EQ(lobbies.GetLobbyData(lobby, key), value) << key;
  EXPECT_EQ(lobbies.GetLobbyMemberLimit(lobby), 4);

  // The 4 becomes the lower bound for the first integer, while the mode has to match exactly. Room
  // A passes with 5 >= 4 and room C fails with 3.
  const auto found = Search(b, 4);
  const auto& filters = b.client.Matchmaking().GetLastFilters();
  ASSERT_EQ(filters.size(), 2u);
  EXPECT_EQ(filters[0].key, "KEY_SEARCH_MODE");
  EXPECT_EQ(filters[0].value, 3);
  EXPECT_EQ(filters[0].comparison, Steam::kCompareEqual);
  EXPECT_EQ(filters[1].key, "KEY_SEARCH_INTEGER_0");
  EXPECT_EQ(filters[1].value, 4);
  EXPECT_EQ(filters[1].comparison, Steam::kCompareEqualOrGreater);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].lobbyId, lobby);
  EXPECT_EQ(found[0].playerSlots, 4);
  // The host takes up one of the four slots itself, which leaves three.
  EXPECT_EQ(found[0].freePlayerSlots, 3);
  EXPECT_EQ(found[0].flags, 1u);
  EXPECT_EQ(found[0].data, (Network::RoomData{3, {5, 0, 0, 0, 0}}));
  ASSERT_TRUE(found[0].hostEndpoint);
  EXPECT_TRUE(found[0].hostEndpoint->Equals(Network::CEndpointUserId(a.Id())));
}

TEST_F(RoomTest, LobbyDataThatIsMissingOrNotDecimalReadsAsZeroAndZeroSlotsMakeAPrivateLobby) {
  SMachine& a = Add("A");
  SMachine& b = Add("B");
  ASSERT_EQ(a.Create(Network::kRoomLobby, 0), 0);
  ASSERT_TRUE(Connect({&a}));
  // The bound of -100 is low enough that the number filter is not what hides this room; its
  // private type does.
  EXPECT_EQ(m_universe.FindLobby(a.room->GetLobbyId())->type, Steam::kLobbyTypePrivate);
  EXPECT_TRUE(Search(b, -100).empty());
  for (const auto& [text, value] : std::vector<std::pair<std::string, int>>{
           {"", 0}, {"12", 12}, {"-7", -7}, {"1x", 0}, {"x", 0}, {"-", 0}, {"99999999999", 0}})
    EXPECT_EQ(Steam::LobbyNumber(text), value) << text;
  // A public lobby without flags and with a word for a number.
  Steam::SLobby& lobby = m_universe.NewLobby();
  // This lobby is filled in by hand, so no host has written its data. The flags key is absent and
  // one integer is a word; both read as zero, while the 9 passes the search for at least 4 and is
  // kept.
  lobby.owner = a.Id();
  lobby.type = Steam::kLobbyTypePublic;
  lobby.limit = 2;
  lobby.members = {a.Id()};
  lobby.data = {{"KEY_SEARCH_MODE", "3"}, {"KEY_SEARCH_INTEGER_0", "9"}, {"KEY_SEARCH_INTEGER_2", "many"}};
  const auto found = Search(b, 4);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].flags, 0u);
  EXPECT_EQ(found[0].data, (Network::RoomData{3, {9, 0, 0, 0, 0}}));
}

TEST_F(RoomTest, AJoinerIsAdmittedAndNumberedAndBothRoomsHoldTheSameList) {
  SMachine& a = Add("A");
  SMachine& b = Add("B");
  HostAndJoin(a, b);
  // Each machine sees exactly its own players as local.
  EXPECT_EQ(a.Players(), (std::vector<std::string>{"1/9/L", "2/10"}));
  // Each entry reads number, then byte id, then L for a local player. The host is 1/9 and the
  // first joiner 2/10 on both machines, so the lists differ only in the L.
  EXPECT_EQ(b.Players(), (std::vector<std::string>{"1/9", "2/10/L"}));
  EXPECT_EQ(a.room->GetLocalUserId(), a.Id());
  EXPECT_EQ(b.room->GetLocalUserId(), b.Id());
  EXPECT_TRUE(a.room->IsHost());
  EXPECT_FALSE(b.room->IsHost());
  EXPECT_EQ(b.room->GetHostPlayer()->GetNumber(), 1u);
  // The host answers the joiner with exactly these four messages in this order. The joiner sends a
  // single introduction, 128; a repeated one would appear as a second entry in the next check.
  EXPECT_EQ(Ids(a, b), (std::vector<int>{65, 64, 67, 68}));
  EXPECT_EQ(Ids(b, a), (std::vector<int>{128}));
  // The room reports itself opened before it reports players, and then adds them in the order of
  // their numbers.
  EXPECT_EQ(b.log.events, (std::vector<std::string>{"opened 0", "added 1", "added 2"}));
  EXPECT_EQ(a.log.events, (std::vector<std::string>{"opened 0", "added 1", "added 2"}));
  EXPECT_EQ(b.room->GetRoomData(), (Network::RoomData{3, {5, 0, 0, 0, 0}}));
  const Network::RoomInfo info = b.room->GetRoomInfo();
  EXPECT_EQ(info.freePlayerSlots, 2);
  ASSERT_TRUE(info.hostEndpoint);
  EXPECT_TRUE(info.hostEndpoint->Equals(Network::CEndpointUserId(a.Id())));
}

TEST_F(RoomTest, AThirdMachineReachesEveryMemberAndIsAdmitted) {
  SMachine& a = Add("A");
  SMachine& b = Add("B");
  SMachine& c = Add("C");
  HostAndJoin(a, b);
  const auto found = Search(c, 4);
  ASSERT_EQ(found.size(), 1u);
  ASSERT_EQ(c.Join(found[0]), 0);
  ASSERT_TRUE(Connect({&a, &b, &c}));
  // The joiner's own connection is not enough for the comparison below: these frames give the
  // host's news of player 3 time to reach B as well.
  Frames(4);
  EXPECT_EQ(c.Players(), (std::vector<std::string>{"1/9", "2/10", "3/11/L"}));
  EXPECT_EQ(a.List(), c.List());
  EXPECT_EQ(b.List(), c.List());
}

// Admission needs the joiner to reach the other members, not just the host. C loses its link to B
// on purpose, is told to wait, repeats its introduction, and gets in once the link is back.
TEST_F(RoomTest, AJoinerThatDoesNotReachEveryMemberIsToldToWaitAndIntroducesItselfAgain) {
  SMachine& a = Add("A");
  SMachine& b = Add("B");
  SMachine& c = Add("C");
  HostAndJoin(a, b);
  const auto found = Search(c, 4);
  ASSERT_EQ(c.Join(found[0]), 0);
  // Right after the join answer C drops B again: it reaches the host only.
  for (int i = 0; i < 5 && c.room->GetPeerMesh() == nullptr; ++i) Frame();
  // The mesh exists only once the join answer has been handled, so the loop above polls for it,
  // and removing a peer any earlier would go through a null pointer.
  ASSERT_NE(c.room->GetPeerMesh(), nullptr);
  c.room->GetPeerMesh()->RemovePeer(b.Id());
  // A frame lasts 0.05 s, so 30 frames are 1.5 s: enough to see a second introduction one second
  // after the first.
  Frames(30);
  std::vector<double> hellos;
  bool waited = false;
  // The first byte tells the messages apart: 128 from C is its introduction, and the two bytes 66,
  // 0 from A are the request to wait.
  for (const SRoomMessage& m : m_messages) {
    if (m.from == c.Id() && m.to == a.Id() && m.bytes[0] == 128) hellos.push_back(m.time);
    if (m.from == a.Id() && m.to == c.Id() && m.bytes == std::vector<uint8_t>{66, 0}) waited = true;
  }
  EXPECT_TRUE(waited);
  ASSERT_GE(hellos.size(), 2u);
  // Introductions are repeated one second apart; the tolerance of 0.11 s allows for two frames of
  // 0.05 s.
  EXPECT_NEAR(hellos[1] - hellos[0], 1.0, 0.11);
  EXPECT_EQ(c.room->GetState(), CRoom::kJoining);
  // Host packets before the verdict are not taken.
  {
    namespace H = Network::RoomPacket::Host;
    // All four packets go into one buffer and are parsed in a single call with the real host as
    // sender. Their origin and form are therefore right, and only the missing verdict keeps them
    // from adding a player, a match or a description.
    CBaseMemoryStreamOut out;
    Network::RoomPacket::PlayerRecord stray;
    stray.number = 40;
    stray.byteId = 40;
    stray.peerUserId = a.Id();
    H::CRoomData({1}, {}).Write(out);
    H::CAddPlayer(stray).Write(out);
    H::CCreateMatch(3, {}).Write(out);
    H::CMatchEnding(3).Write(out);
    c.room->GetActiveComm()->ParseRoomMessage(out.GetBuffer(), out.GetPosition(), a.Id());
    EXPECT_TRUE(c.room->GetPlayers().empty());
    EXPECT_EQ(c.room->GetCurrentMatch(), nullptr);
    EXPECT_TRUE(c.room->GetDescription().empty());
  }
  // Once C reaches B, the next introduction is taken.
  c.room->GetPeerMesh()->AddPeer(b.Id(), Network::CEndpointUserId(b.Id()));
  // No new Join is needed: the introduction that C keeps repeating is enough once the mesh reaches
  // B again.
  ASSERT_TRUE(Connect({&c}));
  EXPECT_EQ(c.Players().size(), 3u);
}

TEST_F(RoomTest, ALobbyMemberThatNeverAnswersBlocksNoJoiner) {
  SMachine& a = Add("A");
  SMachine& c = Add("C");
  ASSERT_EQ(a.Create(), 0);
  ASSERT_TRUE(Connect({&a}));
  const auto found = Search(c, 4);
  ASSERT_EQ(found.size(), 1u);
  // A member that enters the lobby and then answers nobody: no handshake, no introduction.
  Steam::CClient& silent = m_universe.AddClient("S");
  silent.Matchmaking().JoinLobby(found[0].lobbyId);
  silent.SetStopped(true);
  Frames(2);
  ASSERT_EQ(c.Join(found[0]), 0);
  // The joiner waits for the silent member at most its member wait, then is admitted well inside the give-up.
  for (int i = 0; i < 200 && !(c.room && c.room->GetState() == CRoom::kConnected); ++i) Frame();
  ASSERT_EQ(c.room->GetState(), CRoom::kConnected);
  // The lobby has three members but the room two players, because the silent one never introduced
  // itself and so got no number.
  EXPECT_EQ(c.Players().size(), 2u);
  EXPECT_EQ(a.List(), c.List());
  EXPECT_FALSE(c.log.Has("closed 1"));
  EXPECT_FALSE(c.room->GetPeerMesh()->IsConnected(silent.GetSteamID()));
  // The host sees it as a member not connected; the room goes on.
  EXPECT_FALSE(a.room->GetPeerMesh()->IsConnected(silent.GetSteamID()));
  EXPECT_TRUE(a.room->GetPeerMesh()->IsConnected(c.Id()));
  // Another 10 s with the silent member still in the lobby must not bring the joined room down.
  Frames(200);
  EXPECT_EQ(c.room->GetState(), CRoom::kConnected);
}

TEST_F(RoomTest, TheHostLeavingClosesTheRoomUnlessItMayMigrate) {
  SMachine& a = Add("A");
  SMachine& b = Add("B");
  SMachine& c = Add("C");
  HostAndJoin(a, b);
  ASSERT_EQ(c.Join(Search(c, 4)[0]), 0);
  ASSERT_TRUE(Connect({&c}));
  Frames(4);
  // The room was made without the migration flag, so its end is shared: the host that leaves
  // closes with 0, while both clients close with 9.
  a.Matchmaking().LeaveRoom(a.room);
  Frames(4);
  EXPECT_TRUE(a.log.Has("closed 0"));
  EXPECT_TRUE(b.log.Has("closed 9"));
  EXPECT_TRUE(c.log.Has("closed 9"));
  EXPECT_EQ(b.room->GetState(), CRoom::kClosed);
}

TEST_F(RoomTest, WithMigrationTheLobbysNewOwnerHostsAndNumbersFromAThousandOn) {
  SMachine& a = Add("A");
  SMachine& b = Add("B");
  SMachine& c = Add("C");
  // The migration flag is what lets the room outlive its host; without it the same departure
  // closes the clients' rooms with 9.
  HostAndJoin(a, b, Network::kRoomLobby | Network::kRoomMigration);
  ASSERT_EQ(c.Join(Search(c, 4)[0]), 0);
  ASSERT_TRUE(Connect({&c}));
  Frames(4);
  ASSERT_TRUE(b.room->RequestCreateMatch({1}) == false);  // only the host makes matches
  // One match is made and ended before the host leaves. That gives the match ids a known highest
  // value of 1 for the sums below and leaves no match running during the migration.
  ASSERT_TRUE(a.room->RequestCreateMatch({7}));
  Frames(4);
  a.room->GetCurrentMatch()->End(false);
  Frames(10);
  ASSERT_EQ(b.room->GetCurrentMatch(), nullptr);
  a.Matchmaking().LeaveRoom(a.room);
  Frames(10);
  EXPECT_TRUE(b.room->IsHost());
  EXPECT_FALSE(c.room->IsHost());
  EXPECT_EQ(b.room->GetState(), CRoom::kConnected);
  EXPECT_EQ(c.room->GetState(), CRoom::kConnected);
  EXPECT_TRUE(b.log.Has("migration-started 0"));
  EXPECT_TRUE(b.log.Has("migration-completed 0"));
  EXPECT_TRUE(c.log.Has("migration-completed 0"));
  EXPECT_TRUE(b.log.Has("removed 1"));
  EXPECT_EQ(b.List(), c.List());
  // Players keep their numbers through a migration, so the new host is still player 2 and number 1
  // stays empty.
  EXPECT_EQ(b.room->GetHostPlayer()->GetNumber(), 2u);
  const auto* host = b.room->GetHostComm();
  // The new host continues 1001 above the highest numbers it knows: player 3 gives 1004 and match
  // 1 gives 1002. The gap keeps its numbers clear of ones the old host may have given out shortly
  // before it left.
  EXPECT_EQ(host->GetNextPlayerNumber(), 3u + 1001u);
  EXPECT_EQ(host->GetNextMatchId(), 1u + 1001u);
  ASSERT_TRUE(b.room->RequestCreateMatch({8}));
  Frames(2);
  ASSERT_NE(c.room->GetCurrentMatch(), nullptr);
  // C receives the new host's first match with the id computed above, 1 + 1001.
  EXPECT_EQ(c.room->GetCurrentMatch()->GetId(), 1002u);
}

TEST_F(RoomTest, AClientThatLeavesIsRemovedAtTheHost) {
  SMachine& a = Add("A");
  SMachine& b = Add("B");
  HostAndJoin(a, b);
  b.Matchmaking().LeaveRoom(b.room);
  Frames(3);
  EXPECT_TRUE(b.log.Has("closed 0"));
  // A client's departure costs the host only that player; the room itself stays connected, unlike
  // when the host goes.
  EXPECT_TRUE(a.log.Has("removed 2"));
  EXPECT_EQ(a.Players(), (std::vector<std::string>{"1/9/L"}));
  EXPECT_EQ(a.room->GetState(), CRoom::kConnected);
}

// Follows a match through its whole life on two machines. It may run only after both have loaded
// it, so the host loads first and has to wait, and the message log then shows that loading,
// starting and reporting the start happen once each.
TEST_F(RoomTest, AMatchLoadsEverywhereStartsOnceAndEndsInOrder) {
  SMachine& a = Add("A");
  SMachine& b = Add("B");
  HostAndJoin(a, b);
  ASSERT_TRUE(a.room->RequestCreateMatch({1, 2, 3}));
  Frames(2);
  // These pointers are used only up to End; after that the rooms are asked again, because the
  // match is removed.
  Network::CMatch* ma = a.room->GetCurrentMatch();
  Network::CMatch* mb = b.room->GetCurrentMatch();
  ASSERT_NE(mb, nullptr);
  EXPECT_EQ(mb->GetId(), ma->GetId());
  EXPECT_EQ(mb->GetData(), (std::vector<uint8_t>{1, 2, 3}));
  ma->SetLoaded();
  Frames(3);
  // The host alone has loaded, so the match stays here until the client reports too.
  EXPECT_EQ(ma->GetState(), Network::CMatch::kLoaded);
  // A started report for another match changes nothing at the host.
  CBaseMemoryStreamOut out;
  // The id is 5 above the real one, and the packet is handed straight to the host as if B had sent
  // it.
  Network::RoomPacket::Client::CStartedMatch(ma->GetId() + 5).Write(out);
  a.room->GetActiveComm()->ParseRoomMessage(out.GetBuffer(), out.GetPosition(), b.Id());
  Frames(2);
  EXPECT_EQ(ma->GetState(), Network::CMatch::kLoaded);
  // Remembers the end of the log, so that only the traffic set off by B's loading is compared.
  const size_t before = m_messages.size();
  mb->SetLoaded();
  Frames(3);
  EXPECT_EQ(ma->GetState(), Network::CMatch::kRunning);
  EXPECT_EQ(mb->GetState(), Network::CMatch::kRunning);
  std::vector<int> after;
  for (size_t i = before; i < m_messages.size(); ++i) after.push_back(m_messages[i].bytes[0]);
  // B reports that it has loaded, the host orders the start, and B reports that it has started. A
  // second copy of any of these would make the list longer.
  EXPECT_EQ(after, (std::vector<int>{133, 74, 134}));
  ma->End(false);
  Frames(4);
  EXPECT_EQ(a.room->GetCurrentMatch(), nullptr);
  EXPECT_EQ(b.room->GetCurrentMatch(), nullptr);
  EXPECT_EQ(Ids(a, b).back(), 75);
  for (SMachine* m : {&a, &b}) {
    std::vector<std::string> match;
    // The log also holds room and player events, so only entries that begin with "match" are kept
    // before the order is compared.
    for (const std::string& e : m->log.events)
      if (e.rfind("match", 0) == 0) match.push_back(e);
    EXPECT_EQ(match,
              (std::vector<std::string>{"match-created", "match-started", "match-ending", "match-removed"}));
  }
}

TEST_F(RoomTest, AClosingHostEndsItsMatchWithoutWaitingForTheClients) {
  SMachine& a = Add("A");
  SMachine& b = Add("B");
  HostAndJoin(a, b);
  ASSERT_TRUE(a.room->RequestCreateMatch({}));
  Frames(2);
  b.room->GetCurrentMatch()->SetLoaded();
  Frames(2);
  b.client.SetStopped(true);  // B hears nothing more
  a.room->GetCurrentMatch()->End(false);
  Frames(3);
  ASSERT_NE(a.room->GetCurrentMatch(), nullptr);  // waits for B's report
  // With B stopped its report cannot come, so the match would stay current. Closing the room lifts
  // that wait, and the match is removed within two frames.
  a.room->GetHostComm()->OnRoomClosing();
  Frames(2);
  EXPECT_EQ(a.room->GetCurrentMatch(), nullptr);
  EXPECT_TRUE(a.log.Has("match-removed"));
}

TEST_F(RoomTest, AClientWithoutAVerdictOrWithoutItsHostFailsAfterElevenSeconds) {
  SMachine& a = Add("A");
  SMachine& b = Add("B");
  ASSERT_EQ(a.Create(), 0);
  ASSERT_TRUE(Connect({&a}));
  const auto found = Search(b, 4);
  // The host is stopped only after the search, so B still finds the lobby and enters it but never
  // gets a verdict.
  a.client.SetStopped(true);
  ASSERT_EQ(b.Join(found[0]), 0);
  Frames(200);  // 10 s
  EXPECT_EQ(b.room->GetState(), CRoom::kJoining);
  // 200 frames were 10 s, still inside the limit of eleven; 30 more make 11.5 s and pass it.
  Frames(30);
  // A failed join is reported as an opening with reason 1 followed by a closing with 1, with no
  // player added in between.
  EXPECT_EQ(b.log.events, (std::vector<std::string>{"opened 1", "closed 1"}));
}

TEST_F(RoomTest, AClientWhoseHostLeftTheMeshFailsAfterElevenSeconds) {
  SMachine& c = Add("C");
  SMachine& d = Add("D");
  HostAndJoin(c, d);
  // D loses the host from its own mesh while already connected. The same eleven seconds apply: 10
  // s leave the room connected, and 11.5 s close it.
  d.room->GetPeerMesh()->RemovePeer(c.Id());
  Frames(200);
  EXPECT_EQ(d.room->GetState(), CRoom::kConnected);
  Frames(30);
  EXPECT_TRUE(d.log.Has("closed 1"));
}

// Separates two kinds of unexpected host packet: one that repeats what the client already has is
// ignored, while one that contradicts its state closes the room with 4.
TEST_F(RoomTest, HostPacketsOutOfStepAreIgnoredOrFailTheRoomWithFour) {
  namespace H = Network::RoomPacket::Host;
  SMachine& a = Add("A");
  SMachine& b = Add("B");
  HostAndJoin(a, b);
  ASSERT_TRUE(a.room->RequestCreateMatch({4}));
  Frames(2);
  Network::CMatch* mb = b.room->GetCurrentMatch();
  ASSERT_NE(mb, nullptr);
  // Only B loads. The host therefore does not start the match by itself, and B waits in the state
  // in which a proper start would be taken.
  mb->SetLoaded();
  // Writes a packet and hands it directly to B's protocol object with A as its sender, so B takes
  // it as the host's word.
  const auto send = [&](const Network::RoomPacket::CBase& packet) {
    CBaseMemoryStreamOut out;
    packet.Write(out);
    b.room->GetActiveComm()->ParseRoomMessage(out.GetBuffer(), out.GetPosition(), a.Id());
  };
  // The match is recognised by its id alone: the data differs, 9 against 4, and still neither the
  // match nor its loaded state changes.
  send(H::CCreateMatch(mb->GetId(), {9}));  // the match it has: nothing changes
  EXPECT_EQ(b.room->GetCurrentMatch(), mb);
  EXPECT_EQ(mb->GetState(), Network::CMatch::kLoaded);
  const size_t before = m_messages.size();
  // A start for an id that is not the current match cannot be repeated news, so it is treated as a
  // failure.
  send(H::CStartMatch(mb->GetId() + 1));
  // The room fails (its match ends with it) and nothing is started or reported started.
  EXPECT_NE(mb->GetState(), Network::CMatch::kRunning);
  EXPECT_FALSE(b.log.Has("match-started"));
  Frames(1);
  // 134 is the report that a match has started; none may go out for the start that was refused.
  for (size_t i = before; i < m_messages.size(); ++i) EXPECT_NE(m_messages[i].bytes[0], 134);
  Frames(2);
  EXPECT_TRUE(b.log.Has("closed 4"));
}

}  // namespace
