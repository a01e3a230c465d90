/*
 * Draws, shadows and ray-tests a skinned mesh from one pose. The constructor binds a palette per
 * sub-mesh to the pose's matrices, evaluates the pose and refreshes the bounds. Drawing and shadow
 * casting then hand out pointers to those palettes and skip sub-meshes without a valid one, while
 * Raycast skins the positions on the processor into a buffer shared by the nodes.
 */
#include "engine/scene/CScnAnimatedMeshNode.h"

#include "engine/display/CDspGeometryMesh.h"
#include "engine/display/CDspLayerRecordArray.h"
#include "engine/display/CDspMaterialOverrides.h"
#include "engine/display/CDspMeshFile.h"
#include "engine/display/CDspShadowMap.h"
#include "engine/display/CDspStaticMesh.h"
#include "engine/scene/CAniRoutineSet.h"
#include "engine/scene/CAniSkeleton.h"
#include "engine/scene/CScnList.h"
#include "engine/scene/CScnResource.h"
#include "engine/scene/CScnSkinning.h"

namespace {

// A resource without a skeleton still gives its node a pose: one of no bones.
const CAniSkeleton& AnimatedNodeSkeleton(const CScnResource* resource) {
  // Static because the function returns a reference, which must outlive the call.
  static const CAniSkeleton kAnimatedNodeNoBones{std::vector<int32_t>{}};
  const CAniSkeleton* s = resource ? resource->GetSkeleton() : nullptr;
  return s && s->IsValid() ? *s : kAnimatedNodeNoBones;
}

// Skinned positions of the ray tests; shared by every animated node, grown and never shrunk. Main
// thread only.
CBaseAlignedArray<CMatVector4>& AnimatedNodeRayScratch() {
  static CBaseAlignedArray<CMatVector4> scratch;
  return scratch;
}

}  // namespace

void BindBonePalettes(CScnBonePalette* palettes, uint32_t count, const CScnResource* resource,
                      const CAniSkeletonPose& pose) {
  const CAniSkeleton& skeleton = pose.GetSkeleton();
  const uint32_t bones = skeleton.GetBoneCount();
  const CScnJointMap* joints = resource ? resource->GetJointMap() : nullptr;
  for (uint32_t i = 0; i < count; ++i) {
    CScnBonePalette& p = palettes[i];
    p.soft = skeleton.GetFlag();
    p.matrices = reinterpret_cast<const float*>(pose.m_palette.GetData());
    // The matrices and the flag are set by now, but valid keeps its old value, which is false for
    // the new palettes the constructor passes.
    if (!joints || i >= joints->GetListCount()) continue;
    const CScnJointMap::JointList& list = joints->GetList(i);
    bool inRange = true;
    // Joints index the pose's matrices, so one bad entry rejects the whole list: with 30 bones,
    // joint 29 passes and joint 30 does not.
    for (uint16_t joint : list) inRange = inRange && joint < bones;
    if (!inRange) continue;
    p.indices = list.GetData();
    p.count = uint32_t(list.GetCount());
    p.valid = true;
  }
}

CScnAnimatedMeshNode::CScnAnimatedMeshNode(CScnResource* resource, const CMatMatrix43& transform)
    : CScnNode(transform), m_resource(resource), m_pose(AnimatedNodeSkeleton(resource)) {
  const CDspMeshFile* file = m_resource ? m_resource->GetMeshFile() : nullptr;
  m_subMeshCount = scn_mesh_node::SubMeshCount(file);
  m_overrides.subMeshCount = m_subMeshCount;
  const uint32_t bones = m_pose.GetSkeleton().GetBoneCount();
  if (m_subMeshCount) m_palettes = new CScnBonePalette[m_subMeshCount];
  BindBonePalettes(m_palettes, m_subMeshCount, m_resource, m_pose);
  // Ray tests skin only what the pose can skin.
  const CDspGeometryMesh* mesh = m_resource ? m_resource->GetGeometryMesh(0) : nullptr;
  const CScnSkinInfo* skin = m_resource ? m_resource->GetSkinInfo() : nullptr;
  // The skin routine reads one skin record per position and indexes the pose's transforms by bone.
  // A single bone number out of range therefore turns skinning off for the whole mesh, and Raycast
  // then tests the unskinned positions.
  if (mesh && skin && bones && skin->GetVertices().GetCount() == mesh->GetPositions().GetCount()) {
    m_skinsRays = true;
    for (const CScnSkinVertex& v : skin->GetVertices())
      for (int32_t b : v.bones) m_skinsRays = m_skinsRays && b >= 0 && uint32_t(b) < bones;
  }
  m_flags |= kScnNodeDrawable;
  // The palette is built from the evaluated pose, and the shadow length is read from m_localBox,
  // so these four calls keep their order.
  m_pose.Evaluate();
  m_pose.BuildPalette();
  RefreshBounds();
  m_shadowLength = scn_mesh_node::ShadowLengthOf(m_localBox);
}

// The node owns its material set, parameters and palettes; the resource and the dynamic data are
// borrowed.
CScnAnimatedMeshNode::~CScnAnimatedMeshNode() {
  delete m_materialSet;
  delete m_parameters;
  delete[] m_palettes;
}

CScnHit CScnAnimatedMeshNode::Raycast(const CMatRay& ray) {
  const CDspGeometryMesh* mesh = m_resource ? m_resource->GetGeometryMesh(0) : nullptr;
  if (!mesh) return CScnNode::Raycast(ray);
  const CMatVector4* positions = mesh->GetPositions().GetData();
  if (m_skinsRays) {
    const uint32_t count = uint32_t(mesh->GetPositions().GetCount());
    CBaseAlignedArray<CMatVector4>& scratch = AnimatedNodeRayScratch();
    // The buffer may be longer than this mesh: after one of 500 positions, a mesh of 100
    // overwrites just the first 100, so count has to come from the mesh and not from the buffer.
    if (scratch.GetCount() < count) scratch.SetCount(count);
    CAniRoutineSet::Current().skin(&scratch[0].x, &positions[0].x, count,
                                   m_resource->GetSkinInfo()->GetVertices().GetData(),
                                   m_pose.m_skinTransforms.GetData());
    positions = scratch.GetData();
  }
  return scn_mesh_node::RaycastPositions(m_transform, ray, *mesh, positions);
}

// The box is the mesh file's and does not follow the pose. Without a file m_localBox stays as it
// was.
void CScnAnimatedMeshNode::UpdateBounds() {
  if (m_resource && m_resource->GetMeshFile()) m_localBox = m_resource->GetMeshFile()->GetBox();
}

void CScnAnimatedMeshNode::AddToRenderList(CScnList& list, CDspContext*, CScnObjectRecord* record) {
  const CDspMeshFile* file = m_resource ? m_resource->GetMeshFile() : nullptr;
  for (uint32_t i = 0; i < m_subMeshCount; ++i) {
    if (!m_palettes[i].valid) continue;
    m_palettes[i].matrices =
        reinterpret_cast<const float*>(m_pose.m_palette.GetData());  // the pose's arrays may have been remade
    const CScnItemData data{&m_palettes[i], 0, scn_mesh_node::ParametersOf(m_parameters, i)};
    list.AddRenderItem(scn_mesh_node::MaterialOf(*file, m_materialSet, i), record, file->GetSubMesh(i).mesh,
                       m_dynamicData, &data);
  }
}

void CScnAnimatedMeshNode::AddShadowCasters(CDspShadowMap& shadowMap) {
  const CDspMeshFile* file = m_resource ? m_resource->GetMeshFile() : nullptr;
  for (uint32_t i = 0; i < m_subMeshCount; ++i) {
    if (!m_palettes[i].valid) continue;
    CDspShadowCaster caster;
    caster.world = m_transform;
    caster.mesh = file->GetSubMesh(i).mesh;
    caster.subMesh = int(i);
    caster.data = m_dynamicData;
    caster.palette = &m_palettes[i];
    shadowMap.AddCaster(caster);
  }
}

// The copy makes its own pose and palettes from the resource. This node's current pose, material
// set, sub-mesh parameters and dynamic data are not carried over.
CScnNode* CScnAnimatedMeshNode::Clone() {
  auto* node = new CScnAnimatedMeshNode(m_resource, m_transform);
  node->UpdateWorldBox();
  node->OnTransformChanged();
  return node;
}

// Ownership moves both ways: the node deletes the new set in its destructor, and the caller takes
// over the returned one, which may be null.
CDspMaterialOverrides* CScnAnimatedMeshNode::SetMaterialSet(CDspMaterialOverrides* set) {
  CDspMaterialOverrides* old = m_materialSet;
  m_materialSet = set;
  return old;
}

bool CScnAnimatedMeshNode::SetSubMeshParameters(uint32_t subMesh, const CDspLayerRecord& record) {
  const bool set = scn_mesh_node::SetParameters(m_parameters, m_subMeshCount, subMesh, record);
  // m_overrides keeps its own copy of the pointer, so it is stored again in case the call above
  // has changed m_parameters.
  m_overrides.parameters = m_parameters;
  return set;
}
