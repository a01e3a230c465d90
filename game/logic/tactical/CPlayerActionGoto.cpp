/*
 * Drives a walk by renewing the agent's move target on each update and then testing for arrival.
 * Obstacles are not handled here but pushed as pre-steps: a ladder link or closed door on the
 * corridor queues other actions, and the walk resumes after them. Both look-aheads run only while
 * no pre-step is waiting, which keeps the same obstacle from being queued twice. The noise table
 * at the top turns stance and move mode into the noise made on the way.
 */
#include "game/logic/tactical/CPlayerActionGoto.h"

#include <cmath>
#include <vector>

#include "engine/physics/navigation/CNavMoveEntities.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/tactical/CCombat.h"
#include "game/logic/tactical/CCombatItemDoor.h"
#include "game/logic/tactical/CPlayer.h"
#include "game/logic/tactical/CPlayerActionClimb.h"
#include "game/logic/tactical/CPlayerActionHandleDoor.h"
#include "game/logic/tactical/CPlayerListener.h"

namespace Logic::BK {

namespace {

// Rows: stance 0..3; columns: move mode 0..6.
constexpr int32_t kGotoNoiseKinds[CPlayer::kStanceCount][CPlayer::kMoveModeCount] = {
    {17, 17, 17, 17, 17, 17, 17},
    {16, 16, 16, 16, 16, 17, 17},
    {11, 15, 13, 12, 12, 17, 17},
    {14, 14, 14, 14, 14, 17, 17},
};

// Door polygons: area 4 with the closed flag 8, among the first four of the corridor.
constexpr uint8_t kGotoDoorArea = 4;
constexpr uint16_t kGotoDoorFlags = 8;
constexpr int kGotoDoorLookAhead = 4;
constexpr int32_t kGotoDoorClosed = 2;
constexpr float kGotoAccessTolerance = 1.5f;
// The largest float; QueueDoorAhead takes a path length that reaches it as unreachable.
constexpr float kGotoNoPath = 3.4028235e38f;

}  // namespace

// Values outside the table fall back to 17, also its commonest entry. Stance 2 with move mode 1
// gives 15.
int32_t GetGotoNoiseKind(int32_t stance, int32_t moveMode) {
  if (stance < 0 || stance >= CPlayer::kStanceCount || moveMode < 0 || moveMode >= CPlayer::kMoveModeCount)
    return 17;
  return kGotoNoiseKinds[stance][moveMode];
}

CPlayerActionGoto::CPlayerActionGoto(CCombat& level, CPlayer& player, const CMatVector3& destination,
                                     int32_t moveMode, float tolerance)
    : CPlayerAction(level, player, 3600.0f, ACTION_GOTO),
      m_destination(destination),
      m_moveMode(moveMode),
      m_tolerance(tolerance) {}

// Tests for arrival before looking for a path, so an order to the spot where the soldier already
// stands finishes without moving the agent.
int32_t CPlayerActionGoto::Start(CCharacterEventQueue&) {
  Navigation::CNavMoveEntity* agent = m_player.GetAgent();
  if (!agent) return ACTION_FAILED;
  CMatVector3 at;
  agent->GetPosition(at);
  if (CMatVector3::Distance(at, m_destination) <= m_tolerance) return ACTION_FINISHED;
  if (!Navigation::CNavMoveEntity::HasPathTo(*agent, m_destination)) return ACTION_FAILED;
  return agent->RequestMoveTarget(m_destination) ? ACTION_RUNNING : ACTION_FAILED;
}

void CPlayerActionGoto::Cancel(CCharacterEventQueue& queue) {
  if (Navigation::CNavMoveEntity* agent = m_player.GetAgent()) agent->StopSmoothly();
  CPlayerAction::Cancel(queue);
}

int32_t CPlayerActionGoto::Update(float, CCharacterEventQueue&, const CListeners&) {
  Navigation::CNavMoveEntity* agent = m_player.GetAgent();
  if (!agent) return ACTION_FAILED;
  CMatVector3 v;
  agent->GetVelocity(v);
  v.y = 0.0f;
  // Below kFacingSpeed the heading is left alone, because the direction of a very small velocity
  // is unsteady and would make the soldier twitch.
  if (v.Length() > kFacingSpeed) m_player.SetTargetHeading(std::atan2(v.z, v.x));

  const float limit = m_player.GetSide() == 0 ? kBlockedLimitOwnSide : kBlockedLimitOthers;
  if (m_player.GetCrowding().IsBlockedLongerThan(limit)) return ACTION_FAILED;

  const float sneaking = m_player.GetCharacter().GetDerivedValue(DERIVED_STEALTH, nullptr);
  // The derived value lowers the loudness: 0.3 leaves 0.7 of the noise.
  AddNoise(m_player, GetGotoNoiseKind(m_player.GetStance(), m_moveMode), 1.0f - sneaking);

  // Asked anew each step because m_destination may have moved since the last one, as it does in
  // CPlayerActionIntercept.
  if (!agent->RequestMoveTarget(m_destination)) return ACTION_FAILED;
  if (m_preSteps.empty() && QueueLadderAhead()) return ACTION_RUNNING;
  if (m_preSteps.empty() && QueueDoorAhead()) return ACTION_RUNNING;

  // Stops early enough to brake. With a stopping distance of 2 and a tolerance of 1.5, the walk
  // ends once the agent's distance to target is at most 3.5 and the straight distance at most 4.5.
  const float braking = agent->GetStoppingDistance() + m_tolerance;
  if (agent->GetDistanceToTarget() > braking) return ACTION_RUNNING;
  CMatVector3 at;
  agent->GetPosition(at);
  return CMatVector3::Distance(at, m_destination) <= braking + 1.0f ? ACTION_FINISHED : ACTION_RUNNING;
}

// Several items can share one link id, so the list is searched for the first ladder; a link
// without one queues nothing and the walk carries on.
bool CPlayerActionGoto::QueueLadderAhead() {
  Navigation::CNavMoveEntity* agent = m_player.GetAgent();
  const uint32_t link = agent->GetOffMeshConnectionAhead();
  if (!link) return false;
  const uint32_t linkId = agent->GetNavMesh().GetOffMeshConnectionId(link);
  std::vector<int32_t> linked;
  m_level.CollectLinkedCombatItems(linked, linkId, -1);
  for (int32_t id : linked) {
    CCombatItem* item = m_level.GetCombatItem(id);
    if (!item || item->GetKind() != ITEMKIND_LADDER) continue;
    PushPreStep(new CPlayerActionClimb(m_level, m_player, id));
    return true;
  }
  return false;
}

bool CPlayerActionGoto::QueueDoorAhead() {
  Navigation::CNavMoveEntity* agent = m_player.GetAgent();
  const uint32_t polygon = agent->FindCorridorPolygon(kGotoDoorArea, kGotoDoorFlags, kGotoDoorLookAhead);
  if (!polygon) return false;
  CCombatItemDoor* door = m_level.FindDoorAtPolygon(polygon);
  if (!door || door->GetState() != kGotoDoorClosed) return false;
  // Pre-steps are worked off in the order they are pushed, so the opening must go in before the
  // walk through and the closing after it.
  PushPreStep(new CPlayerActionHandleDoor(m_level, m_player, 0, door->GetId(), m_moveMode));
  if (m_player.GetAlertLevel() != 1) return true;
  // Unalerted: through to the farthest reachable access point, and the door closed behind.
  std::vector<CCombatItemAccessPoint> points;
  door->GetAccessPoints(points);
  const CCombatItemAccessPoint* far = nullptr;
  float farLength = 0.0f;
  for (const CCombatItemAccessPoint& p : points) {
    const float length = Navigation::CNavMoveEntity::GetPathLengthTo(*agent, p.position);
    // Skips points without a path and those with length zero. Of lengths 0, 4 and 9 the last wins,
    // which leads the soldier through the doorway before the door is closed.
    if (length < kGotoNoPath && length > 0.0f && length > farLength) {
      farLength = length;
      far = &p;
    }
  }
  if (far) {
    PushPreStep(new CPlayerActionGoto(m_level, m_player, far->position, m_moveMode, kGotoAccessTolerance));
    PushPreStep(new CPlayerActionHandleDoor(m_level, m_player, 1, door->GetId(), m_moveMode));
  }
  return true;
}

void CPlayerActionGoto::Notify(CPlayerListener&) {}

}  // namespace Logic::BK
