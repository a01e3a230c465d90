/*
 * Keeps one place's path groups and draws from them: a free path for an owner, the nearest group,
 * a random point nearby. Groups are added first, and the drawing and searching calls then walk
 * that list. The place's side starts as its location's and afterwards follows the sides of its
 * groups, which each update refreshes first.
 */
#include "game/logic/ai/CPathObject.h"

#include <cfloat>
#include <cmath>

#include "code_shared/base/CBaseRandom.h"
#include "engine/physics/navigation/NavigationFunctions.h"
#include "game/logic/strategic/CWorldObject.h"
#include "game/logic/strategic/SideRelation.h"
#include "game/logic/tactical/CLevelSector.h"

namespace Logic::BK {

CPathObject::CPathObject(int32_t number, const CLevelSector& sector, CWorldObject& location)
    : m_number(number),
      m_location(location),
      m_id(location.id),
      m_mapPosition(location.position),
      m_position(sector.MapToLevel(location.position)),
      m_side(location.side),
      m_initialSide(location.side) {}

// The group takes the list's size before the push as its index and keeps a reference to this
// object, so the object must stay at its address once it has groups.
void CPathObject::AddGroup(const Logic::CObject& marker, Navigation::CNavMesh* mesh) {
  m_groups.push_back(
      std::make_unique<CPathGroup>(*this, static_cast<int32_t>(m_groups.size()), marker, mesh));
}

void CPathObject::RenumberPaths() {
  for (const std::unique_ptr<CPathGroup>& g : m_groups) g->RenumberPaths();
}

CPlacement CPathObject::GetRandomPointNear(Navigation::CNavMesh& mesh, CBaseRandom& random) const {
  CPlacement answer;
  answer.position = m_position;
  if (m_groups.empty()) return answer;  // nothing to draw from
  const auto draw = [&random] { return static_cast<float>(random.NextU32() * (1.0 / 4294967296.0)); };
  // The high half of the 64-bit product maps the draw onto 0 to size - 1: with 3 groups, a draw of
  // 2^31 gives 1.
  const size_t index = static_cast<size_t>((uint64_t(random.NextU32()) * m_groups.size()) >> 32);
  const CMatVector3& centre = m_groups[index]->GetPosition();
  float angle = 0.0f;
  for (int attempt = 0; attempt < 30; ++attempt) {
    const float distance = 150.0f + 300.0f * draw();
    angle = 2.0f * 3.14159265358979f * draw();
    CMatVector3 candidate = centre + CMatVector3(std::cos(angle), 0.0f, std::sin(angle)) * distance;
    uint32_t polygon = 0;
    if (Navigation::FindNearestPoint(4, mesh, candidate, polygon, 5)) return {candidate, angle};
  }
  // The heading here is the last missed draw, not 0.
  return {centre, angle};
}

CGroupPath* CPathObject::AssignPath(const CMatVector3* position, int32_t owner, CBaseRandom& random,
                                    int32_t category) {
  const bool nearestFirst = m_side == 0 && category == 0 && m_nearestFirst && position;
  std::vector<CPathGroup*> order;
  for (const std::unique_ptr<CPathGroup>& g : m_groups) order.push_back(g.get());
  while (!order.empty()) {
    size_t i = 0;
    if (nearestFirst) {
      float best = FLT_MAX;
      for (size_t k = 0; k < order.size(); ++k) {
        const float d = (order[k]->GetPosition() - *position).Length();
        if (d < best) {
          best = d;
          i = k;
        }
      }
    } else {
      i = static_cast<size_t>((uint64_t(random.NextU32()) * order.size()) >> 32);
    }
    CPathGroup* g = order[i];
    // The last entry overwrites the chosen one and the list shrinks, so each group is asked at
    // most once and the loop ends even when no path is free.
    order[i] = order.back();
    order.pop_back();
    if (CGroupPath* path = g->PickFreePath(category, owner, random)) return path;
  }
  return nullptr;
}

CPathGroup* CPathObject::FindNearestGroup(const CMatVector3& position, float& distance,
                                          const CPathSideFilter& filter) {
  CPathGroup* best = nullptr;
  distance = FLT_MAX;
  for (const std::unique_ptr<CPathGroup>& g : m_groups) {
    if (filter.relation != 3 && filter.side != 6 &&
        GetSideRelation(filter.side, g->GetSide()) != filter.relation)
      continue;
    const float d = (g->GetPosition() - position).Length();
    if (d < distance) {
      distance = d;
      best = g.get();
    }
  }
  if (!best) m_searchFailed = true;
  return best;
}

void CPathObject::CollectGroupMarkers(std::vector<Navigation::CNavPathPoint>& out) const {
  // A running timer outranks the side: a side 0 group with timer 5 gives 1, while a timer of
  // exactly 0 leaves the choice to the side.
  for (const std::unique_ptr<CPathGroup>& g : m_groups)
    out.emplace_back(g->GetPosition(), g->GetTimer() > 0.0f ? 1u : (g->GetSide() != 0 ? 2u : 0u));
}

void CPathObject::Update(float seconds, CCombat& level) {
  for (const std::unique_ptr<CPathGroup>& g : m_groups) g->Update(seconds, level);
  // Without this return a place with no groups would flip its side at every update.
  if (m_groups.empty()) return;
  // One group on the place's side is enough to keep it: side 0 with groups 0 and 2 stays 0, with 2
  // and 2 it becomes 2.
  for (const std::unique_ptr<CPathGroup>& g : m_groups)
    if (g->GetSide() == m_side) return;
  m_side = m_side == 0 ? 2 : 0;
}

}  // namespace Logic::BK
