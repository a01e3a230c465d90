/*
 * Gives processes on one machine ordered, reliable packets over UDP, with the port serving as the
 * user's address. Queue splits a packet into numbered fragments, Flush sends as many as the peer's
 * window allows, and Pump receives, resends, acknowledges and sends heartbeats. HandleDatagram
 * checks each datagram and puts fragments back in order; Apply joins them and Deliver passes whole
 * packets to the lobby sink or the networking object. Lobby queries and answers go around all this
 * as single unacknowledged probes. Nothing arrives or is resent unless Pump is called.
 */
#include "platform/steam/SteamLoopback.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace Steam {
namespace {

constexpr uint32_t kLoopbackAddress = 0x7F000001u;

// These helpers put the lowest byte first, so the wire format does not depend on the host's byte
// order.
void LoopPut16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void LoopPut32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
void LoopPut64(uint8_t* p, uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
uint16_t LoopGet16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t LoopGet32(const uint8_t* p) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}
uint64_t LoopGet64(const uint8_t* p) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

// Header fields in memory. They are written one by one, so the struct's padding does not reach the
// wire.
struct SLoopHeader {
  uint8_t kind;
  uint8_t index;
  uint8_t count;
  uint16_t channel;
  uint64_t sender;
  uint32_t instance;
  uint32_t sequence;
  uint32_t ack;
};

// Fills 30 bytes at fixed offsets. HandleDatagram reads the same offsets, so both must change
// together, along with the version.
void WriteLoopHeader(uint8_t* p, const SLoopHeader& h) {
  LoopPut32(p, CLoopbackTransport::kMagic);
  p[4] = CLoopbackTransport::kVersion;
  p[5] = h.kind;
  p[6] = h.index;
  p[7] = h.count;
  LoopPut16(p + 8, h.channel);
  LoopPut64(p + 10, h.sender);
  LoopPut32(p + 18, h.instance);
  LoopPut32(p + 22, h.sequence);
  LoopPut32(p + 26, h.ack);
}

double SteadySeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

CLoopbackTransport::CLoopbackTransport() : m_buffer(kHeaderSize + kFragmentSize + 1) {
  // Tells a restarted user apart from the one that held the port before.
  const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
  m_instance = static_cast<uint32_t>(ticks ^ (ticks >> 32) ^ (static_cast<uint64_t>(::getpid()) << 16));
  // Keeps 0 out of the instance numbers.
  if (m_instance == 0) m_instance = 1;
}

CLoopbackTransport::~CLoopbackTransport() { Close(); }

// Any earlier socket and its peers are gone even when this fails. A base of 65530 tries ports up
// to 65535 and then gives up; a base of 0 fails at once.
bool CLoopbackTransport::Open(uint16_t basePort) {
  Close();
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  // 4 MiB for each direction. The results are ignored, because smaller buffers only mean more
  // datagrams lost and sent again.
  const int bufferSize = 4 << 20;
  ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &bufferSize, sizeof(bufferSize));
  ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &bufferSize, sizeof(bufferSize));
  for (int i = 0; i < kPortRange; ++i) {
    const uint32_t port = static_cast<uint32_t>(basePort) + static_cast<uint32_t>(i);
    if (port == 0 || port > 65535) break;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(kLoopbackAddress);
    address.sin_port = htons(static_cast<uint16_t>(port));
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0) {
      m_socket = fd;
      m_port = static_cast<uint16_t>(port);
      m_basePort = basePort;
      return true;
    }
    // A port that is taken or forbidden moves on to the next one; another error would be no better
    // there.
    if (errno != EADDRINUSE && errno != EACCES) break;
  }
  ::close(fd);
  return false;
}

// Forgets the peers without reporting them as lost, and can be called again when already closed.
void CLoopbackTransport::Close() {
  if (m_socket >= 0) ::close(m_socket);
  m_socket = -1;
  m_port = 0;
  m_peers.clear();
}

// Timeouts and resends take their time from here, so a clock set in m_clock drives all of them.
double CLoopbackTransport::Now() const { return m_clock ? m_clock() : SteadySeconds(); }

CLoopbackTransport::SPeer* CLoopbackTransport::FindOrMakePeer(uint64_t user) {
  auto it = m_peers.find(user);
  if (it != m_peers.end()) return &it->second;
  if (m_peers.size() >= kMaxPeers) return nullptr;
  SPeer& peer = m_peers[user];
  // The low 16 bits of a user id are its port.
  peer.port = static_cast<uint16_t>(user);
  // Starts the silence timer now, so a user who never answers is still lost after kSilentSeconds.
  peer.lastHeard = Now();
  return &peer;
}

bool CLoopbackTransport::Send(uint64_t to, int channel, const uint8_t* data, uint32_t size) {
  // kLobbyChannel and the numbers above it are closed to callers; lobby messages use SendLobby.
  if (channel < 0 || channel >= kLobbyChannel) return false;
  return Queue(to, static_cast<uint16_t>(channel), data, size);
}

bool CLoopbackTransport::SendLobby(uint64_t to, const uint8_t* data, uint32_t size) {
  return Queue(to, kLobbyChannel, data, size);
}

// Asks each port of the range except our own, once and without a resend. A lost query just means
// that process is not heard in this search.
void CLoopbackTransport::SendLobbyQuery() {
  for (int i = 0; i < kPortRange; ++i) {
    const uint32_t port = static_cast<uint32_t>(m_basePort) + static_cast<uint32_t>(i);
    if (port == 0 || port > 65535 || port == m_port) continue;
    SendProbe(static_cast<uint16_t>(port), kKindLobbyQuery, {});
  }
}

// Sent with sequence 0 and outside any queue, so it needs no peer and is not repeated. A payload
// larger than one fragment is not sent.
void CLoopbackTransport::SendProbe(uint16_t port, uint8_t kind, const std::vector<uint8_t>& payload) {
  if (payload.size() > kFragmentSize) return;
  std::vector<uint8_t> datagram(kHeaderSize + payload.size());
  WriteLoopHeader(datagram.data(), SLoopHeader{kind, 0, 0, 0, GetUserId(), m_instance, 0, 0});
  if (!payload.empty()) std::memcpy(datagram.data() + kHeaderSize, payload.data(), payload.size());
  SendDatagram(port, datagram.data(), datagram.size());
}

// True means the packet was queued, not that it arrived. Fragments beyond the window wait for
// later acknowledgements.
bool CLoopbackTransport::Queue(uint64_t to, uint16_t channel, const uint8_t* data, uint32_t size) {
  if (m_socket < 0 || size > kMaxP2PPacketSize) return false;
  // A valid id has the fixed high word, zeros in bits 16 to 31 and a port other than 0 in the low
  // 16 bits.
  if ((to & 0xFFFF0000ull) != 0 || (to >> 32) != (kUserIdHighWord >> 32) || (to & 0xFFFF) == 0) return false;
  SPeer* peer = FindOrMakePeer(to);
  if (peer == nullptr) return false;
  SOutChannel& out = peer->out[channel];
  // Rounds up: one byte more than kFragmentSize makes two fragments, the second holding 1 byte. An
  // empty packet still needs one fragment to be delivered at all.
  const uint8_t count = static_cast<uint8_t>(size == 0 ? 1 : (size + kFragmentSize - 1) / kFragmentSize);
  for (uint8_t i = 0; i < count; ++i) {
    const uint32_t begin = i * kFragmentSize;
    const uint32_t length = std::min(kFragmentSize, size - begin);
    SOutFragment fragment{out.nextSequence++, i, count,
                          std::vector<uint8_t>(data + begin, data + begin + length)};
    out.queue.push_back(std::move(fragment));
  }
  Flush(to, *peer);
  return true;
}

// The window covers all channels of the peer together, so a full one ends the whole pass.
// Fragments go out from the front, so the sent ones form the start of each queue; Pump and
// Acknowledge rely on that.
void CLoopbackTransport::Flush(uint64_t user, SPeer& peer) {
  for (auto& [channel, out] : peer.out) {
    for (SOutFragment& fragment : out.queue) {
      if (peer.inFlight >= kMaxInFlightPerPeer) return;
      if (fragment.sent) continue;
      fragment.sent = true;
      ++peer.inFlight;
      Transmit(user, peer, channel, fragment);
    }
  }
}

// Sends a fragment for the first time or again. The window count is left to Flush, so a resend
// does not take a second place.
void CLoopbackTransport::Transmit(uint64_t, SPeer& peer, uint16_t channel, SOutFragment& fragment) {
  uint32_t ack = 0;
  auto in = peer.in.find(channel);
  if (in != peer.in.end()) {
    // Cumulative: everything before the expected sequence has been taken. Without an incoming
    // channel it stays 0, which confirms nothing, as data with sequence 0 is rejected.
    ack = in->second.expected - 1;
    in->second.ackPending = 0;  // carried by this datagram
  }
  std::vector<uint8_t>& datagram = m_buffer;
  datagram.resize(kHeaderSize + fragment.payload.size());
  WriteLoopHeader(datagram.data(), SLoopHeader{kKindData, fragment.index, fragment.count, channel,
                                               GetUserId(), m_instance, fragment.sequence, ack});
  if (!fragment.payload.empty())
    std::memcpy(datagram.data() + kHeaderSize, fragment.payload.data(), fragment.payload.size());
  fragment.lastSent = Now();
  SendDatagram(peer.port, datagram.data(), datagram.size());
}

void CLoopbackTransport::SendControl(SPeer& peer, uint8_t kind, uint16_t channel, uint32_t ack) {
  uint8_t datagram[kHeaderSize];
  WriteLoopHeader(datagram, SLoopHeader{kind, 0, 0, channel, GetUserId(), m_instance, 0, ack});
  SendDatagram(peer.port, datagram, sizeof(datagram));
}

void CLoopbackTransport::SendDatagram(uint16_t port, const uint8_t* data, size_t size) {
  if (m_socket < 0) return;
  // A hook that returns true swallows the datagram, which then looks like a loss on the way.
  if (m_dropHook && m_dropHook(data, size)) return;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(kLoopbackAddress);
  address.sin_port = htons(port);
  // A full send buffer loses the datagram like the network would: it is sent again later.
  (void)::sendto(m_socket, data, size, MSG_DONTWAIT | MSG_NOSIGNAL,
                 reinterpret_cast<const sockaddr*>(&address), sizeof(address));
}

// One number confirms all fragments up to it. With 5, 6 and 7 sent, an ack of 6 removes 5 and 6
// and frees two places in the window. Unsent fragments stop the loop, so a number that is too high
// cannot discard them.
void CLoopbackTransport::Acknowledge(SPeer& peer, uint16_t channel, uint32_t ack) {
  auto it = peer.out.find(channel);
  if (it == peer.out.end()) return;
  std::deque<SOutFragment>& queue = it->second.queue;
  while (!queue.empty() && queue.front().sent && queue.front().sequence <= ack) {
    queue.pop_front();
    --peer.inFlight;
  }
}

void CLoopbackTransport::Pump() {
  // Packets are delivered from inside this method, and a receiver that calls Pump again must not
  // start a second pass over the same peers.
  if (m_socket < 0 || m_pumping) return;
  m_pumping = true;
  // A buffer of its own, because a receiver may send while its packet is being delivered, and
  // Transmit overwrites m_buffer.
  std::vector<uint8_t> datagram(kHeaderSize + kFragmentSize + 1);
  for (size_t n = 0; n < kMaxDatagramsPerPump; ++n) {
    sockaddr_in from{};
    socklen_t fromLength = sizeof(from);
    // MSG_TRUNC returns the datagram's real length even when it was cut, so the size test below
    // can spot it.
    const ssize_t got = ::recvfrom(m_socket, datagram.data(), datagram.size(), MSG_DONTWAIT | MSG_TRUNC,
                                   reinterpret_cast<sockaddr*>(&from), &fromLength);
    if (got < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (from.sin_family != AF_INET || static_cast<size_t>(got) > datagram.size()) {
      ++m_rejected;  // foreign or cut: longer than any datagram of ours
      continue;
    }
    HandleDatagram(datagram.data(), static_cast<size_t>(got), ntohl(from.sin_addr.s_addr),
                   ntohs(from.sin_port));
  }

  // Taken after receiving, so peers heard from in this pass are not judged on old times.
  const double now = Now();
  std::vector<uint64_t> lost;
  for (auto& [user, peer] : m_peers) {
    if (now - peer.lastHeard > kSilentSeconds) {
      // Collected first and lost after the loop, since Lose erases from the map being walked and
      // calls out to other objects.
      lost.push_back(user);
      continue;
    }
    for (auto& [channel, out] : peer.out)
      for (SOutFragment& fragment : out.queue) {
        // Nothing behind the first unsent fragment has been sent, so nothing there can be due
        // again.
        if (!fragment.sent) break;
        if (now - fragment.lastSent >= kResendSeconds) Transmit(user, peer, channel, fragment);
      }
    Flush(user, peer);
    for (auto& [channel, in] : peer.in) {
      // A bare acknowledgement waits one more Pump, so that outgoing data can carry it instead.
      // The mark goes from 1 to 2 in the pass that receives the data, and the ack is sent in the
      // next.
      if (in.ackPending >= 2) {
        SendControl(peer, kKindAck, channel, in.expected - 1);
        in.ackPending = 0;
      } else if (in.ackPending == 1) {
        in.ackPending = 2;
      }
    }
    if (now - peer.lastHeartbeat >= kHeartbeatSeconds) {
      SendControl(peer, kKindHeartbeat, 0, 0);
      peer.lastHeartbeat = now;
    }
  }
  for (uint64_t user : lost) Lose(user);
  m_pumping = false;
}

// Tells the other side once and forgets the peer. Nothing is reported here; the receiver of the
// refusal treats this user as lost.
void CLoopbackTransport::Refuse(uint64_t user) {
  auto it = m_peers.find(user);
  if (it == m_peers.end()) return;
  SendControl(it->second, kKindRefuse, 0, 0);
  m_peers.erase(it);
}

void CLoopbackTransport::Lose(uint64_t user) {
  // Erased before anyone is told, so a receiver that sends to the same user starts a fresh
  // conversation.
  m_peers.erase(user);
  if (m_networking != nullptr) m_networking->LoseUser(user);
  if (m_lobbySink != nullptr) m_lobbySink->OnUserLost(user);
}

void CLoopbackTransport::HandleDatagram(const uint8_t* data, size_t size, uint32_t address, uint16_t port) {
  if (address != kLoopbackAddress || size < kHeaderSize || LoopGet32(data) != kMagic || data[4] != kVersion) {
    ++m_rejected;
    return;
  }
  const SLoopHeader h{data[5],
                      data[6],
                      data[7],
                      LoopGet16(data + 8),
                      LoopGet64(data + 10),
                      LoopGet32(data + 18),
                      LoopGet32(data + 22),
                      LoopGet32(data + 26)};
  const uint32_t payloadSize = static_cast<uint32_t>(size - kHeaderSize);
  const uint8_t* payload = data + kHeaderSize;
  bool fits = false;
  if (h.kind == kKindData) {
    const uint64_t end = static_cast<uint64_t>(h.index) * kFragmentSize + payloadSize;
    // Every fragment but the last must be full, and the end of the packet must stay within the
    // packet limit. The product is taken in 64 bits so that it cannot wrap.
    fits = h.count >= 1 && h.count <= kMaxFragments && h.index < h.count && payloadSize <= kFragmentSize &&
           (h.index + 1 == h.count || payloadSize == kFragmentSize) && end <= kMaxP2PPacketSize &&
           h.sequence != 0;
  } else if (h.kind == kKindAck || h.kind == kKindHeartbeat || h.kind == kKindRefuse ||
             h.kind == kKindLobbyQuery) {
    fits = payloadSize == 0 && h.index == 0 && h.count == 0;
  } else if (h.kind == kKindLobbyAnswer) {
    fits = payloadSize <= kFragmentSize && h.index == 0 && h.count == 0;
  }
  // The claimed sender has to match the port the datagram came from, and our own port is refused.
  if (!fits || h.sender != UserIdOfPort(port) || port == 0 || port == m_port) {
    ++m_rejected;
    return;
  }
  // Probes open no conversation: they are answered or handed on as they are.
  if (h.kind == kKindLobbyQuery) {
    if (m_lobbySink != nullptr) {
      const std::vector<uint8_t> answer = m_lobbySink->OnLobbyQuery(h.sender);
      if (!answer.empty()) SendProbe(port, kKindLobbyAnswer, answer);
    }
    return;
  }
  if (h.kind == kKindLobbyAnswer) {
    if (m_lobbySink != nullptr) m_lobbySink->OnLobbyAnswer(h.sender, payload, payloadSize);
    return;
  }
  auto it = m_peers.find(h.sender);
  if (it != m_peers.end() && it->second.instanceKnown && it->second.instance != h.instance) {
    // The port now belongs to a restarted program: the user we knew is gone.
    Lose(h.sender);
    // Lose has erased the entry, so the old iterator must not be used. The datagram then counts as
    // the first from a new user.
    it = m_peers.end();
  }
  if (it == m_peers.end()) {
    if (h.kind != kKindData || m_peers.size() >= kMaxPeers) {
      ++m_rejected;  // only data opens a conversation
      return;
    }
    it = m_peers.emplace(h.sender, SPeer{}).first;
    it->second.port = port;
  }
  SPeer& peer = it->second;
  // A peer made by Send has no instance number until its first datagram arrives; from then on a
  // different number means a restart.
  if (!peer.instanceKnown) {
    peer.instance = h.instance;
    peer.instanceKnown = true;
  }
  peer.lastHeard = Now();
  if (h.kind == kKindHeartbeat) return;
  if (h.kind == kKindRefuse) {
    Lose(h.sender);
    return;
  }
  Acknowledge(peer, h.channel, h.ack);
  if (h.kind != kKindData) return;

  auto in = peer.in.find(h.channel);
  if (in == peer.in.end()) {
    if (peer.in.size() >= kMaxChannelsPerPeer) {
      ++m_rejected;
      return;
    }
    in = peer.in.emplace(h.channel, SInChannel{}).first;
  }
  SInChannel& channel = in->second;
  // Set for repeated fragments too: the earlier ack may have been lost, and without a new one the
  // sender would go on resending. Taking the maximum keeps a 2, so steady traffic does not put the
  // ack off.
  channel.ackPending = std::max(channel.ackPending, 1);
  if (h.sequence == channel.expected) {
    // A fragment that is not taken leaves the expected number alone, so it stays unacknowledged
    // and comes again.
    if (!Apply(h.sender, peer, h.channel, channel, h.index, h.count, payload, payloadSize)) return;
    ++channel.expected;
    // The gap is closed, so stored followers can go on. With 5 expected and 6 and 7 stored, the
    // arrival of 5 applies all three and leaves 8 expected.
    for (auto next = channel.ahead.find(channel.expected); next != channel.ahead.end();
         next = channel.ahead.find(channel.expected)) {
      SStored stored = std::move(next->second);
      channel.ahead.erase(next);
      --peer.stored;
      if (!Apply(h.sender, peer, h.channel, channel, stored.index, stored.count, stored.payload.data(),
                 static_cast<uint32_t>(stored.payload.size()))) {
        break;  // the sender sends it again
      }
      ++channel.expected;
    }
  } else if (h.sequence > channel.expected && h.sequence - channel.expected <= kMaxAhead &&
             peer.stored < kMaxStoredPerPeer && channel.ahead.count(h.sequence) == 0) {
    // Early fragments are kept within the distance and storage limits. Those beyond the limits are
    // dropped and come again through a resend.
    channel.ahead.emplace(h.sequence,
                          SStored{h.index, h.count, std::vector<uint8_t>(payload, payload + payloadSize)});
    ++peer.stored;
  }
}

// Without a receiver for the channel the packet is discarded, but it still counts as taken.
void CLoopbackTransport::Deliver(uint64_t user, uint16_t channel, const uint8_t* data, uint32_t size) {
  if (channel == kLobbyChannel) {
    if (m_lobbySink != nullptr) m_lobbySink->OnLobbyMessage(user, data, size);
  } else if (m_networking != nullptr) {
    m_networking->Receive(user, channel, data, size);
  }
}

// Adds one fragment, already in order, to the channel's packet. False means there is no room now
// and the fragment must come again; true means it is used up, even when it was rejected.
bool CLoopbackTransport::Apply(uint64_t user, SPeer& peer, uint16_t channel, SInChannel& in, uint8_t index,
                               uint8_t count, const uint8_t* payload, uint32_t size) {
  if (count == 1 || index == 0) {
    if (in.partial) {
      // A new packet before the last one was whole: the old one cannot be completed.
      in.partial = false;
      in.partialBytes.clear();
      --peer.partials;
      ++m_rejected;
    }
    if (count == 1) {
      Deliver(user, channel, payload, size);
      return true;
    }
    // Limits how many channels of one peer may hold an unfinished packet at the same time.
    if (peer.partials >= kMaxPartialPerPeer) return false;
    in.partial = true;
    in.partialCount = count;
    in.partialNext = 1;
    in.partialBytes.assign(payload, payload + size);
    ++peer.partials;
    return true;
  }
  if (!in.partial || index != in.partialNext || count != in.partialCount) {
    if (in.partial) {
      in.partial = false;
      in.partialBytes.clear();
      --peer.partials;
    }
    ++m_rejected;
    // True although the fragment is rejected: it would be just as wrong the next time, and
    // refusing it would block the channel.
    return true;
  }
  in.partialBytes.insert(in.partialBytes.end(), payload, payload + size);
  ++in.partialNext;
  // With a count of 3, index 0 sets the next index to 1, and indexes 1 and 2 raise it to 3, which
  // completes the packet.
  if (in.partialNext == in.partialCount) {
    // The channel is reset before delivery, so the receiver does not find a finished packet still
    // marked as partial if it calls back into the transport.
    std::vector<uint8_t> whole = std::move(in.partialBytes);
    in.partial = false;
    in.partialBytes.clear();
    --peer.partials;
    Deliver(user, channel, whole.data(), static_cast<uint32_t>(whole.size()));
  }
  return true;
}

}  // namespace Steam
