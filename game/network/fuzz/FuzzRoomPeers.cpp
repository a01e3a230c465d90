// A host room and a client room that met over the headless bus, fed whatever room-channel messages and
// user packets their known peer might send, and updated between them. The queue stays within its limit
// and the rooms close only with the codes rooms know.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "cmake/FuzzTarget.h"
#include "code_shared/base/CBaseMemoryStreamOut.h"
#include "game/network/CMainSteam.h"
#include "game/network/CMatchmakingSteam.h"
#include "game/network/CProfileManagerSteam.h"
#include "game/network/room/CRoomSteam.h"
#include "game/network/roompacket/Client.h"
#include "game/network/roompacket/Host.h"
#include "platform/steam/SteamUniverse.h"

namespace {

namespace RP = Network::RoomPacket;
using Network::CRoom;

// One client with its network main and the room it holds. Members go in reverse order, so the room
// handle is let go while main still stands.
struct SMachine {
  explicit SMachine(Steam::CClient& c) : client(c), main(c) {
    Network::CSettings settings;
    settings.m_appId = 7;
    main.Initialise(settings);
    main.SetChannels({{0, 1}, {8, 1}});
    Network::SSearchMode mode;
    // Mode 1 is the searchMode the test's room is created with; both machines register it before
    // their first update.
    main.RegisterSearchMode(1, mode);
    main.Update(0.016f);
  }
  Network::CMatchmaking& Matchmaking() { return *main.GetMatchmaking(); }
  Network::CProfile& Profile() { return *main.GetProfiles().GetPrimaryProfile(); }
  Steam::CClient& client;
  Network::CMainSteam main;
  Network::THandle<CRoom> room;
};

// Stays -1 until a room closes with a code outside the list in OnClosed. The callback only notes
// the code; the check comes after the last frames.
int g_badClose = -1;
void OnClosed(void*, void*, intptr_t reason) {
  switch (reason) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 4:
    case 6:
    case 8:
    case 9:
      break;
    default:
      g_badClose = static_cast<int>(reason);
  }
}

std::string Bytes(const RP::CBase& packet) {
  CBaseMemoryStreamOut out;
  packet.Write(out);
  return std::string(reinterpret_cast<const char*>(out.GetBuffer()), out.GetPosition());
}

// Writes a control byte, a two-byte length and the message, the layout the loop below reads low
// byte first. An 8-byte message becomes the control, 08 00, then its 8 bytes.
void Record(std::string& out, uint8_t control, const std::string& bytes) {
  out.push_back(static_cast<char>(control));
  const auto n = static_cast<uint16_t>(bytes.size());
  out.append(reinterpret_cast<const char*>(&n), 2);
  out += bytes;
}

}  // namespace

// Control bits: 0x01 sends to the host, else to the client; 0x02 picks a user channel, 1 with 0x10
// and 0 without; 0x04 runs a frame afterwards; 0x20 marks the match loaded; 0x40 ends it, forced
// with 0x80. So 0x16 is a packet to the client on channel 1, then a frame.
void EfFuzzSeeds(std::vector<std::string>& seeds) {
  RP::PlayerRecord player;
  player.number = 7;
  player.byteId = 30;
  player.peerUserId = 2;
  player.name = u"Ola";
  std::string s;
  Record(s, 0x01, Bytes(RP::Client::CAddPlayer(1, 9, u"Kai")));  // to the host, from the client
  Record(s, 0x05, Bytes(RP::Client::CLoadedMatch(1)));
  Record(s, 0x00, Bytes(RP::Host::CAddPlayer(player)));  // to the client, from the host
  Record(s, 0x04, Bytes(RP::Host::CCreateMatch(1, {1})));
  Record(s, 0x04, Bytes(RP::Host::CStartMatch(1)));
  Record(s, 0x02, std::string("\x0a\x01\x09hello", 8));  // a user packet
  // The length is passed because the zero byte would otherwise end the string after one character.
  Record(s, 0x16, std::string("\x0a\x00held", 6));       // a match-bound one
  Record(s, 0x44, Bytes(RP::Host::CMatchEnding(1)));
  seeds.push_back(s);
  std::string t;
  Record(t, 0x01, Bytes(RP::Client::CInitialConnection({{0, 0, 5, u"Jon"}, {1, 0, 6, u"Ann"}}, {1, 2})));
  RP::Client::CMatchState state;
  state.matchId = 50;
  state.state = 1;
  state.SetPlayer(9);
  Record(t, 0x05, Bytes(state));
  Record(t, 0x81, Bytes(RP::Client::CRemovePlayer(2, 1)));
  Record(t, 0x84, Bytes(RP::Host::CConnectionRefused(1)));
  seeds.push_back(t);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  // The global outlives one input, so it is cleared for the next.
  g_badClose = -1;
  // Declared before the machines so that it outlives them: they keep references to its clients.
  Steam::CUniverse universe(7);
  auto a = std::make_unique<SMachine>(universe.AddClient("A"));
  auto b = std::make_unique<SMachine>(universe.AddClient("B"));
  Network::RoomCreateParams params;
  // The first record's control byte also chooses the room's flags, so a seed starting with 0x01
  // gets migration but no joining during a match.
  params.flags = Network::kRoomLobby | (size > 0 && (data[0] & 1) ? Network::kRoomMigration : 0u) |
                 (size > 0 && (data[0] & 2) ? Network::kRoomJoinDuringMatch : 0u);
  params.playerSlots = 6;
  params.data.searchMode = 1;
  a->Matchmaking().CreateTrackedRoom(a->Profile(), params, a->room);
  // Moves the shared clock and both machines by the same 0.05 seconds.
  const auto frame = [&] {
    universe.SetTime(universe.GetTime() + 0.05);
    a->main.Update(0.05f);
    b->main.Update(0.05f);
  };
  // The room needs these updates before its info is read to join by.
  for (int i = 0; i < 3; ++i) frame();
  Network::RoomInfo info = a->room->GetRoomInfo();
  info.freePlayerSlots = 4;
  b->Matchmaking().JoinTrackedRoom(b->Profile(), info, b->room);
  for (int i = 0; i < 8; ++i) frame();
  // Hooked only after the join, so closes during the setup are not judged. The join may have left
  // no room, hence the test here and in the loop.
  for (auto* m : {a.get(), b.get()})
    if (m->room) m->room->GetListeners(CRoom::kListClosed).Add(&OnClosed, nullptr);

  size_t at = 0;
  int steps = 0;
  // A record needs its 3 header bytes, and at most 512 are played. A length beyond the input is
  // cut to what is left: 10 announced with 5 remaining gives 5.
  while (at + 3 <= size && steps++ < 512) {
    const uint8_t control = data[at];
    const size_t length =
        std::min<size_t>(static_cast<size_t>(data[at + 1] | (data[at + 2] << 8)), size - at - 3);
    at += 3;
    SMachine& to = (control & 0x01) ? *a : *b;
    SMachine& from = (control & 0x01) ? *b : *a;
    if (to.room) {
      uint8_t channel = to.room->GetRoomChannel();
      if (control & 0x02) channel = (control & 0x10) ? 1 : 0;
      // Handed straight to the room under the other machine's id, without passing over the bus.
      to.room->OnPeerPacket(from.client.GetSteamID(), channel, data + at, static_cast<uint32_t>(length));
      // The match is asked for again before each call, since the packet or the call before may
      // have changed which one is current.
      if ((control & 0x20) && to.room->GetCurrentMatch() != nullptr) to.room->GetCurrentMatch()->SetLoaded();
      if ((control & 0x40) && to.room->GetCurrentMatch() != nullptr)
        to.room->GetCurrentMatch()->End(control & 0x80);
    }
    at += length;
    if (control & 0x04) frame();
    // Both rooms are measured after each record, as a frame can change either queue.
    for (auto* m : {a.get(), b.get()})
      if (m->room && m->room->GetQueuedBytes() > CRoom::kMaxQueuedBytes) {
        std::fprintf(stderr, "a room holds %zu queued bytes\n", m->room->GetQueuedBytes());
        std::abort();
      }
  }
  // Lets closes still under way reach OnClosed before the verdict.
  for (int i = 0; i < 4; ++i) frame();
  if (g_badClose >= 0) {
    std::fprintf(stderr, "a room closed with %d\n", g_badClose);
    std::abort();
  }
  // The handles go first, then two frames let the machines deal with the released rooms before
  // they are destroyed.
  a->room.Reset();
  b->room.Reset();
  for (int i = 0; i < 2; ++i) frame();
  return 0;
}
