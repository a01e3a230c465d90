// The scene node of a resource with a skeleton: it owns a pose of the skeleton and skins its sub-meshes on
// the graphics card, each through its bone palette (the sub-mesh's joint list over the pose's matrix
// palette). Ray tests run on the first geometry mesh skinned on the processor with the pose.
#pragma once

#include <cstdint>

#include "engine/display/CDspContext.h"
#include "engine/scene/CAniSkeletonPose.h"
#include "engine/scene/CScnStaticMeshNode.h"

// The palette of one sub-mesh: its joint list, the joint count, the pose's 3 x 4 palette (indexed by
// skeleton bone) and the skeleton's soft-skinning flag. A sub-mesh the joint map gives no list, or whose
// list names a joint past the skeleton, has no valid palette and is not drawn.
struct CScnBonePalette : CDspSkinningPalette {
  bool valid = false;
};

// Sets the palettes of a resource's first count sub-meshes over a pose of its skeleton: each takes the
// pose's matrices and the skeleton's flag, and its joint list where the joint map gives one within the
// skeleton. The resource may be null (no lists).
void BindBonePalettes(CScnBonePalette* palettes, uint32_t count, const CScnResource* resource,
                      const CAniSkeletonPose& pose);

class CScnAnimatedMeshNode : public CScnNode {
 public:
  CScnAnimatedMeshNode(CScnResource* resource, const CMatMatrix43& transform);
  ~CScnAnimatedMeshNode() override;

  CScnHit Raycast(const CMatRay& ray) override;
  const void* GetMaterialOverrides() override { return &m_overrides; }
  const void* GetMaterialOverrides2() override { return &m_overrides; }
  CScnResource* GetResource() override { return m_resource; }
  CAniSkeletonPose* GetSkeletonPose() override { return &m_pose; }
  CDspMaterialDynamicData* GetDynamicMaterialData() override { return m_dynamicData; }
  void UpdateBounds() override;
  void AddToRenderList(CScnList& list, CDspContext* context, CScnObjectRecord* record) override;
  void AddShadowCasters(CDspShadowMap& shadowMap) override;
  // A new node on the same resource with this one's transform; its flags start from the defaults.
  CScnNode* Clone() override;

  CDspMaterialOverrides* SetMaterialSet(CDspMaterialOverrides* set);
  CDspMaterialOverrides* GetMaterialSet() const { return m_materialSet; }
  void SetDynamicMaterialData(CDspMaterialDynamicData* data) { m_dynamicData = data; }
  bool SetSubMeshParameters(uint32_t subMesh, const CDspLayerRecord& record);
  const CDspLayerRecordArray* GetSubMeshParameters() const { return m_parameters; }
  uint8_t GetSubMeshCount() const { return m_subMeshCount; }
  const CScnBonePalette& GetBonePalette(uint32_t subMesh) const { return m_palettes[subMesh]; }
  CAniSkeletonPose& GetPose() { return m_pose; }
  // Whether ray tests skin geometry mesh 0: its skin info has one record per position and names bones of
  // the pose only.
  bool SkinsRayTests() const { return m_skinsRays; }

 private:
  CScnResource* m_resource;
  CAniSkeletonPose m_pose;
  CDspMaterialDynamicData* m_dynamicData = nullptr;
  CScnBonePalette* m_palettes = nullptr;
  CDspMaterialOverrides* m_materialSet = nullptr;
  uint8_t m_subMeshCount = 0;
  bool m_skinsRays = false;
  CDspLayerRecordArray* m_parameters = nullptr;
  CScnSubMeshOverrides m_overrides;
};
