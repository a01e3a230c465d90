// One post or route of a path group that the AI hands to a soldier: its category (0..2), name, post, route,
// its priority (the distance from its start to its group when registered) and its owner.
#pragma once

#include <cstdint>
#include <string>

#include "game/logic/level/CPath.h"
#include "game/logic/tactical/CPlacement.h"

namespace Logic {
class CObject;
}

namespace Navigation {
class CNavMesh;
}

namespace Logic::BK {

class CPathGroup;
class CPathObject;

class CGroupPath {
 public:
  static constexpr int32_t kCategoryCount = 3;

  // A post made from a marker: its value as category, its name, position and yaw; snapped onto the mesh.
  CGroupPath(const Logic::CObject& marker, Navigation::CNavMesh* mesh, float priority);
  // A route: its category and kind name, its first point as post, every point snapped onto the mesh.
  CGroupPath(const Logic::CPath& path, Navigation::CNavMesh* mesh, float priority);

  int32_t category = 0;
  std::string name;
  CPlacement post;
  Logic::CPath route;
  float priority = 0.0f;
  int32_t owner = -1;
  CPathObject* pathObject = nullptr;
  CPathGroup* group = nullptr;
  int32_t index = -1;
};

// Snaps onto the mesh with the class-2 search, else the class-4 one; a point found by neither stays.
void SnapPathPoint(Navigation::CNavMesh* mesh, CMatVector3& point);

}  // namespace Logic::BK
