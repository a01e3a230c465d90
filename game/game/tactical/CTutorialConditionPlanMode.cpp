/*
 * Checks the steps of a planning lesson by reading the pause state and the command queues that the
 * army keeps for each soldier. Evaluate picks the case by number, and for the plan cases first
 * confirms that the named objects exist, so a level without them gives missing and not a failed
 * plan. CheckPlan then compares a queue with the expected route and target, while
 * PlanCommandLinked follows a soldier's link to the queued command. The markers use the same area
 * and vehicle names as the plan tests.
 */
#include "game/game/tactical/CTutorialConditionPlanMode.h"

#include "game/game/tactical/CTutorialGame.h"
#include "game/game/tactical/CTutorialScript.h"
#include "game/logic/ai/CArmy.h"
#include "game/logic/level/CObject.h"
#include "game/logic/tactical/CCombat.h"
#include "game/logic/tactical/CPlayer.h"
#include "game/logic/tactical/CPlayerCommand.h"
#include "game/logic/tactical/CPlayerControl.h"
#include "game/logic/tactical/CVehicle.h"

namespace Game::BK {

namespace {

// Goes from the soldier's id to the linked command's id in the army's links, then finds that
// command in the soldier's own queue. A link alone is not enough: the command must still be queued
// and be an attack on a position.
bool PlanCommandLinked(CTutorialContext& context, const std::string& merc) {
  Logic::BK::CArmy* army = context.game.GetArmy();
  Logic::BK::CPlayer* soldier = context.combat.GetPlayerByName(merc);
  if (army == nullptr || soldier == nullptr) return false;
  const int32_t linked = army->GetLinks().GetLinkedCommand(soldier->GetId());
  Logic::BK::CPlayerControlLocal* control = army->FindLocalControl(soldier->GetId());
  // Minus one means that the soldier has no linked command.
  if (linked == -1 || control == nullptr) return false;
  const Logic::BK::CPlayerCommand* command = control->FindQueuedCommand(linked);
  return command != nullptr && command->type == Logic::BK::CMD_ATTACK_POSITION;
}

// False when the level lacks the soldier, the area or the vehicle a plan test names.
bool HasPlanObjects(CTutorialContext& context, const char* merc, const char* area, const char* vehicle) {
  // A null area or vehicle name skips that lookup, which lets test 3 ask for the soldier alone.
  return context.combat.GetPlayerByName(merc) != nullptr &&
         (area == nullptr || context.script.FindArea(area)) &&
         (vehicle == nullptr || context.script.GetIndex().FindVehicle(vehicle));
}

}  // namespace

bool CTutorialConditionPlanMode::CheckPlan(CTutorialContext& context, const std::string& merc,
                                           const std::string& area, const std::string& vehicle) {
  Logic::BK::CPlayer* soldier = context.combat.GetPlayerByName(merc);
  Logic::BK::CArmy* army = context.game.GetArmy();
  // Evaluate has already looked up the soldier, but this method is public and can be called
  // without that check; the army is checked only here.
  if (soldier == nullptr || army == nullptr) return false;
  const Logic::BK::CPlayerControlLocal* control = army->FindLocalControlConst(soldier->GetId());
  if (control == nullptr) return false;
  const auto& queue = control->GetQueue();
  // The size test comes first, so front and back are read only on a queue of two commands. An
  // extra command, or the two in reverse order, fails the plan.
  if (queue.size() != 2 || queue.front().type != Logic::BK::CMD_GOTO ||
      queue.back().type != Logic::BK::CMD_ATTACK_POSITION)
    return false;
  const Logic::CObject* place = context.script.FindArea(area);
  Logic::BK::CVehicle* target = context.script.GetIndex().FindVehicle(vehicle);
  if (place == nullptr || target == nullptr) return false;
  // The goto ignores height: a point 6 off on x and 7 off on z is about 9.2 away and passes, while
  // 8 and 6 give exactly 10 and fail. The attack point is measured in all three dimensions.
  return HorizontalDistance(queue.front().point0, GetAreaPoint(*place)) < 10.0f &&
         CMatVector3::Distance(queue.back().point0, target->GetPosition()) < 1.0f;
}

void CTutorialConditionPlanMode::CollectMarkers(CTutorialContext& context,
                                                std::vector<Navigation::CNavPoint>& out) {
  const char* area = test == 1 ? "backyard_shoot_a" : test == 2 ? "backyard_shoot_d" : nullptr;
  const char* vehicle = test == 1 ? "targetdummy_shoot_a" : test == 2 ? "targetdummy_shoot_d" : nullptr;
  // Both names are set by the same test numbers, so this check covers the vehicle name too. Tests
  // without a place to go show no marker.
  if (area == nullptr) return;
  if (const Logic::CObject* place = context.script.FindArea(area))
    out.push_back(MakeMarkerPoint(GetAreaPoint(*place)));
  // Looked up apart from the area, so one marker still appears when the other object is absent.
  if (Logic::BK::CVehicle* target = context.script.GetIndex().FindVehicle(vehicle))
    out.push_back(MakeMarkerPoint(target->GetPosition()));
}

int32_t CTutorialConditionPlanMode::Evaluate(CTutorialContext& context) {
  switch (test) {
    case 0:
      return context.game.IsPlayerPaused() ? TUTORIAL_MET : TUTORIAL_NOT_YET;
    case 1:
      if (!HasPlanObjects(context, "Mazzor", "backyard_shoot_a", "targetdummy_shoot_a")) return kMissing;
      return CheckPlan(context, "Mazzor", "backyard_shoot_a", "targetdummy_shoot_a") ? TUTORIAL_MET
                                                                                     : TUTORIAL_NOT_YET;
    case 2:
      if (!HasPlanObjects(context, "Belgrin", "backyard_shoot_d", "targetdummy_shoot_d")) return kMissing;
      return CheckPlan(context, "Belgrin", "backyard_shoot_d", "targetdummy_shoot_d") ? TUTORIAL_MET
                                                                                      : TUTORIAL_NOT_YET;
    case 3:
      // Both soldiers must exist before either link is judged; otherwise the result is missing.
      if (!HasPlanObjects(context, "Mazzor", nullptr, nullptr) ||
          !HasPlanObjects(context, "Belgrin", nullptr, nullptr))
        return kMissing;
      return PlanCommandLinked(context, "Mazzor") && PlanCommandLinked(context, "Belgrin") ? TUTORIAL_MET
                                                                                           : TUTORIAL_NOT_YET;
    case 4:
      // Mirror of test 0: met as soon as the player's pause is off, even if it was never on.
      return context.game.IsPlayerPaused() ? TUTORIAL_NOT_YET : TUTORIAL_MET;
    default:
      // An unknown test number fails here, so in wait mode Check reports failed instead of waiting
      // on.
      return TUTORIAL_FAILED;
  }
}

}  // namespace Game::BK
