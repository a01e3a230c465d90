#include "engine/display/CDspMaterialOverrides.h"

CDspMaterialOverrides::CDspMaterialOverrides(std::span<CDspMaterial* const> subMeshMaterials)
    : m_materials(subMeshMaterials.begin(), subMeshMaterials.end()) {}

void CDspMaterialOverrides::SetAll(CDspMaterial* material) {
  for (CDspMaterial*& entry : m_materials) entry = material;
}

void CDspMaterialOverrides::Set(uint32_t index, CDspMaterial* material) {
  if (index < m_materials.size()) m_materials[index] = material;
}
