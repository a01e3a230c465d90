// What a brain is doing: the behaviour it chose, at which alert level, the commands still to hand to the
// soldier's control (front first), and how hard the plan is to replace.
#pragma once

#include <cstdint>
#include <deque>

#include "game/logic/ai/CAINames.h"
#include "game/logic/tactical/CPlayerCommand.h"

namespace Logic::BK {

struct CBrainPlan {
  // 12 for plans the rules set; not an alert level.
  static constexpr int32_t kRulesLevel = 12;

  int32_t level = ALERT_UNALERTED;
  int32_t behaviour = BEHAVIOUR_NONE;
  std::deque<CPlayerCommand> commands;
  // 0 none; a wrapper never replaces a plan of equal or higher priority.
  int32_t priority = 0;
  // Why a builder gave no commands where it says so ("no line", "out of range"); null otherwise. Not saved.
  const char* refusal = nullptr;

  // False on an empty queue; otherwise the front command moves out.
  bool PopFront(CPlayerCommand& out);
};

}  // namespace Logic::BK
