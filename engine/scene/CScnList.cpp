/*
 * Collects what one view draws in a frame and then draws it pass by pass. BeginFrame empties the
 * lists and stores the frustum that the Add calls cull against, so it comes first. AddNode fills
 * an object record and has the node add render items pointing to it. EndCollect then sorts the
 * items and picks lights and fog for the records, after which RenderPass draws the lists. Shadow
 * casters go to workers, whose volumes are drawn between the two opaque lists.
 */
#include "engine/scene/CScnList.h"

#include <algorithm>
#include <cmath>

#include "code_shared/base/CBaseProfiler.h"
#include "code_shared/base/CMatMatrix33.h"
#include "code_shared/base/CMatSphere.h"
#include "engine/display/CDspMaterial.h"
#include "engine/display/CDspMesh.h"
#include "engine/display/CDspView.h"
#include "engine/scene/CScnNode.h"
#include "engine/scene/CScnShadowVolumeRenderer.h"
#include "engine/scene/CScnStencilShadows.h"

namespace {

constexpr float kListFullCircle = 6.2831855f;
constexpr float kListHalfCircleLimit = 3.1414928f;
constexpr float kListIntensityBand = 0.05f;

// Smaller keys go first, then smaller depths. Far-to-near items share key 0 and store the negated
// distance: at distances 40 and 10 the depths are -40 and -10, so the farther one is drawn first.
bool ListItemBefore(const CScnRenderItem& a, const CScnRenderItem& b) {
  if (a.key != b.key) return a.key < b.key;
  return a.depth < b.depth;
}

// The world box of a fog volume: the unit cube grown to hold the size point, turned about y by the
// angle and moved to the centre.
CMatBox ListFogVolumeBox(const FogVolume& v) {
  CMatBox local({-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f});
  local.Extend(v.size);
  const CMatMatrix43 m(CMatMatrix33::FromAxisRotation(1, v.angle), v.centre);
  return local.Transformed(m);
}

}  // namespace

// The record array is allocated once and never grows, because render items hold plain pointers
// into it. The reserved list sizes are only starting capacities. Without a renderer there are no
// workers, and AddNode then queues no casters.
CScnList::CScnList(uint32_t capacity, CScnShadowVolumeRenderer* renderer, const int* idealProcessors,
                   uint32_t workerCount)
    : m_records(new CScnObjectRecord[capacity]), m_capacity(capacity), m_shadowRenderer(renderer) {
  for (auto& list : m_lists) list.reserve(200);
  m_lights.reserve(100);
  m_lightPlanes.reserve(100);
  m_fogVolumes.reserve(50);
  m_fogBoxes.reserve(50);
  if (renderer) {
    // The worker and caster arrays have kMaxWorkers slots, so a larger request is cut down here.
    m_workerCount = std::min(workerCount, kMaxWorkers);
    for (uint32_t i = 0; i < m_workerCount; ++i)
      m_workers[i] = new CScnStencilShadows(idealProcessors ? idealProcessors[i] : -1);
  }
}

CScnList::~CScnList() {
  for (uint32_t i = 0; i < m_workerCount; ++i) delete m_workers[i];
  delete[] m_records;
}

uint32_t CScnList::WorkersFor(int processorCount) {
  if (processorCount >= 6) return 4;
  return processorCount < 3 ? 1 : 2;
}

// Needs the frustum of this frame, so it must follow BeginFrame, which also empties m_volumes.
// ShadowStep later appends the workers' volumes behind the ones added here.
bool CScnList::AddPreparedItem(const CScnShadowVolumeRecord& record) {
  if (!record.mesh || ClassifyBoxFrustum(record.mesh->GetBounds(), m_frustum) == kMatOutside) return false;
  m_volumes.push_back(record);
  return true;
}

CDspDirectionalLight CScnList::MakeShadowLight() const {
  CMatVector3 d = m_defaultContext.GetLightDirection();
  // The fixed y makes the shadows steep: a light direction of (1, -0.2, 0) becomes (1, -2, 0) and,
  // normalised, about (0.447, -0.894, 0).
  d.y = -2.0f;
  const float length = d.Length();
  if (length > 1.1920929e-7f) d *= 1.0f / length;
  CDspDirectionalLight light;
  const float white[3] = {1.0f, 1.0f, 1.0f};
  light.Set(d, white);
  light.direction = d;  // a direction too short to normalise is kept as it is
  return light;
}

// Gathers finished volumes before giving the workers new casters. The volumes drawn here therefore
// come from work started by an earlier call, and the casters collected for this frame show up in a
// later one.
void CScnList::ShadowStep(CDspView& view) {
  CBaseProfiler* profiler = CBaseProfiler::Instance();
  const char* section = "CScnList::RenderPass: Waiting for shadow volumes";
  profiler->BeginSection(section);
  for (uint32_t i = 0; i < m_workerCount; ++i) {
    const std::vector<CScnShadowVolumeRecord>& v = m_workers[i]->WaitForVolumes();
    m_volumes.insert(m_volumes.end(), v.begin(), v.end());
  }
  profiler->EndSection(section);
  m_shadowRenderer->Render(view, m_volumes);
  const CDspDirectionalLight sun = MakeShadowLight();
  static const std::vector<CDspSpotLight> kNoLights;
  for (uint32_t i = 0; i < m_workerCount; ++i) {
    CScnStencilShadows& w = *m_workers[i];
    w.PrepareLight(m_frustum);
    w.GetNodes() = m_casters[i];
    w.StartLight((m_mode & kModeDirectionalShadowsOnly) ? kNoLights : m_lights, &sun);
    // BeginFrame leaves the caster lists alone; this is where they are emptied, so that a node is
    // not handed over again with the next frame's casters.
    m_casters[i].clear();
  }
}

// Resetting the count is enough to free the records, since AddNode overwrites the fields of each
// one it takes. Lights and their planes, like fog volumes and their boxes, are cleared together
// because they are matched by index.
void CScnList::BeginFrame(const CDspView& view, float time1, float time2) {
  m_volumes.clear();
  for (auto& list : m_lists) list.clear();
  m_recordCount = 0;
  m_frustum = view.GetFrustum();
  m_cameraPosition = m_frustum.eye;
  m_lights.clear();
  m_lightPlanes.clear();
  m_fogVolumes.clear();
  m_fogBoxes.clear();
  m_time1 = time1;
  m_time2 = time2;
}

// The three cleared words belong to single items and are set by DrawItems just before each draw.
// Clearing them keeps the caller's pointers out of the records that copy this context.
void CScnList::SetContext(const CDspContext& context) {
  m_defaultContext = context;
  m_defaultContext.SetSkinningPalette(nullptr);
  m_defaultContext.SetReservedWord(0);
  m_defaultContext.SetLayerRecord(nullptr);
}

bool CScnList::AddNode(CScnNode* node, CDspContext* context) {
  const uint32_t f = node->GetFlags();
  if (f & kScnNodeHidden) return false;
  bool recorded = false;
  if (f & kScnNodeDrawable) {
    float d = 0.0f;
    // Written as "not below" so that a NaN distance is refused too.
    if (node->GetDistance(m_cameraPosition, 1.0f, d) && d < m_maxDistance &&
        ClassifyBoxFrustum(node->GetWorldBox(), m_frustum) != kMatOutside) {
      // This returns before the caster step below, so a water node that is left out is not queued
      // as a caster either.
      if ((f & kScnNodeWater) && (m_mode & kModeNoWater)) return false;
      // Every record is in use: the node is refused rather than written past the array.
      if (uint32_t(m_recordCount) < m_capacity) {
        CScnObjectRecord& r = m_records[m_recordCount];
        r.transform = node->GetTransform();
        r.box = node->GetWorldBox();
        r.distance = d;
        // A node that brings its own context keeps the lights in it and has only its fog chosen by
        // EndCollect. Without one, both are chosen. An unlit node gets neither, unless the
        // behind-translucent flag below sets the fog bit, which also puts its items into pass 4.
        uint32_t flags = (f & kScnNodeUnlit)
                             ? 0u
                             : (context ? kScnRecordSelectFog : kScnRecordSelectLights | kScnRecordSelectFog);
        if (f & kScnNodeNotShadowed) flags |= kScnRecordNotShadowed;
        if (f & kScnNodeBehindTranslucent) flags |= kScnRecordSelectFog;
        if (f & kScnNodeBlended) flags |= kScnRecordBlended;
        r.flags = flags;
        // The record holds a copy, so the lights and fog that EndCollect writes into it do not
        // reach the caller's context or the other records.
        r.context = context ? *context : m_defaultContext;
        r.node = node;
        // The slot is counted before the node is called, so an AddNode made from inside that call
        // would take the next record and not this one.
        ++m_recordCount;
        node->AddToRenderList(*this, &r.context, &r);
        recorded = true;
      }
    }
  } else if (f & kScnNodeListParticipant) {
    // Such a node is neither culled nor given a record. AddRenderItem ignores a null record, so
    // the node has to contribute in some other way.
    node->AddToRenderList(*this, nullptr, nullptr);
  }
  // Casters reach a worker whether or not they are drawn: their shadow may fall into view.
  if (m_workerCount > 0 && (f & (kScnNodeShadowCaster | kScnNodeShadowCasterBias))) {
    m_casters[m_nextWorker].push_back(node);
    // Casters are dealt out in turn: with two workers the first goes to worker 0, the second to
    // worker 1, the third to worker 0 again. The turn carries over between frames.
    m_nextWorker = (m_nextWorker + 1) % m_workerCount;
  }
  return recorded;
}

// Blend mode picks the list, and mode 0 is split by the record's not-shadowed bit so that those
// items can be drawn after the shadows. Modes 2, 3 and any not named here share list 3.
void CScnList::AddRenderItem(CDspMaterial* material, CScnObjectRecord* record, CDspMesh* mesh,
                             CDspMaterialDynamicData* dynamicData, const CScnItemData* data) {
  if (!material || !record) return;
  const uint32_t blend = material->GetBlendMode();
  int target = 3;
  if (blend == 1)
    target = 2;
  else if (blend == 5)
    target = 4;
  else if (blend == 0)
    target = (record->flags & kScnRecordNotShadowed) ? 1 : 0;
  CScnRenderItem item;
  item.transform = record->transform;
  item.mesh = mesh;
  item.material = material;
  item.dynamicData = dynamicData;
  if (data) item.data = *data;
  item.firstData = item.data.palette;
  item.record = record;
  // Mode 2 gets the lowest float as depth, which puts it ahead of the other key 0 items in list 3.
  // Modes 3 and 5 run from far to near. The rest are grouped by material type code, nearest first
  // within a group.
  if (blend == 2) {
    item.key = 0;
    item.depth = -3.4028235e38f;
  } else if (blend == 3 || blend == 5) {
    item.key = 0;
    item.depth = -record->distance;
  } else {
    item.key = material->GetTypeCode();
    item.depth = record->distance;
  }
  m_lists[target].push_back(item);
}

void CScnList::AddPointLight(const CDspLight& light) {
  if (ClassifySphereFrustum(CMatSphere(light.range, light.position), m_frustum) == kMatOutside) return;
  CDspSpotLight spot;
  spot.Set(light.color, light.position, CMatVector3(0.0f, -1.0f, 0.0f), light.range, light.intensity,
           kListFullCircle, 0.0f, 1.0f);
  m_lights.push_back(spot);
  // The default planes are a placeholder that keeps m_lightPlanes in step with m_lights, index for
  // index.
  m_lightPlanes.push_back(LightPlanes());
}

void CScnList::AddSpotLight(const CDspSpotLight& light) {
  if (ClassifySphereFrustum(CMatSphere(light.range, light.position), m_frustum) == kMatOutside) return;
  m_lights.push_back(light);
  LightPlanes planes;
  // The soft edge counts on both sides of the cone: a cone of 1.0 with an edge of 0.2 gives 1.4,
  // so the planes below are tilted by 0.7.
  const float total = light.cone + 2.0f * light.softEdge;
  const CMatVector3 d = light.direction.LengthSquared() > 0.0f ? light.direction.Normalized() : CMatVector3();
  const CMatVector3 p = CMatVector3::Perpendicular(d);
  const CMatVector3 a = CMatVector3::Cross(d, p);
  CMatVector3 v = p * CMatMatrix33::FromAxisAngle(a, total * 0.5f);
  // Eight side planes through the light's position, 45 degrees apart around its direction,
  // approximate the cone. The ninth plane, also through the position, faces along the direction
  // itself.
  const CMatMatrix33 step = CMatMatrix33::FromAxisAngle(d, kListFullCircle / 8.0f);
  for (int i = 0; i < 8; ++i) {
    planes.planes[i] = CMatPlane(v, light.position);
    v = v * step;
  }
  planes.planes[8] = CMatPlane(d, light.position);
  m_lightPlanes.push_back(planes);
}

void CScnList::AddFogVolume(const FogVolume& volume) {
  const CMatBox box = ListFogVolumeBox(volume);
  if (ClassifyBoxFrustum(box, m_frustum) == kMatOutside) return;
  m_fogBoxes.push_back(box);
  m_fogVolumes.push_back(volume);
  // The stored copy must not keep the link to the caller's next volume.
  m_fogVolumes.back().next = nullptr;
}

bool CScnList::LightReaches(uint32_t index, const CMatBox& box) const {
  const CDspSpotLight& l = m_lights[index];
  const float r = l.range;
  const CMatVector3& p = l.position;
  // Compares axis by axis against a cube of half-width r, so it can let through a box beyond the
  // range: with range 10, a box starting at (9, 9, 9) from the light passes although it is about
  // 15.6 away.
  if (box.min.x - p.x > r || p.x - box.max.x > r || box.min.y - p.y > r || p.y - box.max.y > r ||
      box.min.z - p.z > r || p.z - box.max.z > r)
    return false;
  const float total = l.cone + 2.0f * l.softEdge;
  const CMatPlane* planes = m_lightPlanes[index].planes;
  // Below a half circle the lit region is what all the planes have in common, so being outside one
  // plane rules the box out.
  if (total < kListHalfCircleLimit) {
    for (int i = 0; i < 9; ++i)
      if (planes[i].ClassifyBox(box) == kMatOutside) return false;
    return true;
  }
  // Beyond a half circle the region is the planes' union, so one plane that does not reject the
  // box is enough. A full circle skips the planes altogether.
  if (total < kListFullCircle - 0.0001f) {
    for (int i = 0; i < 9; ++i)
      if (planes[i].ClassifyBox(box) != kMatOutside) return true;
    return false;
  }
  return true;
}

void CScnList::RankLights(const CMatBox& box, uint32_t count) {
  // The lights that contribute most come first: the brighter one where the intensities differ by the band or
  // more, else the nearer one of stronger colour (the lower key). The ranking is not transitive (intensities
  // within the band compare by key, others by intensity), so no sort may be given it. Each reaching light, in
  // the order the lights were added, goes before the first ranked one it compares before; only the first
  // count places are kept, which later insertions can only push back, never forward.
  m_lightCandidates.clear();
  if (count == 0) return;
  const CMatVector3 centre = box.GetCenter();
  for (uint32_t i = 0; i < m_lights.size(); ++i) {
    if (!LightReaches(i, box)) continue;
    const CDspSpotLight& l = m_lights[i];
    // Squared distance times a colour factor from 1 for white to 2 for black. White at distance 10
    // gives 100; grey of 0.5 at distance 9 gives 81 * 1.5 = 121.5, so the white light ranks first
    // although it is farther.
    const float key =
        (centre - l.position).LengthSquared() * (2.0f - (l.color[0] + l.color[1] + l.color[2]) / 3.0f);
    const Candidate c{key, i};
    size_t at = 0;
    for (; at < m_lightCandidates.size(); ++at) {
      const CDspSpotLight& o = m_lights[m_lightCandidates[at].index];
      const bool before = std::fabs(l.intensity - o.intensity) >= kListIntensityBand
                              ? l.intensity > o.intensity
                              : c.key < m_lightCandidates[at].key;
      if (before) break;
    }
    // While places are free, a light that beats none is appended at the end. Once the list is full
    // it is dropped here, and a better one pushes out the last entry.
    if (at >= count) continue;
    if (m_lightCandidates.size() == count) m_lightCandidates.pop_back();
    m_lightCandidates.insert(m_lightCandidates.begin() + std::ptrdiff_t(at), c);
  }
}

void CScnList::GetLights(std::vector<CDspSpotLight>& out, const CMatBox& box, uint32_t count) {
  RankLights(box, count);
  for (const Candidate& c : m_lightCandidates) out.push_back(m_lights[c.index]);
}

// The limit equals the context's own light capacity, and clearing first removes the lights copied
// in with the default context.
void CScnList::SelectLights(CDspContext& context, const CMatBox& box) {
  context.ClearLights();
  RankLights(box, kMaxLightsPerObject);
  for (const Candidate& c : m_lightCandidates) context.AddLight(m_lights[c.index]);
}

void CScnList::SelectFogVolumes(CDspContext& context, const CMatBox& box) {
  context.ClearFogVolumes();
  const CMatVector3 centre = box.GetCenter();
  const FogVolume* best = nullptr;
  float bestKey = 0.0f;
  for (size_t i = 0; i < m_fogVolumes.size(); ++i) {
    const CMatBox& world = m_fogBoxes[i];
    if (!world.Intersects(box)) continue;
    const float key = (centre - world.GetCenter()).LengthSquared();
    // The strict comparison keeps the volume added first when two centres are equally near. If no
    // box overlaps, the context is left without a fog volume.
    if (!best || key < bestKey) {
      best = &m_fogVolumes[i];
      bestKey = key;
    }
  }
  if (best) context.AddFogVolume(*best);
}

void (*CScnList::s_endCollectHook)() = nullptr;

void CScnList::SetEndCollectHook(void (*hook)()) { s_endCollectHook = hook; }

void CScnList::EndCollect() {
  // Effect nodes reserved their particle vertices during the collection; a locked vertex buffer cannot be
  // drawn from, so the effects' buffer is unlocked before any pass draws.
  if (s_endCollectHook) s_endCollectHook();
  // Stable sorting keeps items of equal key and depth in the order they were added, such as
  // sub-meshes of one node or all mode 2 items. List 1 is left in insertion order.
  std::stable_sort(m_lists[0].begin(), m_lists[0].end(), ListItemBefore);
  std::stable_sort(m_lists[2].begin(), m_lists[2].end(), ListItemBefore);
  std::stable_sort(m_lists[3].begin(), m_lists[3].end(), ListItemBefore);
  std::sort(m_lists[4].begin(), m_lists[4].end(), ListItemBefore);
  // Done only now so that lights and fog volumes added after a node still count for it. Items see
  // the result through their record pointer.
  for (int i = 0; i < m_recordCount; ++i) {
    CScnObjectRecord& r = m_records[i];
    if (r.flags & kScnRecordSelectLights) SelectLights(r.context, r.box);
    if (r.flags & kScnRecordSelectFog) SelectFogVolumes(r.context, r.box);
  }
}

// Filters of list 3: 0 everything, 1 blend mode 2 only, 2 record bit 2 and not blend 2, 3 record bit 3
// and not blend 2.
void CScnList::DrawItems(CDspView& view, const std::vector<CScnRenderItem>& items, int filter) {
  // Assumes fog is on at entry. The view is told only when the need changes, and fog is switched
  // back on at the end if it was ever touched.
  bool fogOn = true, switched = false;
  for (const CScnRenderItem& item : items) {
    const bool translucent = item.material->GetBlendMode() == 2;
    if (filter == 1 && !translucent) continue;
    if (filter == 2 && (translucent || !(item.record->flags & kScnRecordSelectFog))) continue;
    if (filter == 3 && (translucent || !(item.record->flags & kScnRecordBlended))) continue;
    CDspContext& context = item.record->context;
    // Items of one node share the record's context, so these words must be set again before each
    // draw.
    context.SetSkinningPalette(item.data.palette);
    context.SetReservedWord(item.data.reserved);
    context.SetLayerRecord(item.data.subMeshParameters);
    const bool wantFog = (item.material->GetStateFlags() & CDspMaterial::kNoFog) == 0;
    if (wantFog != fogOn) {
      view.ApplyFog(wantFog);
      fogOn = wantFog;
      switched = true;
    }
    if (item.record->node && (item.record->node->GetFlags() & kScnNodeDrawsItself))
      item.record->node->Render(view, &context);
    else
      CDspMesh::Draw(item.material, &view, item.mesh, &context, item.transform, item.dynamicData);
  }
  if (switched) view.ApplyFog(true);
}

void CScnList::RenderPass(CDspView& view) {
  switch (view.GetPass()) {
    case 1:
      DrawItems(view, m_lists[0], 0);
      // Shadows go over list 0 only; list 1 is drawn after them and so stays unshadowed.
      if (m_shadowRenderer) ShadowStep(view);
      DrawItems(view, m_lists[1], 0);
      break;
    case 2:
      DrawItems(view, m_lists[2], 0);
      break;
    case 3:
    case 5:
    case 6:
      DrawItems(view, m_lists[3], 1);
      break;
    case 4:
      DrawItems(view, m_lists[3], 2);
      break;
    case 7:
      DrawItems(view, m_lists[3], 3);
      break;
    case 8:
      DrawItems(view, m_lists[4], 0);
      break;
    default:
      break;
  }
}
