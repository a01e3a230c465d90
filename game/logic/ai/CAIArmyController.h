// The controller of every AI soldier of a level: their controls, brains and the sides' alert state.
#pragma once

#include <cstdint>
#include <string>

class CBaseRandom;

namespace Logic {
class CLevel;
}

namespace Logic::BK {

class CAIArmyController {
 public:
  CAIArmyController(CBaseRandom& random, const std::string& basePath)
      : m_random(random), m_basePath(basePath) {}

  void Clear() { ++clears; }
  void RegisterLevel(Logic::CLevel* level) { m_level = level; }
  void Update(float) { ++updates; }

  uint32_t clears = 0;
  uint32_t updates = 0;

 private:
  CBaseRandom& m_random;
  std::string m_basePath;
  Logic::CLevel* m_level = nullptr;
};

}  // namespace Logic::BK
