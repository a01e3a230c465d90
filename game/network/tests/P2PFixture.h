// Two or three online main objects over one headless universe, with socket managers and a log of what
// the bus carries.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "game/network/CEndpoint.h"
#include "game/network/CMainSteam.h"
#include "game/network/CP2PSocket.h"
#include "game/network/CPacketManagerSteam.h"
#include "game/network/CSocketManager.h"
#include "platform/steam/SteamUniverse.h"

struct SRouted {
  uint64_t from;
  uint64_t to;
  int channel;
  std::vector<uint8_t> bytes;
};

// One side: its client, main object and socket manager.
struct SP2PSide {
  explicit SP2PSide(Steam::CClient& c) : client(c), main(c), sockets(main.GetPacketManager(), c) {
    Network::CSettings settings;
    settings.m_appId = 4242;
    main.Initialise(settings);
  }
  uint64_t Id() const { return client.GetSteamID(); }
  Network::CPacketManagerSteam& Packets() { return main.GetPacketManager(); }
  // A socket to the user on the channel, opened and connecting (as its owner would set it).
  Network::CP2PSocket* Open(uint64_t remote, int channel) {
    Network::CP2PSocket* socket = sockets.CreateSocket(0);
    EXPECT_EQ(socket->Open(Network::CEndpointUserId(remote), channel), 0);
    socket->SetState(Network::CP2PSocket::kConnecting);
    owned.push_back(socket);
    return socket;
  }
  void Update(float seconds) {
    main.Update(seconds);
    sockets.Update(seconds);
  }
  ~SP2PSide() {
    for (Network::CP2PSocket* socket : owned) socket->ReleaseHandle();
  }

  Steam::CClient& client;
  Network::CMainSteam main;
  Network::CSocketManagerSteam sockets;
  std::vector<Network::CP2PSocket*> owned;
};

// Records the events of one socket as (list, event) pairs: 'c' connection, 'd' disconnection, 'p' packet
// (the event is then the packet's first byte).
struct SSocketLog {
  explicit SSocketLog(Network::CP2PSocket& socket) {
    socket.GetConnectionListeners().Add(&SSocketLog::OnConnection, this);
    socket.GetDisconnectionListeners().Add(&SSocketLog::OnDisconnection, this);
    socket.GetPacketListeners().Add(&SSocketLog::OnPacket, this);
  }
  static void OnConnection(void* self, void*, intptr_t event) {
    static_cast<SSocketLog*>(self)->events.push_back({'c', static_cast<int>(event)});
  }
  static void OnDisconnection(void* self, void*, intptr_t event) {
    static_cast<SSocketLog*>(self)->events.push_back({'d', static_cast<int>(event)});
  }
  static void OnPacket(void* self, void*, intptr_t record) {
    const auto* packet = reinterpret_cast<const Network::SSocketPacket*>(record);
    static_cast<SSocketLog*>(self)->events.push_back(
        {'p', packet->size > 0 ? static_cast<const uint8_t*>(packet->data)[0] : -1});
  }
  std::vector<std::pair<char, int>> events;
};

class P2PTest : public ::testing::Test {
 protected:
  P2PTest() {
    m_universe.SetRouteHook(
        [this](uint64_t from, uint64_t to, int channel, const uint8_t* data, uint32_t size) {
          m_routed.push_back(SRouted{from, to, channel, std::vector<uint8_t>(data, data + size)});
        });
  }
  // The control messages from one user to another, as their six bytes.
  std::vector<std::vector<uint8_t>> Control(const SP2PSide& from, const SP2PSide& to) const {
    std::vector<std::vector<uint8_t>> out;
    for (const SRouted& r : m_routed)
      if (r.from == from.client.GetSteamID() && r.to == to.client.GetSteamID() && r.channel == 0)
        out.push_back(r.bytes);
    return out;
  }
  static std::vector<uint8_t> Message(int32_t type, uint16_t channel) {
    return {static_cast<uint8_t>(type),        0, 0, 0, static_cast<uint8_t>(channel),
            static_cast<uint8_t>(channel >> 8)};
  }
  void Raw(SP2PSide& from, SP2PSide& to, const std::vector<uint8_t>& bytes, int channel) {
    from.client.Networking().SendP2PPacket(to.Id(), bytes.data(), static_cast<uint32_t>(bytes.size()),
                                           Steam::k_EP2PSendReliable, channel);
  }

  Steam::CUniverse m_universe{4242};
  std::vector<SRouted> m_routed;
  SP2PSide m_a{m_universe.AddClient("A")};
  SP2PSide m_b{m_universe.AddClient("B")};
};
