// Small levels built with Recast for the navigation tests, and the helpers that load them.
#pragma once

#include <cstring>
#include <memory>
#include <vector>

#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "engine/physics/navigation/CNavMeshRECAST.h"
#include "tools/navbuild/CNavBuild.h"

namespace NavTest {

inline CNavBuildBox Box(float x0, float y0, float z0, float x1, float y1, float z1, bool walkable = true) {
  CNavBuildBox b;
  b.min[0] = x0, b.min[1] = y0, b.min[2] = z0;
  b.max[0] = x1, b.max[1] = y1, b.max[2] = z1;
  b.walkable = walkable;
  return b;
}

// World units: a floor (0..200 x 0..100) with a solid wall at x 90..100 reaching from z 0 to 60;
// island B (300..340 x 0..40) joined to the floor by off-mesh link 77; island C (400..440) on its own.
inline CNavBuild TestLevel(bool withLink = true) {
  CNavBuild build;
  build.AddBox(Box(0, -1, 0, 200, 0, 100));
  build.AddBox(Box(90, -1, 0, 100, 20, 60, false));
  build.AddBox(Box(300, -1, 0, 340, 0, 40));
  build.AddBox(Box(400, -1, 0, 440, 0, 40));
  if (withLink) {
    CNavBuildOffMeshLink link;
    link.start[0] = 195, link.start[2] = 20;
    link.end[0] = 305, link.end[2] = 20;
    link.userId = 77;
    build.AddOffMeshLink(link);
  }
  return build;
}

inline bool LoadBytes(Navigation::CNavMeshRECAST& mesh, const std::vector<uint8_t>& bytes, bool swap = false,
                      const std::string& levelPath = "") {
  CBaseMemoryStreamIn in(bytes.data(), static_cast<uint32_t>(bytes.size()), false, swap);
  return mesh.Load(in, levelPath, 0);
}

inline std::unique_ptr<Navigation::CNavMeshRECAST> LoadLevel(
    const CNavBuild& build, const CNavBuildSettings& settings = CNavBuildSettings()) {
  auto mesh = std::make_unique<Navigation::CNavMeshRECAST>("test");
  if (!LoadBytes(*mesh, build.BuildNavigationFile(settings))) return nullptr;
  return mesh;
}

inline void PutU32At(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
  std::memcpy(&bytes[at], &value, 4);
}

}  // namespace NavTest
