// Raw datagrams into a real-face client: the bytes are datagrams from the users of two ports (and now
// and then from elsewhere), interleaved with the client's own sends and pumps on a moving clock, so
// joining, acknowledgements, fragments, session requests, resends and silence all run.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "cmake/FuzzTarget.h"
#include "platform/steam/SteamLobbyLoopback.h"
#include "platform/steam/SteamLoopback.h"
#include "platform/steam/SteamUniverse.h"

namespace {

using Steam::CLoopbackTransport;

constexpr uint16_t kPeerPort = 7;  // nobody listens there: what the client sends is lost

// Builds a datagram field by field: magic at 0, version, kind, index and count at 4 to 7, channel
// at 8, sender at 10, instance at 18, sequence at 22 and ack at 26, ending at byte 30. The values
// are copied with memcpy because offsets such as 10 are not aligned for their types. The sender is
// derived from the port, so it agrees with the port the datagram is later delivered from.
std::string Datagram(uint16_t port, uint8_t kind, uint8_t index, uint8_t count, uint16_t channel,
                     uint32_t sequence, uint32_t ack, const std::string& payload) {
  std::string d(CLoopbackTransport::kHeaderSize, '\0');
  const uint32_t magic = CLoopbackTransport::kMagic;
  const uint64_t sender = CLoopbackTransport::UserIdOfPort(port);
  const uint32_t instance = 1;
  std::memcpy(&d[0], &magic, 4);
  d[4] = static_cast<char>(CLoopbackTransport::kVersion);
  d[5] = static_cast<char>(kind);
  d[6] = static_cast<char>(index);
  d[7] = static_cast<char>(count);
  std::memcpy(&d[8], &channel, 2);
  std::memcpy(&d[10], &sender, 8);
  std::memcpy(&d[18], &instance, 4);
  std::memcpy(&d[22], &sequence, 4);
  std::memcpy(&d[26], &ack, 4);
  return d + payload;
}

// Framing of the input: u16 length, one control byte, then the datagram.
void Frame(std::string& out, uint8_t control, const std::string& datagram) {
  // The length covers the datagram alone, not the three framing bytes, and has to fit 16 bits. It
  // is written in the machine's byte order, while the reader takes the low byte first, so the two
  // agree on a little-endian machine.
  const auto length = static_cast<uint16_t>(datagram.size());
  out.append(reinterpret_cast<const char*>(&length), 2);
  out.push_back(static_cast<char>(control));
  out += datagram;
}

}  // namespace

void EfFuzzSeeds(std::vector<std::string>& seeds) {
  std::string s;
  Frame(s, 0, Datagram(kPeerPort, CLoopbackTransport::kKindData, 0, 1, 3, 1, 0, "hello"));
  // The sequences arrive as 1, 3, 4, 2. The two fragments, 3 and 4, are therefore there before the
  // packet that precedes them, which exercises reordering as well as joining the parts.
  Frame(s, 1, Datagram(kPeerPort, CLoopbackTransport::kKindData, 0, 2, 3, 3, 0, std::string(16384, 'a')));
  Frame(s, 2, Datagram(kPeerPort, CLoopbackTransport::kKindData, 1, 2, 3, 4, 0, "tail"));
  Frame(s, 0, Datagram(kPeerPort, CLoopbackTransport::kKindData, 0, 1, 3, 2, 0, "mid"));
  Frame(s, 4, Datagram(kPeerPort, CLoopbackTransport::kKindAck, 0, 0, 3, 0, 2, ""));
  Frame(s, 8, Datagram(kPeerPort, CLoopbackTransport::kKindHeartbeat, 0, 0, 0, 0, 0, ""));
  Frame(s, 0x20, Datagram(kPeerPort, CLoopbackTransport::kKindRefuse, 0, 0, 0, 0, 0, ""));
  seeds.push_back(s);
  std::string t;
  // Control bit 0x10 makes the reader deliver from the second port, which matches the sender
  // written into this datagram.
  Frame(t, 0x10, Datagram(kPeerPort + 1, CLoopbackTransport::kKindData, 0, 1, 0, 1, 0, std::string(6, '\0')));
  // Bit 0x40 flips the acceptance of sessions, but only after this datagram has been handled.
  Frame(t, 0x40, Datagram(kPeerPort, CLoopbackTransport::kKindData, 0, 1, 0, 1, 0, "x"));
  seeds.push_back(t);
  // Lobby traffic: a probe, an answer naming a lobby of the sender's, a join and a state on the lobby
  // channel.
  Steam::SLobby lobby;
  lobby.id = 0x0187000000000001ull;
  lobby.owner = CLoopbackTransport::UserIdOfPort(kPeerPort);
  lobby.type = Steam::kLobbyTypePublic;
  lobby.limit = 4;
  // The owner is also the only member, so the lobby agrees with the sender of the datagrams that
  // carry it.
  lobby.members = {lobby.owner};
  lobby.data = {{"KEY_SEARCH_MODE", "3"}};
  std::vector<uint8_t> answer{1};
  Steam::WriteLobby(answer, lobby);
  std::vector<uint8_t> state{Steam::CMatchmakingLoopback::kState};
  Steam::WriteLobby(state, lobby);
  state.insert(state.end(), 12, 0);
  std::string u;
  Frame(u, 0x01, Datagram(kPeerPort, CLoopbackTransport::kKindLobbyQuery, 0, 0, 0, 0, 0, ""));
  Frame(u, 0x20,
        Datagram(kPeerPort, CLoopbackTransport::kKindLobbyAnswer, 0, 0, 0, 0, 0,
                 std::string(answer.begin(), answer.end())));
  // The last eight bytes are the lobby id above, low byte first. The explicit length of 9 keeps
  // the zero bytes, at the first of which a plain C string would end.
  Frame(u, 0x00,
        Datagram(kPeerPort, CLoopbackTransport::kKindData, 0, 1, CLoopbackTransport::kLobbyChannel, 1, 0,
                 std::string("\x01\x01\x00\x00\x00\x00\x00\x87\x01", 9)));
  Frame(u, 0x20,
        Datagram(kPeerPort, CLoopbackTransport::kKindData, 0, 1, CLoopbackTransport::kLobbyChannel, 2, 0,
                 std::string(state.begin(), state.end())));
  seeds.push_back(u);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Opened once and kept for the whole run, while the client, the clock and the lobbies are new
  // for each input. Whatever is attached to it below must be detached again before returning.
  static CLoopbackTransport* transport = [] {
    auto* t = new CLoopbackTransport();
    // A port of the fuzzer's own; the range is searched, so parallel runs each find one.
    if (!t->Open(static_cast<uint16_t>(33000 + (::getpid() % 1000) * 16))) {
      std::fprintf(stderr, "no loopback port\n");
      std::abort();
    }
    return t;
  }();
  Steam::CUniverse universe(7);
  Steam::CClient& client = universe.AddClient("fuzz");
  double now = 1000.0;
  bool accept = true;
  // The clock reads the local variable by reference, so time moves only when the input says so and
  // a run can be repeated exactly.
  transport->SetClock([&] { return now; });
  transport->Attach(&client.Networking());
  client.Networking().SetTransport(transport);
  Steam::CMatchmakingLoopback lobbies(client, *transport);
  lobbies.CreateLobby(Steam::kLobbyTypePublic, 4);
  // Reads accept at the time of each request, so control bit 0x40 changes the answer for later
  // requests.
  client.Callbacks().Register(Steam::kP2PSessionRequest, [&](const void* record) {
    if (accept)
      client.Networking().AcceptP2PSessionWithUser(
          static_cast<const Steam::P2PSessionRequest*>(record)->remote);
  });
  // As large as the largest packet, so a failed read below cannot be blamed on a short buffer.
  std::vector<uint8_t> buffer(Steam::kMaxP2PPacketSize);
  size_t at = 0;
  int steps = 0;
  // A step needs its three framing bytes, and the step limit bounds the time that many tiny frames
  // could take.
  while (at + 3 <= size && steps++ < 1024) {
    // The stated length is cut to what is left: a frame that claims 500 bytes with 100 remaining,
    // framing included, gets 97. Zero is allowed and delivers an empty datagram.
    const size_t length =
        std::min<size_t>(static_cast<size_t>(data[at] | (data[at + 1] << 8)), size - at - 3);
    const uint8_t control = data[at + 2];
    at += 3;
    const uint16_t port = (control & 0x10) ? kPeerPort + 1 : kPeerPort;
    // Bit 0x80 makes the datagram come from a host other than the loopback one.
    const uint32_t address = (control & 0x80) ? 0x0A000001u : 0x7F000001u;
    transport->HandleDatagram(data + at, length, address, port);
    at += length;
    if (control & 0x01) {
      // Dividing by the limit plus one lets the result reach the limit itself, and an empty
      // datagram leads to an empty packet. The mask on the channel leaves even numbers from 0 to
      // 14: control 0x0D sends on channel 12.
      const uint32_t n = static_cast<uint32_t>(length * 37 % (Steam::kMaxP2PPacketSize + 1));
      std::vector<uint8_t> bytes(n, 0x5A);
      client.Networking().SendP2PPacket(CLoopbackTransport::UserIdOfPort(port), bytes.data(), n,
                                        Steam::k_EP2PSendReliable, control & 0x0E);
    }
    // The shifted value contains the other flags as well: 0x22 gives 8 * 0.07 = 0.56, while 0x02
    // alone gives no advance. The clock does not run backwards.
    if (control & 0x02) now += (control >> 2) * 0.07;
    if (control & 0x20) client.RunCallbacks();
    if (control & 0x40) accept = !accept;
    // Needs both bits, 0x04 and 0x08; the join below likewise needs 0x80 and 0x01, and a first
    // lobby in the list.
    if ((control & 0x0C) == 0x0C) lobbies.RequestLobbyList();
    if ((control & 0x81) == 0x81 && lobbies.GetLobbyByIndex(0) != 0)
      lobbies.JoinLobby(lobbies.GetLobbyByIndex(0));
    // Channel 3 is the one most of the seeds' data uses. At most 64 packets per channel are taken
    // in a step, and the rest waits for the next one.
    for (int channel : {0, 2, 3}) {
      uint32_t available = 0;
      int reads = 0;
      while (reads++ < 64 && client.Networking().IsP2PPacketAvailable(&available, channel)) {
        uint32_t read = 0;
        uint64_t remote = 0;
        // The size reported as available must be exactly the size read, also for a packet joined
        // from fragments.
        if (!client.Networking().ReadP2PPacket(buffer.data(), static_cast<uint32_t>(buffer.size()), &read,
                                               &remote, channel) ||
            read != available || read > Steam::kMaxP2PPacketSize) {
          std::fprintf(stderr, "a packet reported as available could not be read whole\n");
          std::abort();
        }
      }
    }
  }
  // The jump alone drops nobody; the callbacks that follow must do it. A peer left over would stay
  // in the shared transport and carry its state into the next input.
  now += 20.0;  // everybody falls silent and is forgotten
  client.RunCallbacks();
  if (transport->GetPeerCount() != 0) {
    std::fprintf(stderr, "users kept after falling silent\n");
    std::abort();
  }
  // The transport outlives this call, while the client, the lobbies and the clock variable are
  // locals. All three links are cut before those are destroyed.
  transport->Attach(nullptr);
  transport->SetLobbySink(nullptr);
  transport->SetClock(nullptr);
  return 0;
}
