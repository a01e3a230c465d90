// A small level for the behaviour builders: a navigation mesh from the navigation builder whose boxes also
// stand in the physics scene, AI soldiers with bodies, each with its own control and a brain whose reactions
// do nothing, so a test calls builders directly and reads the plans.
#pragma once

#include <memory>
#include <vector>

#include "game/logic/ai/CBrain.h"
#include "game/logic/ai/CPlayerControlAI.h"
#include "game/logic/tests/AiIdleBrain.h"
#include "game/logic/tests/ShootingScene.h"

namespace LogicTest {

class CMovementBlocksScene : public CShootingScene {
 public:
  explicit CMovementBlocksScene(const CNavBuild& build = TacticalFloor(),
                                const CNavBuildSettings& settings = CNavBuildSettings())
      : CShootingScene(build, settings) {}

  // An AI soldier of the side and brain type at (x, 0, z) with its control and brain.
  Logic::BK::CBrain& Brain(int32_t id, int32_t side, float x, float z, int32_t brainType = 2) {
    Logic::BK::CPlayer* p = Soldier(id, side, x, z);
    controls.push_back(std::make_unique<Logic::BK::CPlayerControlAI>(*level, *p, nullptr));
    Logic::BK::CBrainInfo info;
    info.control = controls.back().get();
    info.order.kind = brainType;
    brains.push_back(std::make_unique<CIdleBrain>(info));
    return *brains.back();
  }

  std::vector<std::unique_ptr<Logic::BK::CPlayerControlAI>> controls;
  std::vector<std::unique_ptr<Logic::BK::CBrain>> brains;
};

}  // namespace LogicTest
