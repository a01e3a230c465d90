// The "meshfile" chunk of a scene resource: one static mesh and one material per sub-mesh, the model's
// bounds, an optional shadow mesh with its silhouette edges and triangle data, and named material groups.
// Counts are checked against the chunk; a chunk that does not read whole leaves the file invalid, and the
// scene resource then keeps no mesh file.
#pragma once

#include <cstdint>

#include "code_shared/base/CBaseAlignedArray.h"
#include "code_shared/base/CMatBox.h"
#include "code_shared/base/CMatSphere.h"

class CBaseStreamIn;
class CDspMaterial;
class CDspShadowEdgeList;
class CDspShadowTriangles;
class CDspStaticMesh;

struct CDspSubMesh {
  CDspStaticMesh* mesh = nullptr;           // owned
  CDspMaterial* material = nullptr;         // owned
  CDspMaterial* drawingMaterial = nullptr;  // what mesh nodes draw with; not owned
  uint32_t groupValue = 0;                  // the index, or the stored value from version 4
};

// A named run of sub-meshes, 98 bytes as stored.
struct CDspMaterialGroup {
  uint8_t firstSubMesh = 0;
  uint8_t subMeshCount = 0;
  char name[96] = {};
};
static_assert(sizeof(CDspMaterialGroup) == 98);

class CDspMeshFile {
 public:
  static constexpr uint32_t kMaxMaterialGroups = 50;
  static constexpr uint32_t kShadowMeshFlag = 0x8000;

  explicit CDspMeshFile(CBaseStreamIn& in);
  virtual ~CDspMeshFile();
  CDspMeshFile(const CDspMeshFile&) = delete;
  CDspMeshFile& operator=(const CDspMeshFile&) = delete;

  // False, with the stream marked failed, when the chunk did not read whole.
  bool Read(CBaseStreamIn& in);
  bool IsValid() const { return m_valid; }

  uint32_t GetSubMeshCount() const { return uint32_t(m_subMeshes.GetCount()); }
  const CDspSubMesh& GetSubMesh(uint32_t i) const { return m_subMeshes[i]; }
  CDspSubMesh& GetSubMesh(uint32_t i) { return m_subMeshes[i]; }
  const CMatBox& GetBox() const { return m_box; }
  const CMatSphere& GetSphere() const { return m_sphere; }
  CDspStaticMesh* GetShadowMesh() const { return m_shadowMesh; }
  const CDspShadowEdgeList* GetShadowEdges() const { return m_shadowEdges; }
  const CDspShadowTriangles* GetShadowTriangles() const { return m_shadowTriangles; }
  uint32_t GetMaterialGroupCount() const { return m_groupCount; }
  const CDspMaterialGroup& GetMaterialGroup(uint32_t i) const { return m_groups[i]; }
  // The version the chunk was read as: head bits 0-14, or 0 for an old file.
  uint32_t GetVersion() const { return m_version; }

 private:
  void Release();
  bool ReadShadowPart(CBaseStreamIn& in);
  bool ReadGroups(CBaseStreamIn& in);

  CBaseAlignedArray<CDspSubMesh> m_subMeshes;
  CMatBox m_box;
  CMatSphere m_sphere;
  CDspStaticMesh* m_shadowMesh = nullptr;
  CDspShadowEdgeList* m_shadowEdges = nullptr;
  CDspShadowTriangles* m_shadowTriangles = nullptr;
  CDspMaterialGroup* m_groups = nullptr;
  uint32_t m_groupCount = 0;
  uint32_t m_version = 0;
  bool m_valid = false;
};
