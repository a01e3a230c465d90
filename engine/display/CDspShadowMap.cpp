// Shadow-map fitting, the jitter texture and the caster list.
#include "engine/display/CDspShadowMap.h"

#include <cmath>
#include <cstring>

#include "engine/display/CDspShadowCasterMaterial.h"
#include "engine/display/CDspTexture.h"
#include "engine/display/CDspView.h"
#include "platform/win32/WinCrt.h"

// Both sizes must be nonzero, since SetJitterSize and Fit divide by them.
CDspShadowMap::CDspShadowMap(int width, int height)
    : m_width(width), m_height(height), m_casterMaterial(std::make_unique<CDspShadowCasterMaterial>()) {
  for (auto& row : m_textureBias.m)
    for (float& v : row) v = 0.0f;
  SetJitterSize();
}

CDspShadowMap::~CDspShadowMap() {
  if (m_view) m_view->Release();
}

// The stored copy points at the material this object owns, so a record must not outlive the shadow
// map.
void CDspShadowMap::AddCaster(const CDspShadowCaster& caster) {
  CDspShadowCaster record = caster;
  record.material = m_casterMaterial.get();
  record.spare = 0;
  m_casters.push_back(record);
}

void CDspShadowMap::SetJitterSize() {
  m_jitterSize = kJitterSize;
  m_jitterDepth = kJitterDepth;
  m_jitterScale.Set(float(m_width) / 32.0f, float(m_height) / 32.0f, 5.0f / float(m_width),
                    5.0f / float(m_height));
  BuildJitterTexture();
}

// Maps -1 to 1, 0 to 128 and 1 to 255; a value outside that range would wrap in the byte.
uint8_t CDspShadowMap::JitterByte(float v) { return uint8_t(128 + int(127.0f * v)); }

void CDspShadowMap::FillJitter(uint8_t* bits, uint32_t rowPitch, uint32_t slicePitch, uint32_t size,
                               uint32_t depth) {
  // The fixed seed gives the same pattern at every build.
  Win32::srand(1);
  auto random = [] {
    uint32_t value = 0;
    // Each draw is 0 to 254, so the four bytes stay below 2^32 and the result below 1.
    for (int i = 0; i < 4; ++i) value = (value << 8) | uint32_t(Win32::rand() % 255);
    return float(double(value) / 4294967296.0);
  };
  const float halfPi = 1.5707964f;
  for (uint32_t k = 0; k < depth; ++k)
    for (uint32_t y = 0; y < size; ++y)
      for (uint32_t x = 0; x < size; ++x) {
        const float a1 = random() * halfPi, a2 = random() * halfPi, r1 = random(), r2 = random();
        const bool odd = (k & 1) != 0;
        // The angles span a quarter turn, so the signs pick the quadrant: on even slices a falls
        // at negative x and y and b at positive x and y, while odd slices flip both y signs. Two
        // neighbouring slices thus cover all four quadrants.
        const float ax = std::sin(a1) * -1.0f * r1, ay = std::cos(a1) * (odd ? 1.0f : -1.0f) * r1;
        const float bx = std::sin(a2) * r2, by = std::cos(a2) * (odd ? -1.0f : 1.0f) * r2;
        uint8_t* texel = bits + size_t(k) * slicePitch + size_t(y) * rowPitch + size_t(x) * 4;
        texel[0] = JitterByte(by);
        texel[1] = JitterByte(ax);
        texel[2] = JitterByte(ay);
        texel[3] = JitterByte(bx);
      }
}

void CDspShadowMap::BuildJitterTexture() {
  m_jitter.reset();
  // Four bytes a texel: the 32-bit format (code 0), so the four offsets fit the lock.
  auto texture = std::make_unique<CDspVolumeTexture>(m_jitterSize, m_jitterSize, m_jitterDepth, 0, 0);
  CDspTextureLock lock;
  if (texture->GetHandle() >= 0 && texture->Lock(&lock, false) && lock.bits) {
    // A pitch of zero is taken as tightly packed: a size of 16 gives 64 bytes a row and 1024 a
    // slice.
    const uint32_t rowPitch = lock.pitch ? lock.pitch : m_jitterSize * 4;
    const uint32_t slicePitch = lock.slicePitch ? lock.slicePitch : rowPitch * m_jitterSize;
    // Smaller pitches would make rows or slices overlap, so the fill is skipped, but the unlock
    // still runs.
    if (rowPitch >= m_jitterSize * 4 && slicePitch >= rowPitch * m_jitterSize)
      FillJitter(lock.bits, rowPitch, slicePitch, m_jitterSize, m_jitterDepth);
    texture->Unlock();
  }
  m_jitter = std::move(texture);
}

// Boxes the eight corners in world space, looks at the box centre along the light, measures the
// box again in light space and builds an orthographic projection around it. The projection, shadow
// volume and projector all follow from that one fit.
void CDspShadowMap::Fit(const CDspViewFrustum& q) {
  CMatVector3 lo = q.corners[0], hi = q.corners[0], n(0, 0, 0), f(0, 0, 0);
  for (int i = 0; i < 8; ++i) {
    const CMatVector3& p = q.corners[i];
    lo = CMatVector3(std::fmin(lo.x, p.x), std::fmin(lo.y, p.y), std::fmin(lo.z, p.z));
    hi = CMatVector3(std::fmax(hi.x, p.x), std::fmax(hi.y, p.y), std::fmax(hi.z, p.z));
    // The first four and last four corners are averaged separately, so the corner order matters:
    // the difference of the two centres becomes the up vector.
    if (i < 4)
      n = n + p * 0.25f;
    else
      f = f + p * 0.25f;
  }
  const CMatVector3 c = (lo + hi) * 0.5f;
  // The look-at needs an up that is not along the light: looking along the camera's axis falls back to
  // the world axis least aligned with the light.
  CMatVector3 up = n - f;
  const CMatVector3 d = m_lightDirection;
  const float dLen = std::sqrt(d.Dot(d)), upLen = std::sqrt(up.Dot(up));
  const CMatVector3 cross(up.y * d.z - up.z * d.y, up.z * d.x - up.x * d.z, up.x * d.y - up.y * d.x);
  // The cross product's length is both lengths times the sine of the angle, so this catches zero
  // vectors and angles below about 0.006 degrees.
  if (upLen <= 0.0f || dLen <= 0.0f || std::sqrt(cross.Dot(cross)) <= 1e-4f * upLen * dLen) {
    const float ax = std::fabs(d.x), ay = std::fabs(d.y), az = std::fabs(d.z);
    up = ay <= ax && ay <= az ? CMatVector3(0, 1, 0)
                              : (ax <= az ? CMatVector3(1, 0, 0) : CMatVector3(0, 0, 1));
  }
  CMatMatrix43 t;
  t.SetLookAt(c + d, c, up);
  const CMatMatrix43 v = t.Inverse();
  CMatVector3 lmin, lmax;
  for (int i = 0; i < 8; ++i) {
    // The bits of i pick low or high per axis: 5 takes high x, low y and high z.
    const CMatVector3 corner((i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z);
    const CMatVector3 p = v.TransformPoint(corner);
    if (i == 0) {
      lmin = lmax = p;
    } else {
      lmin = CMatVector3(std::fmin(lmin.x, p.x), std::fmin(lmin.y, p.y), std::fmin(lmin.z, p.z));
      lmax = CMatVector3(std::fmax(lmax.x, p.x), std::fmax(lmax.y, p.y), std::fmax(lmax.z, p.z));
    }
  }
  const CMatVector3 s = lmax - lmin;
  // The margin of one at each end also keeps the depth range at 2 or more, so the divisions below
  // cannot hit zero.
  const float zn = lmin.z - 1.0f, zf = lmax.z + 1.0f;
  CMatMatrix44 p;
  for (auto& row : p.m)
    for (float& x : row) x = 0.0f;
  // A width of 40 gives 0.05, which takes 20 to 1. No x or y offset is needed because the camera
  // looks at the box centre; a flat side falls back to 1.
  p.m[0][0] = s.x > 0.0f ? 2.0f / s.x : 1.0f;
  p.m[1][1] = s.y > 0.0f ? 2.0f / s.y : 1.0f;
  p.m[2][2] = 1.0f / (zf - zn);
  // With zn = -6 and zf = 6 the scale is 1/12 and the offset 0.5, so depth runs from 0 to 1.
  p.m[3][2] = zn / (zn - zf);
  p.m[3][3] = 1.0f;
  m_lightCamera = t;
  m_lightProjection = p;
  const CMatMatrix44 viewProjection = v.ToMatrix44() * p;
  m_shadowVolume.FromMatrix(viewProjection);
  // Must come before the projector is built, which reads the view's own combined matrix.
  if (m_view) m_view->SetCameraAndProjection(t, p);

  for (auto& row : m_textureBias.m)
    for (float& x : row) x = 0.0f;
  // Takes -1..1 to 0..1 with y flipped, plus half a texel: at width 1024, x = -1 lands on
  // 0.5/1024.
  m_textureBias.m[0][0] = 0.5f;
  m_textureBias.m[1][1] = -0.5f;
  m_textureBias.m[2][2] = 1.0f;
  m_textureBias.m[3][0] = 0.5f + 0.5f / float(m_width);
  m_textureBias.m[3][1] = 0.5f + 0.5f / float(m_height);
  m_textureBias.m[3][3] = 1.0f;
  const CMatMatrix44 biased =
      (m_view ? m_view->GetParameters().viewProjection : viewProjection) * m_textureBias;
  // Stored transposed, so each row of the projector yields one output component as a dot product.
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) m_projector.m[i][j] = biased.m[j][i];
}
