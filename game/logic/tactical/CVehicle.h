// A vehicle of the level (a tank, a target dummy or a plain vehicle): its id, kind, side, health, armour,
// state and the soldiers that damaged it. A plain vehicle shares its reward among the mercenaries who
// destroyed it; the saved record is "cvhl".
#pragma once

#include <cstdint>
#include <vector>

#include "code_shared/base/CMatVector3.h"
#include "game/logic/strategic/CFileObject.h"

namespace Logic::BK {

class CCombat;

enum EVehicleKind : int32_t { VEHICLE_TANK = 1, VEHICLE_TARGET_DUMMY = 2, VEHICLE_PLAIN = 3 };
enum EVehicleState : int32_t { VEHICLE_INTACT = 0, VEHICLE_DAMAGED = 1, VEHICLE_DESTROYED = 2 };

class CVehicle : public CFileObject {
 public:
  static constexpr uint16_t kVersion = 2;

  // A plain vehicle by default; the kinds pass their own health, armour and reward.
  CVehicle(int32_t id, const CMatVector3& position, float yaw, int32_t kind = VEHICLE_PLAIN,
           int32_t health = 100, int32_t armour = 0, int32_t reward = 0);
  // The vehicle of the stored kind (a plain one for any kind but a tank or a dummy).
  static CVehicle* CreateOfKind(int32_t kind, int32_t id, const CMatVector3& position, float yaw);

  // A body cut short, or an attacker count beyond the bytes left, answers false and changes nothing.
  bool Load(CBaseStreamIn& in, uint16_t version) override;
  bool Save(CBaseStreamOut& out) override;
  ~CVehicle() override = default;
  virtual CMatVector3 GetTargetPoint() const { return m_position; }
  // Whether a melee blow may take it.
  virtual bool IsAttackable() const { return m_kind == VEHICLE_TARGET_DUMMY; }
  // Whether the vehicle is fighting, which keeps the level in combat.
  virtual bool IsEngaged() const { return false; }
  virtual void Update(float dt, CCombat& level);

  // Only damage of type 0 hurts, less the armour; an attacker other than -1 that got through is kept once.
  void TakeDamage(int32_t attackerId, int32_t damage, int32_t damageType);
  // Shares the reward among the attackers of side 0 still in the level, and forgets the attackers.
  void AwardExperience(CCombat& level);

  int32_t GetId() const { return m_id; }
  int32_t GetKind() const { return m_kind; }
  int32_t GetSide() const { return m_side; }
  int32_t GetHealth() const { return m_health; }
  int32_t GetInitialHealth() const { return m_initialHealth; }
  int32_t GetArmour() const { return m_armour; }
  int32_t GetReward() const { return m_reward; }
  int32_t GetState() const { return m_state; }
  int32_t GetPreviousState() const { return m_previousState; }
  const std::vector<int32_t>& GetAttackers() const { return m_attackers; }
  // Forgets who hit the vehicle, so that the next hits are told apart from the earlier ones.
  void ClearAttackers() { m_attackers.clear(); }
  const CMatVector3& GetPosition() const { return m_position; }
  float GetYaw() const { return m_yaw; }

 protected:
  // The tank's part of the saved body, after the attackers.
  virtual bool LoadExtra(CBaseStreamIn&, uint16_t) { return true; }
  virtual void SaveExtra(CBaseStreamOut&) {}

  int32_t m_id;
  int32_t m_kind;
  CMatVector3 m_position;
  float m_yaw;
  int32_t m_initialHealth;
  int32_t m_initialArmour;
  int32_t m_reward;
  int32_t m_side = 2;
  int32_t m_health;
  int32_t m_armour;
  int32_t m_state = VEHICLE_INTACT;
  int32_t m_previousState = VEHICLE_INTACT;
  std::vector<int32_t> m_attackers;
};

}  // namespace Logic::BK
