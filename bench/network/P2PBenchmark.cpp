// The peer-to-peer layer against its goals, in one run:
// - a reliable 1 KiB round trip between two real-face clients over loopback at most 2x a plain UDP echo of
//   the same bytes (both single-threaded, polling non-blocking sockets); the ratio is printed after the runs;
// - a peer mesh update with 8 peers and 256 queued 1 KiB packets within 0.3 ms ("budget" is the share of it).
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

#include "bench/BenchRatioReporter.h"
#include "game/network/CEndpoint.h"
#include "game/network/CMainSteam.h"
#include "game/network/CP2PSocket.h"
#include "game/network/CPeerMesh.h"
#include "game/network/CSocketManager.h"
#include "platform/steam/SteamLoopback.h"
#include "platform/steam/SteamUniverse.h"

namespace {

// Measures a reliable round trip through the networking layer, the same exchange over bare UDP
// sockets, and the mesh's handling of queued packets. The two round trips share payload size and
// shape: one side sends, the other spins until the data is there, then the roles swap, all on one
// thread. The mesh run uses no remote clients; it marks the peers' sockets as connected and puts
// packets straight into them. main divides the two round trip times and prints the ratio.
constexpr uint32_t kPayload = 1024;
constexpr double kMeshBudgetSeconds = 0.3e-3;
uint16_t BenchPort(int offset) {
  return static_cast<uint16_t>(36000 + (::getpid() % 500) * 64 + offset * 16);
}

void BM_ReliableRoundTrip(benchmark::State& state) {
  Steam::CUniverse universe(1);
  Steam::CClient& a = universe.AddClient("A");
  Steam::CClient& b = universe.AddClient("B");
  Steam::CLoopbackTransport ta, tb;
  if (!ta.Open(BenchPort(0)) || !tb.Open(BenchPort(0))) {
    state.SkipWithError("no loopback port");
    return;
  }
  // Client and transport are linked in both directions, and the client then takes over the
  // transport's user id. The accept calls below read those ids, so they must come after this loop.
  for (auto [client, transport] : {std::pair{&a, &ta}, std::pair{&b, &tb}}) {
    transport->Attach(&client->Networking());
    client->Networking().SetTransport(transport);
    client->SetSteamID(transport->GetUserId());
  }
  a.Networking().AcceptP2PSessionWithUser(b.GetSteamID());
  b.Networking().AcceptP2PSessionWithUser(a.GetSteamID());
  // The receive buffer has the largest packet size the layer allows, so whatever arrives fits.
  std::vector<uint8_t> out(kPayload, 0x3C), in(Steam::kMaxP2PPacketSize);
  // Sends on channel 1 and polls the receiver on the same channel without sleeping, so the time
  // holds no scheduler delay from a wait. There is no timeout: the loop ends only when a packet is
  // available.
  auto exchange = [&](Steam::CClient& from, Steam::CClient& to) {
    from.Networking().SendP2PPacket(to.GetSteamID(), out.data(), kPayload, Steam::k_EP2PSendReliable, 1);
    uint32_t size = 0, read = 0;
    uint64_t remote = 0;
    while (!to.Networking().IsP2PPacketAvailable(&size, 1)) {
    }
    to.Networking().ReadP2PPacket(in.data(), static_cast<uint32_t>(in.size()), &read, &remote, 1);
  };
  // These 100 untimed round trips get the one-time work of the first contact out of the way before
  // measuring starts.
  for (int i = 0; i < 100; ++i) {
    exchange(a, b);
    exchange(b, a);
  }
  for (auto _ : state) {
    exchange(a, b);
    exchange(b, a);
  }
  // Each iteration carries the payload both ways, 2048 bytes.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kPayload * 2);
}

// The port in the zeroed address is 0, so the system picks a free one on bind; getsockname reads
// it back and ntohs turns it into host order for the caller, who also has to close the socket.
int UdpSocket(uint16_t& port) {
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(address);
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  port = ntohs(address.sin_port);
  return fd;
}

void BM_PlainUdpEcho(benchmark::State& state) {
  uint16_t portA = 0, portB = 0;
  const int a = UdpSocket(portA), b = UdpSocket(portB);
  std::vector<uint8_t> out(kPayload, 0x3C), in(65536);
  auto exchange = [&](int from, int to, uint16_t toPort) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(toPort);
    ::sendto(from, out.data(), kPayload, 0, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    // On a non-blocking socket recv returns -1 while nothing has arrived, so this spins just as
    // the reliable exchange does.
    while (::recv(to, in.data(), in.size(), MSG_DONTWAIT) < 0) {
    }
  };
  for (auto _ : state) {
    exchange(a, b, portB);
    exchange(b, a, portA);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kPayload * 2);
  ::close(a);
  ::close(b);
}

void BM_MeshUpdate8Peers256Packets(benchmark::State& state) {
  Steam::CUniverse universe(1);
  Steam::CClient& local = universe.AddClient("local");
  Network::CMainSteam main(local);
  Network::CSocketManagerSteam sockets(main.GetPacketManager(), local);
  // Two entries, because the loop below addresses data sockets 0 and 1 of each peer.
  const std::vector<Network::SChannelEntry> channels = {{0, 1}, {0, 1}};
  Network::CPeerMesh mesh(sockets, channels, local.GetSteamID(),
                          Network::CEndpointUserId(local.GetSteamID()));
  size_t delivered = 0;
  // The lambda captures nothing, so the counter reaches it through the pointer given as the second
  // argument.
  mesh.GetPacketListeners().Add([](void* count, void*, intptr_t) { ++*static_cast<size_t*>(count); },
                                &delivered);
  std::vector<Network::CPeer*> peers;
  for (uint64_t user = 100; user < 108; ++user) {
    mesh.AddPeer(user, Network::CEndpointUserId(user));
    Network::CPeer* peer = mesh.GetPeer(user);
    // Users 100 to 107 do not exist in the universe, so the state is set by hand instead of
    // through a handshake.
    peer->GetControlSocket()->SetState(Network::CP2PSocket::kConnected);
    for (size_t i = 0; i < peer->GetDataSocketCount(); ++i)
      peer->GetDataSocket(i)->SetState(Network::CP2PSocket::kConnected);
    peers.push_back(peer);
  }
  // One untimed update takes in the new connections, so the measured ones deal with packets only.
  mesh.Update();
  std::vector<uint8_t> packet(kPayload, 0x11);
  for (auto _ : state) {
    state.PauseTiming();
    // Each peer gets 32 of the 256 packets. As 8 is even, a peer always uses the same data socket:
    // peer 3 takes i = 3, 11, 19 and so on, all odd, and thus socket 1.
    for (int i = 0; i < 256; ++i) peers[i % 8]->GetDataSocket(i % 2)->RaisePacket(packet.data(), kPayload);
    state.ResumeTiming();
    mesh.Update();
  }
  // The totals match only if the updates delivered every queued packet; otherwise the time would
  // stand for less work than claimed.
  if (delivered != 256 * static_cast<size_t>(state.iterations())) state.SkipWithError("packets went missing");
  // The rate is iterations times budget divided by elapsed time, and kInvert turns it over: 1000
  // updates in 0.15 s give 0.3 / 0.15 = 2, shown as 0.5.
  state.counters["budget"] = benchmark::Counter(double(state.iterations()) * kMeshBudgetSeconds,
                                                benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_ReliableRoundTrip)->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(BM_PlainUdpEcho)->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(BM_MeshUpdate8Peers256Packets)->Unit(benchmark::kMicrosecond)->Repetitions(3);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  BenchRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // Both runs report in microseconds, so the unit cancels out in the ratio. It is printed only if
  // both ran and the divisor is above zero.
  auto a = reporter.times.find("BM_ReliableRoundTrip"), b = reporter.times.find("BM_PlainUdpEcho");
  if (a != reporter.times.end() && b != reporter.times.end() && b->second > 0)
    std::printf("reliable round trip / plain UDP echo: %.2fx (goal at most 2x)\n", a->second / b->second);
  return 0;
}
