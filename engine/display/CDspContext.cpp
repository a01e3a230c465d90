// Packing lights and fog volumes as the generated shaders upload them, and the light records.
#include "engine/display/CDspContext.h"

#include <algorithm>
#include <cmath>

#include "engine/display/CDspEnvironmentSet.h"
#include "engine/display/CDspLight.h"
#include "engine/display/FogVolume.h"
#include "engine/display/dx9/CDspVertexStateDX9.h"

namespace {
// Cone angles are full angles in radians, so a cone this wide leaves no direction unlit.
constexpr float kDspFullCircle = 6.2831855f - 1.1920929e-7f;
}  // namespace

void CDspLight::Set(const float colorIn[3], int typeIn, const CMatVector3& positionIn, float rangeIn,
                    float intensityIn, int shadowIn) {
  for (int i = 0; i < 3; ++i) color[i] = colorIn[i];
  type = typeIn;
  position = positionIn;
  range = rangeIn;
  intensity = intensityIn;
  shadow = shadowIn;
}

void InitPointLight(const CMatVector3& position, const float color[3], CDspLight& out, float range,
                    float intensity, int shadow) {
  out.Set(color, 2, position, range, intensity, shadow);
}

// The colour is overwritten with (1, 0, 1), so a caller that wants its own must write it
// afterwards or use Set.
void CDspDirectionalLight::SetDirection(const CMatVector3& directionIn) {
  color[0] = 1.0f;
  color[1] = 0.0f;
  color[2] = 1.0f;
  type = 1;
  direction = directionIn.Normalized();
}

void CDspDirectionalLight::Set(const CMatVector3& directionIn, const float colorIn[3]) {
  direction = directionIn.Normalized();
  for (int i = 0; i < 3; ++i) color[i] = colorIn[i];
  type = 1;
}

// The cone and soft edge are stored as given; AddLight turns them into cosines. The shadow member
// is not written and keeps its earlier value.
void CDspSpotLight::Set(const float colorIn[3], const CMatVector3& positionIn, const CMatVector3& directionIn,
                        float rangeIn, float intensityIn, float coneIn, float softEdgeIn, float falloffIn) {
  for (int i = 0; i < 3; ++i) color[i] = colorIn[i];
  type = 3;
  position = positionIn;
  range = rangeIn;
  intensity = intensityIn;
  direction = directionIn.Normalized();
  cone = coneIn;
  softEdge = softEdgeIn;
  falloff = falloffIn;
}

// The light is written to out whatever the result; the result only tells whether cone plus soft
// edge spans the full circle. A cone of 6.0 with a soft edge of 0.3 gives 6.3 and so true.
bool CDspSpotLight::ToPointLight(CDspLight& out) const {
  out = static_cast<const CDspLight&>(*this);
  // The copy brought over the spot's type 3, so the point type has to be written after it.
  out.type = 2;
  return cone + softEdge >= kDspFullCircle;
}

void CDspContext::SetDirectionalLight(const CDspDirectionalLight& light) {
  m_lightDirection = light.direction;
  m_lightColor.Set(light.color[0], light.color[1], light.color[2], 0.0f);
  m_hasDirectionalLight = true;
}

void CDspContext::AddPointLight(const CDspLight& light) {
  // A light that reaches nothing would put 1 / 0 into the shaders.
  if (m_lightCount >= kMaxLights || !(light.range > 0.0f)) return;
  const int n = m_lightCount;
  // Storing 1 / range^2 spares the shader a division: a range of 10 is stored as 0.01.
  m_lightsA[n][0].Set(light.position.x, light.position.y, light.position.z,
                      1.0f / (light.range * light.range));
  m_lightsA[n][1].Set(light.color[0], light.color[1], light.color[2], light.intensity);
  m_lightsB[n][0].Set(0.0f, 0.0f, 0.0f, 0.0f);
  // The neutral cone: cosine -1, scale 0 and falloff 1, the same values BuildLightArrays gives
  // directional and empty slots.
  m_lightsB[n][1].Set(-1.0f, 0.0f, 1.0f, 0.0f);
  m_ranges[n] = light.range;
  // ClearLights resets only the counters, so a bit from an earlier selection may still be set
  // here. Left in place, it would make KeepLights count this point light as a spot.
  m_spotSlots = uint8_t(m_spotSlots & ~(1u << n));
  ++m_lightCount;
  ++m_pointLightCount;
}

void CDspContext::AddLight(const CDspSpotLight& light) {
  // The cone alone must span the circle. A spot that gets there only with its soft edge stays a
  // spot, because its rim still fades.
  if (light.cone >= kDspFullCircle && light.cone + light.softEdge >= kDspFullCircle) {
    CDspLight point;
    light.ToPointLight(point);
    AddPointLight(point);
    return;
  }
  if (m_lightCount >= kMaxLights || !(light.range > 0.0f)) return;
  const int n = m_lightCount;
  m_lightsA[n][0].Set(light.position.x, light.position.y, light.position.z,
                      1.0f / (light.range * light.range));
  m_lightsA[n][1].Set(light.color[0], light.color[1], light.color[2], light.intensity);
  // The record's direction is normalised by CDspSpotLight::Set.
  m_lightsB[n][0].Set(light.direction.x, light.direction.y, light.direction.z, 0.0f);
  // A hard edge (the default soft edge is 0) would give an infinite scale, and NaN on the cone's rim: the
  // edge is never narrower than kMinSpotSoftEdge, and its width is taken in double so that a narrow cone
  // still gives a finite scale.
  const double half = double(light.cone) * 0.5;
  // For a cone of pi / 2 and a soft edge of 0.1, inner is cos(0.785) = 0.707 and the outer cosine
  // is cos(0.885) = 0.633, so the scale is 1 / 0.074, about 13.5.
  const double edge = std::max(double(light.softEdge), double(kMinSpotSoftEdge));
  const double inner = std::cos(half);
  m_lightsB[n][1].Set(float(inner), float(1.0 / (inner - std::cos(half + edge))), light.falloff, 0.0f);
  m_ranges[n] = light.range;
  // m_pointLightCount stays behind m_lightCount from here on, which is how ContextFeatures learns
  // that not every light is a point light.
  m_spotSlots = uint8_t(m_spotSlots | (1u << n));
  ++m_lightCount;
}

// Out-of-range arguments are clamped, not refused. With five lights, first 3 and count 4 keep two:
// slots 3 and 4 move to slots 0 and 1.
void CDspContext::KeepLights(int first, int count, bool keepShared) {
  if (first < 0) first = 0;
  if (first > m_lightCount) first = m_lightCount;
  if (count < 0) count = 0;
  if (count > m_lightCount - first) count = m_lightCount - first;
  // The new bits are gathered apart because m_spotSlots is still read under the old slot numbers
  // during the loop.
  uint8_t spots = 0, points = 0;
  for (int i = 0; i < count; ++i) {
    // The source slot is never below the target slot, so copying upwards in place overwrites no
    // light that is still to be moved.
    const int from = first + i;
    for (int k = 0; k < 2; ++k) {
      m_lightsA[i][k] = m_lightsA[from][k];
      m_lightsB[i][k] = m_lightsB[from][k];
    }
    m_ranges[i] = m_ranges[from];
    if (m_spotSlots & (1u << from))
      spots = uint8_t(spots | (1u << i));
    else
      ++points;
  }
  m_lightCount = uint8_t(count);
  m_pointLightCount = points;
  m_spotSlots = spots;
  if (!keepShared) {
    m_hasDirectionalLight = false;
    // UploadLights sends the colours whenever the class has a register for them, so they are
    // zeroed to add nothing.
    m_colors[0].Set(0.0f, 0.0f, 0.0f, 0.0f);
    m_colors[1].Set(0.0f, 0.0f, 0.0f, 0.0f);
  }
}

void CDspContext::SetColor(const float color[3], int index) {
  if (index < 0 || index > 1) return;
  m_colors[index].Set(color[0], color[1], color[2], 0.0f);
}

void CDspContext::AddFogVolume(const FogVolume& volume) {
  if (m_fogVolumeCount != 0) return;
  // The angle is negated and wrapped into [-pi, pi). For 3 pi / 2, a is -0.75, floor(-0.25) is -1,
  // and the result is 0.25 of a turn, pi / 2.
  const float a = -volume.angle / 6.2831855f;
  const float wrapped = 6.2831855f * (a - std::floor(a + 0.5f));
  m_fogVolume[0].Set(volume.size.x, volume.size.z, volume.centre.x, volume.centre.z);
  m_fogVolume[1].Set(volume.size.y, volume.centre.y, wrapped,
                     (volume.distance > 0.0f ? volume.distance : 0.0f) + volume.heightOffset);
  // A distance left cleared (or below the floor, or not a number) would pack 1 / 0: the ramp becomes a
  // step instead of an infinity the shaders multiply by.
  const float ramp = volume.distance > 1e-4f ? volume.distance : 1e-4f;
  // A distance of 5 packs 0.2 here; a distance of 0 packs about 10000.
  m_fogVolume[2].Set(volume.color[0], volume.color[1], volume.color[2], 1.0f / ramp);
  m_fogVolumeCount = 1;
}

void CDspContext::UploadSkinningPalette(uint32_t firstRegister) const {
  CDspVertexStateDX9* vs = CDspVertexStateDX9::Get();
  if (!vs || !m_palette || !m_palette->indices || !m_palette->matrices) return;
  // Registers follow the palette position i, while the matrix is looked up by the bone index
  // stored there. Each bone takes three registers of four floats, so from register 40 there is
  // room for 72 bones.
  for (uint32_t i = 0; i < m_palette->count; ++i) {
    const uint32_t at = firstRegister + 3 * i;
    if (at + 3 > 256) break;  // beyond the vertex constant registers
    vs->SetConstants(m_palette->matrices + size_t(m_palette->indices[i]) * 12, at, 3);
  }
}

void CDspContext::UploadFogVolumes(uint32_t firstRegister) const {
  CDspVertexStateDX9* vs = CDspVertexStateDX9::Get();
  if (!vs) return;
  // The count is 0 or 1, as AddFogVolume keeps a single volume, so its three vectors are sent at
  // most once.
  for (int i = 0; i < m_fogVolumeCount; ++i) vs->SetConstants(&m_fogVolume[0].x, firstRegister + 3 * i, 3);
}

const CDspEnvironmentRecord* CDspContext::GetEnvironmentRecord() const {
  return m_environment ? m_environment->GetRecord(m_mode) : nullptr;
}
