/*
 * Loads placed water from a stream, then answers each frame what is visible, how high the water
 * lies and what a box touches. The constructor builds the instances first and the trie over them
 * last; the trie and the visible list hold plain pointers into m_instances. Update fills the
 * visible list and the averaged heights, which AddToRenderList and GetReflectionPlane then use.
 * The position queries go through the trie instead and do not depend on what is visible;
 * QueryWater samples its waves at m_time, which AddToRenderList or SetTime sets.
 */
#include "game/visual/CWaterScene.h"

#include <cmath>

#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "code_shared/base/CBaseStream.h"
#include "engine/display/CDspContext.h"
#include "engine/display/CDspMeshGrids.h"
#include "engine/display/mtl/CMtlWater.h"
#include "engine/display/mtl/CMtlWaterTemplate.h"
#include "engine/scene/CScnList.h"
#include "game/visual/CWaterTemplates.h"

namespace Visual {

namespace {

// id, template id, columns, rows, cell size and the node record's version, transform and box.
constexpr uint64_t kWaterInstanceMinBytes = 4 + 2 + 1 + 1 + 4 + 1 + 48 + 24;
constexpr uint32_t kWaterNodeHidden = 0x8000;
constexpr uint32_t kWaterNodeDrawable = 1;

// The fraction of the screen's width times that of its height the box covers; a box reaching behind
// the eye counts as covering the whole screen.
float WaterScreenCoverage(const CMatBox& box, const CDspViewFrustum& camera) {
  // The inverted start values make a box wholly off screen cover nothing: for x from 2 to 3, minX
  // stays 1 and maxX is cut to 1, so the width is 0.
  float minX = 1.0f, maxX = -1.0f, minY = 1.0f, maxY = -1.0f;
  for (int i = 0; i < 8; ++i) {
    const CMatVector4 p = camera.matrix.TransformPoint(box.GetCorner(i));
    // Written as a negated test so that a NaN w is caught too; dividing by a w near zero or below
    // would give a meaningless position.
    if (!(p.w > 1e-6f)) return 1.0f;
    const float x = p.x / p.w, y = p.y / p.w;
    minX = std::fmin(minX, x);
    maxX = std::fmax(maxX, x);
    minY = std::fmin(minY, y);
    maxY = std::fmax(maxY, y);
  }
  auto fraction = [](float lo, float hi) {
    lo = lo < -1.0f ? -1.0f : lo;
    hi = hi > 1.0f ? 1.0f : hi;
    // The screen is 2 wide in these coordinates, hence the half: -0.5 to 0.5 gives 0.5.
    const float f = (hi - lo) * 0.5f;
    return f < 0.0f ? 0.0f : f > 1.0f ? 1.0f : f;
  };
  return fraction(minX, maxX) * fraction(minY, maxY);
}

}  // namespace

CWaterScene::CWaterScene(CWaterTemplates* templates, CDspMeshGrids* meshGrids, CBaseStreamIn& in, uint32_t)
    : m_waterTemplates(templates), m_meshGrids(meshGrids) {
  uint8_t version = 0;
  uint32_t count = 0;
  in >> version >> count;
  // Each instance takes at least 85 bytes, so a count the stream cannot hold is refused before the
  // loop. The failure mark also skips the texture below.
  if (!in.CanHold(count, kWaterInstanceMinBytes)) {
    in.MarkFailed();
    count = 0;
  }
  bool whole = !in.HasFailed();
  for (uint32_t i = 0; i < count && whole; ++i) {
    uint32_t id = 0, unused = 0;
    uint16_t templateId = 0;
    uint8_t columns = 0, rows = 0, kind = 5;
    float cellSize = 0.0f;
    in >> id >> templateId >> columns >> rows >> cellSize;
    // Version 3 has both the three unused values and the kind; earlier versions have only the
    // former and keep kind 5, later ones only the latter.
    if (version <= 3) in >> unused >> unused >> unused;
    if (version >= 3) in >> kind;
    if (in.HasFailed()) break;
    CMtlWater* material = m_waterTemplates ? m_waterTemplates->Find(templateId) : nullptr;
    auto instance = std::make_unique<CWaterInstance>();
    instance->grid = std::make_unique<CDspMeshGrid>(meshGrids, columns, rows, cellSize);
    instance->node = std::make_unique<CScnWaterMeshNode>(CMatMatrix43(), material, instance->grid.get());
    // The node is read even when it is dropped, so that what follows is read from the right place.
    if (!instance->node->Read(in)) break;
    if (material == nullptr || columns == 0 || rows == 0 || !std::isfinite(cellSize)) continue;
    if (meshGrids) meshGrids->CreateIndices({columns, rows});
    instance->node->SetGrid(cellSize, columns, rows);
    instance->node->UpdateWorldBox();
    instance->templateId = templateId;
    instance->id = id;
    instance->kind = kind;
    // A repeated id replaces the earlier instance, which is destroyed here; this is why the trie
    // is built only after the loop.
    m_instances[id] = std::move(instance);
  }
  if (!in.HasFailed() && version >= 2) {
    uint32_t size = 0;
    in >> size;
    // The size is checked against what is left before the buffer is allocated, so a bad size
    // cannot ask for a huge block.
    if (!in.HasFailed() && size <= in.Remaining()) {
      std::vector<uint8_t> bytes(size);
      if (size == 0 || in.Read(bytes.data(), size)) {
        CBaseMemoryStreamIn image(bytes.data(), size, false, in.GetSwap());
        m_texture = std::make_unique<CDspStdTexture>(image, 0u, 0, 26, false, size);
      }
    } else {
      in.MarkFailed();
    }
  }
  std::vector<CWaterInstance*> all;
  for (auto& [id, instance] : m_instances) all.push_back(instance.get());
  m_waterTrie = std::make_unique<CScnTrie<CWaterInstance>>(all, 2, 4, CMatVector3(50.0f, 100.0f, 50.0f));
}

CWaterScene::~CWaterScene() {
  // What points at the instances goes before the instances themselves.
  m_visibleWater.clear();
  m_waterTrie.reset();
  m_instances.clear();
  m_texture.reset();
}

void CWaterScene::Update(float, const std::vector<CDspViewFrustum>& cameras, uint32_t) {
  m_visibleWater.clear();
  if (cameras.empty()) return;
  // Only the main view decides what is visible; further cameras are ignored.
  const CDspViewFrustum& camera = cameras[0];
  std::vector<CWaterInstance*> found;
  if (m_waterTrie) {
    m_waterTrie->QueryFrustum(camera, 0, ++m_queryStamp, found);
  } else {
    for (auto& [id, instance] : m_instances) found.push_back(instance.get());
  }
  for (CWaterInstance* w : found)
    if ((w->node->GetFlags() & kWaterNodeHidden) == 0 &&
        ClassifyBoxFrustum(w->GetWorldBox(), camera) != kMatOutside)
      m_visibleWater.push_back(w);
  double sum = 0.0, surface = 0.0, base = 0.0, trough = 0.0;
  for (CWaterInstance* w : m_visibleWater) {
    // Water without this flag stays in the visible list and only adds nothing to the averages.
    if ((w->node->GetFlags() & kWaterNodeDrawable) == 0) continue;
    const CMtlWater* material = w->node->GetMaterial();
    const CMtlWaterTemplate* t = material ? material->GetTemplate() : nullptr;
    if (t == nullptr) continue;
    const CMatMatrix43& m = w->node->GetTransform();
    const float c = WaterScreenCoverage(w->GetWorldBox(), camera);
    // The height of the turned up axis: 1 for level water, 0 for water standing upright or upside
    // down, which then has no weight.
    float u = m.rotation.Transform(CMatVector3(0.0f, 1.0f, 0.0f)).y;
    u = u < 0.0f ? 0.0f : u > 1.0f ? 1.0f : u;
    // Squaring the coverage lets the largest water dominate. Two level waters covering 0.5 and 0.1
    // weigh 0.25 and 0.01; at heights 10 and 36 the average is 2.86 / 0.26 = 11.
    const double weight = double(c) * c * u;
    if (!(weight > 0.0)) continue;
    sum += weight;
    surface += weight * m.TransformPoint(CMatVector3(0.0f, t->GetMeanHeight(), 0.0f)).y;
    base += weight * m.TransformPoint(CMatVector3(0.0f, t->GetBaseHeight(), 0.0f)).y;
    trough += weight * m.TransformPoint(CMatVector3(0.0f, t->GetLowestHeight(), 0.0f)).y;
  }
  // Nothing contributing keeps the last heights.
  if (!(sum > 0.0)) return;
  const float s = float(surface / sum), b = float(base / sum), l = float(trough / sum);
  // The three heights change together or not at all, so one bad value keeps the whole previous
  // set.
  if (!std::isfinite(s) || !std::isfinite(b) || !std::isfinite(l)) return;
  m_surfaceHeight = s;
  m_baseHeight = b;
  m_troughHeight = l;
}

void CWaterScene::AddToRenderList(bool reflection, CScnList& list, CDspContext* context) {
  if (reflection) return;
  m_time = list.GetDefaultContext().GetAnimationTime();
  for (CWaterInstance* w : m_visibleWater) list.AddNode(w->node.get(), context);
}

bool CWaterScene::FindWaterAt(const CMatSphere& sphere, CWaterInstance** out) {
  if (!m_waterTrie) return false;
  std::vector<CWaterInstance*> found;
  m_waterTrie->QuerySphere(sphere, found);
  // The trie only narrows the search; the box test decides. The first match in the trie's order
  // wins, not the nearest, and out is written only on success.
  for (CWaterInstance* w : found)
    if (SphereTouchesBox(sphere, w->GetWorldBox())) {
      if (out) *out = w;
      return true;
    }
  return false;
}

void CWaterScene::FindCandidates(const CMatBox& box, const CMatMatrix43& transform, const CMatBox& world,
                                 std::vector<CWaterInstance*>& out) {
  out.clear();
  if (!m_waterTrie) return;
  m_found.clear();
  m_waterTrie->QueryBox(world, m_found);
  bool planes = false;
  for (CWaterInstance* w : m_found) {
    // The cheap world box test comes first. A turned box has a larger world box, a 2 by 2 square
    // at 45 degrees one 2.83 wide, so the planes then drop water that only meets the empty
    // corners.
    if (w->GetWorldBox().Classify(world) == kMatOutside) continue;
    // The six planes of the placed box (the unit cube scaled to the box and moved to its centre), made
    // only once some water meets the world box.
    if (!planes) {
      CMatMatrix43 placed = transform;
      const CMatVector3 half = box.GetExtent() * 0.5f;
      placed.translation = transform.TransformPoint(box.GetCenter());
      placed.rotation = CMatMatrix33(transform.rotation.row[0] * half.x, transform.rotation.row[1] * half.y,
                                     transform.rotation.row[2] * half.z);
      BuildBoxPlanes(placed, m_queryPlanes);
      planes = true;
    }
    if (ClassifyBoxPlanes(w->GetWorldBox(), m_queryPlanes) != kMatOutside) out.push_back(w);
  }
}

bool CWaterScene::IsBoxInWater(const CMatBox& box, const CMatMatrix43& transform, CWaterInstance** out) {
  // Compares boxes only: waves play no part, so this can answer true where QueryWater finds no
  // surface.
  FindCandidates(box, transform, box.Transformed(transform), m_candidates);
  if (m_candidates.empty()) return false;
  if (out) *out = m_candidates.front();
  return true;
}

bool CWaterScene::QueryWater(const CMatBox& box, const CMatMatrix43& transform, CWaterHit& hit) {
  hit = CWaterHit{};
  const CMatBox world = box.Transformed(transform);
  FindCandidates(box, transform, world, m_candidates);
  if (m_candidates.empty()) return false;
  const CMatVector3 extent = box.GetExtent();
  // Lets the crossing point lie slightly outside the water: a box 4 by 2 across allows 0.4 on each
  // side.
  const float margin = 0.1f * std::fmax(extent.x, extent.z);
  // The middle of the box's top face, from which a line along the box's own down direction is
  // followed to the water.
  const CMatVector3 probe =
      transform.TransformPoint(CMatVector3(box.GetCenter().x, box.max.y, box.GetCenter().z));
  const CMatVector3 down = transform.rotation.Transform(CMatVector3(0.0f, -1.0f, 0.0f));
  for (CWaterInstance* w : m_candidates) {
    const CMatMatrix43& m = w->node->GetTransform();
    const CMatBox& local = w->node->GetLocalBox();
    const CMatVector3 p = m.InverseTransformPoint(probe);
    const CMatVector3 d = m.rotation.InverseTransform(down);
    // A line parallel to the water plane never crosses it, and the division below needs a slope.
    if (!(std::fabs(d.y) > 1e-12f)) continue;
    // Solves for y = 0 in the water's space. t may be negative, so a top already under water works
    // too: p.y = -2 and d.y = -1 give t = -2.
    const float t = -p.y / d.y;
    CMatVector3 at = p + d * t;
    if (!std::isfinite(at.x) || !std::isfinite(at.z)) continue;
    if (at.x < local.min.x - margin || at.x > local.max.x + margin || at.z < local.min.z - margin ||
        at.z > local.max.z + margin)
      continue;
    // Brings a point accepted by the margin back onto the water before the wave is sampled there.
    at.x = std::fmin(std::fmax(at.x, local.min.x), local.max.x);
    at.z = std::fmin(std::fmax(at.z, local.min.z), local.max.z);
    at.y = 0.0f;
    CMatVector3 surface = m.TransformPoint(at);
    float height = 0.0f;
    CMatVector3 normal;
    CWaterTemplates::SampleWave(w->node->GetMaterial(), m_time, CMatVector3(surface.x, 0.0f, surface.z),
                                height, normal);
    surface.y += height;
    if (!std::isfinite(surface.y)) return false;
    const float top = world.max.y;
    const float depth = box.max.y - box.min.y;
    // This is the share above the surface. For an upright box 2 high with its top at 5 and water
    // at 4.5 it is 0.25, so submerged becomes 0.75. A flat box counts as wholly above or wholly
    // below.
    float covered = depth > 0.0f ? (top - surface.y) / depth : (top > surface.y ? 1.0f : 0.0f);
    covered = covered < 0.0f ? 0.0f : covered > 1.0f ? 1.0f : covered;
    // NaN passes through the clamp unchanged; it is taken as not submerged.
    if (!std::isfinite(covered)) covered = 1.0f;
    hit.point[0] = surface.x;
    hit.point[1] = surface.y;
    hit.point[2] = surface.z;
    hit.normal[0] = normal.x;
    hit.normal[1] = normal.y;
    hit.normal[2] = normal.z;
    hit.templateId = w->templateId & 0xFFFFu;
    hit.submerged = 1.0f - covered;
    return true;
  }
  return false;
}

uint32_t CWaterScene::GetReflectionPlane(bool skip, float* surface, float* trough, float* base) const {
  if (skip) return 0;
  if (surface) *surface = m_surfaceHeight;
  if (trough) *trough = m_troughHeight;
  if (base) *base = m_baseHeight;
  // Counts all visible water, even that which gave the averages nothing, so a count above 0 can
  // come with heights kept from an earlier Update.
  return uint32_t(m_visibleWater.size());
}

}  // namespace Visual
