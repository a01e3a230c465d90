// One soldier in a tactical level: a strategic character tied to a position, a heading, a stance, a crowd
// agent, its perception, its one current action and the listeners that present it. The level owns it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "code_shared/base/CMatVector3.h"
#include "game/logic/ai/CPlayerBodyPoints.h"
#include "game/logic/strategic/CFileObject.h"
#include "game/logic/tactical/CPerceptionAttractor.h"
#include "game/logic/tactical/CPlacement.h"
#include "game/logic/tactical/CPlayerCrowding.h"
#include "game/logic/tactical/IPlayer.h"
#include "game/logic/tactical/ProjectToGround.h"

namespace Navigation {
class CNavMoveEntities;
class CNavMoveEntity;
}  // namespace Navigation

namespace Logic::BK {

class CCombat;
class CPlayerAction;
class CPlayerListener;
class CPlayerPerception;
class CWorldCharacter;
class CWorldCharacterExperience;

enum EStance : int32_t { STANCE_LYING = 0, STANCE_CROUCHING = 1, STANCE_UPRIGHT = 2, STANCE_AIMING = 3 };

// The observer record that sight and hearing read.
struct CPerceptionParameters {
  CMatVector3 eyePosition;
  int32_t observerId = -1;
  float heading = 0.0f;
  float viewDistance = 0.0f;
  float halfViewAngle = 0.0f;
  float hearingDistance = 0.0f;
  CMatVector3 viewDirection;
  float fixedFactor = 0.75f;
  bool headCovered = false;
};

class CPlayer : public CFileObject, public IPlayer, public CPerceptionAttractor {
 public:
  static constexpr int32_t kStanceCount = 4;
  static constexpr int32_t kAlertLevelCount = 12;
  static constexpr int32_t kBodyStateCount = 5;
  static constexpr int32_t kMoveModeCount = 7;
  static constexpr int32_t kArmamentNone = 4;
  static constexpr int32_t kCommandNone = 32;
  static constexpr uint32_t kFlagActive = 1;

  // With a stream the soldier is then read from it (a tagged record).
  CPlayer(CCombat& level, const CPlacement& placement, Navigation::CNavMoveEntities* crowd,
          CWorldCharacter* character, CBaseStreamIn* in = nullptr);
  ~CPlayer() override;
  CPlayer(const CPlayer&) = delete;
  CPlayer& operator=(const CPlayer&) = delete;

  // A record that does not fit the bytes, or a stance, alert level or body state out of range, is refused
  // and changes nothing.
  bool Load(CBaseStreamIn& in, uint16_t version) override;
  bool Save(CBaseStreamOut& out) override;
  virtual float GetMoveSpeed();
  virtual float GetMaxAcceleration() { return 200.0f; }
  void SetPerceptionRangeFactor(float value) override;

  // One rules step: visibility, character events, perception, noise, position and body points; then, while
  // active, the character's time, body state and dying, death, turning, crowding, armour and camouflage,
  // the action, the move mode and the movement report.
  void Update(float dt, CCombat& level);
  // The move mode from the current step (4 idle) and the agent's speed and acceleration when it changes.
  void UpdateMoveMode();
  // Runs the character's own time and reports the health it lost.
  void UpdateCharacterTime(float dt, bool hasEnemies);

  // Everything that hurts the soldier: the character's damage model, then the interruption, the attacker's
  // record, the feedback, the noise of the hit and the level's totals. damage and flags come back as the
  // character took them. damageType 0 normal, 1 gas, 2 bleeding.
  void TakeDamage(CCombat& level, int32_t zone, uint32_t& damage, uint32_t& flags, float armourFactor,
                  int32_t attackerId, bool report, int32_t damageType);
  // Feedback of a health loss: the listeners' message and bar, then the character's events.
  void ReportDamage(uint32_t damage, uint32_t newFlags);
  // kind 0 stuns for value seconds at least, kind 1 exposes to gas unless a gas mask is worn.
  void ApplyEffect(int32_t kind, int32_t attackerId, float value);
  // The soldier's death in the level: witnesses, shared experience, the dropped items, the listeners;
  // afterwards it is inactive and without an agent.
  void Die(const CMatVector3& impulse, int32_t zone, CCombat& level);

  void AddListener(CPlayerListener* listener);
  // The listener hears nothing more; one never added is ignored.
  void RemoveListener(CPlayerListener* listener);
  const std::vector<CPlayerListener*>& GetListeners() const { return m_listeners; }
  void SetAction(CPlayerAction* action);
  bool CancelAction(int32_t level);
  bool IsReadyForCommand() const;
  // The weapon class of the weapon in hand (0 launcher, 1 pistol, 2 rifle, 3 knife); 4 with nothing usable.
  int32_t GetArmament() const;
  float GetGuardReadinessTime() const;
  void GetPerceptionParameters(CPerceptionParameters& out, bool alternative) const;
  float GetHeading() const { return m_heading; }
  float GetTargetHeading() const { return m_targetHeading; }
  void SetHeading(float angle);
  void SetTargetHeading(float angle);
  void Heal(float points);
  bool IsWounded() const;
  bool IsBeingHealed() const { return m_beingHealed != 0; }
  void SetBeingHealed(bool on) { m_beingHealed = on ? 1 : 0; }
  void AddHoldingAction(CPlayerAction* action) { m_holdingActions.push_back(action); }
  void RemoveHoldingAction(CPlayerAction* action);
  // The soldier-level experience award: scaled by Wisdom, remarked through the squad-aware posting.
  static bool GainExperience(CPlayer& soldier, CWorldCharacterExperience& experience, int32_t amount,
                             CCombat& level);

  int32_t GetId() const;
  int32_t GetSide() const;
  CWorldCharacter& GetCharacter() const { return *m_character; }
  CCombat& GetLevel() const { return m_level; }
  bool IsActive() const { return (m_flags & kFlagActive) != 0; }
  uint32_t GetFlags() const { return m_flags; }
  void SetFlags(uint32_t flags) { m_flags = flags; }
  const CMatVector3& GetPosition() const { return m_position; }
  const CMatVector3& GetGroundPosition() const { return m_groundPosition; }
  int32_t GetStance() const { return m_stance; }
  void SetStance(int32_t stance) { m_stance = stance; }
  int32_t GetAlertLevel() const { return m_alertLevel; }
  void SetAlertLevel(int32_t level) { m_alertLevel = level; }
  int32_t GetBodyState() const { return m_bodyState; }
  void SetBodyState(int32_t state) { m_bodyState = state; }
  int32_t GetMoveMode() const { return m_moveMode; }
  void SetMoveMode(int32_t mode) { m_moveMode = mode; }
  int32_t GetArmamentValue() const { return m_armament; }
  void SetArmamentValue(int32_t armament) { m_armament = armament; }
  bool GetGuardFlag() const { return m_guardFlag; }
  void SetGuardFlag(bool on) { m_guardFlag = on; }
  CPlayerAction* GetAction() const { return m_action; }
  int32_t GetWaitingCommandType() const { return m_waitingCommandType; }
  void SetWaitingCommandType(int32_t type) { m_waitingCommandType = type; }
  const std::vector<CPlayerAction*>& GetHoldingActions() const { return m_holdingActions; }
  std::vector<int32_t>& GetAttackers() { return m_attackers; }
  std::vector<int32_t>& GetPlantedCharges() { return m_plantedCharges; }
  CPlayerCrowding& GetCrowding() { return m_crowding; }
  const CPlayerCrowding& GetCrowding() const { return m_crowding; }
  CPlayerBodyPoints& GetBodyPoints() { return m_bodyPoints; }
  Navigation::CNavMoveEntity* GetAgent() const { return m_agent; }
  CPlayerPerception* GetPerception() const { return m_perception.get(); }
  uint32_t GetDamageThisLevel() const { return m_damageThisLevel; }
  // Keeps the strongest impulse of the step and its zone.
  void RecordHitImpulse(const CMatVector3& impulse, int32_t zone) {
    if (impulse.Length() > m_hitImpulse.Length()) {
      m_hitImpulse = impulse;
      m_hitZone = zone;
    }
  }
  const CMatVector3& GetHitImpulse() const { return m_hitImpulse; }
  int32_t GetHitImpulseZone() const { return m_hitZone; }
  void SetDamageThisLevel(uint32_t damage) { m_damageThisLevel = damage; }

 private:
  // Body state from dying, stun and alert level, with the dying falls; listeners hear of every change.
  void UpdateBodyState();
  // The body points at the ground position, heading and stance.
  void PlaceBodyPoints();

  CCombat& m_level;
  CWorldCharacter* m_character;
  CPlayerBodyPoints m_bodyPoints;
  Navigation::CNavMoveEntity* m_agent = nullptr;
  std::unique_ptr<CPlayerPerception> m_perception;
  float m_heading;
  float m_targetHeading;
  CMatVector3 m_position;
  CMatVector3 m_groundPosition;
  SGroundMemo m_groundMemo;  // a soldier who stands still is not cast for again
  int32_t m_stance = STANCE_UPRIGHT;
  int32_t m_alertLevel = 1;
  int32_t m_bodyState = 0;
  int32_t m_moveMode = 5;
  int32_t m_armament = kArmamentNone;
  uint8_t m_beingHealed = 0;
  bool m_guardFlag = false;
  uint32_t m_flags = kFlagActive;
  CPlayerAction* m_action = nullptr;
  int32_t m_waitingCommandType = kCommandNone;
  std::vector<CPlayerAction*> m_holdingActions;
  std::vector<int32_t> m_attackers;
  std::vector<int32_t> m_plantedCharges;
  std::vector<CPlayerListener*> m_listeners;
  CPlayerCrowding m_crowding;
  CMatVector3 m_hitImpulse;
  int32_t m_hitZone = 1;
  uint32_t m_damageThisLevel = 0;
};

// angle - 2 pi floor(angle / 2 pi + 0.5): into [-pi, pi).
float WrapAngle(float angle);

}  // namespace Logic::BK
