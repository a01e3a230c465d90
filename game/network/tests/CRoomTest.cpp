// One room on its own, driven through the calls its protocol objects and the peer mesh make.
#include <gtest/gtest.h>

#include "game/network/CMainSteam.h"
#include "game/network/CPeerMesh.h"
#include "game/network/room/CRoom.h"
#include "game/network/tests/RoomFixture.h"
#include "platform/steam/SteamUniverse.h"

namespace {

using Network::CMatch;
using Network::CPlayer;
using Network::CRoom;
using Network::PlayerRecord;

constexpr uint64_t kLocal = 500;
constexpr uint64_t kOther = 600;

// A room without a network behind it: it is its own host, has no lobby and no peer mesh, and its
// hooks do nothing. It opens up the protected state, slot and migration calls for the tests and
// records each close request.
class CTestRoom : public CRoom {
 public:
  explicit CTestRoom(Network::CMain& main) : CRoom(main, nullptr) {}
  bool SetRoomData(const Network::RoomData& data) override {
    m_data = data;
    return true;
  }
  const Network::RoomData& GetRoomData() const override { return m_data; }
  bool IsHost() override { return true; }
  uint64_t GetLobbyId() const override { return 0; }
  // Closing takes two steps: Close only begins it, and the next update finishes it with the
  // remembered reason.
  void Update(float) override {
    if (GetState() == kClosing) FinishClose(closeReason);
  }
  std::unique_ptr<Network::CPeerMesh> CreatePeerMesh(const std::vector<Network::SChannelEntry>&) override {
    return nullptr;
  }
  int OnPlayerAddedHook(CPlayer*) override { return 0; }
  int OnPlayerRemovedHook(CPlayer*) override { return 0; }
  // Each request is recorded, but only the first one takes effect, because later ones find the
  // room closing or closed. The tests therefore look at closes.front() for the reason that
  // counted.
  void Close(int reason) override {
    closes.push_back(reason);
    if (GetState() == kClosing || GetState() == kClosed) return;
    closeReason = reason;
    BeginClose();
  }
  void ReservedHook() override {}
  void OnMatchStoppedHook(CMatch*) override {}
  bool HoldsMatchEnding() override { return false; }
  int32_t GetPlayerMetric(uint64_t) override { return 0; }
  uint64_t GetLocalUserId() override { return kLocal; }
  uint64_t GetHostUserId() override { return kLocal; }
  void StoreRoomData(const Network::RoomData& data) override { m_data = data; }

  void Enter(int state) { SetState(state); }
  void Slots(int players) { SetSlots(players, 0); }
  void Migrate() { BeginHostMigration(1, 2); }

  std::vector<int> closes;
  int closeReason = 0;
  Network::RoomData m_data;
};

PlayerRecord Record(uint32_t number, uint8_t byteId, uint64_t peer, uint8_t index) {
  PlayerRecord r;
  r.number = number;
  r.byteId = byteId;
  r.peerUserId = peer;
  r.localIndex = index;
  return r;
}

// Builds the layout that rooms expect: sender byte id, number of targets, the targets' byte ids,
// then the payload. UserPacket(10, {9}, "one") gives 10, 1, 9 and the three letters. The count is
// a single byte, so at most 255 targets fit.
std::vector<uint8_t> UserPacket(uint8_t sender, std::vector<uint8_t> targets, const std::string& payload) {
  std::vector<uint8_t> bytes{sender, static_cast<uint8_t>(targets.size())};
  bytes.insert(bytes.end(), targets.begin(), targets.end());
  bytes.insert(bytes.end(), payload.begin(), payload.end());
  return bytes;
}

// Gives each test a room with two players: number 1 with byte id 9 is local, and number 2 with
// byte id 10 belongs to the other peer.
class CRoomTest : public ::testing::Test {
 protected:
  CRoomTest() : m_client(m_universe.AddClient("A")), m_main(m_client) {
    Network::CSettings settings;
    settings.m_appId = 4242;
    m_main.Initialise(settings);
    // Channel 0 plain, channel 1 match-bound; the room takes 2.
    m_main.SetChannels({{0, 1}, {8, 1}});
    // The channels have to be set before this line, because the room picks its own channel from
    // them while it is constructed.
    m_room.Reset(new CTestRoom(m_main));
    m_log.Watch(*m_room);
    Room().Slots(8);
    Room().AddPlayer(Record(1, 9, kLocal, 0));
    Room().AddPlayer(Record(2, 10, kOther, 0));
    // Drops the events of the two players added here, so that a test sees only what it causes
    // itself.
    m_log.events.clear();
  }
  ~CRoomTest() override {
    // As matchmaking would: the room finishes closing before it is let go.
    Room().Close(6);
    // Close has only begun the closing; this update finishes it before the handle is released.
    Room().UpdateRoom(0.0f);
    m_room.Reset();
  }
  CTestRoom& Room() { return static_cast<CTestRoom&>(*m_room); }
  void Receive(uint64_t sender, uint8_t channel, const std::vector<uint8_t>& bytes) {
    Room().OnPeerPacket(sender, channel, bytes.data(), static_cast<uint32_t>(bytes.size()));
  }

  // The order of these members matters. The client comes from the universe and the main object
  // takes the client, so they are built in that order; the room comes last and is destroyed first,
  // while its log and main object still exist.
  Steam::CUniverse m_universe{4242};
  Steam::CClient& m_client;
  SRoomLog m_log;
  Network::CMainSteam m_main;
  Network::THandle<CRoom> m_room;
};

TEST_F(CRoomTest, TheProtocolTakesTheFirstFreeChannelAndNoneWhenAllAreTaken) {
  // Channels 0 and 1 are in use, so the room adds its own as number 2.
  EXPECT_EQ(Room().GetRoomChannel(), 2);
  EXPECT_EQ(Room().GetChannelTable()[2].flags, 3);
  EXPECT_EQ(Room().GetChannelTable()[2].inUse, 1);
  m_main.SetChannels({{0, 1}, {0, 0}});
  // Entry 1 is present but not in use, so it is taken instead of a new one being added.
  EXPECT_EQ(CTestRoom(m_main).GetRoomChannel(), 1);
  // With 255 entries in use the table does not grow any further, and the room is left without a
  // channel.
  m_main.SetChannels(std::vector<Network::SChannelEntry>(255, {0, 1}));
  CTestRoom full(m_main);
  EXPECT_EQ(full.GetRoomChannel(), CRoom::kNoChannel);
  EXPECT_EQ(full.GetChannelTable().size(), 255u);
}

TEST_F(CRoomTest, RecordsThatMatchChangeNothingAndClashingOnesReplaceThePlayer) {
  PlayerRecord same = Record(2, 10, kOther, 0);
  same.name = u"renamed";  // names are not compared
  Room().AddPlayer(same);
  EXPECT_TRUE(m_log.events.empty());
  // The number matches but the byte id is 11 instead of 10, so the old player is removed and a new
  // one added, which listeners see as two events.
  Room().AddPlayer(Record(2, 11, kOther, 0));
  EXPECT_EQ(m_log.events, (std::vector<std::string>{"removed 2", "added 2"}));
  ASSERT_EQ(Room().GetPlayers().size(), 2u);
  EXPECT_EQ(Room().GetPlayers()[1]->GetByteId(), 11);
  EXPECT_EQ(Room().GetPlayers()[1]->GetIndex(), 1);
  EXPECT_EQ(Room().GetHighestPlayerNumber(), 2u);
  EXPECT_EQ(Room().GetLastByteId(), 11);
}

TEST_F(CRoomTest, RemovingTheLastLocalPlayerClosesWithItsReason) {
  // This reference keeps the player alive after its removal, so that its cleared index and room
  // can still be read below.
  Network::TRef<CPlayer> kept(Room().GetPlayers()[0].Get());
  // Removing the remote player leaves a local one, so the room stays open.
  Room().RemovePlayer(2, 1);
  EXPECT_TRUE(Room().closes.empty());
  Room().RemovePlayer(77, 1);  // unknown: nothing
  Room().RemovePlayer(1, 3);
  EXPECT_EQ(Room().closes.front(), 3);
  EXPECT_EQ(kept->GetIndex(), -1);  // let go by its room
  EXPECT_EQ(kept->GetRoom(), nullptr);
}

TEST_F(CRoomTest, ARemovalReasonRoomsDoNotKnowClosesAsAGeneralFailure) {
  // 38 is not among the reasons a room knows, so it closes with 1 instead of passing the number
  // on.
  Room().RemovePlayer(1, 38);
  EXPECT_EQ(Room().closes.front(), 1);
}

TEST_F(CRoomTest, AFullListWithoutTheHostPlayerClosesARoomThatHasPlayers) {
  // The second argument is the host player's number; 44 is not in the list, and that closes the
  // room.
  Room().SetPlayerList({Record(1, 9, kLocal, 0), Record(2, 10, kOther, 0)}, 44);
  EXPECT_EQ(Room().closes.front(), 1);
}

TEST_F(CRoomTest, UserPacketsWaitWhileJoiningAndArriveInOrder) {
  Room().Enter(CRoom::kJoining);
  Receive(kOther, 0, UserPacket(10, {9}, "one"));
  Receive(kOther, 0, UserPacket(10, {9}, "two"));
  Room().UpdateRoom(0.016f);
  EXPECT_TRUE(m_log.users.empty());
  Room().Enter(CRoom::kConnected);
  // Being connected is not enough for the waiting packets; the next update hands them over, oldest
  // first.
  Room().UpdateRoom(0.016f);
  EXPECT_EQ(m_log.users, (std::vector<std::string>{"one", "two"}));
}

TEST_F(CRoomTest, MatchBoundPacketsWaitForTheStartAndAreDroppedWithoutAMatch) {
  Room().Enter(CRoom::kConnected);
  // Without a match the packet is dropped on arrival, so it does not turn up later when a match
  // runs.
  Receive(kOther, 1, UserPacket(10, {}, "lost"));
  Room().CreateMatch(1, {});
  Receive(kOther, 1, UserPacket(10, {}, "early"));  // created, not loaded: dropped
  Room().GetCurrentMatch()->SetState(CMatch::kLoaded);
  Receive(kOther, 1, UserPacket(10, {}, "held"));
  // This one is on the plain channel and overtakes the held packet, which arrived before it but
  // has to wait for the start.
  Receive(kOther, 0, UserPacket(10, {}, "plain"));
  Room().UpdateRoom(0.016f);
  EXPECT_EQ(m_log.users, std::vector<std::string>{"plain"});
  Room().StartMatch(1);
  Room().UpdateRoom(0.016f);
  EXPECT_EQ(m_log.users, (std::vector<std::string>{"plain", "held"}));
}

TEST_F(CRoomTest, UserPacketsThatLieAboutTheirSenderOrLengthOrChannelAreDropped) {
  Room().Enter(CRoom::kConnected);
  // The packet comes from the other peer but names a byte id that belongs to the local user; the
  // sender byte must fit the peer it came from.
  Receive(kOther, 0, UserPacket(9, {}, "forged"));  // byte id 9 is the local player
  Receive(kOther, 0, UserPacket(200, {}, "nobody"));
  Receive(kOther, 0, {10, 5, 9});  // five targets announced, one there
  Receive(kOther, 7, UserPacket(10, {}, "no channel"));
  Receive(kOther, 0, {10});
  // An unknown target, 77, does not spoil a packet whose sender and length are right. No update
  // follows, so a connected room hands such a packet over at once.
  Receive(kOther, 0, UserPacket(10, {9, 77}, "fine"));
  EXPECT_EQ(m_log.users, std::vector<std::string>{"fine"});
}

TEST_F(CRoomTest, AQueueOverHalfAMebibyteClosesTheRoom) {
  Room().Enter(CRoom::kJoining);
  // Each packet is 60,002 bytes with its two leading bytes. Eight make 480,016, below the limit of
  // 524,288; a ninth would make 540,018.
  const std::vector<uint8_t> big = UserPacket(10, {}, std::string(60000, 'x'));
  for (int i = 0; i < 8; ++i) Receive(kOther, 0, big);
  Room().UpdateRoom(0.016f);
  EXPECT_TRUE(Room().closes.empty());
  EXPECT_LE(Room().GetQueuedBytes(), CRoom::kMaxQueuedBytes);
  // The excess is not stored, so the queue stays within its limit even under a flood, and the room
  // closes by the next update.
  for (int i = 0; i < 100; ++i) Receive(kOther, 0, big);
  EXPECT_LE(Room().GetQueuedBytes(), CRoom::kMaxQueuedBytes);  // held no further
  Room().UpdateRoom(0.016f);
  EXPECT_EQ(Room().closes.front(), 1);
}

TEST_F(CRoomTest, MatchesFollowTheRoomsPlayersAndOnlyTheCurrentOneReachesTheProtocol) {
  Room().CreateMatch(5, {1});
  // The handle keeps the first match alive after the second one has replaced it as the current
  // match.
  Network::THandle<CMatch> first = Room().GetMatch();
  std::vector<int> joined;
  first->GetPlayerJoinedListeners().Add(
      [](void* list, void*, intptr_t p) {
        static_cast<std::vector<int>*>(list)->push_back(
            static_cast<int>(reinterpret_cast<CPlayer*>(p)->GetNumber()));
      },
      &joined);
  Room().AddPlayer(Record(3, 11, kOther, 1));
  EXPECT_EQ(joined, std::vector<int>{3});
  EXPECT_TRUE(m_log.Has("added 3"));
  Room().CreateMatch(6, {2});
  EXPECT_EQ(Room().GetHighestMatchId(), 6u);
  // The old match is no longer current: loading it tells nobody.
  EXPECT_EQ(Room().OnMatchLoaded(first.Get()), 1);
  // The replaced match still changes its own state, although the room no longer passes that on to
  // the protocol.
  first->SetLoaded();
  EXPECT_EQ(first->GetState(), CMatch::kLoaded);
}

TEST_F(CRoomTest, TwoMigrationsBeforeACompletionRaiseTwoStartsAndOneCompletion) {
  Room().Migrate();
  Room().Migrate();
  Room().OnMigrationComplete();
  // The first completion settled both starts, so this one has nothing left to complete and raises
  // no event.
  Room().OnMigrationComplete();
  EXPECT_EQ(m_log.events, (std::vector<std::string>{"migration-started 0", "migration-started 0",
                                                    "migration-completed 0"}));
  // The count follows the migrations begun, not the completions.
  EXPECT_EQ(Room().GetMigrationCount(), 2);
}

TEST_F(CRoomTest, ReadyMarksAndTheHostPlayerFollowTheNumbers) {
  Room().SetPlayerReady(2, true);
  // No player has number 99, so this changes nothing.
  Room().SetPlayerReady(99, true);
  EXPECT_TRUE(Room().FindPlayer(2)->IsReady());
  Room().SetHostPlayer(2);
  EXPECT_EQ(Room().GetHostPlayer()->GetNumber(), 2u);
  Room().SetHostPlayer(1);
  // Only one player carries the host mark; naming another takes it from the previous one.
  EXPECT_FALSE(Room().FindPlayer(2)->IsHostPlayer());
  std::vector<bool> bits;
  Room().Slots(3);
  // Three slots less two players leave one. The first record gets it and the second does not, and
  // the call as a whole fails because not every record fitted.
  EXPECT_FALSE(Room().ReservePlayers({Record(4, 1, 7, 0), Record(5, 2, 7, 1)}, bits));
  EXPECT_EQ(bits, (std::vector<bool>{true, false}));
  Room().CreateMatch(1, {});
  // While a match exists the room takes no reservations: the record that was accepted a moment ago
  // is now turned down.
  EXPECT_FALSE(Room().ReservePlayers({Record(4, 1, 7, 0)}, bits));
  EXPECT_EQ(bits, std::vector<bool>{false});
}

}  // namespace
