#include "engine/display/postfx/CDspPostEffectColorMatrix.h"

#include <cmath>

#include "engine/display/CDspTexture.h"
#include "engine/display/postfx/DspPostEffectStream.h"

CDspPostEffectColorMatrix::CDspPostEffectColorMatrix(CBaseStreamIn& in) : CDspPostEffect(2) {
  using namespace DspPostFxStream;
  const uint32_t version = ReadU32(in);
  ReadFloats(in, m_desaturation, 4);
  ReadFloats(in, m_contrast, 4);
  ReadFloats(in, m_offset, 4);
  m_texturesOn = ReadFlag(in, version >= 2);
  if (!m_texturesOn) return;
  for (int i = 0; i < 3 && !in.HasFailed(); ++i) {
    m_textureNames[i] = ReadString(in);
    m_wrap[i] = ReadFlag(in, version >= 2);
    ReadFloats(in, m_transforms[i], 4);
  }
  if (in.HasFailed()) return;
  for (int i = 0; i < 3; ++i) m_textures[i] = std::make_unique<CDspStdTexture>(m_textureNames[i].c_str(), 0, 0, 26);
}

CDspPostEffectColorMatrix::~CDspPostEffectColorMatrix() = default;

void CDspPostEffectColorMatrix::GetTextureTransform(int i, float out[4]) const {
  const float* t = m_transforms[i];
  out[0] = t[0];
  out[1] = t[1];
  out[2] = t[2] * m_localTime * std::cos(t[3]);
  out[3] = -t[2] * m_localTime * std::sin(t[3]);
}

void CDspPostEffectColorMatrix::Apply(const float source[4], float out[4]) const {
  float r[4];
  for (int i = 0; i < 4; ++i) r[i] = source[i] + (source[i] - 0.5f) * m_contrast[i] + m_offset[i];
  const float grey = (r[0] + r[1] + r[2]) / 3.0f;
  for (int i = 0; i < 3; ++i) r[i] += m_desaturation[i] * (grey - r[i]);
  for (int i = 0; i < 3; ++i) out[i] = source[i] + m_weight * (r[i] - source[i]);
  out[3] = r[3];
}

// Least build: the colour-matrix shaders come with the shader generator; nothing is bound or drawn.
void CDspPostEffectColorMatrix::Render(CDspTexture*, float, float) {}

void CDspPostEffectColorMatrix::Write(CBaseStreamOut& out) {
  out << kBlockVersion;
  DspPostFxStream::WriteFloats(out, m_desaturation, 4);
  DspPostFxStream::WriteFloats(out, m_contrast, 4);
  DspPostFxStream::WriteFloats(out, m_offset, 4);
  DspPostFxStream::WriteByteFlag(out, m_texturesOn);
  if (!m_texturesOn) return;
  for (int i = 0; i < 3; ++i) {
    out << m_textureNames[i];
    DspPostFxStream::WriteByteFlag(out, m_wrap[i]);
    DspPostFxStream::WriteFloats(out, m_transforms[i], 4);
  }
}
