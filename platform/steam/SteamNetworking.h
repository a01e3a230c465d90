// The platform's peer-to-peer packet service of one client: reliable packets to other users by channel,
// sessions that open on accept or on the first send, and the session callbacks. What carries the bytes
// is a transport: the universe's bus headless, UDP on loopback for the real face.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <vector>

namespace Steam {

class CClient;

constexpr int kP2PSessionRequest = 1202;
constexpr int kP2PSessionConnectFail = 1203;

struct P2PSessionRequest {
  uint64_t remote = 0;
};

struct P2PSessionConnectFail {
  uint64_t remote = 0;
  uint8_t error = 0;  // 3: the user stopped answering
};

enum EP2PSend { k_EP2PSendUnreliable = 0, k_EP2PSendUnreliableNoDelay = 1, k_EP2PSendReliable = 2 };

// The largest packet the service carries.
constexpr uint32_t kMaxP2PPacketSize = 65535;

class CNetworking;

// Carries packets between clients. Send hands the bytes on (false when they cannot go); Pump takes in
// what arrived and runs the transport's timers.
class CP2PTransport {
 public:
  virtual ~CP2PTransport() = default;
  virtual bool Send(uint64_t to, int channel, const uint8_t* data, uint32_t size) = 0;
  virtual void Pump() {}
  // Seconds on the transport's clock (held packets expire by it).
  virtual double Now() const { return 0.0; }
  // Tells the user that its packets were never taken: the user's session with us fails (1203 there).
  virtual void Refuse(uint64_t) {}
};

class CNetworking {
 public:
  // Held packets of a user without a session: at most this many, for at most this long.
  static constexpr size_t kMaxHeldPerUser = 64;
  static constexpr double kHeldSeconds = 10.0;
  static constexpr size_t kMaxHeldUsers = 64;
  // Packets waiting to be read, over all channels. When they are full, the oldest packet of the channel that
  // holds the most goes: a channel nobody reads cannot take the room of those that are read.
  static constexpr size_t kMaxQueuedPackets = 8192;
  static constexpr size_t kMaxQueuedBytes = 64u << 20;

  explicit CNetworking(CClient& client) : m_client(client) {}
  CNetworking(const CNetworking&) = delete;
  CNetworking& operator=(const CNetworking&) = delete;

  // Not owned; null leaves the client unable to send.
  void SetTransport(CP2PTransport* transport) { m_transport = transport; }
  CP2PTransport* GetTransport() const { return m_transport; }

  // Opens the session with the user (releasing what it held) and sends; false when the size is over the
  // limit or the transport cannot take it. Every send type is carried reliably.
  bool SendP2PPacket(uint64_t remote, const void* data, uint32_t size, int sendType, int channel);
  // size (out): the bytes of the next packet on the channel.
  bool IsP2PPacketAvailable(uint32_t* size, int channel);
  // Reads the next packet of the channel when it fits into size bytes: read (out) its size, remote (out)
  // its sender. False when there is none or it does not fit (it then stays).
  bool ReadP2PPacket(void* buffer, uint32_t size, uint32_t* read, uint64_t* remote, int channel);
  bool AcceptP2PSessionWithUser(uint64_t remote);
  // Ends the session: what the user sent and nobody has read yet is dropped.
  bool CloseP2PSessionWithUser(uint64_t remote);

  // Transport side: a packet from a user. Without a session the first one raises 1202 and is held.
  void Receive(uint64_t from, int channel, const uint8_t* data, uint32_t size);
  // Transport side: the user is gone; raises 1203 when a session was open, and ends it.
  void LoseUser(uint64_t user);
  // Takes in what the transport has and expires held packets; their senders are refused.
  void Pump();

  bool HasSession(uint64_t user) const { return m_sessions.count(user) != 0; }
  size_t GetHeldCount(uint64_t user) const;
  size_t GetQueuedCount() const { return m_queuedPackets; }
  uint64_t GetDroppedCount() const { return m_dropped; }

 private:
  struct SPacket {
    uint64_t from;
    int channel;
    std::vector<uint8_t> bytes;
  };
  struct SHeld {
    double since = 0.0;
    std::vector<SPacket> packets;
  };
  void OpenSession(uint64_t user);
  void Queue(SPacket packet);

  CClient& m_client;
  CP2PTransport* m_transport = nullptr;
  std::set<uint64_t> m_sessions;
  std::map<uint64_t, SHeld> m_held;
  std::map<int, std::deque<SPacket>> m_inbox;
  // (packets queued, channel) of every channel with packets: the fullest is the last.
  std::set<std::pair<size_t, int>> m_fullness;
  void Refill(int channel, size_t before, size_t after);
  size_t m_queuedPackets = 0;
  size_t m_queuedBytes = 0;
  uint64_t m_dropped = 0;
};

}  // namespace Steam
