/*
 * Turns a placed volume and the fog parameters into a FogVolume for the render list, and computes
 * on the CPU the visibility and colour that such a volume gives. Both results rest on one ramp
 * value, VolumeFogQ.
 */
#include "game/visual/volumefx/CVolumeFogMaterial.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/CScnList.h"

namespace Visual::VolumeFX {

namespace {
// The ramp's reciprocal as the render context packs it.
float VolumeFogRamp(float scale) { return 1.0f / (scale > 1e-4f ? scale : 1e-4f); }
// Runs from -1 at distance to 0 at distance + scale: with both at 1, depth 1.5 gives -0.5. A zero
// or negative scale leaves a ramp 0.0001 deep, almost a hard edge.
float VolumeFogQ(float depth, float distance, float scale) {
  return (depth - (distance + std::max(scale, 0.0f))) * VolumeFogRamp(scale);
}
}  // namespace

CMaterialParameters CVolumeFogMaterial::Defaults() {
  CMaterialParameters p;
  p.scalars[kDistance] = 1.0f;
  p.scalars[kScale] = 1.0f;
  return p;
}

float CVolumeFogMaterial::YawOf(const CMatMatrix43& transform) {
  const CMatVector3* m = transform.rotation.row;
  // Uses the x parts of the first and third rows. When the second row's x is near 1 or -1, both
  // are close to zero and give no steady angle, so the z parts serve instead.
  if (double(std::fabs(m[1].x)) <= double(0.999f)) return std::atan2(-m[2].x, m[0].x);
  return std::atan2(m[0].z, m[2].z);
}

FogVolume CVolumeFogMaterial::MakeFogVolume(const CVolumeRecord& record) const {
  const CMatVector3& c = m_parameters.vectors[kColor];
  const float color[3] = {c.x, c.y, c.z};
  FogVolume v;
  // Only the yaw is passed on, so any tilt of the volume is lost.
  v.Set(record.size, record.transform.translation, YawOf(record.transform), m_parameters.scalars[kDistance],
        color, m_parameters.scalars[kScale]);
  return v;
}

void CVolumeFogMaterial::AddToRenderList(CScnList& list, CDspContext*, const CVolumeRecord& record) {
  list.AddFogVolume(MakeFogVolume(record));
}

float CVolumeFogMaterial::Visibility(float depth, float distance, float scale, float f) {
  // The volume can only lower f: with the ramp at -0.5, f = 0.8 drops to 0.5 and f = 0.3 stays.
  return std::min(f, std::max(-VolumeFogQ(depth, distance, scale), 0.0f));
}

CMatVector3 CVolumeFogMaterial::FogColor(float depth, float distance, float scale, float f,
                                         const CMatVector3& fogColor, const CMatVector3& volumeColor) {
  // With f = 0.5 and the ramp at -0.5, v is 0.25 and the volume colour weighs 0.5 * 0.75 = 0.375.
  // At f = 1 it replaces the fog colour entirely.
  const float v = std::clamp(-VolumeFogQ(depth, distance, scale) * (1.0f - f), 0.0f, 1.0f);
  return fogColor + (volumeColor - fogColor) * (f * (1.0f - v));
}

void CVolumeFogMaterial::Describe(CMaterialDescription& d) const {
  d.name = "Fog";
  d.typeCode = kFogCode;
  d.vectors[kColor] = {"Color", CMaterialDescription::kColor};
  d.scalars[kDistance] = "Distance";
  d.scalars[kScale] = "Scale";
}

}  // namespace Visual::VolumeFX
