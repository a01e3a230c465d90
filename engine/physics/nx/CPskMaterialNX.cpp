/*
 * Ties a game material to its scene material: the user data points back here, so a ray hit's
 * material index leads to the game's own object. Across a scene reset, SaveAndDetach must run
 * while the old scene still stands, then Attach takes the new scene's material and index.
 */
#include "engine/physics/nx/CPskMaterialNX.h"

#include "engine/physics/nx/CPskMainNX.h"

CPskMaterialNX::CPskMaterialNX(CPskMainNX& main, const std::string& name, NxMaterial* material)
    : CPskMaterial(name), m_main(main) {
  Attach(material);
}

void CPskMaterialNX::Attach(NxMaterial* material) {
  m_material = material;
  if (m_material) {
    m_material->userData = this;
    m_index = m_material->getMaterialIndex();
    m_materialIndex = m_index;
  }
}

void CPskMaterialNX::SaveAndDetach() {
  if (!m_material) return;
  m_material->saveToDesc(m_saved);
  m_material->userData = nullptr;
  if (m_main.GetScene()) m_main.GetScene()->releaseMaterial(*m_material);
  m_material = nullptr;
}

void CPskMaterialNX::Apply() {
  if (!m_material) return;
  m_material->setRestitution(m_restitution);
  m_material->setStaticFriction(m_staticFriction);
  m_material->setDynamicFriction(m_dynamicFriction);
  m_material->setDirOfAnisotropy(NxVec3{m_anisotropy.x, m_anisotropy.y, m_anisotropy.z});
  uint32_t flags = NX_MF_SPRING_CONTACT;
  if (m_disableFriction) flags |= NX_MF_DISABLE_FRICTION;
  if (m_anisotropy.Length() > 0.0f) flags |= NX_MF_ANISOTROPIC;
  m_material->setFlags(flags);
}

void CPskMaterialNX::Release() {
  // The registry is told before the delete, while the object it holds is still whole.
  if (--m_references > 0) return;
  m_main.ForgetMaterial(this);
  delete this;
}
