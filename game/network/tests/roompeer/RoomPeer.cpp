// A machine of a room over the real face, for two terminals or a test script: "--host" makes a room and
// answers its clients; "--join" finds the room, joins it, exchanges user packets ("--match": and plays a
// match; "--leave": then leaves). One line per room event, each with the frame it happened in.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "game/network/CMainSteam.h"
#include "game/network/CMatchmakingSteam.h"
#include "game/network/CProfileManagerSteam.h"
#include "game/network/room/CRoomSteam.h"
#include "platform/steam/SteamClient.h"
#include "platform/steam/SteamLobbyLoopback.h"
#include "platform/steam/SteamUniverse.h"

namespace {

using Network::CMatch;
using Network::CPlayer;
using Network::CRoom;

constexpr uint8_t kUserChannel = 0;

struct SOptions {
  bool host = false;
  bool match = false;
  bool leave = false;
  uint16_t base = Steam::kDefaultLoopbackPort;
  double seconds = 30.0;
};

// Runs one machine in one role, once. Run builds the client, transport and main object, then
// alternates a step of the role with a frame until a step returns an exit code; -1 means go on.
// Room events print, set flags or send a short text, and the steps act on the flags outside the
// callbacks.
class CRoomPeer {
 public:
  explicit CRoomPeer(const SOptions& options) : m_options(options) {}

  // Returns 0 for a normal end, 1 for a failed create or join or a guest's timeout, 2 when no port
  // opens.
  int Run() {
    if (!m_transport.Open(m_options.base)) {
      std::printf("no free port from %u\n", m_options.base);
      return 2;
    }
    Steam::CClient& client = m_universe.AddClient(m_options.host ? "host" : "guest");
    m_client = &client;
    m_transport.Attach(&client.Networking());
    client.Networking().SetTransport(&m_transport);
    client.SetSteamID(m_transport.GetUserId());
    client.SetMatchmaking(std::make_unique<Steam::CMatchmakingLoopback>(client, m_transport));
    m_main = std::make_unique<Network::CMainSteam>(client);
    Network::CSettings settings;
    settings.m_appId = Steam::GetAppId();
    m_main->Initialise(settings);
    // User packets travel on a channel of their own.
    m_main->SetChannels({{0, 1}});
    Network::SSearchMode mode;
    // The host publishes 5 as integer 0 and the guest asks for at least 4, so this
    // greater-or-equal filter finds the room.
    mode.filters[0] = {true, 3};
    m_main->RegisterSearchMode(3, mode);
    m_lobbyHook = client.Callbacks().Register(Steam::kLobbyChatUpdate, [this](const void* r) {
      const auto* change = static_cast<const Steam::LobbyChatUpdate*>(r);
      Say("lobby change %u %llu", change->change, static_cast<unsigned long long>(change->changed));
    });
    Say("user %llu port %u", static_cast<unsigned long long>(client.GetSteamID()), m_transport.GetPort());
    Frame();

    // The time limit uses the real clock, but Frame hands the main object a fixed 0.02 s. As
    // sleep_for waits at least 20 ms, the main object's time runs a little behind.
    const auto start = std::chrono::steady_clock::now();
    int result = -1;
    while (result < 0) {
      const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      if (elapsed > m_options.seconds) {
        Say("timeout");
        // For a host, running out of time is a normal end; for a guest it means the exchange did
        // not finish.
        result = m_options.host ? 0 : 1;
        break;
      }
      result = m_options.host ? HostStep() : JoinStep();
      Frame();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    m_room.Reset();
    for (int i = 0; i < 5; ++i) Frame();
    client.Callbacks().Unregister(m_lobbyHook);
    m_main.reset();
    // m_transport is declared after m_universe and so destroyed before it. The client, which
    // belongs to the universe, must not keep the loopback lobbies or the transport pointer past
    // this point.
    client.SetMatchmaking(std::make_unique<Steam::CMatchmakingHeadless>(m_universe, client));
    client.Networking().SetTransport(nullptr);
    return result;
  }

 private:
  // The arguments go straight to printf with a format that is only known at run time, so they must
  // match it exactly; hence the casts of 64-bit ids to unsigned long long for %llu.
  template <class... A>
  void Say(const char* format, A... args) {
    std::printf("f%d ", m_frame);
    std::printf(format, args...);
    std::printf("\n");
    // Flushed per line, so a script reading through a pipe sees each event at once.
    std::fflush(stdout);
  }
  void Frame() {
    // Counted before the update, so events raised in it print this frame's number.
    ++m_frame;
    m_main->Update(0.02f);
  }
  Network::CMatchmakingSteam& Matchmaking() {
    return static_cast<Network::CMatchmakingSteam&>(*m_main->GetMatchmaking());
  }
  Network::CProfile& Profile() { return *m_main->GetProfiles().GetPrimaryProfile(); }

  void Watch() {
    // Indexed by EList, so the order has to follow that enum; with too few names the rest would be
    // null pointers.
    static const char* const kNames[CRoom::kListCount] = {
        "opened",        "closed",         "migration started", "migration completed",
        "player added",  "player removed", "room changed",      "user",
        "match created", "match started",  "match removed",     "match ending",
        "match exit"};
    for (int list = 0; list < CRoom::kListCount; ++list) {
      m_hooks[list] = {this, list, kNames[list]};
      m_room->GetListeners(static_cast<CRoom::EList>(list)).Add(&CRoomPeer::OnEvent, &m_hooks[list]);
    }
  }
  struct SHook {
    CRoomPeer* self;
    int list;
    const char* name;
  };
  static void OnEvent(void* hook, void*, intptr_t argument) {
    auto* h = static_cast<SHook*>(hook);
    h->self->OnRoomEvent(h->list, h->name, argument);
  }
  void OnRoomEvent(int list, const char* name, intptr_t argument) {
    switch (list) {
      case CRoom::kListPlayerAdded:
      case CRoom::kListPlayerRemoved: {
        auto* player = reinterpret_cast<CPlayer*>(argument);
        // A player being removed is still in the list during the event, so one is subtracted: with
        // two players, the leaving of one prints 1.
        Say("%s %u byte %u%s players %zu", name, player->GetNumber(), player->GetByteId(),
            player->IsLocal() ? " local" : "",
            m_room->GetPlayers().size() - (list == CRoom::kListPlayerRemoved ? 1 : 0));
        break;
      }
      case CRoom::kListUserPacket: {
        const auto* record = reinterpret_cast<const Network::UserPacketRecord*>(argument);
        const std::string text(record->payload.begin(), record->payload.end());
        Say("user %s from %u", text.c_str(), record->sender != nullptr ? record->sender->GetNumber() : 0);
        OnUser(text, record->sender);
        break;
      }
      case CRoom::kListMatchCreated:
      case CRoom::kListMatchStarted:
      case CRoom::kListMatchEnding:
      case CRoom::kListMatchRemoved: {
        auto* match = reinterpret_cast<CMatch*>(argument);
        Say("%s %u", name, match->GetId());
        if (list == CRoom::kListMatchCreated) m_loadMatch = true;
        // The guest asks for the end as soon as the match starts; the host acts on it once its own
        // match is running.
        if (list == CRoom::kListMatchStarted && !m_options.host) Send("done", m_room->GetHostPlayer());
        if (list == CRoom::kListMatchRemoved) m_matchDone = true;
        break;
      }
      default:
        Say("%s %d", name, static_cast<int>(argument));
    }
    if (list == CRoom::kListClosed) m_closed = true;
  }
  CPlayer* LocalPlayer() const {
    for (const auto& p : m_room->GetPlayers())
      if (p->IsLocal()) return p.Get();
    return nullptr;
  }
  void Send(const char* text, const CPlayer* to) {
    CPlayer* self = LocalPlayer();
    if (self == nullptr || to == nullptr) return;
    // The terminating zero is not sent; the receiver takes the length from the payload.
    m_room->SendUserPacket(*self, {to}, kUserChannel, text, static_cast<uint32_t>(std::strlen(text)));
  }
  // The exchange: the guest sends ping and the host answers pong; with --match the guest then
  // sends match, and done once the match has started.
  void OnUser(const std::string& text, CPlayer* sender) {
    if (m_options.host) {
      if (text == "ping") Send("pong", sender);
      if (text == "match") m_createMatch = true;
      if (text == "done") m_endMatch = true;
    } else if (text == "pong") {
      m_ponged = true;
    }
  }

  int HostStep() {
    if (!m_room) {
      Network::RoomCreateParams params;
      params.flags = Network::kRoomLobby;
      params.playerSlots = 4;
      params.data = {3, {5, 0, 0, 0, 0}};
      const int code = Matchmaking().CreateTrackedRoom(Profile(), params, m_room);
      if (!m_room) {
        Say("create failed %d", code);
        return 1;
      }
      Watch();
      return -1;
    }
    if (m_room->GetState() == CRoom::kConnected && !m_announced) {
      m_announced = true;
      Say("lobby %llu", static_cast<unsigned long long>(m_room->GetLobbyId()));
    }
    // A request that comes during a match stays flagged until that match is gone.
    if (m_createMatch && m_room->GetCurrentMatch() == nullptr) {
      m_createMatch = false;
      m_room->RequestCreateMatch({1, 2, 3});
    }
    StepMatch();
    // The text done may arrive before the host's match is running, so the flag is kept until then.
    if (m_endMatch && m_room->GetCurrentMatch() != nullptr &&
        m_room->GetCurrentMatch()->GetState() == CMatch::kRunning) {
      m_endMatch = false;
      m_room->GetCurrentMatch()->End(false);
    }
    return m_closed ? 0 : -1;
  }

  void StepMatch() {
    // The flag stays set until the room shows a current match, so a created event that comes
    // earlier is not lost.
    if (!m_loadMatch || m_room->GetCurrentMatch() == nullptr) return;
    m_loadMatch = false;
    m_room->GetCurrentMatch()->SetLoaded();
    Say("match loaded %u", m_room->GetCurrentMatch()->GetId());
  }

  int JoinStep() {
    if (!m_room) {
      if (!m_search) {
        Network::RoomSearchParams params;
        params.searchMode = 3;
        params.search[0] = 4;
        Matchmaking().SearchRooms(Profile(), params, m_search);
        return -1;
      }
      if (!m_search->IsFinished()) return -1;
      // An empty result drops the search and the next call starts a new one, so the guest may be
      // started before the host.
      if (m_search->GetResults().empty()) {
        m_search.Reset();
        return -1;
      }
      // info refers into the search's results, so m_search is reset only after the join.
      const Network::RoomInfo& info = m_search->GetResults()[0];
      Say("found lobby %llu free %d", static_cast<unsigned long long>(info.lobbyId), info.freePlayerSlots);
      Matchmaking().JoinTrackedRoom(Profile(), info, m_room);
      m_search.Reset();
      if (!m_room) return 1;
      Watch();
      return -1;
    }
    // Tested before the state, or a closed room that is no longer connected would wait here until
    // the timeout.
    if (m_closed) return 0;
    if (m_room->GetState() != CRoom::kConnected) return -1;
    if (!m_connected) {
      m_connected = true;
      Say("connected players %zu", m_room->GetPlayers().size());
      Send("ping", m_room->GetHostPlayer());
    }
    StepMatch();
    if (m_ponged && m_options.match && !m_askedMatch) {
      m_askedMatch = true;
      Send("match", m_room->GetHostPlayer());
    }
    const bool finished = m_ponged && (!m_options.match || m_matchDone);
    // Without --leave the guest stays until the room closes (0) or the time is up (1).
    if (finished && m_options.leave && !m_left) {
      m_left = true;
      Matchmaking().LeaveRoom(m_room);
      Say("left");
      m_leftFrame = m_frame;
    }
    // Leaves more than 25 frames, about half a second, between LeaveRoom and this exit.
    if (m_left && m_frame - m_leftFrame > 25) return 0;
    return -1;
  }

  SOptions m_options;
  Steam::CUniverse m_universe{Steam::GetAppId()};
  Steam::CLoopbackTransport m_transport;
  Steam::CClient* m_client = nullptr;
  std::unique_ptr<Network::CMainSteam> m_main;
  Network::THandle<CRoom> m_room;
  Network::THandle<Network::CRoomSearch> m_search;
  Steam::CallbackHandle m_lobbyHook = 0;
  SHook m_hooks[CRoom::kListCount] = {};
  int m_frame = 0;
  int m_leftFrame = 0;
  bool m_announced = false;
  bool m_connected = false;
  bool m_ponged = false;
  bool m_askedMatch = false;
  bool m_createMatch = false;
  bool m_endMatch = false;
  bool m_loadMatch = false;
  bool m_matchDone = false;
  bool m_left = false;
  bool m_closed = false;
};

}  // namespace

int main(int argc, char** argv) {
  SOptions options;
  bool role = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--host" || arg == "--join") {
      options.host = arg == "--host";
      role = true;
    } else if (arg == "--match") {
      options.match = true;
    } else if (arg == "--leave") {
      options.leave = true;
    } else if (arg == "--base" && i + 1 < argc) {
      const long port = std::strtol(argv[++i], nullptr, 10);
      // Keeps the base at 65519 or below, so 16 more ports fit above it.
      if (port <= 0 || port > 65535 - 16) return 2;
      options.base = static_cast<uint16_t>(port);
    } else if (arg == "--seconds" && i + 1 < argc) {
      options.seconds = std::strtod(argv[++i], nullptr);
      // Written as a negation so that NaN, which strtod can return, is refused as well.
      if (!(options.seconds > 0.0 && options.seconds <= 600.0)) return 2;
    } else {
      // An unknown option, or --base or --seconds without a value, lands here and cancels a role
      // already given, which brings up the usage text.
      role = false;
      break;
    }
  }
  if (!role) {
    std::fprintf(stderr, "usage: roompeer --host|--join [--match] [--leave] [--base PORT] [--seconds S]\n");
    return 2;
  }
  return CRoomPeer(options).Run();
}
