// A listener to what the AI soldiers of a level decide: alert changes with their cause, the plans their
// brains start and the calls for help with who answers. The army controller holds at most one; nothing in
// the rules depends on it, so a run with or without one plays alike.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Logic::BK {

class CPlayer;
struct CBrainPlan;
struct CSharedCommand;

class CAIDecisionLog {
 public:
  virtual ~CAIDecisionLog() = default;
  // from and to are alert levels 0..11; cause says what raised or lowered the level.
  virtual void OnAlertChanged(const CPlayer& soldier, int32_t from, int32_t to, const std::string& cause) = 0;
  virtual void OnPlanStarted(const CPlayer& soldier, const CBrainPlan& plan) = 0;
  // answering: the character ids of the soldiers who take the call up, best placed first; may be empty.
  virtual void OnHelpCalled(const CSharedCommand& call, const std::vector<int32_t>& answering) = 0;
  // A soldier in contact tried to attack and found nothing to fire at; why: "no line" or "out of range".
  virtual void OnAttackRefused(const CPlayer&, const char*) {}
};

}  // namespace Logic::BK
