// Feeds any bytes to the ".ngrid" reader in both byte orders, over a navigation floor; a grid that reads
// is queried for the points reachable around the floor's middle and written again, and one that does not
// must be empty.
#include <cstdlib>

#include "cmake/FuzzTarget.h"
#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "code_shared/base/CBaseMemoryStreamOut.h"
#include "game/logic/fuzz/FuzzFloor.h"
#include "game/logic/tactical/CGrid.h"
#include "tools/gridbuild/CGridWriter.h"

using namespace Logic::BK;

namespace {

Navigation::CNavMeshRECAST& GridFuzzMesh() {
  static Navigation::CNavMeshRECAST mesh("fuzz");
  static const bool loaded = LogicFuzz::LoadFuzzFloor(mesh);
  if (!loaded) std::abort();
  return mesh;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (bool swap : {false, true}) {
    CBaseMemoryStreamIn in(data, uint32_t(size), false, swap);
    CGrid grid(&GridFuzzMesh());
    const bool read = grid.Read(in);
    if (!read && !grid.GetCells().empty()) std::abort();
    std::vector<CGridPoint*> near;
    grid.GetPointsNear(CMatVector3(20, 0, 20), 50.0f, near, 2);
    for (const CGridPoint* point : near)
      if (!(point->scratchDistance < 50.0f)) std::abort();
    CBaseMemoryStreamOut out;
    out.SetSwap(swap);
    WriteGridFile(out, grid);
  }
  return 0;
}

void EfFuzzSeeds(std::vector<std::string>& seeds) {
  // Cells of the floor's own polygons, so that the query finds them.
  CGrid grid(&GridFuzzMesh());
  grid.SetCoverProbe([](int level, float angle) { return level < 2 && angle > 0.3f && angle < 1.4f; });
  grid.Build();
  for (bool swap : {false, true}) {
    CBaseMemoryStreamOut out;
    out.SetSwap(swap);
    WriteGridFile(out, grid);
    seeds.emplace_back(reinterpret_cast<const char*>(out.GetBuffer()), out.GetPosition());
  }
}
