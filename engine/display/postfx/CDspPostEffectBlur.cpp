#include "engine/display/postfx/CDspPostEffectBlur.h"

#include "engine/display/CDspGeneratedShader.h"
#include "engine/display/CDspTexture.h"
#include "engine/display/dx9/CDspRenderStateDX9.h"
#include "engine/display/postfx/CDspPostEffectHandlers.h"
#include "engine/display/postfx/DspPostEffectStream.h"

CDspPostEffectBlur::CDspPostEffectBlur(CBaseStreamIn& in, uint64_t* targetBytesLeft) : CDspPostEffect(3) {
  using namespace DspPostFxStream;
  uint64_t ownBudget = DspPostFxShared::kMaxTargetBytesPerFile;
  if (!targetBytesLeft) targetBytesLeft = &ownBudget;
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
  // An empty target has no texel size and nothing to render into; sizes and passes from a file are bounded
  // so that no file can ask for gigabytes of targets or hours of passes each frame.
  if (!in.HasFailed() && (!DspPostFxShared::IsPassCountBounded(m_blurPasses) ||
                          !DspPostFxShared::TakeTargetBytes(m_targetWidth, m_targetHeight, *targetBytesLeft)))
    in.MarkFailed();
  if (in.HasFailed()) return;
  m_passStep[0] = m_scale[0] / float(m_targetWidth);
  m_passStep[1] = m_scale[1] / float(m_targetHeight);
  m_kernel =
      m_directional ? DspPostFxShared::DirectionalKernel(m_angle) : DspPostFxShared::BoxKernel(1.0f, 1.0f);
  for (auto& target : m_targets)
    target = std::make_unique<CDspRendertargetTexture>(m_targetWidth, m_targetHeight, 0, false, false);
  if (m_hasMask) m_mask = std::make_unique<CDspStdTexture>(m_maskName.c_str(), 0, 0, 26);
}

CDspPostEffectBlur::~CDspPostEffectBlur() = default;

void CDspPostEffectBlur::GetFirstStep(float step[2]) const {
  step[0] = m_offset[0] * m_weight;
  step[1] = m_offset[1] * m_weight;
}

// Blur pass columns: source, kernel, (texel x, texel y, step x, step y); the vertex column is the
// half-texel vector. The first pass reads the picture and moves by the weighted offset; the others read the
// other target, in steps of the pass step, moved by the whole offset.
void CDspPostEffectBlur::Prepare(CDspTexture* source, float texelWidth, float texelHeight) {
  using namespace DspPostFxPass;
  CDspRenderStateDX9* rs = CDspRenderStateDX9::Get();
  if (!rs || !m_targets[0] || !m_targets[1]) return;
  CDspPostEffectBlurHandler* h = CDspPostEffectBlurHandler::Acquire();
  CommonSetUp(1);
  m_passCounter = 0;
  BeginTarget(m_targets[1].get());
  float step[2];
  GetFirstStep(step);
  const float sourceHalfTexel[4] = {0.5f * texelWidth, 0.5f * texelHeight, 0.0f, 0.0f};
  const float firstStep[4] = {texelWidth, texelHeight, step[0], step[1]};
  h->vertexShader->Select(0);
  VertexVector(*h->vertexShader, 0, sourceHalfTexel);
  h->blurShader->Apply(0, nullptr);
  Sampler(*h->blurShader, 0, source, 1, 1);
  PixelVectors(*h->blurShader, 1, &m_kernel.entries[0][0], 9);
  PixelVector(*h->blurShader, 2, firstStep);
  DrawQuad(true);
  rs->SetBlendMode(0, 0, 0.0f);
  EndTarget(m_targets[1].get());
  const float targetHalfTexel[4] = {0.5f / float(m_targetWidth), 0.5f / float(m_targetHeight), 0.0f, 0.0f};
  const float passStep[4] = {m_passStep[0], m_passStep[1], m_offset[0], m_offset[1]};
  for (; m_passCounter < m_blurPasses; ++m_passCounter) {
    const uint32_t into = DspPostFxShared::PassTarget(m_passCounter);
    BeginTarget(m_targets[into].get());
    h->vertexShader->Select(0);
    VertexVector(*h->vertexShader, 0, targetHalfTexel);
    h->blurShader->Apply(0, nullptr);
    Sampler(*h->blurShader, 0, m_targets[1 - into].get(), 1, 1);
    PixelVectors(*h->blurShader, 1, &m_kernel.entries[0][0], 9);
    PixelVector(*h->blurShader, 2, passStep);
    DrawQuad(true);
    EndTarget(m_targets[into].get());
  }
}

// Columns: result, mask, (weight, 0, 0, 0). Blended over the frame by the weight (and the mask).
void CDspPostEffectBlur::Render(CDspTexture*, float, float) {
  using namespace DspPostFxPass;
  CDspRenderStateDX9* rs = CDspRenderStateDX9::Get();
  if (!rs || !m_targets[0] || !m_targets[1]) return;
  CDspPostEffectBlurHandler* h = CDspPostEffectBlurHandler::Acquire();
  rs->SetColorWriteMask(0xE);
  rs->SetBlendMode(5, 0, 0.0f);
  const bool masked = m_mask != nullptr;
  h->vertexShader->Select(0);
  const float halfTexel[4] = {0.5f / float(m_targetWidth), 0.5f / float(m_targetHeight), 0.0f, 0.0f};
  VertexVector(*h->vertexShader, 0, halfTexel);
  h->copyShader->Apply(masked ? 0x40 : 0, nullptr);
  Sampler(*h->copyShader, 0, m_targets[ResultTarget()].get(), 0, 1);
  if (masked) Sampler(*h->copyShader, 1, m_mask.get(), 0, 1);
  const float weight[4] = {m_weight, 0.0f, 0.0f, 0.0f};
  PixelVector(*h->copyShader, 2, weight);
  DrawQuad(true);
}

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
