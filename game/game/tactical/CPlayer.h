// The visual soldier: what the screen shows of one rules soldier, fed by that soldier's listener reports.
#pragma once

#include <cstdint>
#include <vector>

#include "code_shared/base/CMatVector3.h"
#include "game/game/CWorldViewItem.h"
#include "game/logic/strategic/CCharacterEventQueue.h"
#include "game/logic/tactical/CPlayerListener.h"

namespace Logic::BK {
class CPlayer;
}

namespace Game::BK {

class CPlayer : public Game::CWorldViewItem, public Logic::BK::CPlayerListener {
 public:
  // No automatic pause matched a character event of this soldier.
  static constexpr int32_t kNoAutoPause = 22;
  enum : uint32_t { kFlagShown = 0x1, kFlagDead = 0x2, kFlagMarked = 0x100 };

  // mode: 0 shown at once, 1 marked, any other value neither (what the player's side knows of it).
  CPlayer(Logic::BK::CPlayer* soldier, int32_t mode);
  ~CPlayer() override;
  CPlayer(const CPlayer&) = delete;
  CPlayer& operator=(const CPlayer&) = delete;

  void AddToRenderList(CScnList& list, const Game::CWorldViewPass& pass) override;

  void OnIdle() override;
  void SetIdlePose(int32_t bodyState) override;
  void OnClimb(bool value) override;
  void OnAccessLadder(bool value) override;
  void OnChangeStance(int32_t stance, bool value) override;
  void OnHolsterWeapon() override;
  void OnChangeArmament(int32_t armament, int32_t weaponVisual, int32_t secondVisual, int32_t value) override;
  void OnChangeOutfit(const int32_t (&visuals)[kOutfitPlaces]) override;
  void OnWeaponJammed() override;
  void OnReload() override;
  void OnMeleeAttack(int32_t mode) override;
  void OnOutOfAmmunition() override;
  void OnAttack(int32_t value) override;
  void OnThrowGrenade(int32_t throwKind) override;
  void OnCallHelp() override;
  void OnDyingFallForward() override;
  void OnDyingFallLadder(int32_t phase) override;
  void OnDeathLoop() override;
  void OnDied(const CMatVector3& impulse, int32_t zone) override;
  void OnActionSpeed(float speed) override;
  void OnMove(const CMatVector3& groundPosition, const CMatVector3& velocity, float heading, float targetHeading,
              int32_t moveMode) override;
  void OnResetAnimation() override;
  void OnDisarm(float duration) override;
  void OnHeal(float duration, bool self) override;
  void OnRepair(float duration, bool self) override;
  void OnPlantExplosives(float duration, int32_t value) override;
  void OnHandleDoor(float duration, Logic::BK::CCombatItemDoor* door, int32_t operation, bool value) override;
  void ShowFeedbackMessage(int32_t amount, int32_t flags) override;
  void ShowFeedbackMessagePlain(int32_t amount, int32_t flags) override;
  void OnProgress(int32_t done, int32_t total) override;
  void OnGuard(int32_t value) override;
  void OnStagger() override;
  void OnBeg() override;
  void OnCharacterEvent(const Logic::BK::CCharacterEvent& event) override;

  // Per drawn frame; the seconds since the last automatic pause advance here.
  void Update(float seconds);
  // Whether the ragdoll of a dead body still falls (the level start lets them settle).
  bool IsFalling() const { return false; }

  Logic::BK::CPlayer* GetLogicPlayer() const { return m_soldier; }
  uint32_t GetFlags() const { return m_flags; }
  bool IsShown() const { return (m_flags & kFlagShown) != 0; }
  void SetShown(bool shown) { m_flags = shown ? (m_flags | kFlagShown) : (m_flags & ~kFlagShown); }
  const CMatVector3& GetPosition() const { return m_position; }
  float GetHeading() const { return m_heading; }
  // Read and emptied by the game system after each logic step.
  std::vector<Logic::BK::CCharacterEvent>& GetCharacterEvents() { return m_characterEvents; }
  std::vector<int32_t>& GetSoundEvents() { return m_soundEvents; }
  int32_t GetLastAutoPauseIndex() const { return m_lastAutoPause; }
  float GetLastAutoPauseSeconds() const { return m_lastAutoPauseSeconds; }
  void SetLastAutoPause(int32_t index, float seconds) {
    m_lastAutoPause = index;
    m_lastAutoPauseSeconds = seconds;
  }

 private:
  Logic::BK::CPlayer* m_soldier;
  uint32_t m_flags = 0;
  float m_heading = 0.0f;
  CMatVector3 m_position{};
  std::vector<Logic::BK::CCharacterEvent> m_characterEvents;
  std::vector<int32_t> m_soundEvents;
  int32_t m_lastAutoPause = kNoAutoPause;
  float m_lastAutoPauseSeconds = 0.0f;
};

}  // namespace Game::BK
