// What one bake of a patch needs: its layers' patterns with their placement and rotation in the atlas
// rectangle, and the decals touching the patch as overlays in painting order.
#pragma once

#include <cstdint>
#include <vector>

#include "game/visual/terrain/CBakeOverlay.h"

namespace PatchGround {

class CDecalManager;
class CDynamicDecalList;
class CPatchInstance;
class CPatternManager;
class CTextureManager;
struct CPattern;

class CBakeRecord {
 public:
  struct Placement {
    float scaleU, scaleV, offsetU, offsetV;
  };

  // texelU, texelV: one over the rectangle's size in pixels.
  CBakeRecord(CPatchInstance* instance, const CPatternManager* patterns, float sampleSpacing,
              const CTextureManager* textures, float texelU, float texelV);

  // The static decals over the patch box whose material has a colour texture, in the variant.
  void CollectDecals(CDecalManager& decals, uint32_t variant);
  // Every dynamic decal over the patch box.
  void CollectDynamicDecals(CDynamicDecalList& decals);

  CPatchInstance* GetInstance() const { return m_instance; }
  const CPattern* GetPattern(int layer) const { return m_patterns[layer & 3]; }
  const Placement& GetPlacement(int layer) const { return m_placement[layer & 3]; }
  const float* GetRotation(int layer) const { return m_rotation[layer & 3]; }
  const std::vector<CBakeOverlay>& GetOverlays() const { return m_overlays; }
  float GetTexelU() const { return m_texelU; }
  float GetTexelV() const { return m_texelV; }

 private:
  void Sort();

  CPatchInstance* m_instance;
  const CPattern* m_patterns[4] = {nullptr, nullptr, nullptr, nullptr};
  float m_texelU, m_texelV;
  Placement m_placement[4];
  float m_rotation[4][4];
  std::vector<CBakeOverlay> m_overlays;
};

}  // namespace PatchGround
