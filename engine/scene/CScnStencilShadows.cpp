// Caster gathering, the worker's per-frame pass, the sun bent per caster and the hand-over.
#include "engine/scene/CScnStencilShadows.h"

#include <algorithm>
#include <cmath>

#include "engine/display/CDspGeometryMesh.h"
#include "engine/display/CDspMeshFile.h"
#include "engine/display/CDspShadowVolumeMesh.h"
#include "engine/scene/CAniRoutineSet.h"
#include "engine/scene/CAniSkeletonPose.h"
#include "engine/scene/CScnNode.h"
#include "engine/scene/CScnResource.h"
#include "engine/scene/CScnSkinning.h"

namespace {

constexpr float kStencilPi = 3.14159265f;
constexpr float kStencilRaise = 0.45f;
// A summed lamp weight above this counts as full influence in BendSun; below it the influence is
// eased in.
constexpr float kStencilFullBend = 0.7f;
constexpr float kStencilBendWeight = 0.6f;
constexpr float kStencilMinWeight = 0.00001f;

// Every bone an influence names must be in the pose, and there must be one record per vertex.
bool StencilSkinFits(const CScnSkinInfo* skin, uint32_t vertexCount, size_t jointCount) {
  if (!skin || skin->GetVertices().GetCount() < vertexCount) return false;
  // GatherCaster runs this check once, when it makes a record. A record is reused only with the
  // same joint count, so the bone indices stay in range for later skinning.
  for (uint32_t v = 0; v < vertexCount; ++v)
    for (int32_t b : skin->GetVertices()[v].bones)
      if (b < 0 || size_t(b) >= jointCount) return false;
  return true;
}

}  // namespace

// Each axis is tested alone, so the answer errs towards keeping. For a box from 0 to 10 on every
// axis, a sphere of radius 5 at (14, 14, 5) is 4 away on two axes and is kept, although the
// nearest edge is about 5.7 away. A sphere that just touches is kept too.
bool CScnStencilShadows::SphereRejects(const CMatVector3& c, float r, const CMatBox& box) {
  const float centre[3] = {c.x, c.y, c.z};
  const float lo[3] = {box.min.x, box.min.y, box.min.z};
  const float hi[3] = {box.max.x, box.max.y, box.max.z};
  for (int a = 0; a < 3; ++a) {
    if (centre[a] < lo[a] && r < lo[a] - centre[a]) return true;
    if (centre[a] > hi[a] && r < centre[a] - hi[a]) return true;
  }
  return false;
}

CScnStencilShadows::CScnStencilShadows(int idealProcessor) : CBaseThread(false), m_generator(idealProcessor) {
  m_firstStart.Create(false, false);
  m_secondStart.Create(false, false);
  m_finished.Create(false, false);
  // m_started decides whether StartLight wakes the worker or runs the pass itself, and whether the
  // destructor has a worker to wait for.
  m_started = Start(2, idealProcessor, "CScnStencilShadows");
  // An empty first job, so that the first WaitForVolumes returns at once with nothing.
  m_generator.FlipBufferIndex();
  m_generator.Reset();
  m_generator.SetLights(m_lights);
  m_generator.SignalInput();
}

CScnStencilShadows::~CScnStencilShadows() {
  // The stop request goes out before the events are set, so a worker woken by them finds it and
  // leaves without another pass.
  RequestStop();
  // Wake the worker at once; it sees the stop before it touches a caster.
  m_firstStart.Set();
  m_secondStart.Set();
  // Only Run sets this event, so waiting without a started thread would never end.
  if (m_started) m_finished.Wait(CBaseThread::kInfinite);
  Stop();
  // The generator may still be extruding the last hand-over, whose jobs point into the casters' skinned
  // positions and triangles: it is stopped and joined before any caster is freed.
  m_generator.Shutdown();
  m_casters.clear();
}

std::vector<CScnShadowVolumeRecord>& CScnStencilShadows::WaitForVolumes() {
  // WaitForResult appends, so the list is emptied first. The reference handed out is to this
  // member, and the next call replaces its contents.
  m_volumes.clear();
  m_generator.WaitForResult(m_volumes);
  return m_volumes;
}

// Begins a new gathering: it resets the marks that StartLight uses to tell the casters of this
// pass from absent ones. The marks are written without a lock, so the worker's previous pass must
// have ended.
void CScnStencilShadows::PrepareLight(const CDspViewFrustum& frustum) {
  m_nodes.clear();
  m_frustum = frustum;
  for (auto& [node, c] : m_casters) {
    c->seen = c->processed = c->mask = false;
    c->lightIndices.clear();
  }
}

void CScnStencilShadows::StartLight(const std::vector<CDspSpotLight>& pointLights,
                                    const CDspDirectionalLight* directional) {
  // The sphere encloses the reach of every point light: its centre is the mean position, its
  // radius the largest distance from there plus that light's range. Lights at x = 0 and x = 10
  // with range 4 give centre 5 and radius 9. Without point lights it is a point at the origin.
  m_sphereCentre = CMatVector3();
  m_sphereRadius = 0.0f;
  for (const CDspSpotLight& l : pointLights) m_sphereCentre += l.position;
  if (!pointLights.empty()) m_sphereCentre *= 1.0f / float(pointLights.size());
  for (const CDspSpotLight& l : pointLights)
    m_sphereRadius = std::max(m_sphereRadius, (l.position - m_sphereCentre).Length() + l.range);

  m_hasDirectional = directional != nullptr;
  m_lights = BuildLightRecords(pointLights, directional);
  for (CScnNode* node : m_nodes) GatherCaster(node);
  for (auto it = m_casters.begin(); it != m_casters.end();) {
    // An unseen caster loses one life per call and is dropped below kDropLife, while a seen one
    // gains life up to kMaxLife. A caster seen for long thus survives a longer absence without its
    // record being rebuilt.
    if (!it->second->seen && --it->second->life < kDropLife) {
      it = m_casters.erase(it);
      continue;
    }
    ++it;
  }
  // Without its thread the pass runs here, so that the next WaitForVolumes still gets its result.
  if (!m_started) {
    ProcessCasters();
    return;
  }
  // The worker waits for the first event and then the second. Setting the second beforehand means
  // a worker that wakes on the first finds it ready and does not run into the poll limit between
  // the two.
  m_secondStart.Set();
  m_firstStart.Set();
}

std::vector<CScnShadowLight> CScnStencilShadows::BuildLightRecords(
    const std::vector<CDspSpotLight>& pointLights, const CDspDirectionalLight* directional) {
  std::vector<CScnShadowLight> records;
  int32_t next = 0;
  if (directional) {
    CScnShadowLight sun;
    // The sun becomes a light placed kSunDistance from the origin, against its direction. BendSun
    // later recovers the direction from this position.
    sun.light.Set(directional->color, directional->direction * -kSunDistance, CMatVector3(), kSunRange, 1.0f,
                  kFullCone, 0.0f, 1.0f);
    sun.shadowLength = kSunShadowLength;
    records.push_back(sun);
    // The sun always takes index 0 when there is one, so point lights start at 1. BendSun and
    // BuildCasterLights rely on this.
    next = 1;
  }
  for (const CDspSpotLight& l : pointLights) {
    CScnShadowLight point;
    point.lightIndex = next++;
    point.light = l;
    point.shadowLength = kPointShadowLength;
    records.push_back(point);
  }
  return records;
}

// Makes or refreshes the record of one node. Returning early leaves an existing record unseen, so
// StartLight then takes a life from it.
void CScnStencilShadows::GatherCaster(CScnNode* node) {
  const CMatBox& box = node->GetWorldBox();
  if (SphereRejects(m_sphereCentre, m_sphereRadius, box)) {
    if (!m_hasDirectional) return;
    // Beyond the point lights only the sun can matter. The enlarged box keeps casters just outside
    // the view, whose shadows may still fall into it.
    CMatBox grown = box;
    grown.ScaleAboutCenter();
    if (!BoxInFrustum(grown, m_frustum)) return;
  }
  CScnResource* resource = node->GetResource();
  CAniSkeletonPose* pose = node->GetSkeletonPose();
  CDspGeometryMesh* mesh = nullptr;
  CScnSkinInfo* skin = nullptr;
  if (resource) {
    if (pose) {
      if (!resource->GetShadowSkinData(&mesh, &skin)) mesh = nullptr;
    } else {
      mesh = resource->GetShadowMeshes();
    }
  }
  auto found = m_casters.find(node);
  if (found != m_casters.end()) {
    CScnShadowCaster& c = *found->second;
    // A pooled node reborn at the same address may carry another mesh: its record is made afresh.
    if (c.resource == resource && c.shadowMesh == mesh && mesh &&
        c.meshVertexCount == mesh->GetPositions().GetCount() &&
        c.meshIndexCount == mesh->GetIndices().GetCount() && c.skinned == (pose != nullptr) &&
        (!pose || c.joints.GetCount() == pose->m_skinTransforms.GetCount())) {
      c.seen = true;
      c.transform = node->GetTransform();
      c.worldBox = box;
      c.shadowLength = node->GetShadowLength();
      c.processed = false;
      c.mask = (node->GetFlags() & kScnNodeShadowCasterBias) != 0;
      ++c.life;
      // A record still below zero after its increment restarts at 1 instead of climbing back step
      // by step.
      if (c.life < 0) c.life = 1;
      if (c.life > kMaxLife) c.life = kMaxLife;
      // The joints are copied so that the worker skins from its own set and does not read the
      // node's pose.
      if (c.skinned)
        for (size_t i = 0; i < c.joints.GetCount(); ++i) c.joints[i] = pose->m_skinTransforms[i];
      return;
    }
    m_casters.erase(found);
  }
  // A null resource leaves mesh null and so ends here, before the resource is used below. The
  // vertex limit matters because MakeJob narrows the count to 16 bits.
  if (!mesh || mesh->GetPositions().GetCount() > CDspShadowVolumeMesh::kMaxVertices) return;
  CDspMeshFile* file = resource->GetMeshFile();
  const CDspShadowEdgeList* edges = file ? file->GetShadowEdges() : nullptr;
  if (!edges) return;
  auto c = std::make_unique<CScnShadowCaster>();
  c->mask = (node->GetFlags() & kScnNodeShadowCasterBias) != 0;
  c->resource = resource;
  c->life = 1;
  c->seen = true;
  c->skinned = pose != nullptr;
  c->transform = node->GetTransform();
  c->worldBox = box;
  c->shadowLength = node->GetShadowLength();
  c->shadowMesh = mesh;
  c->meshVertexCount = uint32_t(mesh->GetPositions().GetCount());
  c->meshIndexCount = uint32_t(mesh->GetIndices().GetCount());
  c->edges = edges;
  if (c->skinned) {
    const size_t joints = pose->m_skinTransforms.GetCount();
    // A skin that does not fit ends the function before the record is stored, so the node casts no
    // stencil shadow.
    if (!StencilSkinFits(skin, c->meshVertexCount, joints)) return;
    c->joints.SetCount(joints);
    for (size_t i = 0; i < joints; ++i) c->joints[i] = pose->m_skinTransforms[i];
    c->ownTriangles = std::make_unique<CDspShadowTriangles>();
    c->triangles = c->ownTriangles.get();
    // The sized array also marks a caster as skinned on the processor: ProcessCasters fills it,
    // and MakeJob prefers it to the mesh's own positions.
    c->positions.SetCount(c->meshVertexCount);
    c->skin = skin;
  } else {
    c->triangles = file->GetShadowTriangles();
    if (!c->triangles) return;
  }
  m_casters.emplace(node, std::move(c));
}

// The job only points at positions, indices, edges and triangles, so the caster and its mesh must
// outlive the generator's work on it.
CScnShadowJob CScnStencilShadows::MakeJob(const CScnShadowCaster& c) const {
  CScnShadowJob job;
  job.positions = c.positions.IsEmpty() ? c.shadowMesh->GetPositions().GetData() : c.positions.GetData();
  job.indices = c.shadowMesh->GetIndices().GetData();
  job.vertexCount = uint16_t(c.meshVertexCount);
  job.indexCount = c.meshIndexCount;
  job.transform = c.transform;
  job.worldBox = c.worldBox;
  job.edges = c.edges;
  job.triangles = c.triangles;
  return job;
}

void CScnStencilShadows::Run() {
  while (!IsStopRequested()) {
    // The waits are limited so that a stop request is noticed even when no event arrives.
    if (!m_firstStart.Wait(CScnShadowVolumeGenerator::kPollMilliseconds)) continue;
    if (!m_secondStart.Wait(CScnShadowVolumeGenerator::kPollMilliseconds)) continue;
    if (IsStopRequested()) break;
    ProcessCasters();
  }
  m_finished.Set();
}

void CScnStencilShadows::ProcessCasters() {
  // In the order the scene handed the nodes over, not the casters' addresses: the volumes, and the meshes
  // uploaded on their first draw, come in the same order in every run.
  m_order.clear();
  for (CScnNode* node : m_nodes) {
    const auto found = m_casters.find(node);
    if (found == m_casters.end()) continue;
    CScnShadowCaster& c = *found->second;
    // A node listed twice is handled once, since the first visit sets processed.
    if (!c.seen || c.processed) continue;
    m_order.push_back(&c);
    if (c.skinned && !c.positions.IsEmpty()) {
      SkinPositions(&c.positions[0].x, &c.shadowMesh->GetPositions()[0].x, c.meshVertexCount,
                    c.skin->GetVertices().GetData(), c.joints.GetData());
      // Facing data depends on the skinned positions, so it is computed after them and into the
      // caster's own triangles, not the shared ones of the mesh file.
      ComputeShadowTriangles(c.shadowMesh->GetIndices().GetData(), *c.ownTriangles, c.positions.GetData(),
                             c.meshIndexCount, c.meshVertexCount);
      c.triangles = c.ownTriangles.get();
    }
    for (size_t i = 0; i < m_lights.size(); ++i) {
      const CDspSpotLight& l = m_lights[i].light;
      if (SphereRejects(l.position, l.range, c.worldBox)) continue;
      // Without a sun, each light record collects the casters in its reach. With one, only the
      // light indices are noted, and BuildCasterLights turns them into one record per caster.
      if (!m_hasDirectional) m_lights[i].jobs.push_back(MakeJob(c));
      c.lightIndices.push_back(uint16_t(i));
    }
    c.processed = true;
  }
  if (!IsStopRequested() && m_hasDirectional) BuildCasterLights();
  HandOver();
}

void CScnStencilShadows::HandOver() {
  m_generator.FlipBufferIndex();
  m_generator.Reset();
  // The generator copies the records, so m_lights may be rebuilt afterwards; the data the jobs
  // point to is still shared.
  m_generator.SetLights(m_lights);
  m_generator.SignalInput();
}

// Tilts the sun for one caster towards the direction in which nearby lamps would throw its shadow.
// Each lamp is weighted by cone and distance, the weighted mean position acts as a single lamp,
// and the summed weight sets how far the sun bends. Without any lamp that counts, the sun comes
// back unchanged.
CDspSpotLight CScnStencilShadows::BendSun(const CDspSpotLight& sun, const CScnShadowCaster& caster,
                                          const std::vector<CScnShadowLight>& lights) {
  CDspSpotLight l = sun;
  if (caster.lightIndices.empty()) return l;
  const CMatBox& box = caster.worldBox;
  const CMatVector3 centre = box.GetCenter();
  float c = 0.0f, w = 0.0f;
  CMatVector3 p;
  bool any = false;
  for (uint16_t m : caster.lightIndices) {
    if (m == 0 || m >= lights.size()) continue;
    const CDspSpotLight& lm = lights[m].light;
    const CMatVector3 o = lm.position;
    const float h = box.max.y - box.min.y;
    const CMatVector3 n = centre + CMatVector3(0, kStencilRaise * h, 0) + l.direction * caster.shadowLength;
    CMatVector3 v = n - o;
    v = v.LengthSquared() > 0.0f ? v.Normalized() : CMatVector3();
    const float cosine = std::clamp(lm.direction.Dot(v), -1.0f, 1.0f);
    // Positive while the tested point lies inside the cone, negative by the angle it lies outside.
    const float a = lm.cone * 0.5f - std::acos(cosine);
    // Without an inner angle the cone has a hard edge.
    float spot;
    // Across the soft edge the factor falls linearly, to 0.5 halfway. Past it the factor turns
    // negative, and the weight test below drops the lamp.
    if (lm.softEdge > 0.0f)
      spot = a > 0.0f ? 1.0f : std::min(1.0f, 1.0f + a / lm.softEdge);
    else
      spot = a >= 0.0f ? 1.0f : 0.0f;
    // A light without range reaches nothing.
    const float f = lm.range > 0.0f ? std::clamp((centre - o).Length() / lm.range, 0.0f, 1.0f) : 1.0f;
    // The weight is full up to two thirds of the range and then falls to zero at its end; at 0.8
    // of the range it is 0.6.
    float g = (1.0f - f) * 3.0f;
    if (g > 1.0f) g = 1.0f;
    g *= spot;
    if (g > kStencilMinWeight) {
      any = true;
      c += g;
      p += o * g;
      w += g;
    }
  }
  c = std::clamp(c, 0.0f, 1.0f);
  // Leaving here without a counted lamp also keeps the division by w below from dividing by zero.
  if (!any) return l;
  p *= 1.0f / w;
  // Below the threshold a sine curve eases the influence from 0 to 1: 0.175 gives about 0.15, 0.35
  // gives 0.5, and 0.7 reaches 1.
  if (c > kStencilFullBend)
    c = 1.0f;
  else if (c > 0.0f)
    c = std::sin(c / kStencilFullBend * kStencilPi - kStencilPi / 2) * 0.5f + 0.5f;
  else
    c = 0.0f;
  const float r = l.position.Length();
  if (!(w > 0.0f) || !(r > 0.0f)) return l;
  const CMatVector3 d = l.position * (-1.0f / r);
  const float dLength = d.Length();
  CMatVector3 u = centre - p;
  u = u.LengthSquared() > 0.0f ? u.Normalized() * dLength : CMatVector3();
  // Even full influence moves the direction only 0.6 of the way. With d = (0, -1, 0) and u = (1,
  // 0, 0) this gives (0.6, -0.4, 0), the next line sets y back to -1, and rescaling yields about
  // (0.51, -0.86, 0).
  CMatVector3 bent = d + (u - d) * (c * kStencilBendWeight);
  bent.y = std::min(bent.y, d.y);
  const float bentLength = bent.Length();
  if (!(bentLength > 0.0f)) return l;
  bent *= dLength / bentLength;
  // The light goes back to its old distance from the origin, so only its direction has changed.
  l.position = bent * -r;
  return l;
}

void CScnStencilShadows::BuildCasterLights() {
  // The records are built aside because BendSun reads the original lights for every caster;
  // m_lights is replaced only after the loop.
  std::vector<CScnShadowLight> records;
  for (const CScnShadowCaster* cp : m_order) {
    const CScnShadowCaster& c = *cp;
    CScnShadowLight record;
    record.mask = c.mask ? 1 : 0;
    record.lightIndex = -1;
    record.light = BendSun(m_lights[0].light, c, m_lights);
    record.shadowLength = c.shadowLength;
    record.jobs.push_back(MakeJob(c));
    records.push_back(std::move(record));
  }
  m_lights = std::move(records);
}
