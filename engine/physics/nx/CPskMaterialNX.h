// A physics material registered with the back end: its scene material and the reference count.
#pragma once

#include "engine/physics/CPskMaterial.h"
#include "platform/physx/NxPhysics.h"

class CPskMainNX;

class CPskMaterialNX : public CPskMaterial {
 public:
  // Made by its physics object, whose scene holds the scene material for as long as the material lives.
  CPskMaterialNX(CPskMainNX& main, const std::string& name, NxMaterial* material);

  void Release() override;
  ~CPskMaterialNX() override = default;
  // Restitution, static friction, dynamic friction, anisotropy direction, then the flags word.
  void Apply() override;

  uint16_t GetIndex() const { return m_index; }
  NxMaterial* GetNxMaterial() const { return m_material; }
  int GetReferenceCount() const { return m_references; }
  void AddReference() { ++m_references; }
  // Scene reset: keeps the description, forgets the scene material; then takes the new one.
  void SaveAndDetach();
  void Attach(NxMaterial* material);
  const NxMaterialDesc& GetSavedDesc() const { return m_saved; }

 private:
  CPskMainNX& m_main;
  uint16_t m_index = 0;
  NxMaterialDesc m_saved;
  NxMaterial* m_material = nullptr;
  int m_references = 1;
};
