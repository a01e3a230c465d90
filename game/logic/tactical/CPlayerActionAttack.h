// Fires at a point: reloads and aims first when needed, tests once for a jam, then fires the prepared
// shots one by one at the weapon's cadence.
#pragma once

#include <cstdint>
#include <vector>

#include "code_shared/base/CMatVector3.h"
#include "game/logic/tactical/CPlayerAction.h"

namespace Logic::BK {

struct CAttackerPose;
class CItemDescription;

// The launcher grenade's velocity from start toward the point at 20 degrees within the launcher's reach
// (sqrt(BestRange x 20 x 92)); a point the arc cannot come down on gets the full speed along that angle.
CMatVector3 GetLauncherVelocity(const CMatVector3& start, const CMatVector3& point, const CMatVector3& facing,
                                float bestRange);

// What one attack did to one soldier, reported to it at the end of the burst or once it is down.
struct CAttackDamageRecord {
  int32_t characterId = -1;
  float damage = 0.0f;
  int32_t flags = 0;  // the damage model's flags over the hits, 64 for a critical hit
};

class CPlayerActionAttack : public CPlayerAction {
 public:
  static constexpr int32_t kCriticalHitFlag = 64;

  CPlayerActionAttack(CCombat& level, CPlayer& player, const CMatVector3& point, int32_t missComment = 0);

  int32_t Start(CCharacterEventQueue& queue) override;
  int32_t Update(float dt, CCharacterEventQueue& queue, const CListeners& listeners) override;
  void Notify(CPlayerListener& listener) override;
  // The sample line the shots leave by; the plain attack uses the first.
  virtual int32_t GetFireLine(const CAttackerPose& attacker);

  // The shots this attack fires from the loaded rounds and the fire mode; false when none can be fired.
  bool PrepareBurst();
  // Once per attack: a worn weapon (condition below 0.9 x Quality) may jam, by the level's generator.
  bool CheckJam();
  // One shot; false when it cannot be fired.
  bool Fire(CCharacterEventQueue& queue);
  void ApplyHitReports();

  const CMatVector3& GetPoint() const { return m_point; }
  int32_t GetMissComment() const { return m_missComment; }
  uint32_t GetShotsInAttack() const { return m_shotsInAttack; }
  uint32_t GetShotsLeft() const { return m_shotsLeft; }
  float GetNextShotTimer() const { return m_nextShotTimer; }
  const std::vector<CAttackDamageRecord>& GetDamageRecords() const { return m_damageRecords; }

 protected:
  // Where the coming shots go; the soldier-target attack moves it onto the visible part of its target.
  void SetPoint(const CMatVector3& point) { m_point = point; }

 private:
  // A character event at the shooter's position.
  void PostShooterEvent(CCharacterEventQueue& queue, int32_t type, float delay) const;
  void LaunchRocket(const CAttackerPose& pose, const CMatVector3& direction, const CItemDescription& weapon);
  void LaunchGrenade(const CAttackerPose& pose, float spread, const CItemDescription& weapon);
  // The hit soldier and the shooter each know where the other is.
  void LearnOfEachOther(CPlayer& victim);
  void TraceBullets(const CAttackerPose& pose, int32_t line, const CMatVector3& direction, float noiseFactor,
                    CCharacterEventQueue& queue, bool& ownBody);

  int32_t m_missComment = 0;
  CMatVector3 m_point;
  float m_nextShotTimer = 0.0f;
  uint32_t m_shotsInAttack = 0;
  uint32_t m_shotsLeft = 0;
  bool m_started = false;
  std::vector<CAttackDamageRecord> m_damageRecords;
};

}  // namespace Logic::BK
