// CBaseInflatedBuffer on 1,500 stored blocks of 2 to 8 KB (shader-text-like, packed at level 9), read
// from a stream (argument 0) and from memory (argument 1), against zlib's uncompress of the same blocks
// into one reused buffer. Each block is timed both ways side by side, in alternating order, and its
// fastest time over the iterations kept, so other work on the machine drops out of the figure; the
// counter "ratio" is our time over the anchor's, the goal at most 1.1.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "glowcraft/base/CBaseInflatedBuffer.h"
#include "glowcraft/base/CBaseMemoryStreamIn.h"

namespace {

constexpr int kBlocks = 1500;

struct StoredBlock {
  std::vector<uint8_t> stored;  // unpacked size, packed size, packed bytes
  uint32_t unpacked = 0;
  uint32_t packed = 0;
  // Skips the two 4-byte sizes at the front.
  const uint8_t* PackedBytes() const { return stored.data() + 8; }
};

// Built once, on the first call, and shared by both arguments, so the stream and memory runs
// unpack the same blocks.
const std::vector<StoredBlock>& Blocks() {
  static const std::vector<StoredBlock> blocks = [] {
    const char* const ops[] = {"mov", "mad", "dp4", "texld", "add", "mul", "rsq", "max"};
    std::vector<StoredBlock> result(kBlocks);
    // A fixed seed gives the same sequence in every run. It must not be zero, since the shifts and
    // xors below would then yield zero for ever.
    uint32_t x = 2463534242u;
    auto next = [&x] {
      x ^= x << 13;
      x ^= x >> 17;
      x ^= x << 5;
      return x;
    };
    for (StoredBlock& block : result) {
      // The size lies between 2,048 and 8,191 bytes, as the remainder is at most 6,143.
      const size_t target = 2048 + next() % 6144;
      std::string text = "vs_3_0\n";
      while (text.size() < target) {
        text += std::string(ops[next() % 8]) + " r" + std::to_string(next() % 12) + ", c" +
                std::to_string(next() % 220) + ", v" + std::to_string(next() % 8) + "\n";
      }
      // The last line added may run past the target; this cuts the text to the exact size.
      text.resize(target);
      // Goes into compress2 as the room available and comes back as the bytes written, so only
      // that many are stored below.
      uLongf packedSize = compressBound(static_cast<uLong>(text.size()));
      std::vector<uint8_t> packed(packedSize);
      compress2(packed.data(), &packedSize, reinterpret_cast<const Bytef*>(text.data()), text.size(), 9);
      block.unpacked = static_cast<uint32_t>(text.size());
      block.packed = static_cast<uint32_t>(packedSize);
      block.stored.resize(8 + packedSize);
      std::memcpy(block.stored.data(), &block.unpacked, 4);
      std::memcpy(block.stored.data() + 4, &block.packed, 4);
      std::memcpy(block.stored.data() + 8, packed.data(), packedSize);
    }
    return result;
  }();
  return blocks;
}

int64_t UnpackedBytes() {
  int64_t total = 0;
  for (const StoredBlock& block : Blocks()) total += block.unpacked;
  return total;
}

double ElapsedNs(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
}

void BM_InflatedBufferAgainstUncompress(benchmark::State& state) {
  const bool fromStream = state.range(0) == 0;
  const auto& blocks = Blocks();
  // One byte more than the largest block, so every block fits.
  std::vector<uint8_t> anchorOut(8192);
  // Starts far above any real time, so the first measurement replaces it.
  std::vector<double> anchorNs(blocks.size(), 1e30), oursNs(blocks.size(), 1e30);
  auto anchor = [&](const StoredBlock& block) {
    // uncompress overwrites the length with the size it produced, so the full capacity is set
    // again for each call.
    uLongf length = anchorOut.size();
    benchmark::DoNotOptimize(uncompress(anchorOut.data(), &length, block.PackedBytes(), block.packed));
    benchmark::DoNotOptimize(anchorOut.data());
  };
  auto ours = [&](const StoredBlock& block) {
    // The stream form gets the whole stored block, sizes included; the memory form gets the packed
    // bytes and both sizes as arguments. Either way the buffer is created and destroyed inside the
    // timed call.
    if (fromStream) {
      glowcraft::CBaseMemoryStreamIn in(block.stored.data(), static_cast<int>(block.stored.size()), false,
                                        false);
      const glowcraft::CBaseInflatedBuffer buffer(in);
      benchmark::DoNotOptimize(buffer.GetData());
    } else {
      const glowcraft::CBaseInflatedBuffer buffer(block.PackedBytes(), block.packed, block.unpacked);
      benchmark::DoNotOptimize(buffer.GetData());
    }
  };
  for (auto _ : state) {
    for (size_t i = 0; i < blocks.size(); ++i) {
      for (int turn = 0; turn < 2; ++turn) {
        // On even blocks the anchor goes first, on odd ones second: for i = 1, turn 0 gives true
        // == false, so ours runs first. Neither side always finds the block already in the cache.
        const bool anchorTurn = (turn == 0) == (i % 2 == 0);
        const auto start = std::chrono::steady_clock::now();
        if (anchorTurn) {
          anchor(blocks[i]);
          anchorNs[i] = std::min(anchorNs[i], ElapsedNs(start));
        } else {
          ours(blocks[i]);
          oursNs[i] = std::min(oursNs[i], ElapsedNs(start));
        }
      }
    }
  }
  // Adds up each block's fastest time, so the totals need not match any single pass.
  double anchorTotal = 0, oursTotal = 0;
  for (size_t i = 0; i < blocks.size(); ++i) {
    anchorTotal += anchorNs[i];
    oursTotal += oursNs[i];
  }
  state.counters["anchor_ms"] = anchorTotal * 1e-6;
  state.counters["ours_ms"] = oursTotal * 1e-6;
  state.counters["ratio"] = oursTotal / anchorTotal;
  // Times 2 because each iteration unpacks every block once per side.
  state.SetBytesProcessed(state.iterations() * UnpackedBytes() * 2);
}

}  // namespace

// With 20 iterations, each block's minimum is taken over 20 timings per side.
BENCHMARK(BM_InflatedBufferAgainstUncompress)->Arg(0)->Arg(1)->Iterations(20)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
