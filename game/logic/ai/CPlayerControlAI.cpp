#include "game/logic/ai/CPlayerControlAI.h"

#include "game/logic/tactical/CPlayer.h"
#include "game/logic/tactical/CPlayerActionCallHelp.h"

namespace Logic::BK {

CPlayerControlAI::CPlayerControlAI(CCombat& level, CPlayer& player, CAIArmyController* controller)
    : CPlayerControl(player, level, 1), m_controller(controller), m_knowledge(player.GetSide(), player.GetId(), &level) {}

void CPlayerControlAI::Update(float dt, CCombat& level) {
  if (!m_player.IsActive()) return;
  CPlayerControl::Update(dt, level);
}

void CPlayerControlAI::ExecuteCommand(CPlayerCommand command) {
  if (command.type == CMD_CALL_HELP)
    m_player.SetAction(new CPlayerActionCallHelp(m_level, m_player, command.point0, command.first, m_controller));
  CPlayerControl::ExecuteCommand(command);
}

}  // namespace Logic::BK
