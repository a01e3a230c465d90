/*
 * Redraws the picture in one pass that looks its colours up in a ramp texture and mixes the result
 * in. The constructor reads the blend settings and loads the ramp; Render hands both to the shared
 * handler's shaders. Write stores the same fields in the order they were read.
 */
#include "engine/display/postfx/CDspPostEffectGammaRamp.h"

#include "engine/display/CDspGeneratedShader.h"
#include "engine/display/CDspTexture.h"
#include "engine/display/dx9/CDspRenderStateDX9.h"
#include "engine/display/postfx/CDspPostEffectHandlers.h"
#include "engine/display/postfx/DspPostEffectStream.h"

CDspPostEffectGammaRamp::CDspPostEffectGammaRamp(CBaseStreamIn& in) : CDspPostEffect(2) {
  using namespace DspPostFxStream;
  ReadU32(in);  // the only version
  ReadFloats(in, m_blend, 4);
  m_rampName = ReadString(in);
  // After a failed read no texture is loaded and m_ramp stays null.
  if (!in.HasFailed()) m_ramp = std::make_unique<CDspStdTexture>(m_rampName.c_str(), 0, 0, 26);
}

CDspPostEffectGammaRamp::~CDspPostEffectGammaRamp() = default;

// Vertex column: half texel; pixel columns: source, ramp, (blend rgb, strength x weight).
void CDspPostEffectGammaRamp::Render(CDspTexture* source, float texelWidth, float texelHeight) {
  using namespace DspPostFxPass;
  CDspRenderStateDX9* rs = CDspRenderStateDX9::Get();
  if (!rs) return;
  CDspPostEffectGammaRampHandler* h = CDspPostEffectGammaRampHandler::Acquire();
  rs->SetColorWriteMask(0xE);
  rs->SetBlendMode(0, 0, 0.0f);
  h->vertexShader->Select(0);
  const float halfTexel[4] = {0.5f * texelWidth, 0.5f * texelHeight, 0.0f, 0.0f};
  VertexVector(*h->vertexShader, 0, halfTexel);
  // Apply precedes Sampler and PixelVector, which look up registers in the current variant.
  h->pixelShader->Apply(0, nullptr);
  Sampler(*h->pixelShader, 0, source, 1, 1);
  // Clamping keeps lookups near 0 or 1 from filtering in the opposite end of the gradient.
  Sampler(*h->pixelShader, 1, m_ramp.get(), 0, 1);
  // Strength 0.75 at weight 0.5 gives 0.375; with a blend of 1, a channel of 0.2 mapped to 0.6
  // becomes 0.35.
  const float blend[4] = {m_blend[0], m_blend[1], m_blend[2], m_blend[3] * m_weight};
  PixelVector(*h->pixelShader, 2, blend);
  DrawQuad(true);
}

void CDspPostEffectGammaRamp::Write(CBaseStreamOut& out) {
  out << kBlockVersion;
  DspPostFxStream::WriteFloats(out, m_blend, 4);
  out << m_rampName;
}
