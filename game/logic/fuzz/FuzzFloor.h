// A navigation floor of 40 x 40 units for the fuzz targets whose data feeds walking, queries and the
// crowd; its file is built once per process.
#pragma once

#include <cstdint>
#include <vector>

#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "engine/physics/navigation/CNavMeshRECAST.h"
#include "tools/navbuild/CNavBuild.h"

namespace LogicFuzz {

inline const std::vector<uint8_t>& FuzzFloorNavigation() {
  static const std::vector<uint8_t> bytes = [] {
    CNavBuild build;
    CNavBuildBox floor;
    floor.min[0] = 0, floor.min[1] = -1, floor.min[2] = 0;
    floor.max[0] = 40, floor.max[1] = 0, floor.max[2] = 40;
    build.AddBox(floor);
    return build.BuildNavigationFile(CNavBuildSettings());
  }();
  return bytes;
}

// Loads the floor into the mesh; false when it would not load.
inline bool LoadFuzzFloor(Navigation::CNavMeshRECAST& mesh) {
  const std::vector<uint8_t>& nav = FuzzFloorNavigation();
  CBaseMemoryStreamIn in(nav.data(), static_cast<uint32_t>(nav.size()), false, false);
  return mesh.Load(in, "", 0);
}

}  // namespace LogicFuzz
