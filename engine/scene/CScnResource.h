// One model loaded from a scene resource file (".crf"): its mesh file, joint map, skeleton, skin info and
// up to eight geometry meshes (collision and occlusion shapes among them), each chosen from the chunk
// file by name and, for the mesh file and joint map, by quality level. The shadow copies the stencil
// shadows need are built on first use. A file or chunk that does not read leaves its parts empty.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class CAniSkeleton;
class CDspGeometryMesh;
class CDspMeshFile;
class CScnChunkTable;
class CScnJointMap;
class CScnSkinInfo;

class CScnResource {
 public:
  static constexpr uint32_t kMaxGeometryMeshes = 8;
  static constexpr int kDefaultQuality = 2;

  // Loads the file at once; quality 0 stands for the default.
  CScnResource(const std::string& path, int quality);
  ~CScnResource();
  CScnResource(const CScnResource&) = delete;
  CScnResource& operator=(const CScnResource&) = delete;

  // Reads the file through the file system, then its chunks.
  void Load(const std::string& path);
  // The chunks of a whole file in memory.
  void Load(const uint8_t* data, size_t size);
  void LoadChunks(const CScnChunkTable& table);

  // The processor-side copy of the shadow mesh, built on first use; null without a shadow mesh or when
  // the shadow mesh gives no copy.
  CDspGeometryMesh* GetShadowMeshes();
  // False without a shadow mesh; else the copy and the per-vertex skinning of the shadow mesh, built on
  // first use.
  bool GetShadowSkinData(CDspGeometryMesh** geometry, CScnSkinInfo** skin);

  const std::string& GetName() const { return m_name; }
  int GetQuality() const { return m_quality; }
  CScnJointMap* GetJointMap() const { return m_jointMap; }
  CDspMeshFile* GetMeshFile() const { return m_meshFile; }
  CAniSkeleton* GetSkeleton() const { return m_skeleton; }
  CScnSkinInfo* GetSkinInfo() const { return m_skinInfo; }
  uint8_t GetGeometryCount() const { return m_geometryCount; }
  CDspGeometryMesh* GetGeometryMesh(uint32_t slot) const {
    return slot < kMaxGeometryMeshes ? m_geometry[slot] : nullptr;
  }
  uint8_t GetCollisionIndex() const { return m_collisionIndex; }
  uint8_t GetOcclusionIndex() const { return m_occlusionIndex; }

 private:
  void Release();
  bool AcceptsQuality(uint32_t level) const;

  std::string m_name;
  int m_quality = 0;
  CScnJointMap* m_jointMap = nullptr;
  CDspMeshFile* m_meshFile = nullptr;
  CDspGeometryMesh* m_geometry[kMaxGeometryMeshes] = {};
  CDspGeometryMesh* m_geometryExtras[kMaxGeometryMeshes] = {};
  uint8_t m_geometryCount = 0;
  uint8_t m_collisionIndex = 0;
  uint8_t m_occlusionIndex = 0;
  CScnSkinInfo* m_skinInfo = nullptr;
  CAniSkeleton* m_skeleton = nullptr;
  CScnSkinInfo* m_shadowSkin = nullptr;
  CDspGeometryMesh* m_shadowGeometry = nullptr;
};
