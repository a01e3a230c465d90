// A level's place on the world map: the level's name and whether it is night. The conversions between
// level and map and the world-mesh areas come with the sector rules.
#pragma once

#include <string>

namespace Logic::BK {

class CLevelSector {
 public:
  CLevelSector(const std::string& levelName, bool night) : m_levelName(levelName), m_night(night) {}

  const std::string& GetLevelName() const { return m_levelName; }
  bool IsNight() const { return m_night; }

 private:
  std::string m_levelName;
  bool m_night;
};

}  // namespace Logic::BK
