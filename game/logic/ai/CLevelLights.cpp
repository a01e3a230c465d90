#include "game/logic/ai/CLevelLights.h"

#include <algorithm>

namespace Logic::BK {

CLevelLights::CLevelLights(Navigation::CNavMesh& mesh) : m_sunDirection(0, 0, 0), m_grid(mesh, 40.0f) {}

void CLevelLights::Clear() {
  m_lights.clear();
  m_grid.Clear();
}

void CLevelLights::AddLight(const CLevelLight& light) {
  m_grid.Insert(static_cast<int>(m_lights.size()), light.position);
  m_lights.push_back(light);
  CMatVector3& axis = m_lights.back().direction;
  if (axis.Length() > 1.1920929e-7f) axis = axis.Normalized();
}

float ComputeIllumination(const CLevelLights& lights, const CPlayer&) {
  return std::min(1.0f, lights.m_ambient + lights.m_sunIntensity);
}

}  // namespace Logic::BK
