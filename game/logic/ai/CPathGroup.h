// A defended place of a path object inside the level (a building, a yard): a box-shaped marker with a
// reference position, the side holding it, and its paths in three categories ordered by priority.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "code_shared/base/CMatVector3.h"
#include "game/logic/ai/CGroupPath.h"

class CBaseRandom;

namespace Logic {
class CObject;
}

namespace Logic::BK {

class CCombat;
class CPathObject;

class CPathGroup {
 public:
  CPathGroup(CPathObject& owner, int32_t index, const Logic::CObject& marker, Navigation::CNavMesh* mesh);

  // Files the path before the first of higher priority; the group owns it afterwards.
  void InsertPath(std::unique_ptr<CGroupPath> path);
  // -1 frees; keeps the category's count of owned paths.
  void SetPathOwner(CGroupPath& path, int32_t owner);
  // The k-th free path of the category with k = floor(u^4 (free - 1)); null when none is free.
  CGroupPath* PickFreePath(int32_t category, int32_t owner, CBaseRandom& random);
  // Exchanges the owners of the path and of a uniformly drawn path of its category; the drawn one answers.
  CGroupPath* SwapWithRandomPath(CGroupPath& path, CBaseRandom& random);
  void CollectPaths(std::vector<CGroupPath*>& out, int32_t category) const;
  CGroupPath* FindOwnedPath(int32_t category, int32_t owner) const;
  void ReleaseOwner(int32_t category, int32_t owner);
  void RenumberPaths();
  // A uniform point of the marker's footprint snapped onto the mesh; false after 10 misses.
  bool GetRandomPoint(Navigation::CNavMesh& mesh, CMatVector3& out, CBaseRandom& random) const;
  // True when the group changed sides.
  bool Update(float seconds, CCombat& level);

  int32_t GetIndex() const { return m_index; }
  const CMatVector3& GetPosition() const { return m_position; }
  float GetRadius() const { return m_radius; }
  int32_t GetSide() const { return m_side; }
  void SetSide(int32_t side) { m_side = side; }
  float GetTimer() const { return m_timer; }
  // A hostile soldier stood inside the marker at the last update.
  bool IsEnemyPresent() const { return m_enemyPresent; }
  int32_t GetOwnedCount(int32_t category) const { return m_owned[category]; }
  const std::vector<std::unique_ptr<CGroupPath>>& GetPaths(int32_t category) const {
    return m_paths[category];
  }
  const Logic::CObject& GetMarker() const { return m_marker; }
  CPathObject& GetPathObject() const { return m_owner; }

 private:
  int32_t m_index;
  std::vector<std::unique_ptr<CGroupPath>> m_paths[CGroupPath::kCategoryCount];
  int32_t m_owned[CGroupPath::kCategoryCount] = {0, 0, 0};
  bool m_enemyPresent = false;
  bool m_friendPresent = false;
  const Logic::CObject& m_marker;
  CMatVector3 m_position;
  float m_radius;
  CPathObject& m_owner;
  int32_t m_side;
  float m_timer = -1.0f;
};

}  // namespace Logic::BK
