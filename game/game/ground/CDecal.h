// One mark laid on the terrain during play: waits, fades in, lives, fades out and dies, cycling through
// its animation's frames; it keeps one terrain decal alive, two while a frame blends into the next.
#pragma once

#include <cstdint>

#include "code_shared/base/CBaseCriticalSection.h"
#include "code_shared/base/CBaseOrphanable.h"

namespace PatchGround {
class CWorld;
}

namespace Game {

class CDynamicDecalTemplate;
class CDynamicDecalItem;
struct CDynamicDecalAnimation;

namespace Ground::DynamicDecal {

class CDecal : public CBaseOrphanable<CBaseClassLevelLockable> {
 public:
  enum State : uint32_t { kDelay = 0, kFadeIn = 1, kAlive = 2, kFadeOut = 3, kDead = 4 };

  CDecal(const CDynamicDecalTemplate& decalTemplate, PatchGround::CWorld* world, float x, float z,
         float angle, float minHeight, float maxHeight, float opacityScale, float delay, int32_t sortOffset,
         uint32_t id, bool skipFadeIn, float timeOffset);
  ~CDecal() override;

  void OnOrphaned() override {}
  // Answers false once the decal is dead.
  bool Update(float seconds, bool fadeEarly);
  uint32_t GetState() const { return m_state; }
  // Removes the terrain decals and forgets the terrain, which is going; a reference kept elsewhere then
  // outlives it safely.
  void Detach();

  float GetOpacity() const { return m_opacity; }
  float GetLifetime() const { return m_lifetime; }
  uint32_t GetId() const { return m_id; }
  uint32_t GetItemIndex() const { return m_itemIndex; }
  uint32_t GetAnimationIndex() const { return m_animationIndex; }
  uint32_t GetFrameIndex() const { return m_frameIndex; }
  uint32_t GetCurrentHandle() const { return m_current; }
  uint32_t GetNextHandle() const { return m_next; }

  // p + (sin(x pi - pi/2) / 2 + 1/2) (q - p)
  static float Ease(float p, float q, float x);

 private:
  const CDynamicDecalAnimation* Animation() const;
  uint32_t NextFrame(uint32_t frame) const;
  uint32_t AddTerrainDecal(uint32_t frame, float opacity);
  void RemoveTerrainDecal(uint32_t& handle);
  void SetTerrainOpacity(uint32_t handle, float opacity);

  const CDynamicDecalTemplate& m_template;
  PatchGround::CWorld* m_world;
  const CDynamicDecalItem* m_item = nullptr;
  uint32_t m_state = kDelay;
  uint32_t m_itemIndex = 0;
  uint32_t m_animationIndex = 0;
  uint32_t m_frameIndex = 0;
  float m_opacityScale;
  float m_opacity = 0.0f;
  float m_stateTimer = 0.0f;
  float m_frameTimer = 0.0f;
  float m_lifetime = 0.0f;
  float m_fadeIn = 0.0f;
  float m_angle;
  int32_t m_sortOffset;
  uint32_t m_id;
  float m_delay;
  float m_x, m_z;
  float m_minHeight, m_maxHeight;
  uint32_t m_current = 0;  // 1-based terrain decal handles; 0 none
  uint32_t m_next = 0;
};

}  // namespace Ground::DynamicDecal
}  // namespace Game
