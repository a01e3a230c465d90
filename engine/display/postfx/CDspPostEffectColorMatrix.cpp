/*
 * Recolours the picture by contrast, offset and desaturation, mixed in by the effect's weight,
 * with three optional moving textures. The constructor reads the parameters from a stream and
 * Write puts them back in the same order. Render passes them to the shaders on each draw, taking
 * the texture movement from the local clock. The flag for the textures decides in all three
 * whether the texture data takes part.
 */
#include "engine/display/postfx/CDspPostEffectColorMatrix.h"

#include <cmath>

#include "engine/display/CDspGeneratedShader.h"
#include "engine/display/CDspTexture.h"
#include "engine/display/dx9/CDspRenderStateDX9.h"
#include "engine/display/postfx/CDspPostEffectHandlers.h"
#include "engine/display/postfx/DspPostEffectStream.h"

CDspPostEffectColorMatrix::CDspPostEffectColorMatrix(CBaseStreamIn& in) : CDspPostEffect(2) {
  using namespace DspPostFxStream;
  const uint32_t version = ReadU32(in);
  ReadFloats(in, m_desaturation, 4);
  ReadFloats(in, m_contrast, 4);
  ReadFloats(in, m_offset, 4);
  m_texturesOn = ReadFlag(in, version >= 2);
  if (!m_texturesOn) return;
  // Stops at the first failed read, and the check after the loop keeps textures from being created
  // from incomplete names.
  for (int i = 0; i < 3 && !in.HasFailed(); ++i) {
    m_textureNames[i] = ReadString(in);
    m_wrap[i] = ReadFlag(in, version >= 2);
    ReadFloats(in, m_transforms[i], 4);
  }
  if (in.HasFailed()) return;
  for (int i = 0; i < 3; ++i)
    m_textures[i] = std::make_unique<CDspStdTexture>(m_textureNames[i].c_str(), 0, 0, 26);
}

CDspPostEffectColorMatrix::~CDspPostEffectColorMatrix() = default;

void CDspPostEffectColorMatrix::GetTextureTransform(int i, float out[4]) const {
  const float* t = m_transforms[i];
  out[0] = t[0];
  out[1] = t[1];
  // The shift is speed times time along an angle in radians, with the second axis negated. Speed
  // 0.1 after 2 seconds gives (0.2, 0) at angle 0 and about (0, -0.2) at a quarter turn.
  out[2] = t[2] * m_localTime * std::cos(t[3]);
  out[3] = -t[2] * m_localTime * std::sin(t[3]);
}

void CDspPostEffectColorMatrix::Apply(const float source[4], float out[4]) const {
  float r[4];
  // Contrast pushes values away from 0.5. With contrast 1, offset 0, desaturation 1 and weight
  // 0.5, (0.75, 0.5, 0.25) becomes (1, 0.5, 0), then grey 0.5, and is mixed to (0.625, 0.5,
  // 0.375).
  for (int i = 0; i < 4; ++i) r[i] = source[i] + (source[i] - 0.5f) * m_contrast[i] + m_offset[i];
  const float grey = (r[0] + r[1] + r[2]) / 3.0f;
  for (int i = 0; i < 3; ++i) r[i] += m_desaturation[i] * (grey - r[i]);
  for (int i = 0; i < 3; ++i) out[i] = source[i] + m_weight * (r[i] - source[i]);
  // Alpha takes contrast and offset in full; desaturation and weight do not touch it. Nothing is
  // clamped here.
  out[3] = r[3];
}

// Vertex columns: half texel, the three texture transforms; pixel columns: source, desaturation, contrast,
// offset, weight, the three textures.
void CDspPostEffectColorMatrix::Render(CDspTexture* source, float texelWidth, float texelHeight) {
  using namespace DspPostFxPass;
  CDspRenderStateDX9* rs = CDspRenderStateDX9::Get();
  if (!rs) return;
  CDspPostEffectColorMatrixHandler* h = CDspPostEffectColorMatrixHandler::Acquire();
  rs->SetColorWriteMask(0xF);
  rs->SetBlendMode(0, 0, 0.0f);
  rs->SetDepthMode(6);
  h->vertexShader->Select(0);
  const float halfTexel[4] = {0.5f * texelWidth, 0.5f * texelHeight, 0.0f, 0.0f};
  VertexVector(*h->vertexShader, 0, halfTexel);
  for (int i = 0; i < 3 && m_texturesOn; ++i) {
    float transform[4];
    GetTextureTransform(i, transform);
    VertexVector(*h->vertexShader, 1 + i, transform);
  }
  // This choice must agree with the two texture loops, which fill the transforms and samplers only
  // when textures are on.
  h->pixelShader->Apply(m_texturesOn ? 0x40 : 0, nullptr);
  Sampler(*h->pixelShader, 0, source, 1, 1);
  const float weight[4] = {m_weight, 0.0f, 0.0f, 0.0f};
  PixelVector(*h->pixelShader, 1, m_desaturation);
  PixelVector(*h->pixelShader, 2, m_contrast);
  PixelVector(*h->pixelShader, 3, m_offset);
  PixelVector(*h->pixelShader, 4, weight);
  for (int i = 0; i < 3 && m_texturesOn; ++i)
    Sampler(*h->pixelShader, 5 + i, m_textures[i].get(), 0, m_wrap[i] ? 0 : 1);
  DrawQuad(true);
}

void CDspPostEffectColorMatrix::Write(CBaseStreamOut& out) {
  out << kBlockVersion;
  DspPostFxStream::WriteFloats(out, m_desaturation, 4);
  DspPostFxStream::WriteFloats(out, m_contrast, 4);
  DspPostFxStream::WriteFloats(out, m_offset, 4);
  DspPostFxStream::WriteByteFlag(out, m_texturesOn);
  // The block ends here without textures, just as the constructor stops reading after a cleared
  // flag.
  if (!m_texturesOn) return;
  for (int i = 0; i < 3; ++i) {
    out << m_textureNames[i];
    DspPostFxStream::WriteByteFlag(out, m_wrap[i]);
    DspPostFxStream::WriteFloats(out, m_transforms[i], 4);
  }
}
