/*
 * Keeps a list of borrowed material pointers, copied from a span or gathered from a mesh file's
 * sub-meshes; its length is set at construction, so later changes replace entries without adding
 * any, and no material is deleted here.
 */
#include "engine/display/CDspMaterialOverrides.h"

#include "engine/display/CDspMeshFile.h"

CDspMaterialOverrides::CDspMaterialOverrides(std::span<CDspMaterial* const> subMeshMaterials)
    : m_materials(subMeshMaterials.begin(), subMeshMaterials.end()) {}

void CDspMaterialOverrides::SetAll(CDspMaterial* material) {
  for (CDspMaterial*& entry : m_materials) entry = material;
}

void CDspMaterialOverrides::Set(uint32_t index, CDspMaterial* material) {
  if (index < m_materials.size()) m_materials[index] = material;
}

CDspMaterialOverrides::CDspMaterialOverrides(const CDspMeshFile& meshFile) {
  m_materials.reserve(meshFile.GetSubMeshCount());
  for (uint32_t i = 0; i < meshFile.GetSubMeshCount(); ++i)
    m_materials.push_back(meshFile.GetSubMesh(i).material);
}
