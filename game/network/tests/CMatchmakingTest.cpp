// Matchmaking over lobby-backed rooms: the one-open-room rule, the list rule that lets rooms go, the
// auto-join steps; and what the host does with introductions and requests that do not add up.
#include "code_shared/base/CBaseMemoryStreamOut.h"
#include "game/network/roompacket/Client.h"
#include "game/network/roompacket/Host.h"
#include "game/network/tests/RoomFixture.h"

namespace {

using Network::CMatchmaking;
using Network::CRoom;

// A profile like another, except for whether it may play online.
class COfflineProfile : public Network::CProfile {
 public:
  // Keeps a reference, so the wrapped profile must outlive this one. Index, sign-in, user id and
  // names are passed through, so the matchmaking sees the same user; the remaining answers are
  // fixed.
  explicit COfflineProfile(Network::CProfile& real) : m(real) {}
  int32_t GetLocalIndex() const override { return m.GetLocalIndex(); }
  bool IsSignedIn() override { return m.IsSignedIn(); }
  bool IsControllerConnected() override { return true; }
  bool IsGuest() override { return false; }
  bool HasPendingEvent() const override { return false; }
  bool IsRestricted() override { return false; }
  // The one answer the tests are after: lobby joins must be turned down because of it.
  bool CanPlayOnline() override { return false; }
  bool CanCommunicate() override { return true; }
  bool SetVisible(bool v) override { return v; }
  uint8_t* GetPlatformBlock() override { return nullptr; }
  uint64_t GetUserId() const override { return m.GetUserId(); }
  const std::wstring& GetName() const override { return m.GetName(); }
  const std::wstring& GetDisplayName() const override { return m.GetDisplayName(); }
  int32_t GetControllerIndex() const override { return 0; }
  bool CheckPrivilege(int32_t) override { return false; }
  bool CanUseContent() override { return true; }
  bool GetProperty(int32_t, Network::Statistic::CValue&) override { return false; }
  bool QueryContext(int32_t, int32_t) override { return false; }
  bool RaiseEvent() override { return false; }
  bool IsChatBlocked() override { return false; }
  bool QueryContextFor(int32_t, int32_t) override { return false; }
  void Update(float) override {}
  void SetControllerIndex(int32_t) override {}
  // Counting does nothing because these objects live on the stack; a handle letting go must not
  // delete them. In return, the object has to outlive whatever keeps a handle to it.
  void AddRef() override {}
  void Release() override {}

 private:
  Network::CProfile& m;
};

// Gives the packet in the form ParseRoomMessage takes. The bytes are copied out because the
// stream's buffer does not outlast this function, and the position after writing is their length.
std::vector<uint8_t> Bytes(const Network::RoomPacket::CBase& packet) {
  CBaseMemoryStreamOut out;
  packet.Write(out);
  return std::vector<uint8_t>(out.GetBuffer(), out.GetBuffer() + out.GetPosition());
}

using MatchmakingTest = RoomTest;

// Letting go of the handle frees the right to open a room at once, but the room stays tracked
// until a few frames have closed it and the listener has heard the reason.
TEST_F(MatchmakingTest, OneRoomAtATimeUntilTheFirstIsLetGo) {
  SMachine& a = Add("A");
  ASSERT_EQ(a.Create(), 0);
  Network::THandle<CRoom> second;
  Network::RoomCreateParams params;
  params.flags = Network::kRoomLobby;
  params.playerSlots = 2;
  EXPECT_EQ(a.Matchmaking().CreateTrackedRoom(a.Profile(), params, second), CMatchmaking::kAnotherRoom);
  EXPECT_FALSE(second);
  // Static because the listener keeps this pointer beyond the test body, where closing the second
  // room may still report; cleared because a repeated run would find the old entries.
  static std::vector<int> closed;
  closed.clear();
  a.Matchmaking().GetClosedListeners().Add(
      [](void* list, void*, intptr_t reason) {
        static_cast<std::vector<int>*>(list)->push_back(static_cast<int>(reason));
      },
      &closed);
  ASSERT_TRUE(Connect({&a}));
  a.room.Reset();  // let go while connected
  EXPECT_TRUE(a.Matchmaking().CanOpenRoom());
  Frames(3);
  EXPECT_EQ(closed, std::vector<int>{6});
  EXPECT_TRUE(a.Matchmaking().GetTrackedRooms().empty());
  EXPECT_TRUE(a.Matchmaking().GetClosedRooms().empty());
  EXPECT_EQ(a.Matchmaking().CreateTrackedRoom(a.Profile(), params, second), CMatchmaking::kDone);
  EXPECT_TRUE(m_universe.FindLobby(m_universe.GetLobbies().begin()->first) != nullptr);
}

// Shows refusals decided locally. The platform call counter must not move for a full room, so a
// caller can try stale search results without cost.
TEST_F(MatchmakingTest, UnusableRoomsAreRefusedBeforeThePlatformIsAsked) {
  SMachine& a = Add("A");
  SMachine& b = Add("B");
  ASSERT_EQ(a.Create(), 0);
  ASSERT_TRUE(Connect({&a}));
  auto found = Search(b, 4);
  ASSERT_EQ(found.size(), 1u);
  const int calls = b.Matchmaking().GetPlatformCalls();
  Network::RoomInfo full = found[0];
  full.freePlayerSlots = 0;
  Network::THandle<CRoom> room;
  EXPECT_EQ(b.Matchmaking().JoinTrackedRoom(b.Profile(), full, room), CMatchmaking::kUnusable);
  EXPECT_EQ(b.Matchmaking().GetPlatformCalls(), calls);
  ASSERT_EQ(b.Join(found[0]), 0);
  b.room.Reset();  // let go: the room is still tracked until it has closed
  Network::THandle<CRoom> again;
  // Without a handle B still tracks the room until it has closed, so joining the same room again
  // is unusable, not merely a second room.
  EXPECT_EQ(b.Matchmaking().JoinTrackedRoom(b.Profile(), found[0], again), CMatchmaking::kUnusable);
  COfflineProfile offline(b.Profile());
  EXPECT_EQ(b.Matchmaking().JoinRoom(offline, found[0], again), CMatchmaking::kNotOffered);
  Network::RoomCreateParams local;
  // The default parameters carry no kRoomLobby flag, so a profile barred from online play may
  // still create this room.
  EXPECT_EQ(b.Matchmaking().CreateRoom(offline, local, again), CMatchmaking::kDone);  // no lobby asked
}

// The request waits before its first try: after 0.1 seconds it is still waiting, after 0.25 it has
// acted. The steps of 0.3 used further down pass the wait in one go.
TEST_F(MatchmakingTest, AutoJoinSkipsUnusableCandidatesStopsAtTwoAndCreatesWhenNoneIsLeft) {
  SMachine& a = Add("A");
  SMachine& b = Add("B");
  ASSERT_EQ(a.Create(), 0);
  ASSERT_TRUE(Connect({&a}));
  auto found = Search(b, 4);
  ASSERT_EQ(found.size(), 1u);
  Network::RoomCreateParams params;
  params.flags = Network::kRoomLobby;
  params.playerSlots = 2;
  params.data = {3, {1, 0, 0, 0, 0}};

  // Candidates are tried from the back: a full one (1), then a good one.
  Network::THandle<Network::CAutoJoinRequest> join(
      new Network::CAutoJoinRequest(b.Matchmaking(), b.Profile(), params));
  Network::RoomInfo full = found[0];
  full.freePlayerSlots = 0;
  // The full room is at the back and is tried first; it fails as unusable and the next is taken.
  // Both are used up within one frame, which leaves the list empty and the good room joining.
  join->GetCandidates() = {found[0], full};
  join->Begin();
  // Putting the request on the manager's list is what lets Frame step it; the two requests below
  // are not listed and are stepped by hand.
  b.Matchmaking().GetAutoJoinRequests().emplace_back(join.Get());
  Frame(0.1f);
  EXPECT_EQ(join->GetState(), Network::CAutoJoinRequest::kWaiting);
  Frame(0.15f);
  EXPECT_EQ(join->GetState(), Network::CAutoJoinRequest::kJoining);
  EXPECT_TRUE(join->GetCandidates().empty());
  ASSERT_NE(join->GetRoom(), nullptr);
  EXPECT_EQ(join->GetRoom()->GetLobbyId(), found[0].lobbyId);

  // A profile that may not play online ends the request with 2 at the first candidate.
  COfflineProfile offline(a.Profile());
  Network::CAutoJoinRequest refused(a.Matchmaking(), offline, params);
  // A must give up its own room and have it closed, or the one-open-room rule would stop the
  // creation at the end of the test.
  a.room.Reset();
  Frames(3);
  // Two copies show where it stops: the first is taken off and refused, the request ends, and one
  // is left. Result 2 is final, unlike an unusable candidate, which only moves on to the next.
  refused.GetCandidates() = {found[0], found[0]};
  int told = -1;
  refused.GetListeners().Add(
      [](void* code, void*, intptr_t result) {
        *static_cast<int*>(code) = reinterpret_cast<const Network::CAutoJoinRequest::SResult*>(result)->code;
      },
      &told);
  refused.Begin();
  refused.Step(0.3f);
  EXPECT_EQ(refused.GetState(), Network::CAutoJoinRequest::kDone);
  EXPECT_EQ(told, 2);
  EXPECT_EQ(refused.GetCandidates().size(), 1u);
  EXPECT_EQ(refused.GetRoom(), nullptr);

  // No candidates: a room is created.
  Network::CAutoJoinRequest create(a.Matchmaking(), a.Profile(), params);
  create.Begin();
  create.Step(0.3f);
  EXPECT_EQ(create.GetState(), Network::CAutoJoinRequest::kCreating);
  ASSERT_NE(create.GetRoom(), nullptr);
  // The room still reads kCreating because no frame has run since the step to bring the platform's
  // answer.
  EXPECT_EQ(create.GetRoom()->GetState(), CRoom::kCreating);
}

// Covers two outcomes for a newcomer: a valid introduction to a full room is answered with a
// refusal, while a malformed one gets no answer and changes nothing.
TEST_F(MatchmakingTest, IntroductionsThatDoNotAddUpAreIgnoredAndAFullRoomSaysSo) {
  namespace C = Network::RoomPacket::Client;
  SMachine& a = Add("A");
  SMachine& b = Add("B");
  ASSERT_EQ(a.Create(Network::kRoomLobby, 1), 0);  // room for the host alone
  ASSERT_TRUE(Connect({&a}));
  Steam::SLobby* lobby = m_universe.FindLobby(a.room->GetLobbyId());
  // Raised behind the room's back from the one slot it was created with; otherwise the lobby
  // itself would turn B away and the host's own check would not be reached.
  lobby->limit = 2;  // the lobby lets B in; the room has no slot for it
  ASSERT_EQ(b.Join(Search(b, 4)[0]), 0);
  Frames(20);
  EXPECT_EQ(b.log.events, (std::vector<std::string>{"opened 1", "closed 3"}));
  bool noRoom = false;
  for (const SRoomMessage& m : m_messages)
    if (m.from == a.Id() && m.to == b.Id() && m.bytes == std::vector<uint8_t>{66, 1}) noRoom = true;
  EXPECT_TRUE(noRoom);

  // Repeated and out-of-range local indexes: the host answers nothing.
  SMachine& c = Add("C");
  // C never joined the lobby, so it is made a peer by hand. With the host able to send to it,
  // silence means that the introduction was ignored and not that C was unreachable.
  a.room->GetPeerMesh()->AddPeer(c.Id(), Network::CEndpointUserId(c.Id()));
  Frames(3);
  // Counted after the connecting frames, so that only messages sent from here on are searched for
  // an answer to C.
  const size_t before = m_messages.size();
  // The first list names local index 0 twice; the second uses 4, just past the valid range of 0 to
  // 3.
  for (const std::vector<uint8_t>& index : {std::vector<uint8_t>{0, 0}, std::vector<uint8_t>{4}}) {
    C::CInitialConnection hello;
    for (uint8_t i : index) hello.players.push_back({i, 0, 7, u"x"});
    hello.peers = {a.Id(), c.Id()};
    const std::vector<uint8_t> bytes = Bytes(hello);
    // Handed straight to the host's parser with C as the sender, so no client code can correct or
    // hold back the bad packet.
    a.room->GetActiveComm()->ParseRoomMessage(bytes.data(), static_cast<uint32_t>(bytes.size()), c.Id());
  }
  Frames(2);
  for (size_t i = before; i < m_messages.size(); ++i) EXPECT_NE(m_messages[i].to, c.Id());
  EXPECT_EQ(a.room->GetPlayers().size(), 1u);
}

// With eight slots the room itself is never full, so what is refused here is refused for the local
// index alone.
TEST_F(MatchmakingTest, TheHostRefusesAddedPlayersBeyondFourOrOnATakenIndexAndIgnoresOthersRequests) {
  namespace C = Network::RoomPacket::Client;
  SMachine& a = Add("A");
  SMachine& b = Add("B");
  a.Create(Network::kRoomLobby, 8);
  ASSERT_TRUE(Connect({&a}));
  ASSERT_EQ(b.Join(Search(b, 4)[0]), 0);
  ASSERT_TRUE(Connect({&a, &b}));
  Frames(3);
  // Speaks to the host in B's name. The host judges ownership by this sender id, which is why
  // requests about A's player can be tried from here.
  const auto ask = [&](const Network::RoomPacket::CBase& packet) {
    const std::vector<uint8_t> bytes = Bytes(packet);
    a.room->GetActiveComm()->ParseRoomMessage(bytes.data(), static_cast<uint32_t>(bytes.size()), b.Id());
  };
  ask(C::CAddPlayer(0, 9, u"again"));  // index 0 is B's player already
  for (uint8_t i = 1; i < 4; ++i) ask(C::CAddPlayer(i, 10 + i, u"more"));
  ask(C::CAddPlayer(7, 20, u"bad index"));
  ask(C::CSetReady(1, 1));      // A's player: not B's to mark
  ask(C::CRemovePlayer(1, 0));  // nor to remove
  Frames(3);
  // A's one player plus B's four: index 0 from joining and 1 to 3 added. Finding player 1 on the
  // next line also shows that B's removal request had no effect.
  EXPECT_EQ(a.room->GetPlayers().size(), 5u);
  EXPECT_FALSE(a.room->FindPlayer(1)->IsReady());
  int failed = 0;
  for (const SRoomMessage& m : m_messages)
    if (m.from == a.Id() && m.to == b.Id() && m.bytes[0] == 71) ++failed;
  // One refusal for the taken index 0 and one for index 7. The ready and remove requests for A's
  // player are dropped without such a message.
  EXPECT_EQ(failed, 2);
  EXPECT_EQ(a.List(), b.List());
  // The counterpart to the ignored request: player 2 is B's own, so the mark is accepted and
  // reaches both machines' lists.
  ask(C::CSetReady(2, 1));
  Frames(2);
  EXPECT_TRUE(a.room->FindPlayer(2)->IsReady());
  EXPECT_TRUE(b.room->FindPlayer(2)->IsReady());
}

}  // namespace
