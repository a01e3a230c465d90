/*
 * Places a resource's mesh file in the scene, as render items, shadow casters and a target for
 * rays. Both constructors end in Init, which caches the sub-mesh count, and that count then drives
 * the loops that hand sub-meshes to the render list and the shadow map. A count of zero also
 * stands for a missing or oversized mesh file, so those loops use the file pointer without testing
 * it. The helpers in the namespace hold no state and take all they need as arguments.
 */
#include "engine/scene/CScnStaticMeshNode.h"

#include <algorithm>

#include "engine/display/CDspGeometryMesh.h"
#include "engine/display/CDspLayerRecordArray.h"
#include "engine/display/CDspMaterialOverrides.h"
#include "engine/display/CDspMeshFile.h"
#include "engine/display/CDspShadowMap.h"
#include "engine/display/CDspStaticMesh.h"
#include "engine/scene/CScnList.h"
#include "engine/scene/CScnResource.h"

namespace scn_mesh_node {

uint8_t SubMeshCount(const CDspMeshFile* file) {
  if (!file) return 0;
  const uint32_t n = file->GetSubMeshCount();
  // The limit is tested before the narrowing cast; otherwise 257 sub-meshes would wrap to a count
  // of 1.
  return n <= kScnMaxSubMeshes ? uint8_t(n) : 0;
}

CDspMaterial* MaterialOf(const CDspMeshFile& file, const CDspMaterialOverrides* set, uint32_t i) {
  return set ? set->Get(i) : file.GetSubMesh(i).drawingMaterial;
}

const CDspLayerRecord* ParametersOf(const CDspLayerRecordArray* array, uint32_t i) {
  const CDspLayerRecord* record = array ? array->Get(i) : nullptr;
  return record && record->keyA != -1 ? record : nullptr;
}

float ShadowLengthOf(const CMatBox& box) {
  // A box 10 high gives 38, since twice its height is only 20; a box 30 high gives 60.
  return std::max(2.0f * (box.max.y - box.min.y), kScnMinShadowLength);
}

CScnHit RaycastPositions(const CMatMatrix43& transform, const CMatRay& ray, const CDspGeometryMesh& mesh,
                         const CMatVector4* positions) {
  const CMatVector3* r = transform.rotation.row;
  // This is the squared length of the first row, taken to hold for all three, so the rows must be
  // perpendicular and equally long. Dividing a dot product by it undoes rotation and scale
  // together: with a row of (2, 0, 0) and an offset of 6 along x, 12 / 4 gives 3.
  const float scale = r[0].Dot(r[0]);
  // Written as a negated comparison so that a NaN scale is turned away along with zero.
  if (!(scale > 0.0f) || !positions) return {};
  const CMatVector3 o = ray.origin - transform.translation;
  CMatRay local;
  local.origin = CMatVector3(o.Dot(r[0]), o.Dot(r[1]), o.Dot(r[2])) * (1.0f / scale);
  // The direction is scaled like the origin and not normalised, so a given ray parameter names the
  // same point in both spaces.
  local.direction =
      CMatVector3(ray.direction.Dot(r[0]), ray.direction.Dot(r[1]), ray.direction.Dot(r[2])) * (1.0f / scale);
  CScnHit hit;
  if (!IntersectRayTriangles(mesh.GetTriangleCount(), &hit, local, positions, mesh.GetIndices().GetData(),
                             uint32_t(mesh.GetPositions().GetCount()), sizeof(CMatVector4)))
    return {};
  return hit;
}

bool SetParameters(CDspLayerRecordArray*& array, uint32_t count, uint32_t i, const CDspLayerRecord& record) {
  // The index is tested before the allocation, so a refused call leaves a null array null.
  if (i >= count) return false;
  if (!array) array = new CDspLayerRecordArray(count);
  array->Set(i, record);
  return true;
}

}  // namespace scn_mesh_node

CScnStaticMeshNode::CScnStaticMeshNode(CScnResource* resource) : m_resource(resource) { Init(); }

CScnStaticMeshNode::CScnStaticMeshNode(const CMatMatrix43& transform, CScnResource* resource)
    : CScnNode(transform), m_resource(resource) {
  Init();
}

void CScnStaticMeshNode::Init() {
  m_subMeshCount = scn_mesh_node::SubMeshCount(m_resource ? m_resource->GetMeshFile() : nullptr);
  m_overrides.subMeshCount = m_subMeshCount;
  m_flags |= kScnNodeDrawable;
  RefreshBounds();
  // The length is computed from m_localBox, so the bounds have to be refreshed first.
  m_shadowLength = scn_mesh_node::ShadowLengthOf(m_localBox);
}

CScnStaticMeshNode::~CScnStaticMeshNode() {
  // The node owns only these two; the resource and the dynamic data are left alone.
  delete m_materialSet;
  delete m_parameters;
}

CScnHit CScnStaticMeshNode::Raycast(const CMatRay& ray) {
  const CDspGeometryMesh* mesh = m_resource ? m_resource->GetGeometryMesh(0) : nullptr;
  // Only a missing geometry mesh falls back to the base test. A ray that misses the triangles gets
  // an empty hit.
  if (!mesh) return CScnNode::Raycast(ray);
  return scn_mesh_node::RaycastPositions(m_transform, ray, *mesh, mesh->GetPositions().GetData());
}

void CScnStaticMeshNode::UpdateBounds() {
  // Without a mesh file the local box keeps its previous value.
  if (m_resource && m_resource->GetMeshFile()) m_localBox = m_resource->GetMeshFile()->GetBox();
}

void CScnStaticMeshNode::AddToRenderList(CScnList& list, CDspContext*, CScnObjectRecord* record) {
  const CDspMeshFile* file = m_resource ? m_resource->GetMeshFile() : nullptr;
  for (uint32_t i = 0; i < m_subMeshCount; ++i) {
    const CScnItemData data{nullptr, 0, scn_mesh_node::ParametersOf(m_parameters, i)};
    list.AddRenderItem(scn_mesh_node::MaterialOf(*file, m_materialSet, i), record, file->GetSubMesh(i).mesh,
                       m_dynamicData, &data);
  }
}

void CScnStaticMeshNode::AddShadowCasters(CDspShadowMap& shadowMap) {
  const CDspMeshFile* file = m_resource ? m_resource->GetMeshFile() : nullptr;
  for (uint32_t i = 0; i < m_subMeshCount; ++i) {
    CDspShadowCaster caster;
    caster.world = m_transform;
    caster.mesh = file->GetSubMesh(i).mesh;
    caster.subMesh = int(i);
    caster.data = m_dynamicData;
    shadowMap.AddCaster(caster);
  }
}

CScnNode* CScnStaticMeshNode::Clone() {
  auto* node = new CScnStaticMeshNode(m_transform, m_resource);
  node->CopyFrom(*this);
  return node;
}

CDspMaterialOverrides* CScnStaticMeshNode::SetMaterialSet(CDspMaterialOverrides* set) {
  CDspMaterialOverrides* old = m_materialSet;
  m_materialSet = set;
  return old;
}

bool CScnStaticMeshNode::SetSubMeshParameters(uint32_t subMesh, const CDspLayerRecord& record) {
  const bool set = scn_mesh_node::SetParameters(m_parameters, m_subMeshCount, subMesh, record);
  // The array may have been created by the call above, so the pointer that GetMaterialOverrides
  // exposes is brought up to date every time.
  m_overrides.parameters = m_parameters;
  return set;
}
