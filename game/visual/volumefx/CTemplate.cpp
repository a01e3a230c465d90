/*
 * Reads a template record, builds buffers of slices in the unit cube and draws that stack
 * stretched to an instance's box. For kinds 0 to 2 the vertices are written once and the slices
 * are indexed in both orders, so Render picks the half that runs from far to near. For the
 * view-facing kind Render cuts the box anew before each draw. The buffers belong to the template,
 * so view-facing vertices hold the slices of the instance drawn last.
 */
#include "game/visual/volumefx/CTemplate.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "code_shared/base/CBaseStream.h"
#include "code_shared/base/CMatBox.h"
#include "code_shared/base/CMatPlane.h"
#include "engine/display/CDspIndices.h"
#include "engine/display/CDspMain.h"
#include "engine/display/CDspView.h"
#include "game/visual/volumefx/CMaterialFactory.h"

namespace Visual::VolumeFX {

namespace {

bool TemplateFinite(const CMatVector3& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// A key that orders directions (x, y) as atan2(y, x) does, in (-2, 2], without the arc tangent: the
// slices of every view-facing volume are sorted every frame.
float TemplateAngleKey(float y, float x) {
  const float s = std::fabs(x) + std::fabs(y);
  if (!(s > 0.0f)) return 0.0f;
  const float p = y / s;
  // The right half plane gives -1 to 1 and the left half the rest: (1, 1) gives 0.5, (-1, 1) gives
  // 1.5, (-1, -1) gives -1.5 and (-1, 0) gives 2.
  return x >= 0.0f ? p : (y >= 0.0f ? 2.0f - p : -2.0f - p);
}

}  // namespace

CTemplate::CTemplate(CBaseStreamIn& in, CMaterialFactory* factory, uint32_t sliceAllowance)
    : CBaseReferenceable(1), m_factory(factory) {
  m_parameters.Clear();
  m_valid = Read(in);
  if (!m_valid) return;
  // A count above kMaxSlices is not refused, since CreateGeometry makes no buffers for it. With an
  // allowance of 100, 200 slices are refused, while 20,000 leave a valid template that draws
  // nothing.
  m_refused = m_sliceCount <= kMaxSlices && m_sliceCount > sliceAllowance;
  if (m_refused) return;
  if (m_factory) m_material = m_factory->CreateMaterialFromParameters(m_typeCode, m_parameters);
  if (CDspMain* main = CDspMain::Get())
    main->GetVertexDeclarationForFormat(CVertices::kFormat, CVertices::kFormat, &m_declaration);
  CreateGeometry();
}

CTemplate::~CTemplate() = default;

bool CTemplate::Read(CBaseStreamIn& in) {
  uint8_t kind = 0;
  uint16_t slices = 0;
  uint32_t counts[4] = {};
  in >> m_name >> m_typeCode >> kind >> slices >> m_variantMask;
  for (uint32_t& c : counts) in >> c;
  if (in.HasFailed()) return false;
  m_kind = kind;
  m_sliceCount = slices;
  // Every count against the bytes left: vectors 12 bytes, scalars and integers 4, names at least 4.
  const uint64_t need =
      uint64_t(counts[0]) * 12 + uint64_t(counts[1]) * 4 + uint64_t(counts[2]) * 4 + uint64_t(counts[3]) * 4;
  // The products are 64-bit because a count of 2^30 times 4 would wrap to 0 in 32 bits and pass.
  // This check also bounds the loops below by the bytes left.
  if (need > in.Remaining()) {
    in.MarkFailed();
    return false;
  }
  // A value that is not finite is noted and reading goes on, so the rest of the record is still
  // consumed. Values beyond the record's room count too.
  bool finite = true;
  for (uint32_t i = 0; i < counts[0]; ++i) {
    CMatVector3 v;
    in >> v.x >> v.y >> v.z;
    finite = finite && TemplateFinite(v);
    if (i < CMaterialParameters::kVectors) m_parameters.vectors[i] = v;
  }
  for (uint32_t i = 0; i < counts[1]; ++i) {
    float s = 0.0f;
    in >> s;
    finite = finite && std::isfinite(s);
    if (i < CMaterialParameters::kScalars) m_parameters.scalars[i] = s;
  }
  for (uint32_t i = 0; i < counts[2]; ++i) {
    int32_t value = 0;
    in >> value;
    if (i < CMaterialParameters::kIntegers) m_parameters.integers[i] = value;
  }
  // Names vary in length, so the check above covers just their length fields and the stream can
  // still run out here.
  for (uint32_t i = 0; i < counts[3] && !in.HasFailed(); ++i) {
    std::string name;
    in >> name;
    if (i < CMaterialParameters::kTextures) m_parameters.textures[i] = std::move(name);
  }
  return !in.HasFailed() && finite;
}

void CTemplate::CreateGeometry() {
  const uint32_t n = m_sliceCount;
  // No slices, or more than 16-bit indices reach: no buffers, nothing is drawn.
  if (n == 0 || n > kMaxSlices || !CDspMain::Get()) return;
  const bool facing = m_kind == kViewFacing;
  // A plane cuts a box in at most six points, hence 6 vertices for a facing slice; a slice across
  // an axis is a quad.
  m_vertices = std::make_unique<CVertices>(facing ? n * 6 : n * 4, facing ? 11 : 2);
  // Both layouts take 12 indices a slice: four fan triangles for the facing kind, or two triangles
  // stored once for each drawing order.
  m_indices = std::make_unique<CDspStdIndices>(n * 12, 2);
  void* vdata = nullptr;
  void* idata = nullptr;
  if (!m_vertices->Lock(&vdata)) return;
  if (!m_indices->Lock(&idata)) {
    m_vertices->Unlock();
    return;
  }
  auto* p = static_cast<CMatVector3*>(vdata);
  auto* index = static_cast<uint16_t*>(idata);
  if (facing) {
    // Zeroed vertices make triangles without area until Render writes the first slices.
    std::fill(p, p + size_t(n) * 6, CMatVector3());
  } else {
    for (uint32_t i = 0; i < n; ++i) {
      // Five slices lie at 0, 0.25, 0.5, 0.75 and 1; a single one lies at 0, as the divisor is
      // held at 1 or more.
      const float s = float(i) / float(std::max<uint32_t>(n - 1, 1));
      CMatVector3* v = p + size_t(i) * 4;
      switch (m_kind) {
        case 0:
          v[0] = {s, 1, 0}, v[1] = {s, 1, 1}, v[2] = {s, 0, 0}, v[3] = {s, 0, 1};
          break;
        case 1:
          v[0] = {0, s, 0}, v[1] = {0, s, 1}, v[2] = {1, s, 0}, v[3] = {1, s, 1};
          break;
        case 2:
          v[0] = {0, 1, s}, v[1] = {1, 1, s}, v[2] = {0, 0, s}, v[3] = {1, 0, s};
          break;
        default:
          v[0] = v[1] = v[2] = v[3] = CMatVector3();
          break;
      }
    }
  }
  uint16_t* out = index;
  if (facing) {
    // ViewSlices writes the nearest slice first, so indexing from the last one back draws the
    // farthest first.
    for (uint32_t i = n; i-- > 0;) {
      const uint16_t b = uint16_t(6 * i);
      const uint16_t fan[12] = {b, uint16_t(b + 1), uint16_t(b + 2), b, uint16_t(b + 2), uint16_t(b + 3),
                                b, uint16_t(b + 3), uint16_t(b + 4), b, uint16_t(b + 4), uint16_t(b + 5)};
      out = std::copy(fan, fan + 12, out);
    }
  } else {
    // The first 6n indices run from the low end of the axis to the high end, the next 6n back
    // again; Render chooses by its start index.
    for (uint32_t i = 0; i < n; ++i) {
      const uint16_t b = uint16_t(4 * i);
      const uint16_t tri[6] = {
          b, uint16_t(b + 1), uint16_t(b + 2), uint16_t(b + 1), uint16_t(b + 3), uint16_t(b + 2)};
      out = std::copy(tri, tri + 6, out);
    }
    for (uint32_t i = n; i-- > 0;) {
      const uint16_t b = uint16_t(4 * i);
      const uint16_t tri[6] = {
          b, uint16_t(b + 2), uint16_t(b + 1), uint16_t(b + 1), uint16_t(b + 2), uint16_t(b + 3)};
      out = std::copy(tri, tri + 6, out);
    }
  }
  m_indices->Unlock();
  m_vertices->Unlock();
}

CMatVector3 CTemplate::LocalViewDirection(const CDspView& view, const CVolumeRecord& record) {
  const CMatVector3 forward = view.GetParameters().camera.rotation.Transform(CMatVector3(0, 0, 1));
  const CMatVector3 f = record.transform.rotation.InverseTransform(forward);
  const float length = f.Length();
  // Written as a negated test so that NaN also takes the fallback.
  if (!(length > 1e-6f) || !std::isfinite(length)) return CMatVector3(0, 0, 1);
  return f * (1.0f / length);
}

int CTemplate::SortPolygon(CMatVector3* points, const CMatVector3& normal, int count) {
  // Points closer than the box cut's own tolerance are one point.
  int kept = 0;
  for (int i = 0; i < count; ++i) {
    bool duplicate = false;
    // The limit is on the squared distance, so points closer than about 0.0003 merge. Writing in
    // place works because kept does not pass i.
    for (int j = 0; j < kept && !duplicate; ++j) duplicate = (points[i] - points[j]).LengthSquared() < 1e-7f;
    if (!duplicate) points[kept++] = points[i];
  }
  if (kept < 3) return kept;
  CMatVector3 m;
  for (int i = 0; i < kept; ++i) m += points[i];
  m = m * (1.0f / float(kept));
  // The first two edges from point 0 that have a length, the second not along the first.
  CMatVector3 a, b;
  // The two edges need not be perpendicular: measured against any two independent directions in
  // the plane, the points keep their cyclic order around the centroid.
  int i = 1;
  for (; i < kept; ++i) {
    const CMatVector3 e = points[i] - points[0];
    if (e.Length() > 1e-6f) {
      a = e.Normalized();
      break;
    }
  }
  for (++i; i < kept; ++i) {
    const CMatVector3 e = points[i] - points[0];
    if (e.Length() > 1e-6f && CMatVector3::Cross(a, e.Normalized()).Length() > 1e-4f) {
      b = e.Normalized();
      break;
    }
  }
  // All on one line: the order along it.
  if (b.LengthSquared() == 0.0f) b = CMatVector3::Cross(normal, a);
  // Flipping a makes rising keys turn counter-clockwise about the normal, whichever edges were
  // found.
  if (CMatVector3::Cross(a, b).Dot(normal) < 0.0f) a = a * -1.0f;
  // Room for six points, the most a plane cuts from a box; callers must not pass more.
  float keys[6];
  for (int k = 0; k < kept; ++k) {
    const CMatVector3 d = points[k] - m;
    keys[k] = TemplateAngleKey(b.Dot(d), a.Dot(d));
  }
  // At most six points: an insertion sort keeps it simple and stable.
  for (int k = 1; k < kept; ++k)
    for (int j = k; j > 0 && keys[j] < keys[j - 1]; --j) {
      std::swap(keys[j], keys[j - 1]);
      std::swap(points[j], points[j - 1]);
    }
  return kept;
}

float CTemplate::ViewSlices(const CMatVector3& size, const CMatVector3& f, uint32_t n, CMatVector3* out) {
  const CMatBox box(CMatVector3(), size);
  const CMatVector3 c = box.GetCenter();
  int nearest = 0, farthest = 0;
  float low = 0.0f, high = 0.0f;
  for (int i = 0; i < 8; ++i) {
    // All corners are equally far from the centre, so normalizing does not change which is nearest
    // or farthest along f.
    const float key = f.Dot((box.GetCorner(i) - c).Normalized());
    if (i == 0 || key < low) low = key, nearest = i;
    if (i == 0 || key > high) high = key, farthest = i;
  }
  const CMatVector3 near = box.GetCorner(nearest);
  const CMatVector3 g = box.GetCorner(farthest) - near;
  const CMatVector3 inverse(1.0f / size.x, 1.0f / size.y, 1.0f / size.z);
  for (uint32_t i = 0; i < n; ++i) {
    // Keeps the planes off the two end corners, where the cut would shrink to a point: three
    // slices lie at 0.01, 0.5 and 0.99 of the way.
    const float u = float(i) / float(std::max<uint32_t>(n - 1, 1)) * 0.98f + 0.01f;
    CMatVector3 points[6];
    int e = box.IntersectPlane(CMatPlane(f, near + g * u), points);
    // Sorted about the direction back to the viewer; the count can fall here as near-duplicates
    // merge.
    if (e > 2) e = SortPolygon(points, f * -1.0f, e);
    CMatVector3* v = out + size_t(i) * 6;
    for (int k = 0; k < 6; ++k) {
      // Unused slots repeat point 0, so the fixed fan of four triangles fits any cut: with four
      // points, the last two triangles have no area. A plane that misses the box gives six zero
      // vertices.
      const CMatVector3& p = points[k < e ? k : 0];
      v[k] = e > 0 ? CMatVector3(p.x * inverse.x, p.y * inverse.y, p.z * inverse.z) : CMatVector3();
    }
  }
  // For a box of (2, 3, 6) whose end corners are opposite, this is 7.
  return g.Length();
}

float CTemplate::BuildViewSlices(const CDspView& view, const CVolumeRecord& record) {
  void* data = nullptr;
  // The old contents can be discarded because ViewSlices rewrites all 6n positions.
  if (!m_vertices || !m_vertices->LockWithDiscard(true, &data)) return 0.0f;
  const float t = ViewSlices(record.size, LocalViewDirection(view, record), m_sliceCount,
                             static_cast<CMatVector3*>(data));
  m_vertices->Unlock();
  return t;
}

void CTemplate::AddMaterialToRenderList(CScnList& list, CDspContext* context, const CVolumeRecord& record) {
  if (m_material) m_material->AddToRenderList(list, context, record);
}

void CTemplate::Render(CDspView& view, CDspContext* context, const CVolumeRecord& record) {
  const CMatVector3& size = record.size;
  // The view-facing slices divide by the size: a flat or inverted box draws nothing.
  if (!m_material || !m_vertices || !m_indices || m_kind > kViewFacing || !(size.x > 0.0f) ||
      !(size.y > 0.0f) || !(size.z > 0.0f))
    return;
  const uint32_t n = m_sliceCount;
  view.SetVertexDeclaration(m_declaration);
  view.SetVertexBuffer(0, m_vertices->GetHandle(), 0, m_vertices->GetStride());
  view.SetIndexBuffer(m_indices->GetHandle());
  // BeginDraw and UploadConstants run with this unscaled transform set; the one scaled by the size
  // replaces it just before the draw.
  view.SetWorldTransform(record.transform);
  const CMatVector3 f = LocalViewDirection(view, record);
  static const CMatVector3 kAxes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  uint32_t start = 0;
  float thickness = 0.0f;
  if (m_kind == kViewFacing) {
    thickness = BuildViewSlices(view, record);
    m_lastThickness = thickness;
  } else {
    // Looking along the positive axis, the high end is farthest, so the draw starts at the second
    // half of the indices, which begins there.
    if (f.Dot(kAxes[m_kind]) > 0.0f) start = n * 6;
    thickness = m_kind == 0 ? size.x : m_kind == 1 ? size.y : size.z;
  }
  // On false EndDraw is not called either, so a material must leave nothing to restore when it
  // declines.
  if (!m_material->BeginDraw(view, context, record, thickness, n, CMatVector3(1, 1, 1))) return;
  CMatMatrix43 world = record.transform;
  // Scaling the rows stretches the unit cube to the box: with a size of (4, 2, 3), the corner (1,
  // 1, 1) lands at local (4, 2, 3).
  world.rotation.row[0] *= size.x;
  world.rotation.row[1] *= size.y;
  world.rotation.row[2] *= size.z;
  view.UploadConstants();
  view.SetWorldTransform(world);
  if (m_kind == kViewFacing)
    view.DrawIndexed(n * 6, 4 * n, 0, 0, 0, 0);
  else
    view.DrawIndexed(n * 4, 2 * n, 0, 0, start, 0);
  m_material->EndDraw();
}

}  // namespace Visual::VolumeFX
