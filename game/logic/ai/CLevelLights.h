// The lights of a tactical level as the illumination of perception reads them: sun, ambient level and
// the level's lights, indexed by position in a spatial grid.
#pragma once

#include <vector>

#include "code_shared/base/CMatVector3.h"
#include "game/logic/ai/CSpatialGrid.h"

namespace Logic::BK {

class CPlayer;

// 36 bytes: where a light stands, the unit axis it shines along, its full cone angle and soft edge
// (radians) and its range (world units).
struct CLevelLight {
  CMatVector3 position;
  CMatVector3 direction;
  float coneAngle = 0;
  float softness = 0;
  float range = 0;
};

class CLevelLights {
 public:
  explicit CLevelLights(Navigation::CNavMesh& mesh);

  // Empties the lights and their grid; sun and ambient values stay.
  void Clear();
  // A light outside the grid is kept in the list but never found through the grid.
  void AddLight(const CLevelLight& light);

  const std::vector<CLevelLight>& GetLights() const { return m_lights; }
  CSpatialGrid& GetGrid() { return m_grid; }

  CMatVector3 m_sunDirection;  // unit, from the sun into the scene
  float m_sunIntensity = 0;
  float m_ambient = 0;

 private:
  std::vector<CLevelLight> m_lights;
  CSpatialGrid m_grid;
};

// How lit the soldier stands: the ambient level, a quarter of the sun for each of four body points the sun
// reaches, or the brightest light within 200 that reaches a body part when that is brighter.
float ComputeIllumination(CLevelLights& lights, const CPlayer& player);

}  // namespace Logic::BK
