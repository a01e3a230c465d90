/*
 * Computes the alpha of one slice as one minus the nth root of what the whole volume lets through,
 * and switches the blend, depth and cull states around a slice stack.
 */
#include "game/visual/volumefx/CMaterial.h"

#include <algorithm>
#include <cmath>

#include "engine/display/dx9/CDspRenderStateDX9.h"

namespace Visual::VolumeFX {

void CMaterial::AddToRenderList(CScnList&, CDspContext*, const CVolumeRecord&) {}

float CMaterial::ColorSliceAlpha(float opacity, float thickness, uint32_t slices) {
  const double n = double(std::max<uint32_t>(slices, 1));
  double t = double(1.0f - opacity * thickness * 0.1f);
  // Written so that NaN ends at the lower bound too.
  t = t > 0.000001 ? std::min(t, 1.0) : 0.000001;
  // Opacity 1 over a thickness of 5 in 2 slices: t is 0.5, its square root 0.707, so the alpha is
  // 0.293 and both slices together let 0.5 through.
  return float(1.0 - std::pow(t, 1.0 / n));
}

float CMaterial::TextureSliceAlpha(float opacity, float thickness, uint32_t slices) {
  const double n = double(std::max<uint32_t>(slices, 1));
  const float k = (thickness * 0.1f) * opacity;
  double t = double(1.0f - k);
  t = t > 0.0001 ? std::min(t, 1.0) : 0.0001;
  double s = std::pow(t, 1.0 / n);
  // With k at 1.5 and 10 slices, t is held at 0.0001, s is 0.398 less 0.05, and the alpha 0.652.
  if (k > 1.0f) s -= (double(k) - 1.0) / n;
  // Above full opacity s falls below 0: the slices are opaque, not more.
  const double alpha = 1.0 - s;
  return float(alpha > 0.0 ? std::min(alpha, 1.0) : 0.0);
}

void CMaterial::SetSliceStates() {
  if (CDspRenderStateDX9* rs = CDspRenderStateDX9::Get()) {
    rs->SetBlendMode(5, 0, 0.0f);
    rs->SetDepthMode(9);
    rs->SetCullMode(0);
  }
}

void CMaterial::RestoreStates() {
  if (CDspRenderStateDX9* rs = CDspRenderStateDX9::Get()) {
    rs->SetBlendMode(0, 0, 0.0f);
    rs->SetDepthMode(3);
    rs->SetCullMode(2);
  }
}

}  // namespace Visual::VolumeFX
