/*
 * Sends a group of soldiers to a set of destinations and swaps those destinations while they move,
 * to keep the longest remaining walk short. A member belongs as long as its control's formation
 * slot equals m_id, so that slot must be set before the first Update. Update drops members that
 * left or fell, lets AssignSlots reorder m_destinations to match m_members by index, and queues
 * the moves. It returns false once nobody is left or nobody is moving or waiting.
 */
#include "game/logic/ai/CSquadFormation.h"

#include <algorithm>
#include <numeric>

#include "engine/physics/navigation/CNavMoveEntities.h"
#include "engine/physics/navigation/NavigationFunctions.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/tactical/CPlayer.h"
#include "game/logic/tactical/CPlayerAction.h"
#include "game/logic/tactical/CPlayerControl.h"
#include "platform/win32/WinCrt.h"

namespace Logic::BK {

CSquadFormation::CSquadFormation(int32_t id, const std::vector<CPlayerControl*>& members,
                                 const std::vector<CMatVector3>& destinations)
    : m_id(id), m_members(members), m_destinations(destinations) {
  // Surplus destinations are cut and missing ones filled with default points, so both lists start
  // at equal length.
  m_destinations.resize(m_members.size());
}

CSquadFormation::~CSquadFormation() {
  // A control that has since taken another slot keeps it. The member pointers are not owned and
  // must still be valid here.
  for (CPlayerControl* c : m_members)
    if (c->GetFormationSlot() == m_id) c->SetFormationSlot(-1);
}

void CSquadFormation::RemoveMember(CPlayerControl* control) {
  const auto it = std::find(m_members.begin(), m_members.end(), control);
  if (it != m_members.end()) m_members.erase(it);
  const CMatVector3 point = control->GetCurrent().point0;
  // Finds the destination by exact comparison with the current command's point, which works for an
  // unaltered copy. Without a match it stays as a surplus entry.
  const auto d = std::find_if(m_destinations.begin(), m_destinations.end(), [&](const CMatVector3& v) {
    return v.x == point.x && v.y == point.y && v.z == point.z;
  });
  if (d != m_destinations.end()) m_destinations.erase(d);
  control->SetFormationSlot(-1);
}

bool CSquadFormation::Update() {
  for (CPlayerControl* c : m_members) {
    const CPlayer& p = c->GetPlayer();
    if (!p.IsActive() || (p.GetCharacter().flags & (CHARFLAG_DYING | CHARFLAG_DEAD)) != 0)
      c->SetFormationSlot(-1);
  }
  // Runs backwards so that erasing does not shift entries still to be visited, and erases the same
  // index from both lists to keep them paired.
  for (size_t i = m_members.size(); i-- > 0;) {
    if (m_members[i]->GetFormationSlot() == m_id) continue;
    m_members.erase(m_members.begin() + static_cast<std::ptrdiff_t>(i));
    if (i < m_destinations.size())
      m_destinations.erase(m_destinations.begin() + static_cast<std::ptrdiff_t>(i));
  }
  if (m_members.empty()) return false;
  if (!m_new) {
    const bool moving = std::any_of(m_members.begin(), m_members.end(), [](const CPlayerControl* c) {
      const CPlayerAction* a = c->GetPlayer().GetAction();
      // Waiting counts as moving because the first orders begin with a wait.
      return a && (a->GetType() == ACTION_GOTO || a->GetType() == ACTION_WAIT);
    });
    if (!moving) return false;
  }
  const bool changed = AssignSlots();
  // On the first call orders go out even if the given order was already the best or the search did
  // not run. Later, one swap sends new orders to the whole group.
  if (!changed && !m_new) return true;
  for (size_t i = 0; i < m_members.size() && i < m_destinations.size(); ++i) {
    CPlayerControl* c = m_members[i];
    const bool planning = c->IsPlanning();
    if (m_new) {
      // A random wait of 0 to 0.495 keeps the group from setting off in lockstep.
      c->QueueWait(static_cast<float>(Win32::rand() % 100) * 0.005f);
      c->SetPlanning(true);
    }
    CPlayerCommand go;
    go.InitGoto(m_destinations[i], 0);
    go.second = -1;
    c->QueueCommand(go);
    // Planning was switched on just for queueing the first move; the control gets its earlier
    // state back.
    if (m_new) c->SetPlanning(planning);
    c->SetFormationSlot(m_id);
  }
  m_new = 0;
  return true;
}

namespace {
// A group has at most six soldiers; beyond that the n! search is not run at all.
constexpr size_t kFormationSearchLimit = 6;
constexpr float kFormationReach = 50.0f;
constexpr float kFormationUnreachable = 100000.0f;

// Sorted keys compared from the largest element down; the first difference decides.
bool FormationKeyLower(const std::vector<float>& a, const std::vector<float>& b) {
  for (size_t k = a.size(); k-- > 0;) {
    if (a[k] != b[k]) return a[k] < b[k];
  }
  return false;
}
}  // namespace

bool CSquadFormation::AssignSlots() {
  const size_t n = m_members.size(), d = m_destinations.size();
  // Pairs start as unreachable and get a real cost only within 50 units and with a free line on
  // the navigation mesh. While all are unreachable every order ties, so the current one stands.
  std::vector<float> costs(n * d, kFormationUnreachable);
  for (size_t i = 0; i < n; ++i) {
    const CPlayer& p = m_members[i]->GetPlayer();
    Navigation::CNavMoveEntity* agent = p.GetAgent();
    if (!agent) continue;  // without an agent nothing is reachable
    CMatVector3 from;
    agent->GetPosition(from);
    for (size_t j = 0; j < d; ++j) {
      const float distance = CMatVector3::Distance(p.GetPosition(), m_destinations[j]);
      if (distance < kFormationReach &&
          Navigation::Raycast(agent->GetNavMesh(), agent->GetPathClass(), from, m_destinations[j]))
        costs[i * d + j] = distance;
    }
  }
  // The qualification is needed: the plain name would find this member function instead of the
  // free one.
  return Logic::BK::AssignSlots(costs, n, m_destinations);
}

// Tries every order of the first members destinations and keeps the one whose longest walk is
// shortest, comparing the next longest on a tie. Walks of 20 and 20 beat 0 and 30 despite the
// larger sum. If the inputs do not fit, it returns false and leaves the destinations alone.
bool AssignSlots(const std::vector<float>& costs, size_t members, std::vector<CMatVector3>& destinations) {
  const size_t d = destinations.size();
  if (members == 0 || members > kFormationSearchLimit || d < members || costs.size() < members * d)
    return false;
  float largest = 0.0f;
  for (size_t i = 0; i < members; ++i)
    for (size_t j = 0; j < d; ++j) largest = std::max(largest, costs[i * d + j]);
  std::vector<size_t> permutation(members);
  std::iota(permutation.begin(), permutation.end(), size_t(0));
  std::vector<size_t> best = permutation;
  // Higher than any cost, so the first permutation is always taken. That is the existing order,
  // and since only a strictly lower key replaces it, ties cause no swap.
  std::vector<float> bestKey(members, largest + 1.0f);
  std::vector<float> key(members);
  do {
    for (size_t i = 0; i < members; ++i) key[i] = costs[i * d + permutation[i]];
    std::sort(key.begin(), key.end());
    if (FormationKeyLower(key, bestKey)) {
      bestKey = key;
      best = permutation;
    }
  } while (std::next_permutation(permutation.begin(), permutation.end()));
  bool changed = false;
  std::vector<CMatVector3> assigned(destinations.begin(),
                                    destinations.begin() + static_cast<std::ptrdiff_t>(members));
  for (size_t i = 0; i < members; ++i) {
    assigned[i] = destinations[best[i]];
    changed = changed || best[i] != i;
  }
  // Entries beyond the member count are dropped here, even when the result is false because
  // nothing was swapped.
  destinations = assigned;
  return changed;
}

}  // namespace Logic::BK
