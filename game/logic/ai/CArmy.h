// The army block of the rules root: the local controls of the player's soldiers, their squads, and the
// controller of the AI soldiers.
#pragma once

#include <cstdint>
#include <string>

#include "game/logic/ai/CAIArmyController.h"

namespace Logic::BK {

class CArmy {
 public:
  CArmy(CBaseRandom& random, const std::string& basePath) : m_controller(random, basePath) {}

  void ClearLocalControls() { ++localClears; }
  // Runs also while paused; the AI controller only while running.
  void Update(bool paused, float dt) {
    ++updates;
    m_paused = paused;
    if (!paused) m_controller.Update(dt);
  }
  void RebuildIndex() { ++rebuilds; }

  CAIArmyController& GetController() { return m_controller; }

  uint32_t localClears = 0;
  uint32_t updates = 0;
  uint32_t rebuilds = 0;

 private:
  CAIArmyController m_controller;
  bool m_paused = false;
};

}  // namespace Logic::BK
