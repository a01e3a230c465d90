// The route and patrol paths of a level, grouped by the locations of its sector. The groups, their
// areas and the path assignment come with the path rules; the level only ticks it.
#pragma once

class CBaseRandom;

namespace Navigation {
class CNavMesh;
}

namespace Logic::BK {

class CCombat;

class CPathManager {
 public:
  CPathManager(CBaseRandom* random, void* worldLink, Navigation::CNavMesh* mesh)
      : m_random(random), m_worldLink(worldLink), m_mesh(mesh) {}

  void Tick(float, CCombat&) {}

 private:
  CBaseRandom* m_random;
  void* m_worldLink;
  Navigation::CNavMesh* m_mesh;
};

}  // namespace Logic::BK
