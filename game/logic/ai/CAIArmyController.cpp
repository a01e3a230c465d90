/*
 * Holds the AI controls of a level's soldiers by character id, turns orders into brains and steps
 * them. Update renews the path search budget and the position grid, runs the brains, then derives
 * the side-wide threat and alert values, and last swaps defenders' posts and retargets attackers.
 * SetupBrain is where an order and a target are fitted to the paths on offer, both for new
 * soldiers and for attackers whose goal has changed hands. RegisterLevel supplies the grid and the
 * path manager.
 */
#include "game/logic/ai/CAIArmyController.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <utility>

#include "code_shared/base/CBaseRandom.h"
#include "engine/physics/navigation/CNavMoveEntities.h"
#include "game/logic/ai/CAIDecisionLog.h"
#include "game/logic/ai/CBrain.h"
#include "game/logic/ai/CGroupPath.h"
#include "game/logic/ai/CPathGroup.h"
#include "game/logic/ai/CPathObject.h"
#include "game/logic/ai/CPlayerControlAI.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/strategic/SideRelation.h"
#include "game/logic/tactical/CCombat.h"
#include "game/logic/tactical/CPathManager.h"
#include "game/logic/tactical/CPlayer.h"

namespace Logic::BK {

namespace {

// Beyond this distance between post and group, SetupBrain turns a hold order into kind 2.
constexpr float kControllerDefenderPostRange = 150.0f;
constexpr float kControllerUnitEpsilon = 1.0f / 8388608.0f;  // 2^-23

// A dying soldier already counts as not alive. Being active is a separate test, which callers make
// themselves.
bool ControllerIsAlive(const CPlayer& p) {
  return (p.GetCharacter().flags & (CHARFLAG_DYING | CHARFLAG_DEAD)) == 0;
}

void ControllerTakePath(CAIOrderTarget& t, const CGroupPath& path) { t = MakeOrderTarget(path); }

}  // namespace

CAIOrderTarget MakeOrderTarget(const CGroupPath& path) {
  CAIOrderTarget t;
  t.kind = path.category;
  t.post = path.post.position;
  t.yaw = path.post.heading;
  t.group = path.group;
  // Points into the path instead of copying it, so the CGroupPath must outlive the target.
  t.route = &path.route;
  t.routeGroupId = path.group ? path.group->GetPathObject().GetId() : -1;
  t.routeIndex = path.group ? path.group->GetIndex() : -1;
  return t;
}

CAIArmyController::CAIArmyController(CBaseRandom& random, const std::string& basePath)
    : m_random(random), m_basePath(basePath) {
  if (!m_basePath.empty()) m_templates.Load(m_basePath);
}

CAIArmyController::~CAIArmyController() { Clear(); }

void CAIArmyController::Clear() {
  m_grid.reset();
  m_controls.clear();
  m_paths = nullptr;
  m_searchQueue.clear();
  m_searchGranted.clear();
}

// With a null combat both the grid and the path manager stay null; SetupBrain then asks the
// control's own level for its paths.
void CAIArmyController::RegisterLevel(CCombat* combat, Logic::CLevel*) {
  m_grid.reset();
  if (combat && combat->GetNavMesh())
    m_grid = std::make_unique<CSpatialGrid>(*combat->GetNavMesh(), kGridCellSize);
  // The controls of the level left were deleted by Clear; whatever is still here belongs to no level.
  m_controls.clear();
  m_searchQueue.clear();
  m_searchGranted.clear();
  m_paths = combat ? &combat->GetPathManager() : nullptr;
}

// A side outside 0..5 gets 1, the same floor Update starts each side from.
int32_t CAIArmyController::GetHighestAlert(int32_t side) const {
  return side >= 0 && side < 6 ? m_highestAlert[size_t(side)] : 1;
}

void CAIArmyController::Update(float dt, CCombat* level) {
  ++updates;
  if (!level) return;
  // Unused searches do not carry over: each update starts from the full budget with no grants.
  m_searchesLeft = m_searchBudget;
  m_searchGranted.clear();
  // A soldier who fell, left or lost his brain while waiting waits no more.
  std::erase_if(m_searchQueue, [this](int32_t id) {
    const CPlayerControlAI* control = GetControl(id);
    return !control || !control->GetBrainPtr() || !control->GetPlayer().IsActive() ||
           !ControllerIsAlive(control->GetPlayer());
  });
  // Rebuilt from nothing on each update; a control whose player has no agent is absent from it.
  if (m_grid) {
    m_grid->Clear();
    for (const auto& [id, control] : m_controls)
      if (Navigation::CNavMoveEntity* agent = control->GetPlayer().GetAgent()) {
        CMatVector3 at;
        m_grid->Insert(id, agent->GetPosition(at));
      }
  }
  // A brain's reaction may set up other brains; the ids are taken first.
  std::vector<int32_t> ids;
  ids.reserve(m_controls.size());
  for (const auto& [id, control] : m_controls) ids.push_back(id);
  // Each id is looked up again, so a control removed by an earlier brain is skipped, and one added
  // meanwhile waits for the next update.
  for (int32_t id : ids)
    if (CPlayerControlAI* c = GetControl(id)) c->Update(dt, *level);

  bool threat = false;
  for (const auto& [id, p] : level->GetPlayers())
    if (p->IsActive() && GetSideRelation(p->GetSide(), 1) == RELATION_HOSTILE) {
      threat = true;
      break;
    }
  m_side1UnderThreat = threat;

  // Computed after the brains have run, so a brain that asks GetHighestAlert during its update
  // gets the previous update's value. Alerts 1 and 3 on one side give 3.
  m_highestAlert.fill(1);
  for (const auto& [id, control] : m_controls) {
    const CPlayer& p = control->GetPlayer();
    if (!p.IsActive() || !ControllerIsAlive(p)) continue;
    const int32_t side = p.GetSide();
    if (side < 0 || side >= 6) continue;
    m_highestAlert[size_t(side)] = std::max(m_highestAlert[size_t(side)], p.GetAlertLevel());
  }

  // The draw is made on every update, whatever the rate. With swapRate 0.5 and dt 0.1 the product
  // is 0.05: a draw of 0.03 swaps, one of 0.2 does not.
  const double u = m_random.NextUnit();
  if (double(m_templates.swapRate) * double(dt) > u) SwapDefenderPaths();
  RetargetAttackers(*level);
}

bool CAIArmyController::AddControl(CPlayer& player, CCombat& level, const CAIOrder& order,
                                   const CAIOrderTarget& target) {
  auto control = std::make_unique<CPlayerControlAI>(level, player, this);
  CPlayerControlAI& c = *control;
  // Kept first, so that brain set-up finds the soldier's own control.
  m_controls[player.GetId()] = std::move(control);
  SetupBrain(c, order, target);
  c.SetAIDriven(true);
  return true;
}

// Takes ownership of control, which must not be null, since the loops over m_controls dereference
// each entry.
void CAIArmyController::AddControl(int32_t characterId, CPlayerControlAI* control) {
  std::unique_ptr<CPlayerControlAI>& slot = m_controls[characterId];
  // Resetting a unique_ptr to the pointer it already holds would delete the object and keep the
  // dangling pointer.
  if (slot.get() != control) slot.reset(control);
}

CPlayerControlAI* CAIArmyController::GetControl(int32_t characterId) {
  auto it = m_controls.find(characterId);
  return it == m_controls.end() ? nullptr : it->second.get();
}

const CPlayerControlAI* CAIArmyController::GetControl(int32_t characterId) const {
  auto it = m_controls.find(characterId);
  return it == m_controls.end() ? nullptr : it->second.get();
}

// Grants a search at most once per update against the budget; asking again after a grant is free.
// Someone not yet queued counts as standing behind the whole queue. With 2 searches left and 7, 9
// waiting, newcomer 4 is refused and queued third; 9 is granted, then 7, and the budget is spent,
// so 4 is first in line for the next update.
bool CAIArmyController::MaySearch(int32_t characterId) {
  if (std::find(m_searchGranted.begin(), m_searchGranted.end(), characterId) != m_searchGranted.end())
    return true;
  const auto waiting = std::find(m_searchQueue.begin(), m_searchQueue.end(), characterId);
  // Those who waited longer keep their places in this tick's budget.
  if (waiting - m_searchQueue.begin() < m_searchesLeft) {
    if (waiting != m_searchQueue.end()) m_searchQueue.erase(waiting);
    --m_searchesLeft;
    m_searchGranted.push_back(characterId);
    return true;
  }
  if (waiting == m_searchQueue.end()) m_searchQueue.push_back(characterId);
  ++searchesRefused;
  return false;
}

// The test of MaySearch without spending anything, but only for those in the queue: a newcomer
// gets false even where MaySearch would grant him.
bool CAIArmyController::IsSearchTurn(int32_t characterId) const {
  const auto waiting = std::find(m_searchQueue.begin(), m_searchQueue.end(), characterId);
  return waiting != m_searchQueue.end() && waiting - m_searchQueue.begin() < m_searchesLeft;
}

bool CAIArmyController::IsWaitingToSearch(int32_t characterId) const {
  return std::find(m_searchQueue.begin(), m_searchQueue.end(), characterId) != m_searchQueue.end();
}

void CAIArmyController::LeaveSearchQueue(int32_t characterId) { std::erase(m_searchQueue, characterId); }

// Ownership passes to the caller, who must delete the control or hand it back through AddControl.
CPlayerControlAI* CAIArmyController::RemoveControl(int32_t characterId) {
  LeaveSearchQueue(characterId);
  auto it = m_controls.find(characterId);
  if (it == m_controls.end()) return nullptr;
  CPlayerControlAI* control = it->second.release();
  m_controls.erase(it);
  return control;
}

// Works on copies: o and t are bent to what the level offers, while the order as given is kept
// through SetOrder. The adjusted kind goes into the brain info, which RetargetAttackers and
// PickRandomControl read.
void CAIArmyController::SetupBrain(CPlayerControlAI& control, const CAIOrder& order,
                                   const CAIOrderTarget& target) {
  CAIOrder o = order;
  CAIOrderTarget t = target;
  CPlayer& player = control.GetPlayer();
  const int32_t id = player.GetId();
  CPathManager& paths = m_paths ? *m_paths : control.GetLevel().GetPathManager();

  // The paths held so far are given up before the new ones are chosen.
  const CAIOrderTarget& held = control.GetBrainInfo().target;
  if (held.group && (held.kind == 0 || held.kind == 2)) held.group->ReleaseOwner(held.kind, id);

  CPathObject* object = paths.FindPath(o.second.id);
  bool postGiven = !(t.post == CMatVector3());  // the callers pass a zero post
  // An attacker goes for the nearest group the filter lets through. With no path object or no such
  // group, the kind becomes hold and the next block, deliberately a separate if, finds him a post
  // at the same location.
  if (o.kind == 0) {
    CPathGroup* nearest = nullptr;
    if (object) {
      float distance = FLT_MAX;
      CPathSideFilter filter;
      filter.side = player.GetSide();
      filter.relation = 2;
      nearest = object->FindNearestGroup(player.GetPosition(), distance, filter);
    }
    if (nearest) {
      t.group = nearest;
      t.routeGroupId = nearest->GetPathObject().GetId();
      t.routeIndex = nearest->GetIndex();
    } else {
      o.kind = AIORDER_HOLD_LOCATION;
    }
  }
  if (o.kind == AIORDER_HOLD_LOCATION) {
    // A group supplied by the caller is kept, and no path is assigned.
    if (!t.group) {
      const CGroupPath* path = paths.AssignPathForOrder(o, id, &player.GetPosition());
      if (path && path->group) {
        ControllerTakePath(t, *path);
      } else {
        // A self defender stays around its place: a random point near the path object, or its own
        // position when the order names none.
        o.kind = 3;
        postGiven = true;
        if (object && control.GetLevel().GetNavMesh()) {
          const CPlacement p = object->GetRandomPointNear(*control.GetLevel().GetNavMesh(), m_random);
          t.post = p.position;
          t.yaw = p.heading;
        } else {
          t.post = player.GetPosition();
          t.yaw = player.GetHeading();
        }
      }
    }
    // A hold order stays kind 1 only with a post near its group and no route points: 100 away
    // without a route stays 1, 200 away or any route makes it 2.
    if (t.group) {
      const bool route = t.route && !t.route->m_points.empty();
      const bool far = (t.post - t.group->GetPosition()).Length() > kControllerDefenderPostRange;
      if (route || far) o.kind = 2;
    }
  } else if (o.kind == AIORDER_LOCATION_CIVILIANS) {
    if (!t.group)
      if (const CGroupPath* path = paths.AssignPathForOrder(o, id, &player.GetPosition()))
        if (path->group) ControllerTakePath(t, *path);
  }
  // A soldier who holds no path (a civilian, a child, a wanderer, a self defender by order, a militia
  // without a free path) stays around where he was placed: the stroll and the run home go there rather
  // than to the world origin.
  if (!t.group && !postGiven && o.kind >= BRAIN_SELF_DEFENDER && o.kind <= BRAIN_CHILD) {
    t.post = player.GetPosition();
    t.yaw = player.GetHeading();
  }

  control.SetOrder(order);
  CBrainInfo info;
  info.control = &control;
  info.order = std::move(o);
  info.target = t;
  std::unique_ptr<CBrain> brain = CreateBrain(info);
  // Without a brain (a type above 7) the control keeps the info itself and no brain of an older order.
  control.SetBrainInfo(info);
  if (brain)
    control.AttachBrain(std::move(brain));
  else
    control.DropBrain();
}

void CAIArmyController::RetargetAttackers(CCombat& level) {
  CPathManager& paths = m_paths ? *m_paths : level.GetPathManager();
  // SetupBrain replaces brains and their info, so the ids are gathered before anything changes.
  std::vector<int32_t> ids;
  for (const auto& [id, control] : m_controls) ids.push_back(id);
  for (int32_t id : ids) {
    CPlayerControlAI* control = GetControl(id);
    if (!control) continue;
    const CPlayer& p = control->GetPlayer();
    if (!p.IsActive() || !ControllerIsAlive(p)) continue;
    const CBrainInfo& info = control->GetBrainInfo();
    // An attack that SetupBrain turned into a hold is not seen here, because the info carries the
    // adjusted kind.
    if (info.order.kind != AIORDER_ATTACK_LOCATION) continue;
    const CPathObject* object = paths.FindPath(info.order.second.id);
    // 6 stands for no side; such a location never counts as taken.
    const int32_t attacked = object ? object->GetSide() : 6;
    const int32_t side = p.GetSide();
    if (attacked != 6 && GetSideRelation(attacked, side) == RELATION_ALLIED) {
      // What was attacked is taken: it is defended now.
      CAIOrder order = info.order;
      order.kind = AIORDER_HOLD_LOCATION;
      SetupBrain(*control, order, CAIOrderTarget());
    } else if (info.target.group && GetSideRelation(info.target.group->GetSide(), side) == RELATION_ALLIED) {
      // The location is not allied yet but this group is: the same attack order with an empty
      // target makes SetupBrain choose another group.
      const CAIOrder order = info.order;
      SetupBrain(*control, order, CAIOrderTarget());
    }
  }
}

// Relation 3 or side 6 accepts soldiers of any side. Only those whose target kind is 0 qualify.
CPlayerControlAI* CAIArmyController::PickRandomControl(int32_t side, int32_t relation, int32_t brainType) {
  std::vector<CPlayerControlAI*> candidates;
  for (const auto& [id, control] : m_controls) {
    const CPlayer& p = control->GetPlayer();
    if (!p.IsActive() || !ControllerIsAlive(p)) continue;
    const CBrainInfo& info = control->GetBrainInfo();
    if (info.order.kind != brainType || info.target.kind != 0) continue;
    if (relation == 3 || side == 6 || GetSideRelation(side, p.GetSide()) == relation)
      candidates.push_back(control.get());
  }
  if (candidates.empty()) return nullptr;
  const uint64_t r = m_random.NextU32();
  // Scales a 32-bit draw to an index below the size: 5 candidates and r = 0x80000000 give 2.
  return candidates[size_t((uint64_t(candidates.size()) * r) >> 32)];
}

void CAIArmyController::SwapDefenderPaths() {
  CPlayerControlAI* picked = PickRandomControl(2, 0, 2);
  if (!picked) return;
  CBrainInfo& info = picked->GetBrainInfo();
  if (!info.target.group || info.target.kind < 0 || info.target.kind >= CGroupPath::kCategoryCount) return;
  CPathGroup& group = *info.target.group;
  CGroupPath* former = group.FindOwnedPath(info.target.kind, picked->GetPlayer().GetId());
  if (!former) return;
  // The draw may return the soldier's own path, which leaves his post as it was. Otherwise the two
  // paths have traded owners, so former now names the other soldier, or -1 if the drawn path was
  // free.
  CGroupPath* drawn = group.SwapWithRandomPath(*former, m_random);
  info.target.post = drawn->post.position;
  info.target.yaw = drawn->post.heading;
  if (former != drawn && former->owner != -1)
    if (CPlayerControlAI* other = GetControl(former->owner)) {
      other->GetBrainInfo().target.post = former->post.position;
      other->GetBrainInfo().target.yaw = former->post.heading;
    }
}

// The kind indexes kHelpThresholds, hence the range check. A lower score is better: those under
// the threshold are sorted ascending, and equal scores keep the order of request.heard.
void CAIArmyController::DistributeSharedCommand(const CSharedCommand& request) {
  if (request.kind < 0 || request.kind > 2) return;
  std::vector<std::pair<float, CPlayerControlAI*>> kept;
  for (int32_t id : request.heard) {
    CPlayerControlAI* control = GetControl(id);
    if (!control) continue;
    const float score = control->GetHelpScore(request);
    if (score < kHelpThresholds[request.kind]) kept.emplace_back(score, control);
  }
  std::stable_sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  size_t count = 1000;
  // Kind 0 calls 3 to 5 helpers: r = 0xC0000000 gives 3 + 2 = 5. The other kinds take up to 1000.
  if (request.kind == 0) count = 3 + size_t((uint64_t(3) * m_random.NextU32()) >> 32);
  std::vector<int32_t> answering;
  // A control without a brain still uses up its place in the count, so fewer may answer.
  for (size_t i = 0; i < kept.size() && i < count; ++i)
    if (CBrain* brain = kept[i].second->GetBrainPtr()) {
      ReceiveSharedCommand(*brain, request);
      answering.push_back(kept[i].second->GetPlayer().GetId());
    }
  if (m_decisionLog) m_decisionLog->OnHelpCalled(request, answering);
}

// Null entries and players without an AI control are passed over.
void CAIArmyController::SetHelpTimer(const std::vector<CPlayer*>& players) {
  for (CPlayer* p : players) {
    if (!p) continue;
    if (CPlayerControlAI* control = GetControl(p->GetId())) control->GetBrainInfo().helpTimer = kHelpTimer;
  }
}

}  // namespace Logic::BK
