// The real face's packet transport: a non-blocking UDP socket on 127.0.0.1, pumped on the main thread
// by the client's reads and RunCallbacks. Packets go reliably and in order per (user, channel), split
// into fragments of 16 KiB; users greet each other with heartbeats and a user silent for 3 s is gone.
// A user id is a fixed high word and the port the user bound.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <vector>

#include "platform/steam/SteamNetworking.h"

namespace Steam {

// Who hears the lobby traffic of a transport: reliable lobby messages from a user, the probes of a
// search (answered with the bytes returned; nothing when empty) and their answers, and users found gone.
class CLobbySink {
 public:
  virtual ~CLobbySink() = default;
  virtual void OnLobbyMessage(uint64_t from, const uint8_t* data, uint32_t size) = 0;
  virtual std::vector<uint8_t> OnLobbyQuery(uint64_t from) = 0;
  virtual void OnLobbyAnswer(uint64_t from, const uint8_t* data, uint32_t size) = 0;
  virtual void OnUserLost(uint64_t user) = 0;
};

class CLoopbackTransport : public CP2PTransport {
 public:
  static constexpr uint16_t kDefaultBasePort = 47310;  // kDefaultLoopbackPort
  static constexpr int kPortRange = 16;
  static constexpr uint64_t kUserIdHighWord = 0x00EF0001ull << 32;
  static constexpr uint32_t kMagic = 0x52424D45u;  // "EMBR"
  static constexpr uint8_t kVersion = 1;
  static constexpr uint8_t kKindData = 1;
  static constexpr uint8_t kKindAck = 2;
  static constexpr uint8_t kKindHeartbeat = 3;
  static constexpr uint8_t kKindRefuse = 4;       // your packets were never taken
  static constexpr uint8_t kKindLobbyQuery = 5;   // a search asks which lobbies a port holds
  static constexpr uint8_t kKindLobbyAnswer = 6;  // and hears them
  // Lobby messages travel reliably on a channel of their own that packets of the game cannot use.
  static constexpr uint16_t kLobbyChannel = 0xFFFF;
  static constexpr uint32_t kHeaderSize = 30;
  static constexpr uint32_t kFragmentSize = 16384;
  static constexpr uint8_t kMaxFragments = (kMaxP2PPacketSize + kFragmentSize - 1) / kFragmentSize;
  static constexpr double kResendSeconds = 0.1;
  static constexpr double kHeartbeatSeconds = 0.5;
  static constexpr double kSilentSeconds = 3.0;
  static constexpr size_t kMaxPeers = 64;
  static constexpr size_t kMaxChannelsPerPeer = 256;
  static constexpr size_t kMaxPartialPerPeer = 32;
  static constexpr size_t kMaxInFlightPerPeer = 32;
  static constexpr uint32_t kMaxAhead = 64;
  static constexpr size_t kMaxStoredPerPeer = 256;
  static constexpr size_t kMaxDatagramsPerPump = 4096;

  CLoopbackTransport();
  ~CLoopbackTransport() override;
  CLoopbackTransport(const CLoopbackTransport&) = delete;
  CLoopbackTransport& operator=(const CLoopbackTransport&) = delete;

  // Binds the first free port of [basePort, basePort + 16) on 127.0.0.1; false when none is free.
  bool Open(uint16_t basePort);
  void Close();
  bool IsOpen() const { return m_socket >= 0; }
  uint16_t GetPort() const { return m_port; }
  // The first port of the range Open was asked for.
  uint16_t GetBasePort() const { return m_basePort; }
  void SetLobbySink(CLobbySink* sink) { m_lobbySink = sink; }
  CLobbySink* GetLobbySink() const { return m_lobbySink; }
  // A lobby message to the user, reliably and in order.
  bool SendLobby(uint64_t to, const uint8_t* data, uint32_t size);
  // A search probe to every other port of the range.
  void SendLobbyQuery();
  uint64_t GetUserId() const { return UserIdOfPort(m_port); }
  static uint64_t UserIdOfPort(uint16_t port) { return kUserIdHighWord | port; }

  // The networking that receives the packets (not owned; null detaches).
  void Attach(CNetworking* networking) { m_networking = networking; }
  // Seconds; the default is a steady clock.
  void SetClock(std::function<double()> clock) { m_clock = std::move(clock); }
  // Asked for each datagram about to go out: true drops it (tests lose datagrams this way).
  void SetDropHook(std::function<bool(const uint8_t* data, size_t size)> hook) {
    m_dropHook = std::move(hook);
  }

  bool Send(uint64_t to, int channel, const uint8_t* data, uint32_t size) override;
  void Pump() override;
  double Now() const override;
  void Refuse(uint64_t user) override;

  // Handles one datagram as if it had arrived from address:port (address in host order).
  void HandleDatagram(const uint8_t* data, size_t size, uint32_t address, uint16_t port);

  // Datagrams dropped as foreign, forged or malformed.
  uint64_t GetRejectedCount() const { return m_rejected; }
  size_t GetPeerCount() const { return m_peers.size(); }
  bool KnowsUser(uint64_t user) const { return m_peers.count(user) != 0; }

 private:
  struct SOutFragment {
    uint32_t sequence;
    uint8_t index;
    uint8_t count;
    std::vector<uint8_t> payload;
    double lastSent = 0.0;
    bool sent = false;
  };
  struct SOutChannel {
    uint32_t nextSequence = 1;
    std::deque<SOutFragment> queue;  // sent and unacknowledged first, then unsent
  };
  struct SStored {
    uint8_t index;
    uint8_t count;
    std::vector<uint8_t> payload;
  };
  struct SInChannel {
    uint32_t expected = 1;
    std::map<uint32_t, SStored> ahead;
    int ackPending = 0;  // 1: set in this pump; 2: waited one pump for a data packet to carry it
    bool partial = false;
    uint8_t partialCount = 0;
    uint8_t partialNext = 0;
    std::vector<uint8_t> partialBytes;
  };
  struct SPeer {
    uint16_t port = 0;
    uint32_t instance = 0;
    bool instanceKnown = false;
    double lastHeard = 0.0;
    double lastHeartbeat = -1e9;
    std::map<uint16_t, SOutChannel> out;
    std::map<uint16_t, SInChannel> in;
    size_t inFlight = 0;
    size_t stored = 0;
    size_t partials = 0;
  };

  SPeer* FindOrMakePeer(uint64_t user);
  void Flush(uint64_t user, SPeer& peer);
  void Transmit(uint64_t user, SPeer& peer, uint16_t channel, SOutFragment& fragment);
  void SendControl(SPeer& peer, uint8_t kind, uint16_t channel, uint32_t ack);
  void SendDatagram(uint16_t port, const uint8_t* data, size_t size);
  void Acknowledge(SPeer& peer, uint16_t channel, uint32_t ack);
  // False when the fragment cannot be taken yet (too many partial packets): it is then not consumed.
  bool Apply(uint64_t user, SPeer& peer, uint16_t channel, SInChannel& in, uint8_t index, uint8_t count,
             const uint8_t* payload, uint32_t size);
  void Lose(uint64_t user);

  void Deliver(uint64_t user, uint16_t channel, const uint8_t* data, uint32_t size);
  bool Queue(uint64_t to, uint16_t channel, const uint8_t* data, uint32_t size);
  void SendProbe(uint16_t port, uint8_t kind, const std::vector<uint8_t>& payload);

  int m_socket = -1;
  uint16_t m_port = 0;
  uint16_t m_basePort = 0;
  CLobbySink* m_lobbySink = nullptr;
  uint32_t m_instance = 0;
  CNetworking* m_networking = nullptr;
  std::function<double()> m_clock;
  std::function<bool(const uint8_t*, size_t)> m_dropHook;
  std::map<uint64_t, SPeer> m_peers;
  std::vector<uint8_t> m_buffer;
  uint64_t m_rejected = 0;
  bool m_pumping = false;
};

}  // namespace Steam
