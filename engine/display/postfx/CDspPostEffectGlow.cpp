/*
 * Makes a glow in two stages that share a pair of small render targets. Prepare draws the bright
 * parts of the source into target 1, then blurs back and forth between the two targets. Render
 * takes the target that ResultTarget names and blends it over the frame, so Prepare has to run
 * first. The constructor bounds the sizes and passes before it creates the targets; a refused
 * block leaves them null, and both stages then draw nothing.
 */
#include "engine/display/postfx/CDspPostEffectGlow.h"

#include <algorithm>

#include "engine/display/CDspGeneratedShader.h"
#include "engine/display/CDspTexture.h"
#include "engine/display/dx9/CDspRenderStateDX9.h"
#include "engine/display/postfx/CDspPostEffectHandlers.h"
#include "engine/display/postfx/DspPostEffectStream.h"

CDspPostEffectGlow::CDspPostEffectGlow(CBaseStreamIn& in, uint64_t* targetBytesLeft) : CDspPostEffect(3) {
  using namespace DspPostFxStream;
  uint64_t ownBudget = DspPostFxShared::kMaxTargetBytesPerFile;
  // With a caller's budget the targets are charged to what is left for the file; a block read
  // alone uses the local one, which is needed only inside this constructor.
  if (!targetBytesLeft) targetBytesLeft = &ownBudget;
  const uint32_t version = ReadU32(in);
  m_blurPasses = ReadI32(in);
  m_blendMode = ReadU32(in);
  ReadFloats(in, m_tint, 4);
  m_targetWidth = ReadU32(in);
  m_targetHeight = ReadU32(in);
  m_flag = ReadFlag(in, version >= 3);
  if (version >= 2) ReadFloats(in, m_threshold, 3);
  // An empty target has no texel size and nothing to render into; sizes and passes from a file are bounded
  // so that no file can ask for gigabytes of targets or hours of passes each frame.
  if (!in.HasFailed() && (!DspPostFxShared::IsPassCountBounded(m_blurPasses) ||
                          !DspPostFxShared::TakeTargetBytes(m_targetWidth, m_targetHeight, *targetBytesLeft)))
    in.MarkFailed();
  // Leaving here keeps a zero width or height out of the divisions below.
  if (in.HasFailed()) return;
  const float w = float(m_targetWidth);
  const float h = float(m_targetHeight);
  // Kernel steps are in texture coordinates of the small target: at a width of 256, 1.25 texels
  // are about 0.0049.
  m_brightKernel = DspPostFxShared::BoxKernel(1.25f / w, 1.25f / h);
  m_blurKernel = DspPostFxShared::BoxKernel(1.5f / w, 1.5f / h);
  for (auto& target : m_targets)
    target = std::make_unique<CDspRendertargetTexture>(m_targetWidth, m_targetHeight, 0, false, false);
}

CDspPostEffectGlow::~CDspPostEffectGlow() = default;

void CDspPostEffectGlow::GetBrightScaleBias(float scale[4], float bias[4]) const {
  for (int i = 0; i < 3; ++i) {
    // As c * scale + bias this is (c - t) / (1 - t). A threshold of 0.5 gives scale 2 and bias -1,
    // so 0.5 becomes 0, 0.75 becomes 0.5 and 1 stays 1. A threshold of 0 changes nothing.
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
  // The weight goes in before the blend mode's adjustment, which therefore works on the faded
  // alpha: 0.8 at weight 0.5 enters as 0.4.
  colour[3] *= m_weight;
  DspPostFxShared::AdjustForBlendMode(m_blendMode, colour, multiplier);
}

// Bright pass columns: source, kernel, scale, bias; blur pass: source, kernel. The vertex column is the
// half-texel vector.
void CDspPostEffectGlow::Prepare(CDspTexture* source, float texelWidth, float texelHeight) {
  using namespace DspPostFxPass;
  CDspRenderStateDX9* rs = CDspRenderStateDX9::Get();
  if (!rs || !m_targets[0] || !m_targets[1]) return;
  CDspPostEffectGlowHandler* h = CDspPostEffectGlowHandler::Acquire();
  // Restores writing of all four channels, which Render narrows to three with its mask of 0xE.
  CommonSetUp(0);
  BeginTarget(m_targets[1].get());
  h->vertexShader->Select(0);
  const float sourceHalfTexel[4] = {0.5f * texelWidth, 0.5f * texelHeight, 0.0f, 0.0f};
  VertexVector(*h->vertexShader, 0, sourceHalfTexel);
  h->brightShader->Apply(0, nullptr);
  Sampler(*h->brightShader, 0, source, 1, 1);
  float scale[4], bias[4];
  GetBrightScaleBias(scale, bias);
  PixelVectors(*h->brightShader, 1, &m_brightKernel.entries[0][0], 9);
  PixelVector(*h->brightShader, 2, scale);
  PixelVector(*h->brightShader, 3, bias);
  DrawQuad(true);
  rs->SetBlendMode(0, 0, 0.0f);
  EndTarget(m_targets[1].get());
  // The blur passes read the small targets and not the source, so their half texel comes from the
  // target size.
  const float targetHalfTexel[4] = {0.5f / float(m_targetWidth), 0.5f / float(m_targetHeight), 0.0f, 0.0f};
  // Each pass reads the target it does not write. Pass 0 must write target 0, because the bright
  // picture is in target 1; with no passes, target 1 is left as it is.
  for (m_passCounter = 0; m_passCounter < m_blurPasses; ++m_passCounter) {
    const uint32_t into = DspPostFxShared::PassTarget(m_passCounter);
    BeginTarget(m_targets[into].get());
    h->vertexShader->Select(0);
    VertexVector(*h->vertexShader, 0, targetHalfTexel);
    h->blurShader->Apply(0, nullptr);
    Sampler(*h->blurShader, 0, m_targets[1 - into].get(), 0, 1);
    PixelVectors(*h->blurShader, 1, &m_blurKernel.entries[0][0], 9);
    DrawQuad(true);
    EndTarget(m_targets[into].get());
  }
}

// Columns: result, colour, multiplier. The frame's alpha stays as it is.
void CDspPostEffectGlow::Render(CDspTexture*, float, float) {
  using namespace DspPostFxPass;
  CDspRenderStateDX9* rs = CDspRenderStateDX9::Get();
  if (!rs || !m_targets[0] || !m_targets[1]) return;
  CDspPostEffectGlowHandler* h = CDspPostEffectGlowHandler::Acquire();
  rs->SetColorWriteMask(0xE);
  rs->SetBlendMode(int(m_blendMode), 0, 0.0f);
  float colour[4], multiplier[4];
  GetRenderColors(colour, multiplier);
  h->vertexShader->Select(0);
  const float halfTexel[4] = {-0.5f / float(m_targetWidth), -0.5f / float(m_targetHeight), 0.0f, 0.0f};
  VertexVector(*h->vertexShader, 0, halfTexel);
  h->addShader->Apply(0, nullptr);
  Sampler(*h->addShader, 0, m_targets[ResultTarget()].get(), 0, 1);
  PixelVector(*h->addShader, 1, colour);
  PixelVector(*h->addShader, 2, multiplier);
  DrawQuad(true);
}

void CDspPostEffectGlow::Write(CBaseStreamOut& out) {
  // The current version is written whatever version was read, so a version 1 block gains its
  // thresholds of 0 on saving.
  out << kBlockVersion << m_blurPasses << m_blendMode;
  DspPostFxStream::WriteFloats(out, m_tint, 4);
  out << m_targetWidth << m_targetHeight;
  DspPostFxStream::WriteByteFlag(out, m_flag);
  DspPostFxStream::WriteFloats(out, m_threshold, 3);
}
