#include "engine/display/postfx/CDspPostEffectBlur.h"

#include "engine/display/CDspTexture.h"
#include "engine/display/postfx/DspPostEffectStream.h"

CDspPostEffectBlur::CDspPostEffectBlur(CBaseStreamIn& in) : CDspPostEffect(3) {
  using namespace DspPostFxStream;
  const uint32_t version = ReadU32(in);
  m_blurPasses = ReadI32(in);
  ReadFloats(in, m_scale, 2);
  m_targetWidth = ReadU32(in);
  m_targetHeight = ReadU32(in);
  m_hasMask = ReadFlag(in, version >= 4);
  if (m_hasMask) m_maskName = ReadString(in);
  if (version >= 2) ReadFloats(in, m_offset, 2);
  if (version >= 3) {
    m_directional = ReadByteFlag(in);
    m_angle = ReadF32(in);
  }
  // An empty target has no texel size and nothing to render into.
  if (!in.HasFailed() && (m_targetWidth == 0 || m_targetHeight == 0)) in.MarkFailed();
  if (in.HasFailed()) return;
  m_passStep[0] = m_scale[0] / float(m_targetWidth);
  m_passStep[1] = m_scale[1] / float(m_targetHeight);
  m_kernel = m_directional ? DspPostFxShared::DirectionalKernel(m_angle) : DspPostFxShared::BoxKernel(1.0f, 1.0f);
  for (auto& target : m_targets) target = std::make_unique<CDspRendertargetTexture>(m_targetWidth, m_targetHeight, 0, false, false);
  if (m_hasMask) m_mask = std::make_unique<CDspStdTexture>(m_maskName.c_str(), 0, 0, 26);
}

CDspPostEffectBlur::~CDspPostEffectBlur() = default;

void CDspPostEffectBlur::GetFirstStep(float step[2]) const {
  step[0] = m_offset[0] * m_weight;
  step[1] = m_offset[1] * m_weight;
}

// Least build: the blur passes need the blur's shaders from the shader generator; until then the pass
// counter runs through the passes but nothing is bound or drawn.
void CDspPostEffectBlur::Prepare(CDspTexture*, float, float) { m_passCounter = m_blurPasses > 0 ? m_blurPasses : 0; }

// Least build: the copy onto the frame waits for the shader generator; nothing is bound or drawn.
void CDspPostEffectBlur::Render(CDspTexture*, float, float) {}

void CDspPostEffectBlur::Write(CBaseStreamOut& out) {
  out << kBlockVersion << m_blurPasses;
  DspPostFxStream::WriteFloats(out, m_scale, 2);
  out << m_targetWidth << m_targetHeight;
  DspPostFxStream::WriteByteFlag(out, m_hasMask);
  if (m_hasMask) out << m_maskName;
  DspPostFxStream::WriteFloats(out, m_offset, 2);
  DspPostFxStream::WriteByteFlag(out, m_directional);
  out << m_angle;
}
