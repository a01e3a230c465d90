// Each colour channel mapped through a gradient texture and the mapped colour blended in per channel.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/display/postfx/CDspPostEffect.h"

class CDspStdTexture;

class CDspPostEffectGammaRamp : public CDspPostEffect {
 public:
  static constexpr uint32_t kBlockVersion = 1;

  explicit CDspPostEffectGammaRamp(CBaseStreamIn& in);
  ~CDspPostEffectGammaRamp() override;

  uint32_t GetTypeCode() const override { return DspPostEffectCode::kGammaRamp; }
  void Render(CDspTexture* source, float texelWidth, float texelHeight) override;
  void Write(CBaseStreamOut& out) override;

  // What the pass makes of a channel value s whose ramp maps it to mapped, for channel c (0..2).
  float Apply(int c, float s, float mapped) const {
    return s + m_blend[3] * m_weight * m_blend[c] * (mapped - s);
  }

  const float* GetBlend() const { return m_blend; }
  const std::string& GetRampName() const { return m_rampName; }

 private:
  float m_blend[4] = {1.0f, 1.0f, 1.0f, 0.75f};  // r, g, b, strength
  std::unique_ptr<CDspStdTexture> m_ramp;
  std::string m_rampName = "gamma_gradient.dds";
};
