// The control of a computer-led soldier: the base control with the AI's own handling of the call for
// help. Its knowledge and brain come with the AI rules.
#pragma once

#include "game/logic/tactical/CPlayerControl.h"

namespace Logic::BK {

class CAIArmyController;

class CPlayerControlAI : public CPlayerControl {
 public:
  CPlayerControlAI(CCombat& level, CPlayer& player, CAIArmyController* controller)
      : CPlayerControl(player, level, 1), m_controller(controller) {}

  void Update(float dt, CCombat& level) override;
  void ExecuteCommand(CPlayerCommand command) override;

 private:
  CAIArmyController* m_controller;
};

}  // namespace Logic::BK
