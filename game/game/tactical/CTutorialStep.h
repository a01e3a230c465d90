// One step of the tutorial: its conditions, the doors it opens and closes when it begins, and whether a
// failure goes back to the step before it.
#pragma once

#include <cstdint>
#include <vector>

#include "code_shared/base/CBaseSmallObject.h"
#include "game/game/tactical/CTutorialCondition.h"

namespace Game::BK {

enum ETutorialAction : int32_t { TUTORIAL_OPEN_DOOR = 0, TUTORIAL_CLOSE_DOOR = 1 };

struct CTutorialAction : public CBaseSmallValueObject {
  int32_t kind;
  int32_t doorLinkId;
};

class CTutorialStep : public CBaseSmallObject {
 public:
  CTutorialStep() = default;
  ~CTutorialStep() override;
  CTutorialStep(const CTutorialStep&) = delete;
  CTutorialStep& operator=(const CTutorialStep&) = delete;

  // The step owns the condition.
  void AddCondition(CTutorialCondition* condition) { conditions.push_back(condition); }
  void AddAction(int32_t kind, int32_t doorLinkId);
  // Every condition's begin, then the actions, in order.
  void Begin(CTutorialContext& context);
  // Every condition gains the seconds and is checked, also after one has failed; the smallest result, or
  // met when the step has none.
  int32_t Update(float seconds, CTutorialContext& context);
  void CollectMarkers(CTutorialContext& context, std::vector<Navigation::CNavPoint>& out);

  int32_t fallBack = 0;
  std::vector<CTutorialCondition*> conditions;
  std::vector<CTutorialAction*> actions;
};

}  // namespace Game::BK
