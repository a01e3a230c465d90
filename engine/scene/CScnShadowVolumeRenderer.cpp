// Batching by fade and the stencil sequence of one batch.
#include "engine/scene/CScnShadowVolumeRenderer.h"

#include <algorithm>

#include "engine/display/CDspIndices.h"
#include "engine/display/CDspMain.h"
#include "engine/display/CDspMesh.h"
#include "engine/display/CDspScreenQuad.h"
#include "engine/display/CDspShaders.h"
#include "engine/display/CDspShadowVolumeMesh.h"
#include "engine/display/CDspVertices.h"
#include "engine/display/CDspView.h"
#include "engine/display/dx9/CDspRenderStateDX9.h"
#include "engine/display/dx9/CDspVertexStateDX9.h"

namespace {

// Render-state cache codes.
constexpr int kShadowDepthLessNoWrite = 9;
// The cache codes below go straight into CDspRenderStateDX9's setters, so each number must match
// what that cache expects.
constexpr int kShadowDepthAlwaysNoWrite = 6;
constexpr int kShadowDepthLess = 3;
constexpr int kShadowCullNone = 0, kShadowCullCw = 1, kShadowCullCcw = 2;
constexpr int kShadowKeep = 0, kShadowReplace = 2, kShadowIncr = 6, kShadowDecr = 7;
constexpr int kShadowLess = 1, kShadowLessEqual = 3, kShadowAlways = 7;
constexpr int kShadowBlendAlpha = 5;
constexpr int kShadowTriangleList = 4;
constexpr int kShadowNearPlaneRegister = 11;
constexpr int kShadowNearDistanceRegister = 12;

}  // namespace

CScnShadowVolumeRenderer::CScnShadowVolumeRenderer()
    : m_quad(new CDspScreenQuad()),
      m_volumeShader(new CShdVS_ShadowVolume()),
      m_clipNearShader(new CShdVS_ShadowVolumeClipNear()),
      m_volumePixelShader(new CShdPS_ShadowVolume()),
      m_quadShader(new CShdVS_ShadowScreenQuad()),
      m_quadPixelShader(new CShdPS_ShadowScreenQuad()) {
  // Without a display at construction the declaration index stays -1, and DrawBatch passes on
  // whatever is stored here.
  if (CDspMain* display = CDspMain::Get())
    display->GetVertexDeclarationForFormat(0x1, 0x1, &m_volumeDeclaration);
}

CScnShadowVolumeRenderer::~CScnShadowVolumeRenderer() {
  delete m_volumeShader;
  delete m_clipNearShader;
  delete m_volumePixelShader;
  delete m_quadShader;
  delete m_quadPixelShader;
  delete m_quad;
}

void CScnShadowVolumeRenderer::SetShadowColor(const float color[4]) { std::copy(color, color + 4, m_color); }

// Mask records are collected in a pass of their own because the second loop copies them into
// batches, and a mask may stand anywhere in the list.
std::vector<CScnShadowBatch> CScnShadowVolumeRenderer::MakeBatches(
    const CDspView& view, const std::vector<CScnShadowVolumeRecord>& list) {
  m_maskRecords.clear();
  for (const CScnShadowVolumeRecord& r : list)
    if (r.mask) m_maskRecords.push_back(r);
  const float s = view.GetFogStart();
  const float w = view.GetFogEnd() - view.GetFogStart();
  // A fog range of no width fades nothing: every volume is drawn with the full colour.
  const bool fades = w > 0.0f;
  const CMatVector3 e = view.GetCameraPosition();
  CScnShadowBatch main;
  // The main batch takes every mask volume without a box test, so it is not empty whenever the
  // list holds a mask.
  main.records = m_maskRecords;
  std::copy(m_color, m_color + 4, main.color);
  std::vector<CScnShadowBatch> batches;
  for (const CScnShadowVolumeRecord& r : list) {
    if (r.mask) continue;
    const CMatBox box = r.GetBox();
    const CMatVector3 n = box.Clamp(e);
    const CMatVector3 c = box.GetCenter();
    // The distance runs to the nearest box point mirrored through the centre, which is the far
    // side of the box. With the camera at x = 0 and a box from 10 to 20, n is 10, c is 15 and d is
    // 20. A volume therefore starts to fade when its far side reaches the fog start.
    const float d = ((c + (c - n)) - e).Length();
    if (!fades || d < s) {
      main.records.push_back(r);
      continue;
    }
    // With a fog start of 100, a width of 50 and d = 125, t is 0.5, so a shadow alpha of 0.5
    // becomes 0.25.
    const float t = std::clamp((d - s) / w, 0.0f, 1.0f);
    const float alpha = (1.0f - t) * m_color[3];
    // The comparison is with the alpha of the volume that founded the batch, which later members
    // do not change, so a batch cannot drift along the fade.
    auto same = std::find_if(batches.begin(), batches.end(), [&](const CScnShadowBatch& b) {
      return alpha > kBatchBand && NearlyEqual(b.color[3], alpha, kBatchBand);
    });
    if (same != batches.end()) {
      same->records.push_back(r);
      continue;
    }
    CScnShadowBatch b;
    b.color[0] = m_color[0];
    b.color[1] = m_color[1];
    b.color[2] = m_color[2];
    b.color[3] = alpha;
    b.records.push_back(r);
    for (const CScnShadowVolumeRecord& m : m_maskRecords)
      if (m.GetBox().Intersects(box)) b.records.push_back(m);
    batches.push_back(std::move(b));
  }
  batches.push_back(std::move(main));
  return batches;
}

void CScnShadowVolumeRenderer::Render(CDspView& view, const std::vector<CScnShadowVolumeRecord>& list) {
  m_batches = MakeBatches(view, list);
  // The main batch is in the list even when nothing landed in it, hence the test for empty
  // records.
  for (const CScnShadowBatch& b : m_batches)
    if (!b.records.empty()) DrawBatch(view, b, b.color);
  m_batches.clear();
}

void CScnShadowVolumeRenderer::SelectVertexShader(CDspView& view, const CScnShadowVolumeRecord& record) {
  if (!record.nearClip) {
    m_volumeShader->Select(0);
    return;
  }
  m_clipNearShader->Select(0);
  const CMatPlane& plane = view.GetNearPlane();
  // The plane distance is pushed one unit away from zero, keeping its sign: 5 becomes 6, -5
  // becomes -6 and 0 stays 0.
  float w = plane.d;
  if (w > 0.0f)
    w += 1.0f;
  else if (w < 0.0f)
    w -= 1.0f;
  const float nearPlane[4] = {plane.normal.x, plane.normal.y, plane.normal.z, w};
  const float nearDistance[4] = {view.GetNear() + 0.1f, 0.0f, 0.0f, 0.0f};
  if (CDspVertexStateDX9* vs = CDspVertexStateDX9::Get()) {
    vs->SetConstants(nearPlane, kShadowNearPlaneRegister, 1);
    vs->SetConstants(nearDistance, kShadowNearDistanceRegister, 1);
  }
}

// Only the geometry is drawn here. DrawBatch calls this twice per record and must have set the
// stencil operations and the culling for each call.
void CScnShadowVolumeRenderer::DrawVolume(CDspView& view, const CScnShadowVolumeRecord& record) {
  CDspMesh* mesh = record.mesh;
  if (!mesh) return;
  SelectVertexShader(view, record);
  CDspVertices* v = mesh->GetVertices(0);
  CDspIndices* i = mesh->GetIndices();
  if (!v || !i) return;
  view.SetVertexBuffer(0, v->GetHandle(), v->GetStreamOffset(), v->GetStride());
  view.SetIndexBuffer(i->GetHandle());
  view.DrawIndexed(mesh->GetVertexCount(), mesh->GetPrimitiveCount(), 0, 0, 0, kShadowTriangleList);
}

// The stencil buffer must hold kStencilMiddle on entry, since nothing here clears it. The closing
// quad writes that value back, which is what lets the next batch count from the same start.
void CScnShadowVolumeRenderer::DrawBatch(CDspView& view, const CScnShadowBatch& batch, const float color[4]) {
  CDspRenderStateDX9* rs = CDspRenderStateDX9::Get();
  if (!rs) return;
  rs->SetStencilEnable(true);
  rs->SetDepthMode(kShadowDepthLessNoWrite);
  const CDspViewParameters saved = view.GetParameters();
  // The worker's volumes are already in world space, so they are drawn with an identity transform.
  // The view's parameters are saved first and put back at the end.
  view.SetWorldTransform(CMatMatrix43());
  view.SetVertexDeclaration(m_volumeDeclaration);
  const uint32_t colorMask = rs->GetColorWriteMask();
  rs->SetColorWriteMask(0);
  rs->SetBlendMode(0, 0, 0.5f);
  rs->SetStencilFunc(0, kShadowAlways);
  m_volumePixelShader->Apply(0, nullptr);
  m_volumePixelShader->Unbind();

  // Mask volumes lower the count of what lies inside them below the middle value.
  for (const CScnShadowVolumeRecord& r : batch.records) {
    if (!r.mask) continue;
    rs->SetStencilOps(kShadowIncr, kShadowKeep, kShadowKeep);
    rs->SetCullMode(kShadowCullCw);
    DrawVolume(view, r);
    rs->SetStencilOps(kShadowDecr, kShadowKeep, kShadowKeep);
    rs->SetCullMode(kShadowCullCcw);
    DrawVolume(view, r);
  }
  // Ordinary volumes count only where no mask volume lowered the value.
  rs->SetStencilFunc(kStencilMiddle, kShadowLessEqual);
  // Raising has to come before lowering. Outside a volume the count goes 128, 129, 128; lowering
  // first would give 127, and the raise would then fail the test 128 <= 127 and leave the pixel
  // wrongly at 127.
  for (int pass = 0; pass < 2; ++pass) {
    rs->SetStencilOps(pass == 0 ? kShadowIncr : kShadowDecr, kShadowKeep, kShadowKeep);
    rs->SetCullMode(pass == 0 ? kShadowCullCcw : kShadowCullCw);
    for (const CScnShadowVolumeRecord& r : batch.records)
      if (!r.mask) DrawVolume(view, r);
  }
  // The quad writes colour, so the mask saved above returns before it is drawn.
  rs->SetColorWriteMask(colorMask);

  if (!batch.records.empty()) {
    // The quad darkens what is above the middle value and writes the middle value back everywhere.
    rs->SetStencilFunc(kStencilMiddle, kShadowLess);
    // Replace stands for all three outcomes, so pixels that fail the test are reset as well. A
    // pixel at 129 or 130 passes 128 < value and is darkened once, however many volumes cover it;
    // 128 and 127 pass no colour.
    rs->SetStencilOps(kShadowReplace, kShadowReplace, kShadowReplace);
    rs->SetCullMode(kShadowCullNone);
    rs->SetDepthMode(kShadowDepthAlwaysNoWrite);
    rs->SetBlendMode(kShadowBlendAlpha, 0, 0.5f);
    ApplyDarkenShaders(batch.records.front(), color);
    m_quad->Draw(true);
  }

  view.RestoreParameters(saved);
  rs->SetStencilEnable(false);
  rs->SetCullMode(kShadowCullCcw);
  rs->SetDepthMode(kShadowDepthLess);
  rs->SetStencilFunc(0, kShadowAlways);
}

// The record is ignored here, but an override receives the first record of the batch. The colour
// goes to the register named by the first entry of the variant's row, or to register 0 when no
// variant or row is found.
void CScnShadowVolumeRenderer::ApplyDarkenShaders(const CScnShadowVolumeRecord&, const float color[4]) {
  m_quadShader->Select(0);
  m_quadPixelShader->Apply(0, nullptr);
  CDspShaderDescriptor descriptor;
  const int32_t* row = nullptr;
  int reg = 0;
  if (m_quadPixelShader->FindVariant(0, &descriptor, &row) && row) reg = row[0];
  if (CDspRenderStateDX9* rs = CDspRenderStateDX9::Get()) rs->SetPixelConstants(color, uint32_t(reg), 1);
  m_quadPixelShader->Unbind();
}
