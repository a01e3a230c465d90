#include "game/logic/ai/CPlayerControlAI.h"

#include "game/logic/tactical/CPlayer.h"
#include "game/logic/tactical/CPlayerActionCallHelp.h"

namespace Logic::BK {

CPlayerControlAI::~CPlayerControlAI() = default;

CKnowledge& CPlayerControlAI::GetKnowledge() {
  if (!m_knowledge) m_knowledge = std::make_unique<CKnowledgeAI>(m_player.GetSide(), m_player.GetId(), &m_level);
  return *m_knowledge;
}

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
