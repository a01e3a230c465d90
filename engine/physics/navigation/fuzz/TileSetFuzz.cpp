// Feeds arbitrary bytes to the navigation block reader, plain and byte-swapped.
#include <cstring>

#include "cmake/FuzzTarget.h"
#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "engine/physics/navigation/CNavMeshRECAST.h"
#include "tools/navbuild/CNavBuild.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Navigation::CNavMeshRECAST mesh("fuzz");
  if (size > 1u << 20) return 0;
  // Big-endian data starts with the zero high byte of its version.
  const bool swap = size > 0 && data[0] == 0;
  CBaseMemoryStreamIn in(data, static_cast<uint32_t>(size), false, swap);
  if (mesh.Load(in, "", 0)) {
    // Whatever was accepted must be safe to query.
    CMatVector3 p(10, 0, 10);
    uint32_t ref = 0;
    mesh.FindNearestPoint(p, ref, 0, CMatVector3(50, 50, 50));
    mesh.QueryPolygons(CMatVector3(10, 0, 10), 100, 0, false);
  }
  return 0;
}

void EfFuzzSeeds(std::vector<std::string>& seeds) {
  for (bool big : {false, true}) {
    CNavBuild build;
    CNavBuildBox floor;
    floor.min[0] = 0, floor.min[1] = -1, floor.min[2] = 0;
    floor.max[0] = 40, floor.max[1] = 0, floor.max[2] = 40;
    build.AddBox(floor);
    CNavBuildSettings settings;
    settings.tileCells = 20;
    const std::vector<uint8_t> bytes = build.BuildNavigationFile(settings, big);
    seeds.emplace_back(bytes.begin(), bytes.end());
  }
}
