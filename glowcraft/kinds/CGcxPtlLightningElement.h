// A running bolt: it strikes anew once per strike period on visible updates, picks one of four texture
// strips every visible update and rewrites the nodes' lives and its nine shader vectors.
#pragma once

#include <cstdint>
#include <memory>

#include "glowcraft/Gcx.h"
#include "glowcraft/kinds/CGcxPtlLightningTemplate.h"
#include "glowcraft/math/CMatVector4.h"
#include "glowcraft/runtime/render/CGcxEffectRenderElement.h"

namespace glowcraft {

class CGcxPtlLightningElement : public CGcxEffectRenderElement, public GcxEffectLightningElement {
 public:
  static constexpr int kVectors = 9;

  CGcxPtlLightningElement(CGcxEffect* effect, CGcxPtlLightningTemplate* lightningTemplate);

  void UpdateBounds() override;
  bool IsVisible(float totalTime, float cycleFraction, float fade) override;
  void SetColorModulation(const float* scale, const float* offset) override {
    CGcxEffectRenderElement::SetColorModulation(scale, offset);
  }

  const GcxBoltNode* GetNodes() const { return m_nodes.get(); }
  uint8_t GetNodeCount() const { return m_count; }
  const CMatVector4* GetVectors() const { return m_vectors; }
  float GetLastStrikeTime() const { return m_lastStrike; }
  float GetLifeStep() const { return m_lifeStep; }

 private:
  CGcxPtlLightningTemplate* m_lightningTemplate;
  alignas(16) CMatVector4 m_vectors[kVectors] = {};
  std::unique_ptr<GcxBoltNode[]> m_nodes;
  uint8_t m_count;
  float m_lastStrike = 0.0f;
  float m_lifeStep;
};

}  // namespace glowcraft
