// A running emitter cluster: it keeps its emitters (a place and a phase each) and advances their phases
// once per visible frame, refreshes the constant block its bindings read, and turns its acceleration into
// its own frame when asked to.
#pragma once

#include <cstdint>
#include <memory>

#include "glowcraft/Gcx.h"
#include "glowcraft/math/CMatVector3.h"
#include "glowcraft/math/CMatVector4.h"
#include "glowcraft/runtime/render/CGcxEffectRenderElement.h"

namespace glowcraft {

class CGcxPtlEmitterClusterTemplate;

class CGcxPtlEmitterClusterElement : public CGcxEffectRenderElement, public GcxEffectEmitterClusterElement {
 public:
  static constexpr int kConstantRegisters = 26;

  CGcxPtlEmitterClusterElement(CGcxEffect* effect, CGcxPtlEmitterClusterTemplate* clusterTemplate);

  void UpdateBounds() override;
  bool IsVisible(float totalTime, float cycleFraction, float fade) override;
  void SaveState(CBaseStreamOut& out) override;
  void LoadState(CBaseStreamIn& in) override;
  void OnTransformChanged() override;
  void SetColorModulation(const float* scale, const float* offset) override {
    CGcxEffectRenderElement::SetColorModulation(scale, offset);
  }
  void SetTarget(const float target[3]) override;

  const CMatVector4* GetConstants() const { return m_constants; }
  CMatVector4* Emitters() { return m_emitters.get(); }
  uint32_t GetEmitterCount() const { return m_emitterCount; }
  const CMatVector4& GetAcceleration() const { return m_acceleration; }

 private:
  void Place(CMatVector4& emitter, bool keep) const;
  void Advance(float totalTime, float cycleFraction);

  CGcxPtlEmitterClusterTemplate* m_clusterTemplate;
  alignas(16) CMatVector4 m_constants[kConstantRegisters] = {};
  std::unique_ptr<CMatVector4[]> m_emitters;
  uint32_t m_emitterCount = 0;
  CMatVector3 m_requested{0, 0, 0};
  CMatVector4 m_acceleration{0, 0, 0, 0};
  float m_lastTime = 0.0f;
  float m_lastFraction = 0.0f;
};

}  // namespace glowcraft
