// A named physics material: contact behaviour (friction, restitution, anisotropy) and the game's own
// surface kind and surface flags that ray casts hand back. Shared by reference count.
#pragma once

#include <cstdint>
#include <string>

#include "code_shared/base/CMatVector3.h"

class CPskMaterial {
 public:
  // Drops one reference; the last one frees the material.
  virtual void Release() = 0;
  virtual ~CPskMaterial() = default;
  // Hands the contact values to the simulation.
  virtual void Apply() = 0;

  // second == -1 takes value for the second direction too. Both apply.
  void SetStaticFriction(float value, float second);
  void SetDynamicFriction(float value, float second);
  void SetRestitution(float value);
  // Stored only; takes effect at the next Apply.
  void SetAnisotropy(const CMatVector3& direction) { m_anisotropy = direction; }

  const std::string& GetName() const { return m_name; }
  float GetStaticFriction() const { return m_staticFriction; }
  float GetStaticFrictionV() const { return m_staticFrictionV; }
  float GetDynamicFriction() const { return m_dynamicFriction; }
  float GetDynamicFrictionV() const { return m_dynamicFrictionV; }
  float GetRestitution() const { return m_restitution; }
  const CMatVector3& GetAnisotropy() const { return m_anisotropy; }
  // The material's slot in the scene's table: what ray hits report as their material index.
  uint32_t GetMaterialIndex() const { return m_materialIndex; }

  // Plain values their writers set directly.
  int32_t m_userId = 0;         // the surface kind; the material id of ray-cast hits
  uint32_t m_surfaceFlags = 0;  // tested by filtered ray casts
  bool m_disableFriction = false;

 protected:
  explicit CPskMaterial(const std::string& name) : m_name(name) {}

  std::string m_name;
  float m_staticFriction = 0;
  float m_staticFrictionV = 0;
  float m_dynamicFriction = 0;
  float m_dynamicFrictionV = 0;
  float m_reserved = 10.0f;  // kept with the record; the physics layer does not read it
  float m_restitution = 0;
  CMatVector3 m_anisotropy;
  uint32_t m_materialIndex = 0;
};
