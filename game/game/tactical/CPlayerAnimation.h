// The animation controller of one visual soldier: turns requested animation kinds into clips of the
// soldier's animation sets, cross-fades them, scales locomotion to the ground speed, keeps the alive
// ragdoll on the animated pose and, when the soldier dies, hands the body to a physics ragdoll until it
// lies still. The finished pose is copied into the soldier's shadow pose.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "code_shared/base/CMatMatrix43.h"
#include "code_shared/base/CMatVector3.h"
#include "engine/scene/CAniPlayback.h"

class CAniAnimation;
class CAniSkeletonPose;
class CPskRagdollBlend;

namespace Visual {
class CAnimation;
}

namespace Game::BK {

class CCharacterResources;

class CPlayerAnimation {
 public:
  static constexpr int kKindCount = 51;
  static const char* const kKindNames[kKindCount];
  static constexpr int kModeOnce = 0;
  static constexpr int kModeLoop = 1;
  static constexpr int kModeIdle = 2;
  // The rules' move speeds by stance (rows) and column.
  static const float kMoveSpeeds[4][7];

  static int AttackKind(int fireMode);   // -1 out of range
  static int LocomotionKind(int state);  // -1 out of range
  static int IdleKind(int pose);         // -1 out of range

  // sets: the table's 60 animation sets (slot, stance, body type); not owned, nor are the resources and
  // the alive ragdoll.
  CPlayerAnimation(Visual::CAnimation* const* sets, const CCharacterResources* resources,
                   CPskRagdollBlend* aliveRagdoll, int bodyType);
  ~CPlayerAnimation();
  CPlayerAnimation(const CPlayerAnimation&) = delete;
  CPlayerAnimation& operator=(const CPlayerAnimation&) = delete;

  // A clip of the kind's part, or null: also for a slot outside 0..4, a stance outside 0..3, a body type
  // outside 0..2 or a kind outside 0..50.
  static const CAniAnimation* PickAnimation(int kind, Visual::CAnimation* const* sets, int slot, int stance,
                                            int bodyType);

  // mode: 0 once, 1 looping; blendTime < 0 takes min(0.5, half the clip); keepDelay leaves the start
  // delay as it is.
  void StartAction(int kind, int mode = kModeOnce, float blendTime = -1.0f, bool keepDelay = false);
  void StartAttack(int fireMode);
  void StartLocomotion(int state);
  void StartIdle(int pose);
  void SetLocomotionRate(int state, float speed);
  void Reset();
  // The body's pose and placement; impulse to the body of the zone.
  void StartDeathRagdoll(const CMatVector3& impulse, int zone, CAniSkeletonPose* pose,
                         const CMatMatrix43& transform);
  // While the death ragdoll runs: the transform takes the torso's position.
  void FollowRagdoll(CMatMatrix43& transform);
  // True when the pose was evaluated or driven this frame (the shadow pose then got a copy).
  bool Update(float seconds, bool visible, CAniSkeletonPose* pose, const CMatMatrix43& transform,
              CAniSkeletonPose* shadowPose, uint32_t id, uint32_t frame);
  bool GetCurrent(const CAniAnimation*& animation, float& time) const;

  void SetArmament(int slot) { m_slot = slot; }
  void SetStance(int stance) { m_stance = stance; }
  void SetRestart() { m_restart = true; }
  bool GetRestart() const { return m_restart; }
  int GetArmament() const { return m_slot; }
  int GetStance() const { return m_stance; }
  int GetCurrentKind() const { return m_kind; }
  int GetMode() const { return m_mode; }
  float GetBlendTime() const { return m_blendTime; }
  float GetStartDelay() const { return m_startDelay; }
  float GetStillTime() const { return m_stillTime; }
  float GetRagdollTime() const { return m_ragdollTime; }
  float GetSleepCountdown() const { return m_sleepCountdown; }
  bool IsSettled() const { return m_settled; }
  const CAniAnimation* GetPending() const { return m_pending; }
  const CAniAnimation* GetCurrentAnimation() const { return m_current; }
  CPskRagdollBlend* GetDeathRagdoll() const { return m_deathRagdoll.get(); }
  CAniPlayback& GetPlayback() { return m_playback; }

 private:
  const CAniAnimation* Pick(int kind) const;
  void StartBase(int kind, int mode, float maxBlend);
  // Mean distance the bodies moved since the last call; the positions are refreshed.
  float MeasureMovement();

  Visual::CAnimation* const* m_sets;
  const CCharacterResources* m_resources;
  CPskRagdollBlend* m_aliveRagdoll;
  int m_bodyType;
  // Set by the first notifications; until then nothing is picked.
  int m_slot = 5;
  int m_stance = 4;
  bool m_restart = false;
  bool m_settled = false;
  int m_kind = 0;
  CAniPlayback m_playback;
  std::unique_ptr<CPskRagdollBlend> m_deathRagdoll;
  std::vector<CMatVector3> m_bodyPositions;
  float m_ragdollTime = 0.0f;
  float m_stillTime = 0.0f;
  float m_sleepCountdown = 0.0f;
  float m_startDelay = 0.0f;
  int m_mode = kModeOnce;
  float m_blendTime = 0.0f;
  const CAniAnimation* m_pending = nullptr;
  const CAniAnimation* m_current = nullptr;
};

}  // namespace Game::BK
