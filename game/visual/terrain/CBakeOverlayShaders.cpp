/*
 * Turns one decal into shader registers and texture bindings, so that a screen quad drawn
 * afterwards lands on the decal's place in the patch's atlas rectangle. SetMode comes first: it
 * selects the vertex shader and stores the mode by which Apply picks the pixel shader and its
 * inputs. Apply looks up each register or stage in the shader's current row and overwrites what
 * the previous decal set, so each decal has to be drawn before the next Apply.
 */
#include "game/visual/terrain/CBakeOverlayShaders.h"

#include <algorithm>

#include "engine/display/CDspShaders.h"
#include "engine/display/dx9/CDspRenderStateDX9.h"
#include "engine/display/dx9/CDspVertexStateDX9.h"
#include "game/visual/terrain/CBakeOverlay.h"

namespace PatchGround {

namespace {

void OverlaySampler(CDspRenderStateDX9* rs, int stage, CDspTexture* texture) {
  if (rs == nullptr || stage < 0) return;
  rs->SetTexture(stage, texture);
  rs->SetFilter(stage, 0);
  rs->SetAddressMode(stage, 1);
}

void OverlayPixelConstant(CDspRenderStateDX9* rs, int first, const float value[4]) {
  if (rs != nullptr && first >= 0) rs->SetPixelConstants(value, uint32_t(first), 1);
}

void OverlayVertexConstants(CDspVertexStateDX9* vs, int first, const float* data, uint32_t count) {
  if (vs != nullptr && first >= 0) vs->SetConstants(data, uint32_t(first), count);
}

// A missing row gives -1, which the helpers above take as "not used by this shader" and skip.
int OverlayColumn(const int32_t* row, int column) { return row != nullptr ? row[column] : -1; }

}  // namespace

CBakeOverlayShaders::CBakeOverlayShaders()
    : m_colourVertex(std::make_unique<CShdVS_BakeOverlayColor>()),
      m_normalVertex(std::make_unique<CShdVS_BakeOverlayNormal>()),
      m_colourPixel(std::make_unique<CShdPS_BakeOverlayColor>()),
      m_normalPixel(std::make_unique<CShdPS_BakeOverlayNormal>()),
      m_scalePixel(std::make_unique<CShdPS_BakeOverlayDirectLightScale>()) {}

CBakeOverlayShaders::~CBakeOverlayShaders() = default;

void CBakeOverlayShaders::SetMode(int mode) {
  if (mode == kNormal)
    m_normalVertex->Select(0);
  else
    m_colourVertex->Select(0);
  m_mode = mode;
}

// Maps the decal from patch space to clip space: half extents in out[0] and out[1], centre in
// out[2] and out[3]. With rect (0, 0, 0.5, 0.5), a patch 32 units wide and deep, centre (8, 8) and
// half size 4, a and b are 0.25 and hu and hv 0.125, which gives (0.125, 0.125, -0.75, 0.25). The
// last value flips, as clip y runs up while page y runs down.
void CBakeOverlayShaders::PositionRegister(const CBakeOverlay& o, const float rect[4], float ex, float ez,
                                           float out[4]) {
  const float a = o.centreU * ex, b = o.centreV * ez;
  const float hu = ex * o.halfSizeU, hv = o.halfSizeV * ez;
  const float x = rect[0], y = rect[1], w = rect[2], h = rect[3];
  out[0] = w * hu * 2.0f;
  out[1] = h * hv * 2.0f;
  out[2] = (w * a + x) * 2.0f - 1.0f;
  out[3] = 1.0f - ((1.0f - b) * h + y) * 2.0f;
}

// Gives the start of the ramp and its slope. Threshold 0.5 with width 0.25 yields 0.375 and 4;
// with width 0 it yields 0.5 and 4096.
void CBakeOverlayShaders::ThresholdRegister(const CBakeOverlay& o, float out[4]) {
  // A width of 0 (or a negative one) would upload an infinity, and 0 x infinity at the threshold.
  const float width = std::max(o.thresholdWidth, kMinThresholdWidth);
  out[0] = o.threshold - o.thresholdWidth * 0.5f;
  out[1] = 1.0f / width;
  out[2] = 0.0f;
  out[3] = 0.0f;
}

void CBakeOverlayShaders::Apply(const CBakeOverlay& o, const float rect[4], float ex, float ez) {
  CDspVertexStateDX9* vs = CDspVertexStateDX9::Get();
  CDspRenderStateDX9* rs = CDspRenderStateDX9::Get();
  const CDspGeneratedVertexShader& vertex =
      m_mode == kNormal ? static_cast<const CDspGeneratedVertexShader&>(*m_normalVertex) : *m_colourVertex;
  const int32_t* vrow = vertex.GetCurrentRow();
  float position[4];
  PositionRegister(o, rect, ex, ez, position);
  // A register holds four floats, so each row of the 2x2 matrix is padded to fill one.
  const float rotation[2][4] = {{o.rotation[0], o.rotation[1], 0.0f, 0.0f},
                                {o.rotation[2], o.rotation[3], 0.0f, 0.0f}};
  OverlayVertexConstants(vs, OverlayColumn(vrow, 2), position, 1);
  OverlayVertexConstants(vs, OverlayColumn(vrow, 1), &rotation[0][0], 2);
  OverlayVertexConstants(vs, OverlayColumn(vrow, 0), o.textureTransform, 1);
  const float opacity[4] = {o.opacity, 0.0f, 0.0f, 0.0f};
  if (m_mode == kColour) {
    CDspPixelShaderSelect select(m_colourPixel.get(), 0, nullptr);
    const int32_t* row = m_colourPixel->GetCurrentRow();
    OverlaySampler(rs, OverlayColumn(row, 1), o.colourTexture);
    OverlayPixelConstant(rs, OverlayColumn(row, 0), opacity);
  } else if (m_mode == kNormal) {
    CDspPixelShaderSelect select(m_normalPixel.get(), 0, nullptr);
    const int32_t* row = m_normalPixel->GetCurrentRow();
    OverlaySampler(rs, OverlayColumn(row, 1), o.normalTexture);
    // The normal mode binds the colour texture as well, on a stage of its own.
    OverlaySampler(rs, OverlayColumn(row, 2), o.colourTexture);
    OverlayPixelConstant(rs, OverlayColumn(row, 0), opacity);
  } else {
    // Any mode other than colour and normal ends here, and this is the one branch that uploads the
    // threshold.
    CDspPixelShaderSelect select(m_scalePixel.get(), 0, nullptr);
    const int32_t* row = m_scalePixel->GetCurrentRow();
    OverlaySampler(rs, OverlayColumn(row, 2), o.colourTexture);
    float threshold[4];
    ThresholdRegister(o, threshold);
    OverlayPixelConstant(rs, OverlayColumn(row, 1), opacity);
    OverlayPixelConstant(rs, OverlayColumn(row, 0), threshold);
  }
}

}  // namespace PatchGround
