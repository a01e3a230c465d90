// The results of the physics ray casts and the filter a caller may pass to skip bodies.
#pragma once

#include <cstdint>

#include "code_shared/base/CMatVector3.h"

class CPskActor;

struct CPskRaycastHit {
  explicit CPskRaycastHit(bool hit = false) : m_hit(hit) {}

  CMatVector3 m_position;
  CMatVector3 m_normal;
  float m_distance = 0;               // meaningful only when m_hit is set
  int32_t m_materialId = 0;           // user id of the surface's material; 0 when it has none
  int32_t m_materialIndex = -1;       // index of the surface's material (CPskMaterial::GetMaterialIndex)
  uint16_t m_shapeGroup = 0;          // meaningful only when m_hit is set
  CPskActor* m_userObject = nullptr;  // null for bodies without an actor (infinite planes)
  bool m_hit = false;
};

struct CPskSurfaceHit {
  explicit CPskSurfaceHit(bool hit = false) : m_hit(hit) {}

  float m_distance = 0;
  CMatVector3 m_normal;
  int32_t m_materialId = 0;  // user id of the surface's material, its surface kind; 0 when it has none
  uint16_t m_shapeGroup = 0;
  bool m_hit = false;
};

class CPskRayFilter {
 public:
  // False rejects a hit on a body of that collision group and user id.
  virtual bool Accept(uint16_t group, int32_t userId) = 0;
  virtual ~CPskRayFilter() = default;
};
