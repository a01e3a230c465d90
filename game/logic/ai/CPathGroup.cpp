/*
 * Manages the posts and routes of one marked area: which soldier holds which path, and which side
 * holds the area. Paths enter through InsertPath sorted by priority, and are then picked, swapped
 * and released by owner id, with -1 for free. m_owned counts the held paths of each category and
 * must match their owners, because PickFreePath and the side changes in Update rely on it. Update
 * frees the paths of lost soldiers before it judges the side.
 */
#include "game/logic/ai/CPathGroup.h"

#include <algorithm>
#include <cmath>

#include "code_shared/base/CBaseRandom.h"
#include "engine/physics/navigation/NavigationFunctions.h"
#include "game/logic/ai/CPathObject.h"
#include "game/logic/level/CObject.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/strategic/SideRelation.h"
#include "game/logic/tactical/CCombat.h"
#include "game/logic/tactical/CPlayer.h"

namespace Logic::BK {

void SnapPathPoint(Navigation::CNavMesh* mesh, CMatVector3& point) {
  if (!mesh) return;
  uint32_t ref = 0;
  // The searches work on a copy, so a failed one can't disturb the caller's point.
  CMatVector3 p = point;
  if (Navigation::FindNearestPoint(2, *mesh, p, ref, 1) || Navigation::FindNearestPoint(4, *mesh, p, ref, 1))
    point = p;
}

CGroupPath::CGroupPath(const Logic::CObject& marker, Navigation::CNavMesh* mesh, float priority)
    : category(static_cast<int16_t>(marker.m_value)), name(marker.m_name), priority(priority) {
  // The category isn't checked here; InsertPath drops a path whose category is outside 0..2.
  post.position = marker.m_position;
  post.heading = marker.GetYaw();
  SnapPathPoint(mesh, post.position);
}

CGroupPath::CGroupPath(const Logic::CPath& path, Navigation::CNavMesh* mesh, float priority)
    : category(static_cast<int16_t>(path.m_category)),
      name(path.m_kindName),
      route(path),
      priority(priority) {
  if (!route.m_points.empty()) post.position = route.m_points.front();
  SnapPathPoint(mesh, post.position);
  for (CMatVector3& p : route.m_points) SnapPathPoint(mesh, p);
}

CPathGroup::CPathGroup(CPathObject& owner, int32_t index, const Logic::CObject& marker,
                       Navigation::CNavMesh* mesh)
    : m_index(index),
      m_marker(marker),
      m_position(marker.m_position +
                 CMatVector3(marker.m_halfExtent.x, 0.0f, marker.m_halfExtent.z) * marker.m_rotation),
      m_radius(marker.m_halfExtent.Length()),
      m_owner(owner),
      m_side(owner.GetSide()) {
  if (mesh) {
    uint32_t ref = 0;
    CMatVector3 p = m_position;
    if (Navigation::FindNearestPoint(10, *mesh, p, ref, 4)) m_position = p;
  }
}

void CPathGroup::InsertPath(std::unique_ptr<CGroupPath> path) {
  // The path is taken by value, so a rejected one is destroyed here. An accepted one should come
  // in unowned, as m_owned isn't raised.
  if (!path || path->category < 0 || path->category >= CGroupPath::kCategoryCount) return;
  path->group = this;
  path->pathObject = &m_owner;
  std::vector<std::unique_ptr<CGroupPath>>& list = m_paths[path->category];
  // Inserting before the first greater priority keeps the list ascending and leaves equal
  // priorities in order of arrival.
  auto at =
      std::find_if(list.begin(), list.end(), [&](const auto& p) { return p->priority > path->priority; });
  list.insert(at, std::move(path));
}

void CPathGroup::SetPathOwner(CGroupPath& path, int32_t owner) {
  const int32_t c = path.category;
  // Only a change between free and held moves the count; passing a path from one owner to another
  // leaves it alone.
  if (path.owner == -1 && owner != -1) ++m_owned[c];
  if (path.owner != -1 && owner == -1) --m_owned[c];
  path.owner = owner;
}

CGroupPath* CPathGroup::PickFreePath(int32_t category, int32_t owner, CBaseRandom& random) {
  if (category < 0 || category >= CGroupPath::kCategoryCount) return nullptr;
  const int32_t free = static_cast<int32_t>(m_paths[category].size()) - m_owned[category];
  if (free <= 0) return nullptr;
  const double u = random.NextUnit();
  // The fourth power favours free paths of low priority value, those at the front. With five free,
  // a draw of 0.5 gives 0.0625 * 4 and picks the first; 0.9 gives 2.62 and picks the third.
  int32_t k = static_cast<int32_t>(std::floor(u * u * u * u * (free - 1)));
  for (const std::unique_ptr<CGroupPath>& p : m_paths[category]) {
    if (p->owner != -1) continue;
    if (k-- == 0) {
      SetPathOwner(*p, owner);
      return p.get();
    }
  }
  return nullptr;
}

CGroupPath* CPathGroup::SwapWithRandomPath(CGroupPath& path, CBaseRandom& random) {
  const std::vector<std::unique_ptr<CGroupPath>>& list = m_paths[path.category];
  if (list.empty()) return &path;
  const size_t i = static_cast<size_t>((uint64_t(random.NextU32()) * list.size()) >> 32);
  CGroupPath* drawn = list[i].get();
  // Both paths are in the same category, so exchanging owners leaves m_owned right without
  // SetPathOwner. The drawn path may be free, held or the same one.
  if (drawn != &path) std::swap(drawn->owner, path.owner);
  return drawn;
}

void CPathGroup::CollectPaths(std::vector<CGroupPath*>& out, int32_t category) const {
  for (const std::unique_ptr<CGroupPath>& p : m_paths[category]) out.push_back(p.get());
}

// The category must be 0..2, as it isn't checked here. An owner of -1 finds the first free path.
CGroupPath* CPathGroup::FindOwnedPath(int32_t category, int32_t owner) const {
  for (const std::unique_ptr<CGroupPath>& p : m_paths[category])
    if (p->owner == owner) return p.get();
  return nullptr;
}

void CPathGroup::ReleaseOwner(int32_t category, int32_t owner) {
  for (const std::unique_ptr<CGroupPath>& p : m_paths[category])
    if (p->owner == owner) SetPathOwner(*p, -1);
}

void CPathGroup::RenumberPaths() {
  // Numbers start again at 0 in each category. A later InsertPath can shift positions, so the
  // numbers hold only until then.
  for (auto& list : m_paths) {
    int32_t i = 0;
    for (const std::unique_ptr<CGroupPath>& p : list) p->index = i++;
  }
}

bool CPathGroup::GetRandomPoint(Navigation::CNavMesh& mesh, CMatVector3& out, CBaseRandom& random) const {
  for (int attempt = 0; attempt < 10; ++attempt) {
    const float u = static_cast<float>(random.NextUnit());
    const float v = static_cast<float>(random.NextUnit());
    // Offsets run from the corner over the full extents, twice the half extent, and turn with the
    // marker. After ten misses on the mesh, out is left untouched.
    CMatVector3 point = m_marker.m_position + CMatVector3(m_marker.m_halfExtent.x * 2.0f * v, 0.0f,
                                                          m_marker.m_halfExtent.z * 2.0f * u) *
                                                  m_marker.m_rotation;
    uint32_t polygon = 0;
    if (Navigation::FindNearestPoint(3, mesh, point, polygon, 4)) {
      out = point;
      return true;
    }
  }
  return false;
}

bool CPathGroup::Update(float seconds, CCombat& level) {
  const auto gone = [&](int32_t id) {
    CPlayer* p = level.GetPlayer(id);
    return !p || !p->IsActive() || (p->GetCharacter().flags & CHARFLAG_DEAD);
  };
  for (auto& list : m_paths)
    for (const std::unique_ptr<CGroupPath>& p : list)
      if (p->owner != -1 && gone(p->owner)) SetPathOwner(*p, -1);
  // After a change of side was reported, the group waits here until its owner object has the same
  // side, so one change isn't reported twice.
  if (m_side != m_owner.GetSide()) return false;
  m_enemyPresent = m_friendPresent = false;
  std::vector<CPlayer*> near;
  level.QueryPlayersInRadius(m_position, m_radius, near, -1, CPlayerFilter(), CHARFLAG_DEAD);
  for (CPlayer* p : near) {
    if (!p->IsActive() || (p->GetCharacter().flags & (CHARFLAG_DYING | CHARFLAG_DEAD))) continue;
    // The radius query covers a circle around the box; this narrows it to the marker itself.
    if (!m_marker.ContainsPoint(p->GetPosition())) continue;
    const int32_t relation = GetSideRelation(p->GetSide(), m_side);
    if (relation == RELATION_ALLIED) m_friendPresent = true;
    if (relation == RELATION_HOSTILE) m_enemyPresent = true;
  }
  if (m_enemyPresent) {
    // The timer is -1 without enemies and counts up from 0 while they are alone. A friend among
    // them holds it at 0.1, so a contested area never reaches the limits below.
    m_timer = std::max(m_timer, 0.0f) + seconds;
    if (m_friendPresent) m_timer = 0.1f;
  } else {
    m_timer = -1.0f;
  }
  if (m_side == 0) {
    // Side 0 loses the area after 2 s if no category 0 path is held, and after 120 s even if one
    // is.
    if ((m_timer > 2.0f && m_owned[0] == 0) || m_timer > 120.0f) {
      m_side = 2;
      return true;
    }
  } else if ((m_side == 2 || m_side == 3) && m_owned[0] == 0) {
    bool held = false;
    // Sides 2 and 3 keep the area while a living soldier of that side holds a category 1 path.
    // Without one it passes to side 0, whether or not an enemy is present.
    for (const std::unique_ptr<CGroupPath>& p : m_paths[1]) {
      CPlayer* owner = p->owner == -1 ? nullptr : level.GetPlayer(p->owner);
      if (owner && owner->IsActive() && !(owner->GetCharacter().flags & CHARFLAG_DEAD) &&
          owner->GetSide() == m_side)
        held = true;
    }
    if (!held) {
      m_side = 0;
      return true;
    }
  }
  return false;
}

}  // namespace Logic::BK
