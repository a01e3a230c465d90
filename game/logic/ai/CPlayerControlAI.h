// The control of a computer-led soldier: the base control with the AI's own knowledge, its brain, the
// reaction timer that decides when the brain thinks again, the sightings its order shares with it, the
// stepping aside for friendly soldiers in its way and its own handling of the call for help.
#pragma once

#include <cstdint>
#include <memory>

#include "game/logic/ai/CAIOrder.h"
#include "game/logic/ai/CBrainInfo.h"
#include "game/logic/tactical/CKnowledge.h"
#include "game/logic/tactical/CPlayerControl.h"

namespace Logic::BK {

class CAIArmyController;
class CAIDecisionLog;
class CBrain;

// Seconds left until the brain thinks, the interval running now and the one before it.
struct CReactionTimer {
  float remaining = 0.0f;
  float interval = 0.0f;
  float previous = 0.0f;
};

class CPlayerControlAI : public CPlayerControl {
 public:
  static constexpr int32_t kDoorActionType = 20;
  static constexpr float kHelpScoreTimer = 15.0f;

  CPlayerControlAI(CCombat& level, CPlayer& player, CAIArmyController* controller);
  ~CPlayerControlAI() override;

  void Update(float dt, CCombat& level) override;
  void ExecuteCommand(CPlayerCommand command) override;

  // A null brain is ignored; otherwise it replaces the old one and gets its first plan (armament or reload).
  void AttachBrain(std::unique_ptr<CBrain> brain);
  void DropBrain();
  // A rules plan: level 12, priority 5.
  void SetPlan(int32_t behaviour, const std::deque<CPlayerCommand>& commands);
  float GetHelpScore(const CSharedCommand& request);

  void InitReactionTimer();
  // True when the timer fired this step.
  bool TickReactionTimer(float step);
  const CReactionTimer& GetReactionTimer() const { return m_timer; }
  CReactionTimer& GetReactionTimer() { return m_timer; }

  CKnowledgeAI& GetKnowledge() { return m_knowledge; }
  const CKnowledgeAI& GetKnowledge() const { return m_knowledge; }
  CBrain* GetBrainPtr() const { return m_brain.get(); }
  // The brain's info, or the control's own while it has no brain.
  CBrainInfo& GetBrainInfo();
  const CBrainInfo& GetBrainInfo() const;
  // The info a brain is built from; it keeps pointing at this control.
  void SetBrainInfo(const CBrainInfo& info);
  // The order as last handed to brain set-up; the brain's copy may differ (an attacker with nothing to
  // attack defends, a defender without a post defends itself).
  const CAIOrder& GetOrder() const { return m_order; }
  void SetOrder(const CAIOrder& order) { m_order = order; }
  const CAIOrderTarget& GetRouteAssignment() const { return GetBrainInfo().target; }
  CAIArmyController* GetController() const { return m_controller; }
  // The controller's decision listener; null without a controller or listener.
  CAIDecisionLog* GetDecisionLog() const;
  bool IsAIDriven() const { return m_aiDriven != 0; }
  void SetAIDriven(bool on) { m_aiDriven = on ? 1 : 0; }

 private:
  void UpdateSharedSightings(float step);
  void UpdateEvasion(CCombat& level);
  float NextReactionInterval(bool first);

  CAIArmyController* m_controller;
  CKnowledgeAI m_knowledge;
  std::unique_ptr<CBrain> m_brain;
  CBrainInfo m_info;
  CAIOrder m_order;
  CReactionTimer m_timer;
  uint8_t m_aiDriven = 0;
};

}  // namespace Logic::BK
