/*
 * Casts rays from an eye point into the physics scene and turns their end points into triangle
 * meshes. The cone and the fan each spread directions around the facing, pass them through
 * CastRay, keep the end points and write vertices and 16-bit indices into buffers the caller has
 * sized by the two count getters. The cone's point test reads the kept end points, so sampling has
 * to come first and must not overlap it.
 */
#include "game/visual/CSightRays.h"

#include <algorithm>
#include <cmath>

#include "code_shared/base/CBaseThread.h"
#include "code_shared/base/CMatMatrix33.h"
#include "engine/physics/CPskMain.h"
#include "engine/physics/CPskRaycastHit.h"

namespace Visual {

namespace {

constexpr float kTwoPi = 6.2831853f;

// A vertical facing leaves the axis zero, which gives no rotation to build, so the vector comes
// back unchanged.
CMatVector3 Rotate(const CMatVector3& v, const CMatVector3& axis, float angle) {
  if (axis.LengthSquared() <= 0.0f) return v;
  return CMatMatrix33::FromAxisAngle(axis, angle).Transform(v);
}

void Put(float*& out, const CMatVector3& p) {
  *out++ = p.x;
  *out++ = p.y;
  *out++ = p.z;
}

}  // namespace

CMatVector3 CSightRays::CastRay(const CMatVector3& ray) const {
  // Without groups to hit or a physics scene nothing stops the ray; it must be unit length for
  // range to be a distance.
  if (rayGroupMask == 0 || !g_pPskMain) return origin + ray * range;
  const CPskSurfaceHit hit = g_pPskMain->RaycastSurfaceFiltered(origin, ray, rayGroupMask, range, false,
                                                                surfaceFlagValue, surfaceFlagMask, false);
  if (!hit.m_hit) return origin + ray * range;
  const int kind = hit.m_materialId;
  const float offset = kind >= 0 && kind < kSurfaceKinds ? surfaceOffsets[kind] : 0.0f;
  return origin + ray * hit.m_distance + hit.m_normal * offset;
}

void CSightBox::Grow(const CMatVector3& p) {
  low = CMatVector3(std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z));
  high = CMatVector3(std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z));
}

// Rings are dropped until the indices fit 16 bits: 255 rays on 255 rings need 65537 vertices, so
// 254 rings stay, with 65282.
CSightCone::CSightCone(const CSightRays& rays, int count, int rings)
    : CBaseReferenceable(1),
      m_rays(rays),
      m_count(std::clamp(count, 4, 255)),
      m_rings(std::clamp(rings, 1, 255)) {
  while (m_rings > 1 && VertexCountOf(m_count, m_rings) > 65536u) --m_rings;
  m_inverseSquash = rays.squash != 0.0f ? 1.0f / rays.squash : 1.0f;
}

void CSightCone::SampleRays(uint32_t batchSize, uint32_t pauseMilliseconds) {
  m_endPoints.clear();
  m_endPoints.reserve(size_t(m_count) * size_t(m_rings) + 1);
  uint32_t cast = 0;
  const auto pace = [&] {
    if (batchSize != 0 && ++cast % batchSize == 0 && pauseMilliseconds != 0)
      CBaseThread::Sleep(pauseMilliseconds);
  };
  for (int j = 0; j < m_rings; ++j) {
    // Three rings at a half angle of 0.6 tilt by 0.6, 0.4 and 0.2; the facing itself is left to
    // the central ray.
    const float tilt = m_rays.halfAngle * float(m_rings - j) / float(m_rings);
    const CMatVector3 tilted = Rotate(m_rays.direction, m_rays.axis, tilt);
    for (int k = 0; k < m_count; ++k) {
      const float spin = float(k + 1) * kTwoPi / float(m_count);
      CMatVector3 ray = Rotate(tilted, m_rays.direction, spin);
      // Scales only the part along the axis: with squash 0.5 a component of 0.4 becomes 0.2. This
      // changes the length, so the ray is normalised again before the cast.
      ray += m_rays.axis * ((m_rays.squash - 1.0f) * ray.Dot(m_rays.axis));
      const float length = ray.Length();
      ray = length > 0.0f ? ray * (1.0f / length) : m_rays.direction;
      m_endPoints.push_back(m_rays.CastRay(ray));
      pace();
    }
  }
  m_endPoints.push_back(m_rays.CastRay(m_rays.direction));
}

// The vertices are the eye, a tiny ring, the outer ring twice, the inner rings and the centre.
// With 4 rays and 2 rings these blocks start at 0, 1, 5, 9, 13 and 17, making 18 vertices and 72
// indices. The emit order, the index offsets and the two count functions must change together.
void CSightCone::Fill(float* vertices, uint16_t* indices, CSightBox& box, uint32_t batchSize,
                      uint32_t pauseMilliseconds) {
  SampleRays(batchSize, pauseMilliseconds);
  const int c = m_count;
  const CMatVector3& eye = m_rays.origin;
  box.Start(eye);
  float* v = vertices;
  const auto emit = [&](const CMatVector3& p) {
    Put(v, p);
    box.Grow(p);
  };
  emit(eye);
  for (int k = 0; k < c; ++k) {
    const CMatVector3 d = m_endPoints[size_t(k)] - eye;
    const float length = d.Length();
    // An end point on the eye has no direction, so its tiny vertex falls back on the eye.
    emit(length > 0.0f ? eye + d * (0.01f / length) : eye);
  }
  for (int k = 0; k < c; ++k) emit(m_endPoints[size_t(k)]);
  for (size_t i = 0; i + 1 < m_endPoints.size(); ++i) emit(m_endPoints[i]);
  emit(m_endPoints.back());

  uint16_t* out = indices;
  const auto tri = [&](uint32_t a, uint32_t b, uint32_t d) {
    *out++ = uint16_t(a);
    *out++ = uint16_t(b);
    *out++ = uint16_t(d);
  };
  const auto band = [&](uint32_t inner, uint32_t outer) {
    for (int k = 0; k < c; ++k) {
      const uint32_t next = uint32_t((k + 1) % c);
      tri(inner + next, inner + uint32_t(k), outer + uint32_t(k));
      tri(inner + next, outer + uint32_t(k), outer + next);
    }
  };
  const uint32_t tiny = 1, first = 1 + uint32_t(c), rings = first + uint32_t(c);
  for (int k = 0; k < c; ++k) tri(0, tiny + uint32_t(k), tiny + uint32_t((k + 1) % c));
  band(tiny, first);
  // The second copy of the outer ring starts the ring bands; no band joins the two copies.
  for (int j = 0; j + 1 < m_rings; ++j) band(rings + uint32_t(j * c), rings + uint32_t((j + 1) * c));
  const uint32_t last = rings + uint32_t((m_rings - 1) * c), centre = GetVertexCount() - 1;
  for (int k = 0; k < c; ++k) tri(centre, last + uint32_t((k + 1) % c), last + uint32_t(k));
}

bool CSightCone::ContainsPoint(const CMatVector3& point, float tolerance) const {
  CMatVector3 d = point - m_rays.origin;
  // Undo the squash so the volume is a round cone again.
  d += m_rays.axis * ((m_inverseSquash - 1.0f) * d.Dot(m_rays.axis));
  const float length = d.Length();
  if (length <= tolerance) return true;
  if (length > m_rays.range + tolerance) return false;
  const float cosine = std::clamp(d.Dot(m_rays.direction) / length, -1.0f, 1.0f);
  // Dividing by the length turns the distance tolerance into an angle: 0.5 at length 10 allows
  // 0.05 radians more. The clamp keeps rounding from giving acos an invalid cosine.
  if (std::acos(cosine) > m_rays.halfAngle + tolerance / length) return false;
  // Nearer than the end point of the ray closest in direction.
  float best = -2.0f, reach = m_rays.range;
  for (const CMatVector3& end : m_endPoints) {
    const CMatVector3 e = end - m_rays.origin;
    const float el = e.Length();
    if (el <= 0.0f) continue;
    const float dot = e.Dot(d) / (el * length);
    if (dot > best) {
      best = dot;
      reach = el;
    }
  }
  return length <= reach + tolerance;
}

CSightFan::CSightFan(const CSightRays& rays, int count) : m_rays(rays), m_count(std::clamp(count, 2, 255)) {}

void CSightFan::Fill(float* vertices, uint16_t* indices) {
  m_endPoints.clear();
  const int n = m_count;
  for (int i = 0; i < n; ++i) {
    // Both edges are included: three rays stand at minus the half angle, zero and plus the half
    // angle. At least two rays keep the divisor above zero.
    const float angle = m_rays.halfAngle * (2.0f * float(i) / float(n - 1)) - m_rays.halfAngle;
    m_endPoints.push_back(m_rays.CastRay(Rotate(m_rays.direction, m_rays.axis, angle)));
  }
  float* v = vertices;
  Put(v, m_rays.origin);
  for (const CMatVector3& p : m_endPoints) Put(v, p);
  uint16_t* out = indices;
  for (int i = 0; i + 1 < n; ++i) {
    *out++ = 0;
    *out++ = uint16_t(i + 2);
    *out++ = uint16_t(i + 1);
  }
}

}  // namespace Visual
