#include "game/logic/ai/CPlayerControlAI.h"

#include "game/logic/tactical/CPlayer.h"
#include "game/logic/tactical/CPlayerActionCallHelp.h"

namespace Logic::BK {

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
