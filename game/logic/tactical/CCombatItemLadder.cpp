/*
 * Runs the traffic on a ladder as one queue sorted by height, lowest climber at the front and
 * highest at the back. Create sorts the two ends by height, builds the ladder and hands it to the
 * level. Enter looks only at the climber nearest the end where the newcomer gets on, which is
 * enough because newcomers join the queue at that same end. Update refreshes the heights that
 * Enter compares and drops climbers who are gone or dying; Leave takes out a single one.
 */
#include "game/logic/tactical/CCombatItemLadder.h"

#include <cmath>

#include "engine/physics/navigation/CNavMoveEntities.h"
#include "game/logic/level/CObject.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/tactical/CCombat.h"
#include "game/logic/tactical/CPlayer.h"

namespace Logic::BK {

CCombatItemLadder::CCombatItemLadder(CCombat& level, const CMatVector3& position,
                                     const Logic::CObject* layout, const CMatVector3& lower,
                                     const CMatVector3& upper, float yaw)
    : CCombatItem(level, ITEMKIND_LADDER, position, layout, -1, 6, 0.0f, 0.0f),
      m_lower(lower),
      m_upper(upper),
      // Climber positions run from 0 at the bottom point to the length at the top.
      m_baseHeight(lower.y),
      m_length(layout ? 2.0f * layout->m_halfExtent.y : upper.y - lower.y),
      m_yaw(yaw) {}

// Rounds to the nearest whole turn and subtracts it: a placement yaw of pi gives x = 4.712, one
// turn comes off, and -1.571 is left.
float CCombatItemLadder::YawFromPlacement(float placementYaw) {
  constexpr float kTwoPi = 6.2831853f;
  const float x = placementYaw + 1.5707964f;
  float wrapped = x - kTwoPi * std::floor(x / kTwoPi + 0.5f);
  // Float rounding can land on pi itself, which belongs to the other end of the range.
  if (wrapped >= 3.1415927f) wrapped -= kTwoPi;
  return wrapped;
}

CCombatItemLadder* CCombatItemLadder::Create(CCombat& level, const Logic::CObject* layout,
                                             const CMatVector3& end0, const CMatVector3& end1) {
  return Create(level, layout ? layout->m_position : end0, layout, end0, end1);
}

CCombatItemLadder* CCombatItemLadder::Create(CCombat& level, const CMatVector3& position,
                                             const Logic::CObject* layout, const CMatVector3& end0,
                                             const CMatVector3& end1) {
  const bool firstLower = end0.y <= end1.y;
  auto* ladder =
      new CCombatItemLadder(level, position, layout, firstLower ? end0 : end1, firstLower ? end1 : end0,
                            YawFromPlacement(layout ? layout->GetYaw() : 0.0f));
  level.AddCombatItem(ladder);
  return ladder;
}

bool CCombatItemLadder::Enter(int32_t characterId, bool goingUp) {
  CPlayer* soldier = m_level.GetPlayer(characterId);
  if (!soldier) return false;
  if (!m_climbers.empty()) {
    if (goingUp) {
      const CClimber& front = m_climbers.front();
      // At exactly 12 the way is still shut; a front climber at 12.5 who is going up lets the next
      // one in.
      if (!front.goingUp || !(front.position > kClimbSpacing)) return false;
    } else {
      const CClimber& back = m_climbers.back();
      // From the top a gap just over 1 is enough: on a ladder of length 60 the highest climber
      // must be below 59.
      if (back.goingUp || !(back.position < m_length - 1.0f)) return false;
    }
  }
  if (goingUp)
    m_climbers.push_front({characterId, 0.0f, true});
  else
    m_climbers.push_back({characterId, m_length, false});
  // The agent leaves the mesh for the ladder's connection while it climbs.
  if (Navigation::CNavMoveEntity* agent = soldier->GetAgent()) agent->SetOffMesh(true);
  return true;
}

// An id that is not on the ladder changes nothing.
void CCombatItemLadder::Leave(int32_t characterId) {
  for (auto it = m_climbers.begin(); it != m_climbers.end(); ++it)
    if (it->characterId == characterId) {
      m_climbers.erase(it);
      return;
    }
}

bool CCombatItemLadder::Update(float dt) {
  CCombatItem::Update(dt);
  for (auto it = m_climbers.begin(); it != m_climbers.end();) {
    CPlayer* soldier = m_level.GetPlayer(it->characterId);
    // A dead climber left in the queue would keep blocking those who come after.
    if (!soldier || !soldier->IsActive() ||
        (soldier->GetCharacter().flags & (CHARFLAG_DYING | CHARFLAG_DEAD))) {
      it = m_climbers.erase(it);
      continue;
    }
    it->position = soldier->GetPosition().y - m_baseHeight;
    ++it;
  }
  return true;
}

void CCombatItemLadder::GetAccessPoints(std::vector<CCombatItemAccessPoint>& out) {
  out.push_back({m_lower, m_upper});
  out.push_back({m_upper, m_lower});
}

}  // namespace Logic::BK
