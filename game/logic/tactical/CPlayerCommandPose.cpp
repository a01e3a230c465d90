// The planning preview of one command: where it leaves its soldier's pose.
#include <cfloat>
#include <vector>

#include "engine/physics/navigation/CNavMoveEntities.h"
#include "engine/physics/navigation/NavigationFunctions.h"
#include "game/logic/tactical/CCombat.h"
#include "game/logic/tactical/CCombatItem.h"
#include "game/logic/tactical/CCombatItemLadder.h"
#include "game/logic/tactical/CPlayer.h"
#include "game/logic/tactical/CPlayerCommand.h"
#include "game/logic/tactical/CPlayerControl.h"
#include "game/logic/tactical/CPlayerPose.h"

namespace Logic::BK {

namespace CommandPoseDetail {

// A straight path from the pose to the goal, completed on the mesh by the soldier's agent.
bool FindPreviewPath(const CPlayer* soldier, const CPlayerPose& pose, const CMatVector3& goal,
                     std::vector<Navigation::CNavPathPoint>& path) {
  // Without a soldier or his agent no path can be found, and the commands that need one leave the
  // pose alone.
  if (!soldier || !soldier->GetAgent()) return false;
  path = Navigation::MakeStraightPath(pose.GetPosition(), goal);
  return Navigation::CNavMoveEntity::FindPath(*soldier->GetAgent(), path) && !path.empty();
}

}  // namespace CommandPoseDetail

using namespace CommandPoseDetail;

// The result tells whether the position was set: stance changes and attacks return false even
// though they alter the pose. The soldier is fetched only for his agent; paths start from the
// pose, which may already be far from where he stands.
bool CPlayerCommand::ApplyToPose(const CCombat& level, CPlayerPose& pose) const {
  const CPlayer* soldier = level.GetPlayer(pose.GetId());
  std::vector<Navigation::CNavPathPoint> path;
  switch (type) {
    case CMD_STANCE_UP:
      // Stops at stance 3, as the case below stops at 0, so a surplus step has no effect.
      if (pose.GetStance() != 3) pose.SetStance(pose.GetStance() + 1);
      return false;
    case CMD_STANCE_DOWN:
      if (pose.GetStance() != 0) pose.SetStance(pose.GetStance() - 1);
      return false;
    case CMD_TAKE_STANCE:
      pose.SetStance(first);
      return false;
    case CMD_GOTO:
    case CMD_PLANT_MINE: {
      CMatVector3 before;
      if (FindPreviewPath(soldier, pose, point0, path)) {
        Navigation::GetPathPointAtDistance(path, Navigation::GetPathLength(path) - 1.0f, before);
        // Makes him face the way he arrives: with the goal at x = 10 and the path point before it
        // at x = 9, the aim lies at x = 11.
        pose.SetAimPoint(point0 + (point0 - before));
      }
      // Set even when no path was found; only the aim depends on the path.
      pose.SetGroundPosition(point0);
      return true;
    }
    case CMD_INTERCEPT:
    case CMD_HEAL:
    case CMD_REPAIR:
    case CMD_TRADE:
    case CMD_COMMUNICATE:
    case CMD_MELEE_ATTACK:
    case CMD_MELEE_ATTACK_REPEATED: {
      const CPlayer* other = level.GetPlayer(first);
      if (!other || !FindPreviewPath(soldier, pose, other->GetGroundPosition(), path)) return false;
      const float length = Navigation::GetPathLength(path);
      CMatVector3 stop;
      // He stops 10 short of the other soldier along the path: a path of 35 gives the point at 25.
      // If the path is already shorter than 10, the pose stays unchanged, aim included.
      if (length < 10.0f || !Navigation::GetPathPointAtDistance(path, length - 10.0f, stop)) return false;
      pose.SetGroundPosition(stop);
      pose.SetAimPoint(other->GetPosition());
      return true;
    }
    case CMD_DISARM: {
      const CCombatItem* item = level.GetCombatItem(first);
      if (!item) return false;
      pose.SetPosition(item->GetPosition());
      return true;
    }
    case CMD_ACCESS_CONTAINER:
    case CMD_HANDLE_DOOR:
    case CMD_PLANT_EXPLOSIVES:
    case CMD_USE_ACTIVATOR: {
      CCombatItem* item = level.GetCombatItem(first);
      if (!item) return false;
      std::vector<CCombatItemAccessPoint> points;
      item->GetAccessPoints(points);
      float best = FLT_MAX;
      const CCombatItemAccessPoint* chosen = nullptr;
      for (const CCombatItemAccessPoint& a : points) {
        // Access points that cannot be reached are left out; if none remains, the pose stays
        // unchanged.
        if (!FindPreviewPath(soldier, pose, a.position, path)) continue;
        const float length = Navigation::GetPathLength(path);
        if (length < best) {  // of equal paths the first stays
          best = length;
          chosen = &a;
        }
      }
      if (!chosen) return false;
      pose.SetPosition(chosen->position);
      return true;
    }
    case CMD_ACCESS_LADDER: {
      // The cast gives null both for a missing item and for one that is no ladder.
      const auto* ladder = dynamic_cast<const CCombatItemLadder*>(level.GetCombatItem(first));
      if (!ladder) return false;
      float best = 0.0f;
      const CMatVector3* chosen = nullptr;
      for (const CMatVector3* p : {&ladder->GetLowerPoint(), &ladder->GetUpperPoint()}) {
        if (!FindPreviewPath(soldier, pose, *p, path)) continue;
        const float length = Navigation::GetPathLength(path);
        // The longer path wins on purpose: ApproachLadder walks to the nearer end and then on to
        // the other, so the farther end is where the command leaves him. If only one end can be
        // reached, that one is taken.
        if (length > best) {
          best = length;
          chosen = p;
        }
      }
      if (!chosen) return false;
      pose.SetPosition(*chosen);
      return true;
    }
    case CMD_ROTATE_TO:
      pose.SetAimPoint(point0);
      // The position comes from the command, which recorded it when the order was built.
      pose.SetPosition(point1);
      return true;
    case CMD_ATTACK_POSITION:
      pose.SetAimPoint(point0);
      return false;
    case CMD_ATTACK_PLAYER:
    case CMD_ATTACK_REPEATED: {
      const CPlayer* other = level.GetPlayer(first);
      // A missing target leaves the aim where the previous command put it.
      if (other) pose.SetAimPoint(other->GetPosition());
      return false;
    }
    case CMD_THROW_GRENADE:
      pose.SetPosition(point0);
      pose.SetAimPoint(point1);
      return true;
    default:
      return false;
  }
}

// Plays the running command and then the queue on one pose, so each command starts from where the
// one before left it: a goto followed by a stance up ends at the goal, one stance higher. The
// soldier himself is not changed.
CPlayerPose& CPlayerControl::PredictPose(CPlayerPose& pose) const {
  pose.InitFromPlayer(m_player);
  if (m_current.type != CMD_NONE) m_current.ApplyToPose(m_level, pose);
  for (const CPlayerCommand& c : m_queue) c.ApplyToPose(m_level, pose);
  return pose;
}

}  // namespace Logic::BK
