// One material per sub-mesh of an instance, starting from the sub-meshes' own materials.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

class CDspMaterial;
class CDspMeshFile;

class CDspMaterialOverrides {
 public:
  // One entry per sub-mesh, in order, each that sub-mesh's material.
  explicit CDspMaterialOverrides(std::span<CDspMaterial* const> subMeshMaterials);
  // One entry per sub-mesh of the mesh file, each that sub-mesh's material.
  explicit CDspMaterialOverrides(const CDspMeshFile& meshFile);

  void SetAll(CDspMaterial* material);
  // An index at or past the count changes nothing.
  void Set(uint32_t index, CDspMaterial* material);

  uint32_t GetCount() const { return uint32_t(m_materials.size()); }
  // The entry, or null past the count.
  CDspMaterial* Get(uint32_t index) const {
    return index < m_materials.size() ? m_materials[index] : nullptr;
  }

 private:
  std::vector<CDspMaterial*> m_materials;
};
