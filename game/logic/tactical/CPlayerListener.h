// What one soldier reports to the presentation, in slot order. Listeners are never owned by the rules;
// every operation returns nothing and the rules read nothing back.
#pragma once

#include <cstdint>

#include "code_shared/base/CMatVector3.h"

namespace Logic::BK {

struct CCharacterEvent;
class CCombatItemDoor;

class CPlayerListener {
 public:
  static constexpr int kOutfitPlaces = 8;

  virtual void OnIdle() = 0;
  virtual void SetIdlePose(int32_t bodyState) = 0;
  virtual void OnClimb(bool value) = 0;
  virtual void OnAccessLadder(bool value) = 0;
  virtual void OnChangeStance(int32_t stance, bool value) = 0;
  virtual void OnHolsterWeapon() = 0;
  // armament, item id of the weapon, item id of its attachment (-1: none or putting away), value
  virtual void OnChangeArmament(int32_t armament, int32_t weaponVisual, int32_t secondVisual,
                                int32_t value) = 0;
  // The item id worn at each clothing place (cap, head, glasses, torso, vest, legs, feet, attachment); -1
  // for the character's default.
  virtual void OnChangeOutfit(const int32_t (&visuals)[kOutfitPlaces]) = 0;
  virtual void OnWeaponJammed() = 0;
  virtual void OnReload() = 0;
  virtual void OnMeleeAttack(int32_t mode) = 0;
  virtual void OnOutOfAmmunition() = 0;
  virtual void OnAttack(int32_t value) = 0;
  virtual void OnThrowGrenade(int32_t throwKind) = 0;
  virtual void OnCallHelp() = 0;
  virtual void OnDyingFallForward() = 0;
  virtual void OnDyingFallLadder(int32_t phase) = 0;
  virtual void OnDeathLoop() = 0;
  virtual void OnDied(const CMatVector3& impulse, int32_t zone) = 0;
  virtual void OnActionSpeed(float speed) = 0;
  virtual void OnMove(const CMatVector3& groundPosition, const CMatVector3& velocity, float heading,
                      float targetHeading, int32_t moveMode) = 0;
  virtual void OnResetAnimation() = 0;
  virtual void OnDisarm(float duration) = 0;
  virtual void OnHeal(float duration, bool self) = 0;
  virtual void OnRepair(float duration, bool self) = 0;
  virtual void OnPlantExplosives(float duration, int32_t value) = 0;
  virtual void OnHandleDoor(float duration, CCombatItemDoor* door, int32_t operation, bool value) = 0;
  virtual void ShowFeedbackMessage(int32_t amount, int32_t flags) = 0;
  virtual void ShowFeedbackMessagePlain(int32_t amount, int32_t flags) = 0;
  virtual void OnProgress(int32_t done, int32_t total) = 0;
  virtual void OnGuard(int32_t value) = 0;
  virtual void OnStagger() = 0;
  virtual void OnBeg() = 0;
  // A character event that became due in the character's event queue.
  virtual void OnCharacterEvent(const CCharacterEvent& event) = 0;
  virtual ~CPlayerListener() = default;
};

}  // namespace Logic::BK
