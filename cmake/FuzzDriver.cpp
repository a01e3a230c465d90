// Plain-program fuzz driver for compilers without libFuzzer: runs the target's seeds, then mutations of
// them (bit flips, byte changes, truncations, splices) until the time is up. Files named on the command
// line are run once each, to replay a crash.
#include "FuzzTarget.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace {

// The start state is fixed, so each run of the program draws the same sequence and differs only in
// how far it gets. The state must not be zero: shifts and xors would keep it zero forever.
struct XorShift {
  uint64_t state = 0x9E3779B97F4A7C15ull;
  uint64_t Next() {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  }
  // Gives 0..n-1, and 0 for n = 0 instead of dividing by zero, so a caller that indexes with it
  // must check for empty first.
  size_t Below(size_t n) { return n ? static_cast<size_t>(Next() % n) : 0; }
};

// Applies one to four edits to s in place, each to the result of the one before; edits that need
// bytes do nothing when the input is too short.
void Mutate(std::string& s, const std::vector<std::string>& seeds, XorShift& rng) {
  const int steps = 1 + static_cast<int>(rng.Below(4));
  for (int i = 0; i < steps; ++i) {
    switch (rng.Below(7)) {
      case 0:
        if (!s.empty()) s[rng.Below(s.size())] ^= static_cast<char>(1u << rng.Below(8));
        break;
      case 1:
        if (!s.empty()) s[rng.Below(s.size())] = static_cast<char>(rng.Next());
        break;
      case 2:
        if (!s.empty()) s.resize(rng.Below(s.size()));
        break;
      case 3: {
        static const uint32_t interesting[] = {0,      1,      0x7F,       0x80,        0xFF,
                                               0x7FFF, 0xFFFF, 0x7FFFFFFF, 0x80000000u, 0xFFFFFFFFu};
        if (s.size() >= 4) {
          uint32_t v = interesting[rng.Below(sizeof interesting / sizeof interesting[0])];
          // The last start that leaves room for four bytes is size - 4, hence size - 3 choices: 4
          // bytes allow only offset 0, 10 bytes offsets 0 to 6.
          std::memcpy(&s[rng.Below(s.size() - 3)], &v, 4);
        }
        break;
      }
      case 4:
        s.insert(rng.Below(s.size() + 1), 1 + rng.Below(8), static_cast<char>(rng.Next()));
        break;
      case 5:
        // erase clips the count at the end of the string: 8 bytes from offset 3 of a 5-byte input
        // remove two.
        if (!s.empty()) s.erase(rng.Below(s.size()), 1 + rng.Below(8));
        break;
      case 6:
        if (!seeds.empty()) {
          const std::string& other = seeds[rng.Below(seeds.size())];
          size_t cut = rng.Below(s.size() + 1);
          size_t from = rng.Below(other.size() + 1);
          s = s.substr(0, cut) + other.substr(from);
        }
        break;
    }
  }
}

void RunOne(const std::string& s) {
  LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(s.data()), s.size());
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = 3.0;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) {
      seconds = std::atof(argv[++i]);
    } else {
      files.emplace_back(argv[i]);
    }
  }
  if (!files.empty()) {
    for (const auto& f : files) {
      std::ifstream in(f, std::ios::binary);
      std::stringstream ss;
      ss << in.rdbuf();
      RunOne(ss.str());
    }
    std::printf("ran %zu file(s)\n", files.size());
    return 0;
  }
  std::vector<std::string> seeds;
  EfFuzzSeeds(seeds);
  // One empty seed keeps the list non-empty, which the indexing in the loop below relies on.
  if (seeds.empty()) seeds.emplace_back();
  for (const auto& s : seeds) RunOne(s);

  XorShift rng;
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  uint64_t runs = 0;
  std::string input;
  while (std::chrono::steady_clock::now() < end) {
    // The clock is read once per 64 inputs, so the last batch may run past the end time.
    for (int batch = 0; batch < 64; ++batch) {
      input = seeds[rng.Below(seeds.size())];
      Mutate(input, seeds, rng);
      RunOne(input);
      ++runs;
    }
  }
  std::printf("%zu seeds, %llu mutated runs, no crash\n", seeds.size(),
              static_cast<unsigned long long>(runs));
  return 0;
}
