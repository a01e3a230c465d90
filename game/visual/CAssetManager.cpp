/*
 * Loads whatever the four caches have been asked for, one cache after another, and reports it as
 * one weighted progress. Requests gather in the caches beforehand through Acquire, and the counts
 * and sizes are copied out once all stages are done.
 */
#include "game/visual/CAssetManager.h"

#include "engine/display/CDspTextures.h"
#include "engine/scene/CAniAnimation.h"
#include "engine/scene/CScnResource.h"

namespace Visual {

CAssetManager::CAssetManager(const std::string& basePath, CPskMain* physics)
    : m_animationCache(basePath),
      m_resourceCache(basePath),
      m_physicCache(basePath, physics),
      m_effectCache(basePath) {}

void CAssetManager::LoadRequested(CBaseProgress& progress) {
  // The four stage weights add up to 1: 0.3, 0.5, 0.1 and 0.1. A changed weight has to be balanced
  // by the others.
  progress.BeginStep(kAnimationWeight, "Animations");
  m_animationCache.LoadPending(progress, kAnimationRedraw);
  progress.EndStep();

  progress.BeginStep(kResourceWeight, "Resources");
  CDspTextures* textures = CDspTextures::Get();
  if (textures) textures->SetLevelOfDetailBias(m_resourceTextureBias);
  m_resourceCache.LoadPending(progress, kOtherRedraw);
  // The bias is meant for this stage alone, so it goes back to 0, not to whatever was set before.
  if (textures) textures->SetLevelOfDetailBias(0);
  progress.EndStep();

  progress.BeginStep(kEffectWeight, "Effects");
  m_effectCache.LoadPending(progress, kOtherRedraw);
  progress.EndStep();

  progress.BeginStep(kPhysicWeight, "Physic");
  m_physicCache.LoadPending(progress, kOtherRedraw);
  progress.EndStep();

  const int32_t stats[8] = {m_animationCache.GetLoadedCount(), m_effectCache.GetLoadedCount(),
                            m_resourceCache.GetLoadedCount(),  m_physicCache.GetLoadedCount(),
                            m_animationCache.GetLoadedSize(),  m_effectCache.GetLoadedSize(),
                            m_resourceCache.GetLoadedSize(),   m_physicCache.GetLoadedSize()};
  // The caches' counters keep adding up over batches, so these are running totals, not the last
  // batch alone.
  for (int i = 0; i < 8; ++i) m_statistics[i] = stats[i];
}

}  // namespace Visual
