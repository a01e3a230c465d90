// A room's update on the host: 16 players on 4 machines of a headless universe, a running match, and 64
// user packets (32 on a plain channel, 32 match-bound) arriving before each update. Goal: at most 0.2 ms
// (1.2 % of a 60 Hz frame); "budget" is the share of it one update takes.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "game/network/CMainSteam.h"
#include "game/network/CMatchmakingSteam.h"
#include "game/network/CProfileManagerSteam.h"
#include "game/network/room/CRoomSteam.h"
#include "platform/steam/SteamUniverse.h"

namespace {

// Fills a room from four machines, starts its match, then times the host room's packet intake and
// update. The machines share one universe clock, which the frames lambda moves, and each setup
// request gets some rounds of updates before a later step relies on its result. The timed loop
// calls the host's room directly, so the clock and the other three machines stand still meanwhile.
// A listener counts the delivered packets, and a count other than 64 per iteration turns the run
// into an error.
constexpr double kRoomBenchBudgetSeconds = 0.2e-3;

// The client belongs to the universe, which must outlive this. The room handle is declared after
// main, so it is destroyed first.
struct SMachine {
  explicit SMachine(Steam::CClient& c) : client(c), main(c) {
    Network::CSettings settings;
    settings.m_appId = 1;
    main.Initialise(settings);
    main.SetChannels({{0, 1}, {8, 1}});
    main.RegisterSearchMode(1, Network::SSearchMode{});
    main.Update(0.016f);
  }
  Network::CProfile& Profile(uint32_t i) { return *main.GetProfiles().GetProfile(i); }
  Steam::CClient& client;
  Network::CMainSteam main;
  Network::THandle<Network::CRoom> room;
};

void BM_RoomUpdate(benchmark::State& state) {
  Steam::CUniverse universe(1);
  std::vector<std::unique_ptr<SMachine>> machines;
  for (int i = 0; i < 4; ++i) machines.push_back(std::make_unique<SMachine>(universe.AddClient("m")));
  const auto frames = [&](int n) {
    for (int f = 0; f < n; ++f) {
      // The clock moves once per round, before the updates, so all four machines see the same
      // time; frames(10) covers 0.2 s.
      universe.SetTime(universe.GetTime() + 0.02);
      for (auto& m : machines) m->main.Update(0.02f);
    }
  };
  SMachine& host = *machines[0];
  Network::RoomCreateParams params;
  params.flags = Network::kRoomLobby;
  params.playerSlots = 16;
  params.data.searchMode = 1;
  host.main.GetMatchmaking()->CreateTrackedRoom(host.Profile(0), params, host.room);
  frames(3);
  for (size_t i = 1; i < machines.size(); ++i) {
    Network::RoomInfo info = host.room->GetRoomInfo();
    machines[i]->main.GetMatchmaking()->JoinTrackedRoom(machines[i]->Profile(0), info, machines[i]->room);
    frames(10);
  }
  // Profile 0 of each machine is already in by creating or joining, so three more each make 4 x 4
  // = 16, exactly playerSlots.
  for (auto& m : machines)
    for (uint32_t p = 1; p < 4; ++p) m->room->AddLocalPlayer(m->Profile(p));
  frames(10);
  host.room->RequestCreateMatch({1});
  frames(3);
  for (auto& m : machines) m->room->GetCurrentMatch()->SetLoaded();
  frames(5);
  Network::CRoom& room = *host.room;
  if (room.GetPlayers().size() != 16 || room.GetCurrentMatch() == nullptr ||
      room.GetCurrentMatch()->GetState() != Network::CMatch::kRunning) {
    state.SkipWithError("the room did not fill or its match did not start");
    return;
  }
  const Network::CPlayer& sender = *room.GetPlayers()[5];
  // The 2 is followed by two player ids; with 200 filler bytes the packet is 204 bytes long.
  std::vector<uint8_t> packet{sender.GetByteId(), 2, room.GetPlayers()[0]->GetByteId(),
                              room.GetPlayers()[1]->GetByteId()};
  packet.resize(packet.size() + 200, 0x33);
  size_t delivered = 0;
  room.GetListeners(Network::CRoom::kListUserPacket)
      .Add([](void* count, void*, intptr_t) { ++*static_cast<size_t*>(count); }, &delivered);
  for (auto _ : state) {
    for (int i = 0; i < 64; ++i)
      room.OnPeerPacket(sender.GetPeerUserId(), static_cast<uint8_t>(i & 1), packet.data(),
                        static_cast<uint32_t>(packet.size()));
    room.UpdateRoom(1.0f / 60.0f);
  }
  if (delivered != static_cast<size_t>(state.iterations()) * 64)
    state.SkipWithError("user packets were lost");
  // Inverting the rate gives time / (iterations x 0.2 ms): an update of 0.05 ms shows as 0.25, and
  // anything above 1 misses the goal.
  state.counters["budget"] = benchmark::Counter(double(state.iterations()) * kRoomBenchBudgetSeconds,
                                                benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RoomUpdate)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
