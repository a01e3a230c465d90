#include "engine/display/postfx/CDspPostEffectGlow.h"

#include <algorithm>

#include "engine/display/CDspTexture.h"
#include "engine/display/postfx/DspPostEffectStream.h"

CDspPostEffectGlow::CDspPostEffectGlow(CBaseStreamIn& in) : CDspPostEffect(3) {
  using namespace DspPostFxStream;
  const uint32_t version = ReadU32(in);
  m_blurPasses = ReadI32(in);
  m_blendMode = ReadU32(in);
  ReadFloats(in, m_tint, 4);
  m_targetWidth = ReadU32(in);
  m_targetHeight = ReadU32(in);
  m_flag = ReadFlag(in, version >= 3);
  if (version >= 2) ReadFloats(in, m_threshold, 3);
  // An empty target has no texel size and nothing to render into.
  if (!in.HasFailed() && (m_targetWidth == 0 || m_targetHeight == 0)) in.MarkFailed();
  if (in.HasFailed()) return;
  const float w = float(m_targetWidth);
  const float h = float(m_targetHeight);
  m_brightKernel = DspPostFxShared::BoxKernel(1.25f / w, 1.25f / h);
  m_blurKernel = DspPostFxShared::BoxKernel(1.5f / w, 1.5f / h);
  for (auto& target : m_targets) target = std::make_unique<CDspRendertargetTexture>(m_targetWidth, m_targetHeight, 0, false, false);
}

CDspPostEffectGlow::~CDspPostEffectGlow() = default;

void CDspPostEffectGlow::GetBrightScaleBias(float scale[4], float bias[4]) const {
  for (int i = 0; i < 3; ++i) {
    const float t = std::min(m_threshold[i], kMaxThreshold);
    scale[i] = 1.0f / (1.0f - t);
    bias[i] = -t / (1.0f - t);
  }
  scale[3] = bias[3] = 1.0f;
}

void CDspPostEffectGlow::GetRenderColors(float colour[4], float multiplier[4]) const {
  for (int i = 0; i < 4; ++i) {
    colour[i] = m_tint[i];
    multiplier[i] = 1.0f;
  }
  colour[3] *= m_weight;
  DspPostFxShared::AdjustForBlendMode(m_blendMode, colour, multiplier);
}

// Least build: the bright and blur passes need the glow's shaders from the shader generator; until then
// the pass counter runs through the passes but nothing is bound or drawn.
void CDspPostEffectGlow::Prepare(CDspTexture*, float, float) { m_passCounter = std::max(m_blurPasses, 0); }

// Least build: the add-to-screen pass waits for the shader generator; nothing is bound or drawn.
void CDspPostEffectGlow::Render(CDspTexture*, float, float) {}

void CDspPostEffectGlow::Write(CBaseStreamOut& out) {
  out << kBlockVersion << m_blurPasses << m_blendMode;
  DspPostFxStream::WriteFloats(out, m_tint, 4);
  out << m_targetWidth << m_targetHeight;
  DspPostFxStream::WriteByteFlag(out, m_flag);
  DspPostFxStream::WriteFloats(out, m_threshold, 3);
}
