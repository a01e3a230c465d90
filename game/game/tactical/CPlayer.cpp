#include "game/game/tactical/CPlayer.h"

namespace Game::BK {

CPlayer::CPlayer(Logic::BK::CPlayer* soldier, int32_t mode) : m_soldier(soldier) {
  if (mode == 0) m_flags |= kFlagShown;
  else if (mode == 1) m_flags |= kFlagMarked;
}

CPlayer::~CPlayer() = default;

void CPlayer::AddToRenderList(CScnList&, const Game::CWorldViewPass&) {}

void CPlayer::Update(float seconds) { m_lastAutoPauseSeconds += seconds; }

void CPlayer::OnIdle() {}
void CPlayer::SetIdlePose(int32_t) {}
void CPlayer::OnClimb(bool) {}
void CPlayer::OnAccessLadder(bool) {}
void CPlayer::OnChangeStance(int32_t, bool) {}
void CPlayer::OnHolsterWeapon() {}
void CPlayer::OnChangeArmament(int32_t, int32_t, int32_t, int32_t) {}
void CPlayer::OnChangeOutfit(const int32_t (&)[kOutfitPlaces]) {}
void CPlayer::OnWeaponJammed() {}
void CPlayer::OnReload() {}
void CPlayer::OnMeleeAttack(int32_t) {}
void CPlayer::OnOutOfAmmunition() {}
void CPlayer::OnAttack(int32_t) {}
void CPlayer::OnThrowGrenade(int32_t) {}
void CPlayer::OnCallHelp() {}
void CPlayer::OnDyingFallForward() {}
void CPlayer::OnDyingFallLadder(int32_t) {}
void CPlayer::OnDeathLoop() {}
void CPlayer::OnDied(const CMatVector3&, int32_t) { m_flags |= kFlagDead; }
void CPlayer::OnActionSpeed(float) {}

void CPlayer::OnMove(const CMatVector3& groundPosition, const CMatVector3&, float heading, float, int32_t) {
  m_position = groundPosition;
  m_heading = heading;
}

void CPlayer::OnResetAnimation() {}
void CPlayer::OnDisarm(float) {}
void CPlayer::OnHeal(float, bool) {}
void CPlayer::OnRepair(float, bool) {}
void CPlayer::OnPlantExplosives(float, int32_t) {}
void CPlayer::OnHandleDoor(float, Logic::BK::CCombatItemDoor*, int32_t, bool) {}
void CPlayer::ShowFeedbackMessage(int32_t, int32_t) {}
void CPlayer::ShowFeedbackMessagePlain(int32_t, int32_t) {}
void CPlayer::OnProgress(int32_t, int32_t) {}
void CPlayer::OnGuard(int32_t) {}
void CPlayer::OnStagger() {}
void CPlayer::OnBeg() {}

void CPlayer::OnCharacterEvent(const Logic::BK::CCharacterEvent& event) { m_characterEvents.push_back(event); }

}  // namespace Game::BK
