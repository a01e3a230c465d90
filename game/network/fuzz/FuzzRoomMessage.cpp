// A room message through the walk and every packet reader, from the host and from a client. Each packet
// read is written back: its bytes must stand in the message, in order, where the walk found them.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cmake/FuzzTarget.h"
#include "game/network/roompacket/CMessageWalk.h"
#include "game/network/roompacket/Client.h"
#include "game/network/roompacket/Host.h"

namespace {

void Append(std::string& out, const Network::RoomPacket::CBase& packet) {
  CBaseMemoryStreamOut stream;
  packet.Write(stream);
  out.append(reinterpret_cast<const char*>(stream.GetBuffer()), stream.GetPosition());
}

}  // namespace

void EfFuzzSeeds(std::vector<std::string>& seeds) {
  namespace RP = Network::RoomPacket;
  RP::PlayerRecord player;
  player.number = 4;
  player.byteId = 9;
  player.peerUserId = 77;
  player.name = u"Mira";
  std::string host;
  Append(host, RP::Host::CRoomData({1, 2, 3}, RP::RoomData{1, {2, 3, 4, 5, 6}}));
  Append(host, RP::Host::CAddPlayer(player));
  Append(host, RP::Host::CPeerConnectingPlayers({player, player}));
  Append(host, RP::Host::CCreateMatch(3, {9, 9}));
  Append(host, RP::Host::CPeerConnected(4));
  seeds.push_back(host);
  std::string client;
  Append(client, RP::Client::CInitialConnection({{0, 0, 5, u"Jon"}}, {8, 9}));
  RP::Client::CMatchState state;
  state.SetPlayer(9);
  Append(client, state);
  Append(client, RP::Client::CAddPlayer(1, 6, u"Ida"));
  Append(client, RP::Client::CLoadedMatch(3));
  seeds.push_back(client);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  for (bool fromHost : {true, false}) {
    size_t cursor = 0;
    Network::RoomPacket::WalkMessage(
        data, static_cast<uint32_t>(size), 5, fromHost,
        [&](uint64_t sender, uint8_t id, const Network::RoomPacket::CBase& packet) {
          std::string bytes;
          Append(bytes, packet);
          if (sender != 5 || bytes.empty() || static_cast<uint8_t>(bytes[0]) != id ||
              (!fromHost && id < 128)) {
            std::fprintf(stderr, "wrong packet handed over: id %u\n", id);
            std::abort();
          }
          // The packet starts at or after the cursor (skipped bytes lie between).
          size_t found = std::string::npos;
          for (size_t at = cursor; at + bytes.size() <= size; ++at) {
            if (data[at] == id && std::memcmp(data + at, bytes.data(), bytes.size()) == 0) {
              found = at;
              break;
            }
          }
          if (found == std::string::npos) {
            std::fprintf(stderr, "packet %u written back is not what was read\n", id);
            std::abort();
          }
          cursor = found + bytes.size();
        });
  }
  return 0;
}
