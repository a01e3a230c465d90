// The four asset caches of the level visuals and their batched load: clips, scene resources, effect
// templates and cooked meshes, in weighted progress stages.
#pragma once

#include <cstdint>
#include <string>

#include "game/visual/CAssetCache.h"
#include "game/visual/CEffectAssetCache.h"
#include "game/visual/CPhysicAssetCache.h"

class CAniAnimation;
class CScnResource;

namespace Visual {

class CAssetManager {
 public:
  // Stage weights and redraw intervals of LoadRequested.
  static constexpr float kAnimationWeight = 0.3f, kResourceWeight = 0.5f, kEffectWeight = 0.1f,
                         kPhysicWeight = 0.1f;
  static constexpr int32_t kAnimationRedraw = 20, kOtherRedraw = 10;

  // basePath: the folder of every cache. Without physics cooked meshes fail; effects fail until the
  // effect cache is given a bridge.
  CAssetManager(const std::string& basePath, CPskMain* physics);
  virtual ~CAssetManager() = default;
  CAssetManager(const CAssetManager&) = delete;
  CAssetManager& operator=(const CAssetManager&) = delete;

  // Loads everything requested: "Animations", "Resources" (with the texture bias), "Effects", "Physic".
  void LoadRequested(CBaseProgress& progress);

  CAssetCache<CAniAnimation>& GetAnimationCache() { return m_animationCache; }
  CAssetCache<CScnResource>& GetResourceCache() { return m_resourceCache; }
  CPhysicAssetCache& GetPhysicCache() { return m_physicCache; }
  CEffectAssetCache& GetEffectCache() { return m_effectCache; }

  // Loaded counts of the animation, effect, resource and physic caches, then their loaded sizes in the
  // same order, as of the last LoadRequested.
  const int32_t* GetStatistics() const { return m_statistics; }
  int32_t GetResourceTextureBias() const { return m_resourceTextureBias; }
  void SetResourceTextureBias(int32_t bias) { m_resourceTextureBias = bias; }

 private:
  // Declared in construction order; destroyed effect, physic, resource, animation.
  CAssetCache<CAniAnimation> m_animationCache;
  CAssetCache<CScnResource> m_resourceCache;
  CPhysicAssetCache m_physicCache;
  CEffectAssetCache m_effectCache;
  int32_t m_statistics[8] = {};
  int32_t m_resourceTextureBias = 0;
};

}  // namespace Visual
