// Platform packets from two users into a packet manager with sockets and a peer mesh: the bytes choose
// sender, channel and contents of each packet (control messages on channel 0, data on the mesh's
// channels and others), and when the managers update. The mesh's packets must arrive whole and its
// queue be empty after each update; the pending requests stay bounded.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "cmake/FuzzTarget.h"
#include "game/network/CEndpoint.h"
#include "game/network/CMainSteam.h"
#include "game/network/CPacketManagerSteam.h"
#include "game/network/CPeerMesh.h"
#include "game/network/CSocketManager.h"
#include "platform/steam/SteamUniverse.h"

namespace {

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "broken: %s\n", what);
    std::abort();
  }
}

void Record(std::string& out, uint8_t sender, uint16_t channel, const std::vector<uint8_t>& bytes,
            uint8_t update) {
  out.push_back(static_cast<char>(sender));
  out.push_back(static_cast<char>(channel & 0xFF));
  out.push_back(static_cast<char>(channel >> 8));
  out.push_back(static_cast<char>(bytes.size() & 0xFF));
  out.push_back(static_cast<char>(bytes.size() >> 8));
  out.append(bytes.begin(), bytes.end());
  out.push_back(static_cast<char>(update));
}

size_t g_touched = 0;

void OnMeshPacket(void*, void*, intptr_t record) {
  const auto* packet = reinterpret_cast<const Network::SPeerPacket*>(record);
  const auto* bytes = static_cast<const uint8_t*>(packet->data);
  for (uint16_t i = 0; i < packet->size; ++i) g_touched += bytes[i];
}

}  // namespace

void EfFuzzSeeds(std::vector<std::string>& seeds) {
  std::string s;
  Record(s, 0, 0, {0, 0, 0, 0, 1, 0}, 0);
  Record(s, 0, 0, {1, 0, 0, 0, 100, 0}, 1);
  Record(s, 0, 100, {'h', 'i'}, 1);
  Record(s, 1, 0, {0, 0, 0, 0, 7, 0}, 0);
  Record(s, 0, 0, {2, 0, 0, 0, 1, 0}, 1);
  seeds.push_back(s);
  std::string t;
  Record(t, 0, 0, {1, 0, 0, 0, 1}, 0);
  Record(t, 2, 101, std::vector<uint8_t>(300, 9), 3);
  Record(t, 0, 0, {0, 0, 0, 0, 5, 0, 0}, 2);
  seeds.push_back(t);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Steam::CUniverse universe(7);
  Steam::CClient& a = universe.AddClient("A");
  Steam::CClient& b = universe.AddClient("B");
  Steam::CClient& c = universe.AddClient("C");
  Network::CMainSteam main(a);
  Network::CSocketManagerSteam sockets(main.GetPacketManager(), a);
  const std::vector<Network::SChannelEntry> channels = {{0, 1}, {0, 1}};
  {
    Network::CPeerMesh mesh(sockets, channels, a.GetSteamID(), Network::CEndpointUserId(a.GetSteamID()));
    mesh.GetPacketListeners().Add(&OnMeshPacket, nullptr);
    mesh.AddPeer(b.GetSteamID(), Network::CEndpointUserId(b.GetSteamID()));
    // C's session is open too, without any socket of its own.
    a.Networking().AcceptP2PSessionWithUser(c.GetSteamID());
    const uint64_t senders[4] = {b.GetSteamID(), c.GetSteamID(), 4242, b.GetSteamID()};
    size_t at = 0;
    int steps = 0;
    while (at + 5 <= size && steps++ < 512) {
      const uint8_t who = data[at] & 3;
      uint16_t channel = static_cast<uint16_t>(data[at + 1] | (data[at + 2] << 8));
      // Most packets land on the channels somebody reads.
      if (data[at] & 0x80)
        channel = static_cast<uint16_t>(channel % 3 == 0 ? 0 : channel % 3 == 1 ? 1 : 100 + channel % 2);
      const size_t length =
          std::min<size_t>(static_cast<size_t>(data[at + 3] | (data[at + 4] << 8)), size - at - 5);
      at += 5;
      a.Networking().Receive(senders[who], channel, data + at, static_cast<uint32_t>(length));
      at += length;
      const uint8_t update = at < size ? data[at++] : 1;
      for (int u = 0; u < (update & 3); ++u) {
        main.Update((update >> 2) * 0.5f);
        sockets.Update(0.016f);
        mesh.Update();
        Check(mesh.GetQueuedCount() == 0, "packets stay queued after the update");
        Check(main.GetPacketManager().GetPending().size() <= Network::CPacketManagerSteam::kMaxPending,
              "pending requests unbounded");
      }
      if (update & 0x40) mesh.RemovePeer(b.GetSteamID());
      if (update & 0x80) mesh.AddPeer(b.GetSteamID(), Network::CEndpointUserId(b.GetSteamID()));
    }
    for (int u = 0; u < 3; ++u) {
      main.Update(21.0f);
      sockets.Update(0.016f);
      mesh.Update();
    }
  }
  sockets.Update(0.016f);
  Check(main.GetPacketManager().GetSocketCount() == 0, "sockets left registered after the mesh went");
  return 0;
}
