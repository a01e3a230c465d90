// libFuzzer builds: when EF_FUZZ_SEED_DIR is set, write the target's seeds there so they can serve as the
// starting corpus (run: EF_FUZZ_SEED_DIR=corpus ./fuzz_x corpus).
#include "FuzzTarget.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* dir = std::getenv("EF_FUZZ_SEED_DIR");
  if (!dir) return 0;
  std::vector<std::string> seeds;
  EfFuzzSeeds(seeds);
  for (size_t i = 0; i < seeds.size(); ++i) {
    std::ofstream out(std::string(dir) + "/seed" + std::to_string(i), std::ios::binary);
    out.write(seeds[i].data(), static_cast<std::streamsize>(seeds[i].size()));
  }
  return 0;
}
