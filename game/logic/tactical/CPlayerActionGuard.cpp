/*
 * Runs a standing watch in which each round of perception leads to at most one pre-step: an attack
 * on a seen enemy, a shot at a remembered place, or a turn back to the guard direction. What the
 * private perception finds is shared with the human knowledge and with the soldier's own, and
 * target choice works on the latter.
 */
#include "game/logic/tactical/CPlayerActionGuard.h"

#include <cmath>

#include "game/logic/ai/CPlayerPerception.h"
#include "game/logic/tactical/CCombat.h"
#include "game/logic/tactical/CKnowledge.h"
#include "game/logic/tactical/CPlayer.h"
#include "game/logic/tactical/CPlayerActionAttack.h"
#include "game/logic/tactical/CPlayerActionAttackPlayer.h"
#include "game/logic/tactical/CPlayerActionRotateTo.h"
#include "game/logic/tactical/CPlayerListener.h"
#include "game/logic/tactical/CTargetChoice.h"

namespace Logic::BK {

namespace {
// Body zones a guard fires at, first visible first: torso, head, left leg, right leg.
constexpr int32_t kGuardZoneOrder[4] = {1, 0, 2, 3};
constexpr int32_t kGuardFallbackPoint = 3;
}  // namespace

// Takes the target heading, so a turn still under way counts as finished when the guard direction
// is fixed.
CPlayerActionGuard::CPlayerActionGuard(CCombat& level, CPlayer& player)
    : CPlayerAction(level, player, 3600.0f, ACTION_GUARD),
      m_guardYaw(player.GetTargetHeading()),
      m_perception(std::make_unique<CPlayerPerception>(true, level, player)) {}

CPlayerActionGuard::~CPlayerActionGuard() = default;

CMatVector3 CPlayerActionGuard::GetGuardPoint() const {
  return m_player.GetPosition() + CMatVector3(std::cos(m_guardYaw), 0.0f, std::sin(m_guardYaw)) * 10.0f;
}

int32_t CPlayerActionGuard::Start(CCharacterEventQueue&) {
  PushPreStep(new CPlayerActionRotateTo(m_level, m_player, GetGuardPoint()));
  return ACTION_RUNNING;
}

int32_t CPlayerActionGuard::Update(float dt, CCharacterEventQueue&, const CListeners& listeners) {
  // Rounds in which the perception reports nothing end here, without choosing a target or
  // notifying listeners.
  if (!m_perception->Update(dt, m_level)) return ACTION_RUNNING;
  CKnowledge& seen = m_perception->GetKnowledge();
  CKnowledge::ShareKnowledge(m_level.GetHumanKnowledge(), seen, true);
  CKnowledgeAI known(m_player.GetSide(), m_player.GetId(), &m_level);
  CKnowledge::ShareKnowledge(known, seen, false);
  // Emptied only after both shares above have read it; the next round then starts with fresh
  // sightings.
  seen.Reset();
  known.UpdateThreatScores();
  if (!known.GetPlayers().empty()) {
    CAttackerPose pose;
    pose.InitFromPlayer(m_player);
    const CTargetEvaluation best = SelectBestTarget(pose, known.GetPlayers(), m_level, true);
    if (best.record && best.record->observedId >= 0) {
      // The limit is the float epsilon, so a chance that is zero but for rounding counts as no
      // shot.
      if (best.chance > 1.1920929e-7f) {
        int32_t zone = kGuardZoneOrder[0];
        // Takes the first clear zone: with only 0 and 2 clear it picks 0. With none clear, zone 1
        // stays.
        for (int32_t z : kGuardZoneOrder)
          if (best.partClear[z]) {
            zone = z;
            break;
          }
        PushPreStep(new CPlayerActionAttackPlayer(m_level, m_player, best.record->observedId, zone));
      } else {
        // No chance to hit the enemy itself, so the shot goes to a body point of its remembered
        // pose, and only if no ally is in the way.
        const CMatVector3 point = MakeRememberedPose(*best.record).GetBodyPoint(kGuardFallbackPoint, false);
        if (IsAllyFreeAt(point, pose, m_level))
          PushPreStep(new CPlayerActionAttack(m_level, m_player, point));
      }
    }
  } else if (std::fabs(WrapAngle(m_player.GetHeading() - m_guardYaw)) > kDriftLimit) {
    // Reached only when no enemy is known, so turning back never competes with an attack.
    PushPreStep(new CPlayerActionRotateTo(m_level, m_player, GetGuardPoint()));
  }
  NotifyListeners(listeners);
  return ACTION_RUNNING;
}

void CPlayerActionGuard::Notify(CPlayerListener& listener) { listener.OnGuard(m_player.GetAlertLevel()); }

}  // namespace Logic::BK
