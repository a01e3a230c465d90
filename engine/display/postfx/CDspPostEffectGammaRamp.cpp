#include "engine/display/postfx/CDspPostEffectGammaRamp.h"

#include "engine/display/CDspTexture.h"
#include "engine/display/postfx/DspPostEffectStream.h"

CDspPostEffectGammaRamp::CDspPostEffectGammaRamp(CBaseStreamIn& in) : CDspPostEffect(2) {
  using namespace DspPostFxStream;
  ReadU32(in);  // the only version
  ReadFloats(in, m_blend, 4);
  m_rampName = ReadString(in);
  if (!in.HasFailed()) m_ramp = std::make_unique<CDspStdTexture>(m_rampName.c_str(), 0, 0, 26);
}

CDspPostEffectGammaRamp::~CDspPostEffectGammaRamp() = default;

// Least build: the gamma-ramp shaders come with the shader generator; nothing is bound or drawn.
void CDspPostEffectGammaRamp::Render(CDspTexture*, float, float) {}

void CDspPostEffectGammaRamp::Write(CBaseStreamOut& out) {
  out << kBlockVersion;
  DspPostFxStream::WriteFloats(out, m_blend, 4);
  out << m_rampName;
}
