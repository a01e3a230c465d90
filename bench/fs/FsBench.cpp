// Throughput of the engine checksum against zlib's crc32, and of DecryptStream against Crypto++'s bulk
// ECB call, on 64 MiB each; the ratios are printed after the runs.
#include <benchmark/benchmark.h>
#include <cryptopp/aes.h>
#include <cryptopp/modes.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench/BenchRatioReporter.h"
#include "code_shared/base/CBaseChecksum32.h"
#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "code_shared/base/CBaseMemoryStreamOut.h"
#include "code_shared/fs/CFsEncipheredContainer.h"

namespace {

// 64 MiB is a whole number of 16-byte AES blocks, which the bulk ECB call needs, and it fits the
// 32-bit lengths that the container header and zlib take.
constexpr size_t kSize = 64u << 20;
// Exactly 16 characters, so Crypto++ sets up AES with a 128-bit key; another length would choose
// another key size or be refused.
const std::string kKey = "bench-key-012345";

const std::vector<uint8_t>& Data() {
  static const std::vector<uint8_t> data = [] {
    std::vector<uint8_t> d(kSize);
    // The state must not start at zero, because the shifts and xors would then give zero for ever.
    // The fixed seed gives every run the same bytes.
    uint32_t x = 2463534242u;
    for (uint8_t& b : d) {
      x ^= x << 13;
      x ^= x >> 17;
      x ^= x << 5;
      b = static_cast<uint8_t>(x);
    }
    return d;
  }();
  return data;
}

// A container over the data: the 10-byte header, then the data taken as cipher text.
const std::vector<uint8_t>& Container() {
  static const std::vector<uint8_t> c = [] {
    std::vector<uint8_t> v(10, 0);
    const uint32_t length = kSize;
    // Bytes 6 to 9 take the length, lowest byte first: 64 MiB is 0x04000000, stored as 00 00 00
    // 04. The six bytes before it stay zero.
    for (int i = 0; i < 4; ++i) v[6 + i] = static_cast<uint8_t>(length >> (8 * i));
    v.insert(v.end(), Data().begin(), Data().end());
    return v;
  }();
  return c;
}

void BM_Checksum32(benchmark::State& state) {
  const auto& d = Data();
  for (auto _ : state) benchmark::DoNotOptimize(CBaseChecksum32::Update(0, d.data(), d.size()));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kSize);
}

void BM_ZlibCrc32(benchmark::State& state) {
  const auto& d = Data();
  for (auto _ : state) benchmark::DoNotOptimize(crc32(0, d.data(), static_cast<uInt>(d.size())));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kSize);
}

void BM_DecryptStream(benchmark::State& state) {
  // Fetched before the loop, so that building the static container on first use is not timed.
  const auto& c = Container();
  CBaseMemoryStreamOut out(kSize);
  for (auto _ : state) {
    // A new input stream starts at the header again, and the rewind below makes each iteration
    // write from the start of the same output.
    CBaseMemoryStreamIn in(c.data(), static_cast<uint32_t>(c.size()), false, false);
    out.Seek(0);
    benchmark::DoNotOptimize(DecryptStream(kKey, in, out));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kSize);
}

void BM_CryptoppEcb(benchmark::State& state) {
  const auto& d = Data();
  std::vector<uint8_t> out(kSize);
  // The key is set up once, outside the timing, whereas DecryptStream is handed the key on every
  // call. ECB carries nothing from block to block, so one object can serve all iterations.
  CryptoPP::ECB_Mode<CryptoPP::AES>::Decryption ecb(reinterpret_cast<const CryptoPP::byte*>(kKey.data()),
                                                    kKey.size());
  for (auto _ : state) {
    ecb.ProcessData(out.data(), d.data(), d.size());
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kSize);
}

// Five repetitions each; the ratios use the fastest, which is the least disturbed by other work.
BENCHMARK(BM_Checksum32)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_ZlibCrc32)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_DecryptStream)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_CryptoppEcb)->Unit(benchmark::kMillisecond)->Repetitions(5);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  BenchRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // The names must match the registered functions exactly. If a filter left one of the pair out,
  // or our time is zero, nothing is printed.
  auto ratio = [&](const char* ours, const char* theirs) {
    auto a = reporter.times.find(ours), b = reporter.times.find(theirs);
    if (a == reporter.times.end() || b == reporter.times.end() || a->second <= 0) return;
    // Speed is the inverse of time, so their time goes on top: 20 ms for ours against 30 ms for
    // theirs prints 1.50x, and above 1 ours is faster.
    std::printf("%s / %s speed: %.2fx\n", ours, theirs, b->second / a->second);
  };
  ratio("BM_Checksum32", "BM_ZlibCrc32");
  ratio("BM_DecryptStream", "BM_CryptoppEcb");
  return 0;
}
