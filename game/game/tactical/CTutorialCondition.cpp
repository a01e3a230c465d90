/*
 * Turns the raw result of one tutorial condition into what its step sees. Check calls the derived
 * Evaluate and filters the result by mode; for soldier conditions, Evaluate picks the soldiers and
 * asks the derived TestMerc about each. The free functions supply the positions, distances and
 * health test that the derived conditions share.
 */
#include "game/game/tactical/CTutorialCondition.h"

#include <algorithm>
#include <cmath>

#include "game/logic/level/CObject.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/tactical/CCombat.h"
#include "game/logic/tactical/CCombatItem.h"
#include "game/logic/tactical/CPlayer.h"

namespace Game::BK {

void CTutorialCondition::Begin(CTutorialContext&) {}

void CTutorialCondition::CollectMarkers(CTutorialContext&, std::vector<Navigation::CNavPoint>&) {}

int32_t CTutorialCondition::Check(CTutorialContext& context) {
  const int32_t result = Evaluate(context);
  // Must come before the hold test, which would otherwise turn a missing object into a failure.
  if (result == kMissing) return TUTORIAL_NOT_YET;
  // Hold has no waiting state: a not yet from Evaluate also counts as failed.
  if (mode == TUTORIAL_HOLD) return result == TUTORIAL_MET ? TUTORIAL_MET : TUTORIAL_FAILED;
  if (mode == TUTORIAL_WAIT) return result;
  return TUTORIAL_NOT_YET;
}

int32_t CTutorialConditionMerc::Evaluate(CTutorialContext& context) {
  if (!HasObjects()) return kMissing;
  if (mercMode == 0) {
    Logic::BK::CPlayer* soldier = context.combat.GetPlayerByName(name);
    if (soldier == nullptr) return kMissing;
    // A named soldier who is dead or inactive fails the condition instead of leaving it pending.
    if (!soldier->IsActive() || (soldier->GetCharacter().flags & Logic::BK::CHARFLAG_DEAD) != 0)
      return TUTORIAL_FAILED;
    return TestMerc(*soldier, context) ? TUTORIAL_MET : TUTORIAL_NOT_YET;
  }
  std::vector<Logic::BK::CPlayer*> own;
  context.combat.GetOwnPlayers(own);
  if (mercMode == 1) {
    for (Logic::BK::CPlayer* soldier : own)
      if (TestMerc(*soldier, context)) return TUTORIAL_MET;
    return TUTORIAL_NOT_YET;
  }
  if (mercMode == 2) {
    // One failing soldier settles it; with no own soldiers the loop falls through to met.
    for (Logic::BK::CPlayer* soldier : own)
      if (!TestMerc(*soldier, context)) return TUTORIAL_NOT_YET;
    return TUTORIAL_MET;
  }
  return TUTORIAL_NOT_YET;
}

CMatVector3 GetAreaPoint(const Logic::CObject& area) {
  // Position (10, 0, 20) with half extents 3 on x and 4 on z gives (13, 0, 24); the height is
  // kept.
  return area.m_position + CMatVector3(area.m_halfExtent.x, 0.0f, area.m_halfExtent.z);
}

CMatVector3 GetCombatItemPosition(const Logic::BK::CCombatItem& item) { return item.GetPosition(); }

float HorizontalDistance(const CMatVector3& a, const CMatVector3& b) {
  const float dx = a.x - b.x;
  const float dz = a.z - b.z;
  return std::sqrt(dx * dx + dz * dz);
}

bool IsBelowHealableMaximum(const Logic::BK::CWorldCharacter& character) {
  const float injury = std::nearbyint(character.healthDamage);
  // Base 100 and damage 30.4 leave 70 healable, so health 65 is below it and 70 is not. The clamp
  // keeps the limit from going negative.
  const float healable = std::max(0.0f, float(character.GetConditionBase(0)) - injury);
  return character.health < healable;
}

Navigation::CNavPoint MakeMarkerPoint(const CMatVector3& position) {
  Navigation::CNavPoint point;
  point.value = 0;
  point.position = position;
  return point;
}

}  // namespace Game::BK
