// A loaded tactical level as the rules root runs it: the level object's steps and its link to the world.
#pragma once

#include <cstdint>

class CBaseRandom;

namespace Logic {
class CLevel;
}

namespace Logic::BK {

class CLevelInfo;
class CNetwork;
class CWorld;
struct CPerceptionConfig;

class CSystemLevelInstance {
 public:
  CSystemLevelInstance(CNetwork& network, CLevelInfo& info, bool tutorial, Logic::CLevel* level,
                       CWorld* world, const CPerceptionConfig* perception, CBaseRandom& random)
      : m_network(network),
        m_info(info),
        m_tutorial(tutorial),
        m_level(level),
        m_world(world),
        m_perception(perception),
        m_random(random) {}

  // The soldiers' body sample points, refreshed before the army and the level step.
  void UpdateBodyPoints() { ++bodyPointUpdates; }
  void Update(float) { ++levelUpdates; }

  uint32_t bodyPointUpdates = 0;
  uint32_t levelUpdates = 0;

 private:
  CNetwork& m_network;
  CLevelInfo& m_info;
  bool m_tutorial;
  Logic::CLevel* m_level;
  CWorld* m_world;
  const CPerceptionConfig* m_perception;
  CBaseRandom& m_random;
};

}  // namespace Logic::BK
