// The scene node of a resource without a skeleton: one render item per sub-mesh of its mesh file, with a
// material per sub-mesh the owner may swap and per-sub-mesh layer records, and ray tests against the
// resource's first geometry mesh. CScnAnimatedMeshNode is its skinned sibling.
#pragma once

#include <cstdint>

#include "code_shared/base/CMatVector4.h"
#include "engine/scene/CScnNode.h"

struct CDspLayerRecord;
class CDspLayerRecordArray;
class CDspMaterial;
class CDspMaterialOverrides;
class CDspMeshFile;
class CDspGeometryMesh;

// What the materials read of a mesh node's per-sub-mesh data: the sub-mesh count and the records (none
// until the first is set).
struct CScnSubMeshOverrides {
  uint32_t subMeshCount = 0;
  const CDspLayerRecordArray* parameters = nullptr;
};

// A mesh node handles at most this many sub-meshes; a mesh file with more gives a node that draws none.
inline constexpr uint32_t kScnMaxSubMeshes = 255;
inline constexpr float kScnMinShadowLength = 38.0f;

namespace scn_mesh_node {
// The mesh file's sub-mesh count, or 0 without a mesh file or beyond the node limit.
uint8_t SubMeshCount(const CDspMeshFile* file);
// Entry i of the set when there is one, else the sub-mesh's drawing material.
CDspMaterial* MaterialOf(const CDspMeshFile& file, const CDspMaterialOverrides* set, uint32_t i);
// Record i when the array holds it and it is in use (its first key is not -1); else null.
const CDspLayerRecord* ParametersOf(const CDspLayerRecordArray* array, uint32_t i);
// max(2 x the box's height, 38).
float ShadowLengthOf(const CMatBox& box);
// The ray in the space of the transform (uniform scale undone), tested against the triangles over
// positions of (x, y, z, w); the base answer without a hit.
CScnHit RaycastPositions(const CMatMatrix43& transform, const CMatRay& ray, const CDspGeometryMesh& mesh,
                         const CMatVector4* positions);
// Stores the record of sub-mesh i, making the array on the first call; false past the count.
bool SetParameters(CDspLayerRecordArray*& array, uint32_t count, uint32_t i, const CDspLayerRecord& record);
}  // namespace scn_mesh_node

class CScnStaticMeshNode : public CScnNode {
 public:
  explicit CScnStaticMeshNode(CScnResource* resource);
  CScnStaticMeshNode(const CMatMatrix43& transform, CScnResource* resource);
  ~CScnStaticMeshNode() override;

  CScnHit Raycast(const CMatRay& ray) override;
  const void* GetMaterialOverrides() override { return &m_overrides; }
  const void* GetMaterialOverrides2() override { return &m_overrides; }
  CScnResource* GetResource() override { return m_resource; }
  CDspMaterialDynamicData* GetDynamicMaterialData() override { return m_dynamicData; }
  void UpdateBounds() override;
  void AddToRenderList(CScnList& list, CDspContext* context, CScnObjectRecord* record) override;
  void AddShadowCasters(CDspShadowMap& shadowMap) override;
  // A new node on the same resource with this one's transform and flags.
  CScnNode* Clone() override;

  // The node takes the set (none allowed) and gives back the one it held, which the caller then owns.
  CDspMaterialOverrides* SetMaterialSet(CDspMaterialOverrides* set);
  CDspMaterialOverrides* GetMaterialSet() const { return m_materialSet; }
  // Not owned; handed to every render item.
  void SetDynamicMaterialData(CDspMaterialDynamicData* data) { m_dynamicData = data; }
  // False past the sub-mesh count.
  bool SetSubMeshParameters(uint32_t subMesh, const CDspLayerRecord& record);
  const CDspLayerRecordArray* GetSubMeshParameters() const { return m_parameters; }
  uint8_t GetSubMeshCount() const { return m_subMeshCount; }

 private:
  void Init();

  CDspMaterialDynamicData* m_dynamicData = nullptr;
  CScnResource* m_resource;
  CDspMaterialOverrides* m_materialSet = nullptr;
  uint8_t m_subMeshCount = 0;
  CDspLayerRecordArray* m_parameters = nullptr;
  CScnSubMeshOverrides m_overrides;
};
