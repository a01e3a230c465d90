// Feeds any bytes to the ".ngrid" reader in both byte orders; a grid that reads is queried and written
// again, and one that does not must be empty.
#include <cstdlib>

#include "cmake/FuzzTarget.h"
#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "code_shared/base/CBaseMemoryStreamOut.h"
#include "game/logic/tactical/CGrid.h"
#include "tools/gridbuild/CGridWriter.h"

using namespace Logic::BK;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (bool swap : {false, true}) {
    CBaseMemoryStreamIn in(data, uint32_t(size), false, swap);
    CGrid grid(nullptr);
    const bool read = grid.Read(in);
    if (!read && !grid.GetCells().empty()) std::abort();
    std::vector<CGridPoint*> near;
    grid.GetPointsNear(CMatVector3(), 50.0f, near, 2);
    CBaseMemoryStreamOut out;
    out.SetSwap(swap);
    WriteGridFile(out, grid);
  }
  return 0;
}

void EfFuzzSeeds(std::vector<std::string>& seeds) {
  CGrid grid(nullptr);
  grid.SetCoverProbe([](int level, float angle) { return level < 2 && angle > 0.3f && angle < 1.4f; });
  grid.AddPoint(5, CMatVector3(0, 0, 0));
  grid.AddPoint(5, CMatVector3(5, 0, 0));
  grid.AddPoint(9, CMatVector3(10, 1, 0));
  for (bool swap : {false, true}) {
    CBaseMemoryStreamOut out;
    out.SetSwap(swap);
    WriteGridFile(out, grid);
    seeds.emplace_back(reinterpret_cast<const char*>(out.GetBuffer()), out.GetPosition());
  }
}
