/*
 * Groups controls into squads and sends selected soldiers to a target in formation. It owns both
 * squads and formations through raw pointers in maps, so they are deleted here. A group order
 * picks the able soldiers, finds one place each on the navigation mesh and only then creates a
 * formation, which Update advances until it ends. Places are sought as a ring around the target,
 * as a line along a nearby wall when the target lies off the mesh, and otherwise on a grid.
 */
#include "game/logic/tactical/CPlayerSquadManager.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/physics/navigation/NavigationFunctions.h"
#include "game/logic/ai/CSquadFormation.h"
#include "game/logic/tactical/CPlayer.h"
#include "game/logic/tactical/CPlayerControl.h"

namespace Logic::BK {

namespace {

constexpr float kSquadEpsilon = 1.1920929e-7f;
constexpr float kSquadFormationRadius = 15.0f;
constexpr float kSquadWallSearch = 30.0f;
constexpr float kSquadWallNear = 5.0f;
constexpr float kSquadSpacing = 8.5f;

struct CSquadOffset {
  float x, z;
};

// The small formations around the target, by the number of soldiers.
constexpr CSquadOffset kSquadOffsets[6][6] = {
    {{0, 0}},
    {{3.4f, 3.4f}, {-3.4f, -3.4f}},
    {{0, 2.125f}, {4.25f, -4.25f}, {-4.25f, -4.25f}},
    {{4.25f, 4.25f}, {4.25f, -4.25f}, {-4.25f, 4.25f}, {-4.25f, -4.25f}},
    {{0, 0}, {6.375f, 6.375f}, {6.375f, -6.375f}, {-6.375f, 6.375f}, {-6.375f, -6.375f}},
    {{-8.5f, 4.25f}, {0, 4.25f}, {8.5f, 4.25f}, {-8.5f, -4.25f}, {0, -4.25f}, {8.5f, -4.25f}},
};

// Sorted by distance from the centre, from 8.5 to 25.5, so the search fills the nearest places
// first. The centre itself is not among them.
constexpr CSquadOffset kSquadGrid[] = {
    {8.5f, 0},     {-8.5f, 0},     {0, 8.5f},   {0, -8.5f},   {8.5f, 8.5f}, {8.5f, -8.5f},
    {-8.5f, 8.5f}, {-8.5f, -8.5f}, {17, 0},     {-17, 0},     {0, 17},      {0, -17},
    {17, 8.5f},    {17, -8.5f},    {-17, 8.5f}, {-17, -8.5f}, {-8.5f, -17}, {8.5f, -17},
    {-8.5f, 17},   {8.5f, 17},     {25.5f, 0},  {-25.5f, 0},  {0, 25.5f},   {0, -25.5f},
};

// A reference of 0 means no polygon was found and counts as a failure, even if the query itself
// succeeded.
bool SquadSnap(Navigation::CNavMesh& mesh, int box, CMatVector3& point, int filter) {
  uint32_t ref = 0;
  return Navigation::FindNearestPoint(box, mesh, point, ref, filter) && ref != 0;
}

bool SquadHasPath(Navigation::CNavMesh& mesh, const CMatVector3& from, const CMatVector3& to, int filter) {
  // HasPath gets copies, so it cannot alter the caller's points.
  CMatVector3 a = from, b = to;
  return Navigation::HasPath(mesh, a, b, filter);
}

// A failed query counts as touching the wall.
float SquadWallDistance(Navigation::CNavMesh& mesh, const CMatVector3& point, float radius, int filter) {
  float distance = 0.0f;
  if (!Navigation::FindDistanceToWall(mesh, point, distance, radius, filter) || !std::isfinite(distance))
    return 0.0f;
  return distance;
}

// Finds places for the whole group or none: with fewer than n the list is emptied and the result
// is false. The leader must be able to reach the snapped centre.
bool SquadGrid(Navigation::CNavMesh& mesh, const CMatVector3& leader, const CMatVector3& target, size_t n,
               int filter, std::vector<CMatVector3>& out) {
  out.clear();
  CMatVector3 g = target;
  if (!SquadSnap(mesh, 8, g, filter)) return false;
  if (!SquadHasPath(mesh, leader, g, filter)) return false;
  for (const CSquadOffset& o : kSquadGrid) {
    if (out.size() >= n) break;
    CMatVector3 c(g.x + o.x, g.y, g.z + o.z);
    if (!SquadSnap(mesh, 3, c, filter)) continue;
    // The straight line from the centre keeps soldiers from being placed behind a wall that
    // happens to be close.
    if (Navigation::Raycast(mesh, filter, g, c)) out.push_back(c);
  }
  if (out.size() >= n) return true;
  out.clear();
  return false;
}

}  // namespace

CPlayerSquadManager::~CPlayerSquadManager() { Clear(); }

CPlayerSquad* CPlayerSquadManager::FindSquadOfPlayer(int32_t characterId) const {
  for (const auto& [index, squad] : m_squads)
    if (squad->members.ContainsId(characterId)) return squad;
  return nullptr;
}

// Restores squads from the index stored in each control. Those with -1 are left to
// CreateSquadsForUnassigned, and a control whose squad is full is not listed.
void CPlayerSquadManager::AssignToSquads(const std::vector<CPlayerControl*>& controls) {
  for (CPlayerControl* c : controls) {
    if (c->GetSquadIndex() == -1) continue;
    CPlayerSquad* squad = GetOrCreateSquad(c->GetSquadIndex());
    // A second rebuild must not list a member twice.
    if (squad->members.GetCount() < kSquadSize && !squad->members.ContainsControl(c))
      squad->members.Append(c);
  }
}

void CPlayerSquadManager::CreateSquadsForUnassigned(const std::vector<CPlayerControl*>& controls) {
  // Numbering starts behind the highest squad present: with squads 0 and 3 it begins at 4. Squads
  // with stored indices therefore have to be built first, or a new squad could take one of their
  // numbers. Free places in older squads are not filled.
  int32_t next = m_squads.empty() ? 0 : m_squads.rbegin()->first + 1;
  for (CPlayerControl* c : controls) {
    if (c->GetSquadIndex() != -1) continue;
    CPlayerSquad* squad = GetOrCreateSquad(next);
    // A full squad moves the numbering on, and the fresh squad then takes this control and those
    // after it.
    if (squad->members.GetCount() > kSquadSize - 1) squad = GetOrCreateSquad(++next);
    if (squad->members.GetCount() < kSquadSize) {
      squad->members.Append(c);
      c->SetSquadIndex(squad->index);
    }
  }
}

CPlayerSquad* CPlayerSquadManager::GetSquad(int32_t index) const {
  const auto it = m_squads.find(index);
  return it == m_squads.end() ? nullptr : it->second;
}

CPlayerSquad* CPlayerSquadManager::GetOrCreateSquad(int32_t index) {
  // The reference points into the map, so the new squad assigned below is stored there directly.
  CPlayerSquad*& squad = m_squads[index];
  if (!squad) {
    squad = new CPlayerSquad;
    squad->index = index;
  }
  return squad;
}

// Here n is the place in ascending order of index, not the index: with squads 0 and 3, place 1 is
// squad 3. IndexOfSquad is the reverse.
CPlayerSquad* CPlayerSquadManager::GetSquadAt(size_t n) const {
  if (n >= m_squads.size()) return nullptr;
  auto it = m_squads.begin();
  std::advance(it, static_cast<std::ptrdiff_t>(n));
  return it->second;
}

int32_t CPlayerSquadManager::IndexOfSquad(const CPlayerSquad* squad) const {
  int32_t n = 0;
  for (const auto& [index, s] : m_squads) {
    if (s == squad) return n;
    ++n;
  }
  return -1;
}

// Returns null only for a null control or when the control's slot names a formation that is gone.
// The formation itself stays in the map until UpdateFormations removes it.
CPlayerControl* CPlayerSquadManager::LeaveFormation(CPlayerControl* control) {
  if (!control || control->GetFormationSlot() == -1) return control;
  const auto it = m_formations.find(control->GetFormationSlot());
  if (it == m_formations.end()) return nullptr;
  it->second->RemoveMember(control);
  return control;
}

int32_t CPlayerSquadManager::RemovePlayer(CPlayerControl* control) {
  // Read before leaving, because the caller wants the former id and leaving may change the slot.
  const int32_t id = control->GetFormationSlot();
  if (id == -1) return -1;
  LeaveFormation(control);
  return id;
}

void CPlayerSquadManager::Clear() {
  for (auto& [index, squad] : m_squads) delete squad;
  m_squads.clear();
  DeleteFormations();
}

int32_t CPlayerSquadManager::CreateFormation(const std::vector<CPlayerControl*>& members,
                                             const std::vector<CMatVector3>& destinations) {
  const int32_t id = m_nextFormation++;
  for (CPlayerControl* c : members) {
    // The old formation is found through the slot, so the soldier has to leave it before the new
    // id overwrites that slot.
    RemovePlayer(c);
    c->SetFormationSlot(id);
  }
  m_formations[id] = new CSquadFormation(id, members, destinations);
  return id;
}

void CPlayerSquadManager::UpdateFormations() {
  for (auto it = m_formations.begin(); it != m_formations.end();) {
    // False from Update means the formation has ended. Erase returns the next entry, which is why
    // only the other branch advances the iterator.
    if (it->second->Update()) {
      ++it;
      continue;
    }
    delete it->second;
    it = m_formations.erase(it);
  }
}

void CPlayerSquadManager::DeleteFormations() {
  for (auto& [id, formation] : m_formations) delete formation;
  m_formations.clear();
  m_nextFormation = 0;
}

void CPlayerSquadManager::Update(float, CCombat*) {
  UpdateFormations();
  // Only the selection loses its dying and dead soldiers; they remain squad members.
  for (auto& [index, squad] : m_squads) squad->selection.RemoveDisabled();
}

// The order of the selection is kept, so the first able soldier becomes the leader whose path is
// tested. When no places are found it returns false before touching any formation, and the
// soldiers keep the one they had.
bool CPlayerSquadManager::OrderGroupMove(const CPlayerSelection& selection, const CMatVector3& target,
                                         bool flag) {
  std::vector<CPlayerControl*> soldiers;
  for (CPlayerControl* c : selection.GetControls())
    if (c && IsControlAble(*c) && soldiers.size() < kSquadSize) soldiers.push_back(c);
  std::vector<CMatVector3> destinations;
  if (!ComputeGroupDestinations(soldiers, target, flag, destinations)) return false;
  CreateFormation(soldiers, destinations);
  return true;
}

// Fills one destination per soldier in the same order. The test for zero soldiers protects both
// the leader lookup and the table row n - 1.
bool CPlayerSquadManager::ComputeGroupDestinations(const std::vector<CPlayerControl*>& soldiers,
                                                   const CMatVector3& target, bool flag,
                                                   std::vector<CMatVector3>& destinations) const {
  const size_t n = std::min(soldiers.size(), kSquadSize);
  if (n == 0 || !m_mesh) return false;
  Navigation::CNavMesh& mesh = *m_mesh;
  const int filter = flag ? 3 : 1;
  const CMatVector3 leader = soldiers.front()->GetPlayer().GetGroundPosition();

  CMatVector3 t = target;
  if (SquadSnap(mesh, 2, t, filter)) {
    // A target on the mesh that the leader cannot reach ends the order at once, without trying the
    // grid.
    if (!SquadHasPath(mesh, leader, t, filter)) return false;
    // The radius is the free space around the target, at most 15. A failed wall query gives 0,
    // which fits only a single soldier.
    const float r =
        std::min(SquadWallDistance(mesh, t, kSquadFormationRadius, filter), kSquadFormationRadius);
    bool fits = true;
    for (size_t i = 0; i < n; ++i) {
      // The table offsets serve as the least room needed: six soldiers require a radius of about
      // 9.5, two about 4.8.
      const CSquadOffset& o = kSquadOffsets[n - 1][i];
      if (std::sqrt(o.x * o.x + o.z * o.z) > r) fits = false;
    }
    if (fits) {
      destinations.clear();
      for (size_t i = 0; i < n; ++i) {
        const CSquadOffset& o = kSquadOffsets[n - 1][i];
        const float len = std::sqrt(o.x * o.x + o.z * o.z);
        // Soldiers are spread out to the full radius, so the table only supplies the direction:
        // with two soldiers and a radius of 15, (3.4, 3.4) becomes about (10.6, 10.6). A zero
        // offset stays on the target and avoids the division.
        CMatVector3 d = len > 0.0f ? CMatVector3(t.x + o.x / len * r, t.y, t.z + o.z / len * r) : t;
        SquadSnap(mesh, 3, d, filter);
        destinations.push_back(d);
      }
      return true;
    }
    return SquadGrid(mesh, leader, target, n, filter, destinations);
  }

  CMatVector3 p = target;
  if (SquadSnap(mesh, 8, p, filter)) {
    if (!SquadHasPath(mesh, leader, p, filter)) return false;
    const float dx = p.x - target.x, dz = p.z - target.z;
    const float len = std::sqrt(dx * dx + dz * dz);
    if (len > kSquadEpsilon) {
      // Pushes the point half a unit further from the target, past the mesh's edge: for a target
      // at (0, 0) and a snapped point at (3, 4) it becomes (3.3, 4.4).
      p.x += dx / len * 0.5f;
      p.z += dz / len * 0.5f;
      destinations.clear();
      float distance = 0.0f;
      CMatVector3 hit, normal;
      // No wall within reach gives no direction to line up along: the grid takes over.
      if (mesh.GetDistanceToWall(p, distance, hit, normal, kSquadWallSearch, filter) &&
          distance < kSquadWallSearch) {
        // The line has to run level, so a sloping wall counts by its horizontal direction; a
        // normal without one leaves the choice to the grid.
        normal.y = 0.0f;
        const float nl = std::sqrt(normal.x * normal.x + normal.z * normal.z);
        if (nl > kSquadEpsilon) {
          // W = N x up, with N horizontal.
          const CMatVector3 w(-normal.z / nl, 0.0f, normal.x / nl);
          // Tries the point itself, then places 8.5, 17, 25.5 and 34 to either side in turn, nine
          // in all, so the group stays close around the middle.
          std::vector<CMatVector3> candidates{p};
          for (int k = 1; k <= 4; ++k) {
            const float s = kSquadSpacing * static_cast<float>(k);
            candidates.emplace_back(p.x + w.x * s, p.y, p.z + w.z * s);
            candidates.emplace_back(p.x - w.x * s, p.y, p.z - w.z * s);
          }
          // Taken by value because snapping changes the candidate.
          for (CMatVector3 c : candidates) {
            if (destinations.size() >= n) break;
            if (!SquadSnap(mesh, 3, c, filter)) continue;
            if (!Navigation::Raycast(mesh, filter, p, c)) continue;
            // Drops places more than 5 from a wall, where the line would leave it at a corner or
            // opening.
            if (SquadWallDistance(mesh, c, kSquadWallSearch, filter) < kSquadWallNear)
              destinations.push_back(c);
          }
          // With too few places along the wall the grid starts afresh and clears this partial
          // list.
          if (destinations.size() >= n) return true;
        }
      }
    }
  }
  return SquadGrid(mesh, leader, target, n, filter, destinations);
}

}  // namespace Logic::BK
