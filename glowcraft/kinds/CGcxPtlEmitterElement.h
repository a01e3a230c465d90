// A running particle emitter: each frame it fills the constant block its render data binds (clock, fades,
// camera, lighting), decides how many particles are drawn and keeps its box; an emitter in the world also
// steps its particle store, whose records the game expands into quads.
#pragma once

#include <memory>

#include "glowcraft/Gcx.h"
#include "glowcraft/kinds/CGcxEmitterAtoms.h"
#include "glowcraft/math/CMatVector3.h"
#include "glowcraft/math/CMatVector4.h"
#include "glowcraft/runtime/render/CGcxEffectRenderElement.h"

namespace glowcraft {

class CGcxPtlEmitterTemplate;

class CGcxPtlEmitterElement : public CGcxEffectRenderElement, public GcxEffectEmitterElement {
 public:
  static constexpr int kConstantRegisters = 26;

  CGcxPtlEmitterElement(CGcxEffect* effect, CGcxPtlEmitterTemplate* emitterTemplate);

  void UpdateBounds() override;
  void Start() override;
  bool IsVisible(float totalTime, float cycleFraction, float fade) override;
  void SaveState(CBaseStreamOut& out) override;
  void LoadState(CBaseStreamIn& in) override;
  void OnTransformChanged() override;
  void SetColorModulation(const float* scale, const float* offset) override {
    CGcxEffectRenderElement::SetColorModulation(scale, offset);
  }
  void SetTarget(const float target[3]) override;

  const CMatVector4* GetConstants() const { return m_constants; }
  const CMatVector3& GetRawGravity() const { return m_rawGravity; }
  const CMatVector4& GetGravity() const { return m_gravity; }
  const CGcxEmitterAtoms* GetAtoms() const { return m_atoms.get(); }
  CGcxEmitterAtoms* Atoms() { return m_atoms.get(); }
  float GetLastTime() const { return m_lastTime; }

 private:
  void WorldStep(float totalTime, uint32_t count, float fade);

  CGcxPtlEmitterTemplate* m_emitterTemplate;
  alignas(16) CMatVector4 m_constants[kConstantRegisters] = {};
  CMatVector3 m_rawGravity{0, 0, 0};
  CMatVector4 m_gravity{0, 0, 0, 0};
  std::unique_ptr<CGcxEmitterAtoms> m_atoms;
  float m_lastTime = 0.0f;
};

}  // namespace glowcraft
