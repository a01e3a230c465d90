// The game's own visual system: the plain one with its savegame byte and the preparation of the level's
// building groups.
#pragma once

#include "game/visual/CSystem.h"

class CBaseStreamIn;
class CBaseStreamOut;

namespace Visual::BK {

class CSystem : public Visual::CSystem {
 public:
  // Collision thickness and group of the groups whose names begin with "building".
  static constexpr float kBuildingThickness = 6.15f;
  static constexpr uint16_t kBuildingCollisionGroup = 8;

  CSystem(const std::string& basePath, bool keepAll, CPskMain* physics);
  ~CSystem() override;

  // One byte, read and not checked.
  void LoadState(CBaseStreamIn& in);
  // One byte, 1.
  void SaveState(CBaseStreamOut& out);
  // When an automatic pause ends; nothing to do.
  void ResumeHook() {}
  // The current level's groups named "building..." (any letter case): their patches get a solid base
  // kBuildingThickness deep, then their patches and their entities' physics collision group 8.
  void PrepareBuildingGroups();

  // How many savegames wrote and read the byte.
  uint32_t saves = 0;
  uint32_t loads = 0;
};

}  // namespace Visual::BK
