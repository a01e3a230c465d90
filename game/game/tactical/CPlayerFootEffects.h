// Tells the level's water manager where a soldier wades and its move-effect manager where each toe
// touches the ground (splashes, dust, footprints). The toes are sampled from the soldier's current
// animation into one work buffer that every soldier shares.
#pragma once

#include <cstdint>

#include "code_shared/base/CMatBox.h"
#include "code_shared/base/CMatMatrix43.h"
#include "code_shared/base/CMatVector3.h"
#include "engine/scene/CAniClipState.h"

class CAniSkeleton;

namespace Game {
class CMoveEffectManager;
class CMoveEffectRules;
class CWaterManager;
}  // namespace Game

namespace Game::BK {

class CPlayerAnimation;

class CPlayerFootEffects {
 public:
  static constexpr const char* kToeBones[2] = {"Bone01_L_Toe0", "Bone01_R_Toe0"};

  // All borrowed; any of the managers may be null (nothing is then told to it).
  CPlayerFootEffects(const CAniSkeleton* skeleton, const CPlayerAnimation* animation, CWaterManager* water,
                     CMoveEffectManager* move, const CMoveEffectRules* moveRules);
  ~CPlayerFootEffects();
  CPlayerFootEffects(const CPlayerFootEffects&) = delete;
  CPlayerFootEffects& operator=(const CPlayerFootEffects&) = delete;

  // box: the body's world box; transform: the soldier's; seeThrough: inside a see-through building.
  void Update(float seconds, const CMatBox& box, const CMatMatrix43& transform, float heading,
              const CMatVector3& velocity, bool seeThrough);

  // The toe's world placement of the last update.
  const CMatMatrix43& GetToeTransform(int toe) const { return m_toeWorld[toe & 1]; }
  int32_t GetToeBone(int toe) const { return m_toeBones[toe & 1]; }
  uint32_t GetWaterKey() const { return m_waterKey; }
  uint32_t GetToeKey(int toe) const { return m_toeKeys[toe & 1]; }
  // Soldiers sharing the sampling buffer; it is freed with the last of them.
  static int32_t GetBufferUsers();
  static bool HasBuffer();

 private:
  // The toe's transform in the skeleton's space from the sampled local transforms of its chain.
  CMatMatrix43 ToeModelTransform(int32_t bone) const;

  const CAniSkeleton* m_skeleton;
  const CPlayerAnimation* m_animation;
  CWaterManager* m_water;
  CMoveEffectManager* m_move;
  CAniClipState m_toeSamplers[2];
  uint32_t m_waterKey = 0;
  uint32_t m_moveType = 0;
  uint32_t m_toeKeys[2] = {};
  int32_t m_toeBones[2] = {-1, -1};
  CMatMatrix43 m_toeWorld[2];
};

}  // namespace Game::BK
