// The control of a computer-led soldier: the base control with the AI's own handling of the call for
// help, and the order and route assignment its brain is built from. The brain itself comes with the AI
// rules.
#pragma once

#include "game/logic/ai/CAIOrder.h"
#include "game/logic/ai/CBrainInfo.h"
#include "game/logic/tactical/CKnowledge.h"
#include "game/logic/tactical/CPlayerControl.h"

namespace Logic::BK {

class CAIArmyController;

class CPlayerControlAI : public CPlayerControl {
 public:
  CPlayerControlAI(CCombat& level, CPlayer& player, CAIArmyController* controller);

  void Update(float dt, CCombat& level) override;
  void ExecuteCommand(CPlayerCommand command) override;

  CKnowledgeAI& GetKnowledge() { return m_knowledge; }
  const CAIOrder& GetOrder() const { return m_order; }
  const CAIOrderTarget& GetRouteAssignment() const { return m_route; }
  void SetBrainData(const CAIOrder& order, const CAIOrderTarget& route) {
    m_order = order;
    m_route = route;
  }
  CBrainInfo& GetBrain() { return m_brain; }

 private:
  CAIArmyController* m_controller;
  CAIOrder m_order;
  CAIOrderTarget m_route;
  CKnowledgeAI m_knowledge;
  CBrainInfo m_brain;
};

}  // namespace Logic::BK
