// Machines of one headless universe, each a main object over its own platform client, meeting in
// lobby-backed rooms; the room messages the bus carries are logged by packet id.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/network/CMainSteam.h"
#include "game/network/CMatchmakingSteam.h"
#include "game/network/CPeerMesh.h"
#include "game/network/CProfileManagerSteam.h"
#include "game/network/room/CRoomComm.h"
#include "game/network/room/CRoomSteam.h"
#include "platform/steam/SteamUniverse.h"

// What one room told its owner, in order: "opened 0", "closed 9", "added 1", "removed 2", ...
struct SRoomLog {
  // Listeners are added once the room exists, so an event raised inside the create or join call
  // itself is not in the log.
  void Watch(Network::CRoom& room) {
    using L = Network::CRoom;
    Hook(room, L::kListOpened, "opened", false);
    Hook(room, L::kListClosed, "closed", false);
    Hook(room, L::kListMigrationStarted, "migration-started", false);
    Hook(room, L::kListMigrationCompleted, "migration-completed", false);
    Hook(room, L::kListPlayerAdded, "added", true);
    Hook(room, L::kListPlayerRemoved, "removed", true);
    Hook(room, L::kListMatchCreated, "match-created", false);
    Hook(room, L::kListMatchStarted, "match-started", false);
    Hook(room, L::kListMatchEnding, "match-ending", false);
    Hook(room, L::kListMatchRemoved, "match-removed", false);
    room.GetListeners(L::kListUserPacket).Add(&SRoomLog::OnUser, this);
  }
  // The context pointer handed to a listener: it leads from a static function back to the log,
  // with the text to write and whether the argument is a player.
  struct SHook {
    SRoomLog* log;
    std::string name;
    bool player;
  };
  void Hook(Network::CRoom& room, Network::CRoom::EList list, const char* name, bool player) {
    // The listener is given the raw address, so each hook is allocated on its own; a vector of
    // plain SHook would move them as it grows.
    hooks.push_back(std::make_unique<SHook>(SHook{this, name, player}));
    room.GetListeners(list).Add(&SRoomLog::OnEvent, hooks.back().get());
  }
  static void OnEvent(void* self, void*, intptr_t argument) {
    auto* hook = static_cast<SHook*>(self);
    // The argument's meaning depends on the list: a CPlayer pointer for the two player lists, a
    // printed number for most others. Match events are logged by name alone, so "match-started"
    // has no number after it, while "migration-started" does not begin with "match" and gets one.
    if (hook->player) {
      auto* player = reinterpret_cast<Network::CPlayer*>(argument);
      hook->log->events.push_back(hook->name + " " + std::to_string(player->GetNumber()));
    } else if (hook->name.rfind("match", 0) == 0) {
      hook->log->events.push_back(hook->name);
    } else {
      hook->log->events.push_back(hook->name + " " + std::to_string(argument));
    }
  }
  static void OnUser(void* self, void*, intptr_t argument) {
    // The payload is copied byte for byte into a string, so the entry no longer depends on the
    // record.
    const auto* record = reinterpret_cast<const Network::UserPacketRecord*>(argument);
    static_cast<SRoomLog*>(self)->users.push_back(
        std::string(record->payload.begin(), record->payload.end()));
  }
  bool Has(const std::string& event) const {
    for (const std::string& e : events)
      if (e == event) return true;
    return false;
  }
  std::vector<std::unique_ptr<SHook>> hooks;
  std::vector<std::string> events;
  std::vector<std::string> users;
};

struct SMachine {
  explicit SMachine(Steam::CClient& c) : client(c), main(c) {
    Network::CSettings settings;
    settings.m_appId = 4242;
    main.Initialise(settings);
    Network::SSearchMode mode;
    mode.filters[0] = {true, 3};  // integer 0: greater or equal
    main.RegisterSearchMode(3, mode);
  }
  uint64_t Id() const { return client.GetSteamID(); }
  Network::CMatchmakingSteam& Matchmaking() {
    // The cast is unchecked and relies on the main object having made a CMatchmakingSteam.
    return static_cast<Network::CMatchmakingSteam&>(*main.GetMatchmaking());
  }
  Network::CProfile& Profile() { return *main.GetProfiles().GetPrimaryProfile(); }
  Network::CRoomSteam* Room() { return static_cast<Network::CRoomSteam*>(room.Get()); }
  int Create(uint32_t flags = Network::kRoomLobby, int slots = 4,
             Network::RoomData data = {3, {5, 0, 0, 0, 0}}) {
    Network::RoomCreateParams params;
    params.flags = flags;
    params.playerSlots = slots;
    params.data = data;
    const int code = Matchmaking().CreateTrackedRoom(Profile(), params, room);
    // The handle, not the code, decides about the log, so a room is watched whenever the handle is
    // set after the call.
    if (room) log.Watch(*room);
    return code;
  }
  int Join(const Network::RoomInfo& info) {
    const int code = Matchmaking().JoinTrackedRoom(Profile(), info, room);
    if (room) log.Watch(*room);
    return code;
  }
  // The room's players as "number/byte id/local".
  std::vector<std::string> Players() const {
    std::vector<std::string> out;
    if (!room) return out;
    for (const auto& p : room->GetPlayers())
      out.push_back(std::to_string(p->GetNumber()) + "/" + std::to_string(p->GetByteId()) +
                    (p->IsLocal() ? "/L" : ""));
    return out;
  }
  // Numbers and byte ids alone, the same on every machine.
  std::vector<std::pair<uint32_t, int>> List() const {
    std::vector<std::pair<uint32_t, int>> out;
    if (room)
      for (const auto& p : room->GetPlayers()) out.push_back({p->GetNumber(), p->GetByteId()});
    return out;
  }

  Steam::CClient& client;
  SRoomLog log;  // outlives the rooms, which report while they go
  Network::CMainSteam main;
  // Declared last and so released first, while main and the log still exist.
  Network::THandle<Network::CRoom> room;
};

struct SRoomMessage {
  uint64_t from;
  uint64_t to;
  double time;
  std::vector<uint8_t> bytes;
};

class RoomTest : public ::testing::Test {
 protected:
  RoomTest() {
    m_universe.SetRouteHook(
        [this](uint64_t from, uint64_t to, int channel, const uint8_t* data, uint32_t size) {
          // Empty messages are dropped here, which is what lets Ids read bytes[0] without a check.
          // The time stored is the fixture's, not the wall clock's.
          if (channel == 100 && size > 0)
            m_messages.push_back(SRoomMessage{from, to, m_time, std::vector<uint8_t>(data, data + size)});
        });
    Frame();
  }
  SMachine& Add(const char* name) {
    // Machines are held by pointer, so a reference returned earlier stays valid when the vector
    // grows.
    m_machines.push_back(std::make_unique<SMachine>(m_universe.AddClient(name)));
    // Only the new machine gets this first update, and the fixture's time stands still meanwhile.
    for (int i = 0; i < 1; ++i) m_machines.back()->main.Update(0.016f);
    return *m_machines.back();
  }
  void Frame(float seconds = 0.05f) {
    m_time += seconds;
    // The universe's time moves before the machines run, so what they send in this frame is logged
    // with the new time.
    m_universe.SetTime(m_time);
    for (auto& machine : m_machines) machine->main.Update(seconds);
  }
  void Frames(int count, float seconds = 0.05f) {
    for (int i = 0; i < count; ++i) Frame(seconds);
  }
  // Frames until the room of every machine given is connected (at most 3 s).
  bool Connect(std::initializer_list<SMachine*> machines) {
    for (int i = 0; i < 60; ++i) {
      bool all = true;
      // A missing room counts as not connected, and the machines must all be connected at the same
      // check.
      for (SMachine* m : machines) all = all && m->room && m->room->GetState() == Network::CRoom::kConnected;
      if (all) return true;
      Frame();
    }
    return false;
  }
  // The found rooms of a search by machine m (integer 0 at least `least`).
  std::vector<Network::RoomInfo> Search(SMachine& m, int least) {
    Network::RoomSearchParams params;
    params.searchMode = 3;
    // Create stores 5 as integer 0 by default, so a search for at least 4 finds that room and one
    // for at least 6 does not.
    params.search[0] = least;
    Network::THandle<Network::CRoomSearch> search;
    EXPECT_EQ(m.Matchmaking().SearchRooms(m.Profile(), params, search), 0);
    // The search may finish during later frames; five are allowed, 0.25 s.
    for (int i = 0; i < 5 && !search->IsFinished(); ++i) Frame();
    EXPECT_TRUE(search->IsFinished());
    // Returned by value, so the list outlives the local search handle.
    return search->GetResults();
  }
  // The ids of the first packet of each room message from one machine to another.
  std::vector<int> Ids(const SMachine& from, const SMachine& to) const {
    std::vector<int> out;
    for (const SRoomMessage& m : m_messages)
      if (m.from == from.Id() && m.to == to.Id()) out.push_back(m.bytes[0]);
    return out;
  }
  // Host and one joined client, both connected.
  void HostAndJoin(SMachine& a, SMachine& b, uint32_t flags = Network::kRoomLobby) {
    // A failed ASSERT leaves only this helper, and the calling test goes on unless it checks
    // HasFatalFailure itself.
    ASSERT_EQ(a.Create(flags), 0);
    ASSERT_TRUE(Connect({&a}));
    const auto found = Search(b, 4);
    ASSERT_EQ(found.size(), 1u);
    ASSERT_EQ(b.Join(found[0]), 0);
    ASSERT_TRUE(Connect({&a, &b}));
    // Four more frames, 0.2 s, for messages still under way when both report connected.
    Frames(4);
  }

  Steam::CUniverse m_universe{4242};
  std::vector<std::unique_ptr<SMachine>> m_machines;
  std::vector<SRoomMessage> m_messages;
  double m_time = 100.0;
};
