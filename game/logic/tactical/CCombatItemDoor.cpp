/*
 * Runs a door as a small state machine over the navigation mesh. SetState turns a change between
 * open and closed into DOOR_MOVING and remembers the target; Update counts the movement down and
 * calls SetState again with that target, and FinishMovement does the same at once. GetTransition
 * describes the movement per door type, using the part sides that UpdateFromBodies derives from
 * the hinges. The closed flag on the mesh follows only the settled states, while the locked flag
 * follows the lock level.
 */
#include "game/logic/tactical/CCombatItemDoor.h"

#include <cmath>

#include "engine/physics/navigation/NavigationFunctions.h"
#include "game/logic/level/CObject.h"
#include "game/logic/tactical/CCombat.h"

namespace Logic::BK {

namespace DoorDetail {
constexpr float kQuarterTurn = 1.5707964f;
constexpr uint16_t kClosedFlag = 8;
constexpr uint16_t kLockedFlag = 16;
}  // namespace DoorDetail

// Moves the point in place, so callers pass a copy when they still need the original. A level
// without a mesh gives false.
bool SnapAccessPoint(CCombat& level, CMatVector3& point) {
  Navigation::CNavMesh* mesh = level.GetNavMesh();
  uint32_t polygon = 0;
  return mesh && Navigation::FindNearestPoint(3, *mesh, point, polygon, 1);
}

CCombatItemDoor::CCombatItemDoor(CCombat& level, const Logic::CObject* layout, int32_t number,
                                 int32_t doorType, int32_t lockLevel, int32_t extraValue)
    : CCombatItem(level, ITEMKIND_DOOR, layout ? layout->m_position : CMatVector3(), layout, -1, 6, 0.0f,
                  0.0f),
      m_doorType(doorType),
      m_number(number),
      m_lockLevel(lockLevel),
      m_extraValue(extraValue) {
  // Any level from 0 up is a lock; -1 means none and leaves the mesh unmarked.
  if (m_lockLevel >= 0) ChangeFootprintFlags(DoorDetail::kLockedFlag, true);
}

CCombatItemDoor* CCombatItemDoor::Create(CCombat& level, int32_t doorType, const Logic::CObject* layout,
                                         int32_t linkedId, bool openAtStart, int32_t lockLevel,
                                         int32_t extraValue) {
  auto* door = new CCombatItemDoor(level, layout, linkedId, doorType, lockLevel, extraValue);
  level.AddCombatItem(door);
  // From the closed start this begins a movement, so the door is still moving when Create returns;
  // FinishMovement settles it at once.
  if (openAtStart) door->SetState(DOOR_OPEN, 0);
  return door;
}

void CCombatItemDoor::SetDifficulty(int32_t level) {
  m_lockLevel = level;
  // A lock of level 0 still stops a soldier who cannot pick it, so the mesh marks it as the rules do.
  ChangeFootprintFlags(DoorDetail::kLockedFlag, level >= 0);
}

void CCombatItemDoor::GetTransition(CDoorTransition& out, int32_t from, int32_t to, int32_t argument) {
  out = CDoorTransition();
  // Only the start of a movement is described; any other pair of states leaves the default
  // transition.
  if (to != DOOR_MOVING || (from != DOOR_OPEN && from != DOOR_CLOSED)) return;
  int32_t side = 0;
  // The argument is a part id; an unknown id counts as side 0.
  for (const CPart& part : m_parts)
    if (part.id == argument) {
      side = part.openSide;
      break;
    }
  const bool opening = from == DOOR_CLOSED;
  const float halfHeight = m_layout ? m_layout->m_halfExtent.y : 0.0f;
  const float halfWidth = m_layout ? m_layout->m_halfExtent.x : 0.0f;
  switch (m_doorType) {
    case DOOR_HINGED: {
      float r;
      // Closing undoes the opening turn of the same side: side 0 opens with plus a quarter turn
      // and closes with minus, side 1 the other way round.
      if (opening)
        r = side ? -DoorDetail::kQuarterTurn : DoorDetail::kQuarterTurn;
      else
        r = side == 1 ? DoorDetail::kQuarterTurn : -DoorDetail::kQuarterTurn;
      out.rotation[1] = r;
      out.duration = 0.4f;
      break;
    }
    case DOOR_SLIDING:
      out.offset = CMatVector3(0.0f, opening ? 2.0f * halfHeight : -2.0f * halfHeight, 0.0f);
      // Side 0 tips by minus a quarter turn while opening and plus while closing; side 1 is
      // mirrored. The offset lifts the leaf by its full height.
      out.rotation[0] = (opening == (side != 0)) ? DoorDetail::kQuarterTurn : -DoorDetail::kQuarterTurn;
      out.duration = 0.7f;
      break;
    case DOOR_DOUBLE: {
      // One unit of each leaf stays in view. With a half width of 10, two leaves move 9 each and a
      // single one moves 19.
      float x = m_parts.size() == 2 ? halfWidth - 1.0f : 2.0f * halfWidth - 1.0f;
      if (opening) x = -x;
      if (m_parts.size() == 1 && side) x = -x;
      out.offset = CMatVector3(x, 0.0f, 0.0f);
      out.duration = 0.5f;
      break;
    }
    default:
      return;
  }
  out.targetOpenness = opening ? 1.0f : 0.0f;
}

void CCombatItemDoor::SetState(int32_t state, int32_t) {
  // Requests during a movement are dropped, even one to turn back. Update and FinishMovement
  // therefore set m_movementLeft to zero before they call this with the target.
  if (m_state == DOOR_MOVING && m_movementLeft > 0.0f) return;
  const int32_t old = m_state;
  if ((old == DOOR_CLOSED && state == DOOR_OPEN) || (old == DOOR_OPEN && state == DOOR_CLOSED)) {
    m_targetState = state;
    CDoorTransition transition;
    // Only the duration is used here, and it depends on the door type alone, so part id 0 serves
    // for every door.
    GetTransition(transition, old, DOOR_MOVING, 0);
    m_movementLeft = transition.duration;
    state = DOOR_MOVING;
  }
  if (state != old) {
    m_state = state;
    m_level.NotifyCombatItemChanged(this, old, state);
  }
  // The event goes out even when the state stays the same, unlike the change notice above.
  m_level.NotifyCombatItemStateEvent(this, old, state);
  // The flag waits for the end of the movement: an opening door still counts as closed on the mesh
  // until it is open, and a closing one stays unmarked until it is shut.
  if (state == DOOR_OPEN || state == DOOR_CLOSED)
    ChangeFootprintFlags(DoorDetail::kClosedFlag, state == DOOR_CLOSED);
}

void CCombatItemDoor::FinishMovement() {
  if (m_targetState == kNoTarget) return;
  // The target is cleared before SetState, otherwise Update would take the finished movement for a
  // running one.
  const int32_t target = m_targetState;
  m_targetState = kNoTarget;
  m_movementLeft = 0.0f;
  SetState(target, 0);
}

bool CCombatItemDoor::Update(float dt) {
  CCombatItem::Update(dt);
  if (m_targetState != kNoTarget) {
    // A hinged door needs 0.4 seconds: with dt 0.25 the first call leaves 0.15 and the second
    // settles the door.
    m_movementLeft -= dt;
    if (m_movementLeft <= 0.0f) {
      const int32_t target = m_targetState;
      m_targetState = kNoTarget;
      m_movementLeft = 0.0f;
      SetState(target, 0);
    }
  }
  return true;
}

void CCombatItemDoor::UpdateFromBodies(const std::vector<float>& hingeAngles) {
  if (!m_layout) return;
  const std::vector<uint32_t>& partIds = m_layout->m_idLists[0];
  std::vector<CPart> parts;
  int32_t side = 0;
  for (size_t i = 0; i < partIds.size(); ++i) {
    // Angles are compared in degrees regardless of sign, and a part without an angle counts as 0,
    // thus side 0.
    const float angle = i < hingeAngles.size() ? std::fabs(hingeAngles[i]) : 0.0f;
    if (angle < 1.0f)
      side = 0;
    else if (angle > 179.0f)
      side = 1;
    parts.push_back({static_cast<int32_t>(partIds[i]), side});
  }
  m_parts = std::move(parts);
}

void CCombatItemDoor::GetAccessPoints(std::vector<CCombatItemAccessPoint>& out) {
  if (!m_layout) return;
  // Side 2 stands for no parts or parts that disagree.
  int32_t side = m_parts.empty() ? 2 : m_parts.front().openSide;
  for (const CPart& part : m_parts)
    if (part.openSide != side) side = 2;
  const CMatMatrix33& r = m_layout->m_rotation;
  const CMatVector3& half = m_layout->m_halfExtent;
  const CMatVector3 middle = m_layout->m_position + r.Transform(CMatVector3(half.x, 0.0f, half.z));
  CMatVector3 d = r.Transform(CMatVector3(0.0f, 0.0f, side == 1 ? half.z : -half.z));
  if (d.Length() > 0.0f) d = d.Normalized() * 10.0f;
  // Both sides of the door are offered if the mesh reaches them; the open side only decides which
  // comes first.
  for (const CMatVector3& candidate : {middle + d, middle - d}) {
    CMatVector3 point = candidate;
    if (SnapAccessPoint(m_level, point)) out.push_back({point, middle});
  }
}

}  // namespace Logic::BK
