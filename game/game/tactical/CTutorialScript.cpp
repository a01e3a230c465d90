/*
 * Builds a fixed sequence of tutorial steps and runs it as a state machine. The constructor first
 * resolves doors, vehicles and areas, then creates the steps, whose conditions receive the
 * pointers found at that moment. Each Update applies the one-time level changes if still due,
 * waits out the delay, evaluates the current step and moves forward, back or nowhere. Beginning a
 * step also runs its door actions, which reach back into this script through the context. The
 * script owns its steps, but not the combat, the level objects or the game.
 */
#include "game/game/tactical/CTutorialScript.h"

#include "game/game/tactical/CAudioEvents.h"
#include "game/game/tactical/CTutorialConditionCamera.h"
#include "game/game/tactical/CTutorialConditionCombatItemAllGone.h"
#include "game/game/tactical/CTutorialConditionCombatItemInBox.h"
#include "game/game/tactical/CTutorialConditionCombatItemStatus.h"
#include "game/game/tactical/CTutorialConditionMercDamageVehicle.h"
#include "game/game/tactical/CTutorialConditionMercInBox.h"
#include "game/game/tactical/CTutorialConditionMercInventory.h"
#include "game/game/tactical/CTutorialConditionMercStance.h"
#include "game/game/tactical/CTutorialConditionMercStatus.h"
#include "game/game/tactical/CTutorialConditionPlanMode.h"
#include "game/game/tactical/CTutorialConditionSelectPlayer.h"
#include "game/game/tactical/CTutorialConditionTargetContext.h"
#include "game/game/tactical/CTutorialGame.h"
#include "game/logic/ai/CArmy.h"
#include "game/logic/level/CObject.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/tactical/CCombat.h"
#include "game/logic/tactical/CCombatItemContainer.h"
#include "game/logic/tactical/CCombatItemDoor.h"
#include "game/logic/tactical/CKnowledge.h"
#include "game/logic/tactical/CPlayer.h"
#include "game/logic/tactical/CPlayerControl.h"

namespace Game::BK {
namespace {

constexpr int kTutorialMouseActionThrow2 = 7;
// Item id that HalveContainerItems weakens and that steps 53 to 56 later ask for.
constexpr int16_t kTutorialHalvedItem = 14;
// Which soldiers a condition looks at: kMercOne goes with a name, while kMercAny and kMercAll are
// passed an empty one.
constexpr int kMercOne = 0;
constexpr int kMercAny = 1;
constexpr int kMercAll = 2;
constexpr int32_t kDoorOpen = 1;
constexpr int32_t kDoorClosed = 2;

// Sound events of opening and closing by door kind (hinged, lifting, sliding).
constexpr int kDoorOpenEvents[3] = {3, 2, 0};
constexpr int kDoorCloseEvents[3] = {7, 6, 1};

}  // namespace

// The initialiser list fills m_index and m_areas, and the loop allocates the steps, before
// BuildSteps runs, because it looks things up in the first two and dereferences the steps by
// index.
CTutorialScript::CTutorialScript(Logic::BK::CCombat& combat, const Logic::CLevel* level)
    : m_combat(combat), m_index(combat, level), m_areas(BuildAreaMap(level)) {
  for (CTutorialStep*& step : m_steps) step = new CTutorialStep;
  HalveContainerItems();
  BuildSteps();
}

CTutorialScript::~CTutorialScript() {
  for (int i = kStepCount - 1; i >= 0; --i) delete m_steps[size_t(i)];
}

const Logic::CObject* CTutorialScript::FindArea(const std::string& name) const {
  auto it = m_areas.find(name);
  return it == m_areas.end() ? nullptr : it->second;
}

void CTutorialScript::HalveContainerItems() {
  // The last steps ask for this item in full condition again.
  std::vector<Logic::BK::CCombatItem*> containers;
  m_combat.GetCombatItems(containers, Logic::BK::ITEMKIND_CONTAINER);
  for (Logic::BK::CCombatItem* item : containers) {
    // Only the first container with this layout name is changed: the return after the slot loop
    // ends the search.
    if (item == nullptr || item->GetLayout() == nullptr || item->GetLayout()->m_name != "02") continue;
    Logic::BK::CContainer& container = static_cast<Logic::BK::CCombatItemContainer*>(item)->GetContainer();
    // Iterating over a copy keeps the loop valid while SetSlot changes the container itself.
    const std::map<int32_t, Logic::BK::CItemStack> slots = container.GetSlots();
    for (auto [key, stack] : slots) {
      if (stack.id != kTutorialHalvedItem) continue;
      // Integer division drops the remainder, so a condition of 75 becomes 37.
      stack.condition = int16_t(stack.condition / 2);
      container.SetSlot(key, stack);
    }
    return;
  }
}

// The step indices carry meaning: Update walks them in order and a non-zero fallBack leads to the
// index just below, so inserting a step shifts every later one and kStepCount must follow. The
// helper lambdas resolve names at once, and a missing area, door or vehicle reaches its condition
// as null.
void CTutorialScript::BuildSteps() {
  auto area = [this](const char* name) { return FindArea(name); };
  auto inBox = [&](int mode, int merc, const char* name, const char* place) {
    return new CTutorialConditionMercInBox(mode, merc, name, area(place));
  };
  auto stance = [](int mode, int merc, const char* name, int value) {
    return new CTutorialConditionMercStance(mode, merc, name, value);
  };
  auto status = [](int mode, int merc, const char* name, int value) {
    return new CTutorialConditionMercStatus(mode, merc, name, value);
  };
  auto equipped = [](int mode, const char* name, int16_t item) {
    return new CTutorialConditionMercInventory(mode, kMercOne, name, 0, item);
  };
  auto carries = [](int mode, int merc, const char* name, int check, int16_t item) {
    return new CTutorialConditionMercInventory(mode, merc, name, check, item);
  };
  auto damaged = [this](int mode, const char* name, const char* vehicle) {
    return new CTutorialConditionMercDamageVehicle(mode, kMercOne, name, m_index.FindVehicle(vehicle));
  };
  auto doorOpen = [this](int link) {
    return new CTutorialConditionCombatItemStatus(TUTORIAL_WAIT, m_index.FindDoor(link), kDoorOpen);
  };
  auto plan = [this](int mode, int test) { return new CTutorialConditionPlanMode(mode, this, test); };
  auto step = [this](int index) -> CTutorialStep& { return *m_steps[size_t(index)]; };
  // An H condition repeats something an earlier step awaited with W, such as the stance in step 10
  // that step 9 asked for.
  const int W = TUTORIAL_WAIT;
  const int H = TUTORIAL_HOLD;

  step(0).AddCondition(new CTutorialConditionCamera(W, 0));
  step(1).AddCondition(new CTutorialConditionCamera(W, 1));
  step(2).AddCondition(new CTutorialConditionCamera(W, 2));
  step(3).AddCondition(new CTutorialConditionCamera(W, 3));
  step(4).AddCondition(new CTutorialConditionSelectPlayer(W, {"Mazzor"}));
  step(5).AddCondition(new CTutorialConditionCamera(W, 4, "Belgrin"));
  step(6).AddCondition(new CTutorialConditionSelectPlayer(W, {"Mazzor", "Tavrik", "Ruskell", "Belgrin"}));
  step(7).AddCondition(inBox(W, kMercAll, "", "junkyard_1"));
  // A step takes the smallest result of its conditions, so all four warehouse areas have to be
  // satisfied, not just one of them.
  for (const char* warehouse : {"warehouse_1", "warehouse_2", "warehouse_3", "warehouse_4"})
    step(8).AddCondition(inBox(W, kMercAny, "", warehouse));
  step(8).AddAction(TUTORIAL_OPEN_DOOR, 100);
  step(9).AddCondition(inBox(W, kMercOne, "Mazzor", "warehouse_a"));
  step(9).AddCondition(stance(W, kMercOne, "Mazzor", 1));
  step(9).AddAction(TUTORIAL_CLOSE_DOOR, 100);
  // Failing here returns to step 9, whose Begin closes door 100 again; step 9 has no fallBack, so
  // the walk back ends there.
  step(10).fallBack = 1;
  step(10).AddCondition(inBox(W, kMercOne, "Mazzor", "warehouse_b"));
  step(10).AddCondition(stance(H, kMercOne, "Mazzor", 1));
  step(11).AddCondition(inBox(W, kMercOne, "Mazzor", "warehouse_b"));
  step(11).AddCondition(stance(W, kMercOne, "Mazzor", 0));
  step(12).fallBack = 1;
  step(12).AddCondition(inBox(W, kMercOne, "Mazzor", "warehouse_c"));
  step(12).AddCondition(stance(H, kMercOne, "Mazzor", 0));
  step(13).AddCondition(inBox(W, kMercAll, "", "backyard_1"));
  step(13).AddAction(TUTORIAL_OPEN_DOOR, 101);
  step(14).AddCondition(inBox(W, kMercOne, "Belgrin", "backyard_shoot_a"));
  step(14).AddCondition(stance(W, kMercOne, "Belgrin", 2));
  step(14).AddAction(TUTORIAL_CLOSE_DOOR, 101);
  step(15).AddCondition(inBox(H, kMercOne, "Belgrin", "backyard_shoot_a"));
  step(15).AddCondition(stance(H, kMercOne, "Belgrin", 2));
  step(15).AddCondition(damaged(W, "Belgrin", "targetdummy_shoot_a"));
  step(16).AddCondition(inBox(W, kMercOne, "Belgrin", "backyard_shoot_b"));
  step(16).AddCondition(stance(W, kMercOne, "Belgrin", 3));
  step(17).AddCondition(status(W, kMercOne, "Belgrin", 1));
  step(17).AddCondition(inBox(H, kMercOne, "Belgrin", "backyard_shoot_b"));
  step(17).AddCondition(stance(H, kMercOne, "Belgrin", 3));
  step(17).AddCondition(damaged(W, "Belgrin", "targetdummy_shoot_b"));
  step(18).AddCondition(inBox(W, kMercOne, "Belgrin", "backyard_shoot_c"));
  step(18).AddCondition(stance(W, kMercOne, "Belgrin", 0));
  step(19).AddCondition(inBox(H, kMercOne, "Belgrin", "backyard_shoot_c"));
  step(19).AddCondition(stance(H, kMercOne, "Belgrin", 0));
  step(19).AddCondition(damaged(W, "Belgrin", "targetdummy_shoot_c"));
  step(20).AddCondition(inBox(W, kMercAll, "", "backyard_1"));
  step(20).AddCondition(stance(W, kMercAll, "", 2));
  step(21).fallBack = 1;
  step(21).AddCondition(inBox(H, kMercAll, "", "backyard_1"));
  step(21).AddCondition(stance(H, kMercAll, "", 2));
  step(21).AddCondition(status(W, kMercAll, "", 0));
  // Steps 22 to 25 hold what the previous ones asked for and add one planning test each.
  for (int index = 22; index <= 25; ++index) {
    step(index).fallBack = 1;
    step(index).AddCondition(inBox(H, kMercAll, "", "backyard_1"));
    step(index).AddCondition(stance(H, kMercAll, "", 2));
    step(index).AddCondition(status(H, kMercAll, "", 0));
    // Step 24, for example, gets tests 0 and 1 with H and test 2 with W, because index - 22 is 2.
    for (int test = 0; test <= index - 22; ++test)
      step(index).AddCondition(plan(test == index - 22 ? W : H, test));
  }
  step(26).fallBack = 1;
  step(26).AddCondition(plan(W, 4));
  step(27).AddCondition(inBox(W, kMercAll, "", "backyard_2"));
  step(27).AddAction(TUTORIAL_OPEN_DOOR, 102);
  step(28).AddCondition(equipped(W, "Tavrik", 7));
  step(28).AddAction(TUTORIAL_CLOSE_DOOR, 102);
  step(29).fallBack = 1;
  step(29).AddCondition(equipped(H, "Tavrik", 7));
  step(29).AddCondition(damaged(W, "Tavrik", "targetdummy_melee"));
  step(30).AddCondition(equipped(W, "Ruskell", 126));
  step(31).AddCondition(equipped(H, "Ruskell", 126));
  step(31).AddCondition(inBox(W, kMercOne, "Ruskell", "backyard_grenadethrow"));
  step(32).AddCondition(inBox(H, kMercOne, "Ruskell", "backyard_grenadethrow"));
  step(32).AddCondition(new CTutorialConditionTargetContext(W, kTutorialMouseActionThrow2, "Ruskell"));
  step(33).fallBack = 1;
  step(33).AddCondition(inBox(H, kMercOne, "Ruskell", "backyard_grenadethrow"));
  step(33).AddCondition(
      new CTutorialConditionCombatItemInBox(W, Logic::BK::ITEMKIND_GRENADE, area("backyard_grenadeland")));
  step(34).AddCondition(inBox(W, kMercAll, "", "bunker_1"));
  step(34).AddAction(TUTORIAL_OPEN_DOOR, 103);
  step(35).AddCondition(equipped(W, "Belgrin", 104));
  step(35).AddAction(TUTORIAL_CLOSE_DOOR, 103);
  step(36).AddCondition(status(W, kMercOne, "npc_patient_01", 3));
  step(37).AddCondition(equipped(W, "Tavrik", 100));
  step(37).AddAction(TUTORIAL_OPEN_DOOR, 104);
  step(38).AddCondition(status(W, kMercOne, "npc_patient_02", 3));
  step(39).AddCondition(inBox(W, kMercAll, "", "training_1"));
  step(39).AddAction(TUTORIAL_OPEN_DOOR, 105);
  step(40).AddCondition(equipped(W, "Mazzor", 182));
  step(40).AddAction(TUTORIAL_CLOSE_DOOR, 105);
  step(41).AddCondition(doorOpen(1));
  step(42).AddCondition(equipped(W, "Ruskell", 181));
  step(43).AddCondition(doorOpen(3));
  step(44).AddCondition(carries(W, kMercAny, "", 1, 201));
  step(45).AddCondition(doorOpen(2));
  step(46).AddCondition(equipped(W, "Ruskell", 161));
  const std::vector<Logic::BK::CCombatItem*>& spots = m_index.GetExplosivesSpots();
  // Without any explosives spot the condition gets null, since calling front() on an empty vector
  // would be undefined.
  step(47).AddCondition(
      new CTutorialConditionCombatItemStatus(W, spots.empty() ? nullptr : spots.front(), 4));
  step(48).AddCondition(
      new CTutorialConditionCombatItemAllGone(W, Logic::BK::ITEMKIND_EXPLOSIVES_SPOT, this));
  step(49).AddCondition(inBox(W, kMercAll, "", "training_2"));
  step(50).AddCondition(equipped(W, "Ruskell", 120));
  step(51).AddCondition(new CTutorialConditionCombatItemAllGone(W, Logic::BK::ITEMKIND_MINE, this));
  step(52).AddCondition(inBox(W, kMercAll, "", "hut_1"));
  step(52).AddAction(TUTORIAL_OPEN_DOOR, 106);
  step(53).AddCondition(carries(W, kMercOne, "Ruskell", 1, 14));
  step(54).AddCondition(carries(W, kMercOne, "Mazzor", 1, 14));
  step(55).AddCondition(equipped(W, "Mazzor", 14));
  step(55).AddCondition(equipped(W, "Mazzor", 110));
  step(56).AddCondition(carries(W, kMercOne, "Mazzor", 2, 14));
  // These are the doors that earlier steps closed again; no step closes 104 or 106. Having no
  // condition, this step is met at its first evaluation, which finishes the tutorial.
  for (int link : {100, 101, 102, 103, 105}) step(57).AddAction(TUTORIAL_OPEN_DOOR, link);
}

void CTutorialScript::RunAction(const CTutorialAction& action, CTutorialContext& context) {
  Logic::BK::CCombatItem* door = m_index.FindDoor(action.doorLinkId);
  if (door == nullptr || (action.kind != TUTORIAL_OPEN_DOOR && action.kind != TUTORIAL_CLOSE_DOOR)) return;
  const bool open = action.kind == TUTORIAL_OPEN_DOOR;
  // The state changes before the door kind is examined, so a door with a kind outside 0 to 2 still
  // gets its new state, only without a sound. Closing a door of kind 1, for instance, sets state 2
  // and plays event 6.
  door->SetState(open ? kDoorOpen : kDoorClosed, -1);
  // The cast relies on the index holding only items fetched as ITEMKIND_DOOR.
  const int doorKind = static_cast<Logic::BK::CCombatItemDoor*>(door)->GetDoorType();
  if (doorKind < 0 || doorKind > 2) return;
  if (CAudioEvents* events = context.game.GetSoundEvents())
    events->Play(open ? kDoorOpenEvents[doorKind] : kDoorCloseEvents[doorKind], door->GetPosition());
}

// Runs once, from the first Update rather than the constructor, since the fire mode needs the army
// that the game supplies. A door, soldier, army or control that is not found is passed over and
// the rest still happens.
void CTutorialScript::RunStartActions(CTutorialContext& context) {
  // The player knows these doors from the start.
  for (int link : {1, 2, 3}) {
    if (Logic::BK::CCombatItem* door = m_index.FindDoor(link))
      m_combat.GetHumanKnowledge().UpdateItem(
          Logic::BK::CKnowledgeItem(-1, *door, Logic::BK::CPerceptionResult()));
  }
  if (Logic::BK::CPlayer* belgrin = m_combat.GetPlayerByName("Belgrin")) {
    if (Logic::BK::CArmy* army = context.game.GetArmy())
      if (Logic::BK::CPlayerControlLocal* control = army->FindLocalControl(belgrin->GetId()))
        control->QueueSetFireMode(1);
  }
  struct CPatient {
    const char* name;
    int percent;
  };
  for (const CPatient& patient : {CPatient{"npc_patient_01", 20}, CPatient{"npc_patient_02", 40}}) {
    Logic::BK::CPlayer* soldier = m_combat.GetPlayerByName(patient.name);
    if (soldier == nullptr) continue;
    // Multiplying before dividing matters, since 20 / 100 alone is 0 in integers. A base of 80
    // gives 16 damage for the first patient and 32 for the second.
    uint32_t damage = uint32_t(soldier->GetCharacter().GetConditionBase(0) * patient.percent / 100);
    uint32_t flags = 0;
    soldier->TakeDamage(m_combat, 1, damage, flags, 0.0f, -1, false, 0);
  }
  // The second patient gets an injury on top of the damage; steps 36 and 38 later test the status
  // of the two patients.
  if (Logic::BK::CPlayer* patient = m_combat.GetPlayerByName("npc_patient_02"))
    patient->GetCharacter().ApplyInjury(0);
}

void CTutorialScript::Update(float seconds, CTutorialGame& game) {
  CTutorialContext context{game, *this, m_combat};
  if (m_startPending) {
    RunStartActions(context);
    m_startPending = false;
  }
  // The call that uses up the delay also returns. With a delay of 1.0 and calls of 0.5 seconds,
  // two calls only count down and the third evaluates. The waiting time is not added to the
  // conditions' time.
  if (m_delay > 0.0f) {
    m_delay -= seconds;
    return;
  }
  // Cleared only when evaluation resumes, so met or failed stays readable through GetState during
  // the delay that follows it.
  m_state = TUTORIAL_NOT_YET;
  // False only before the first step begins and after SetCurrentStep; the moves below call Begin
  // themselves and leave it true.
  if (!m_stepBegun) {
    m_stepBegun = true;
    m_steps[size_t(m_currentStep)]->Begin(context);
  }
  for (;;) {
    const int32_t result = m_steps[size_t(m_currentStep)]->Update(seconds, context);
    // Once failed, m_state stays failed for the rest of this call, whatever the earlier steps
    // report. A failure in step 23 therefore passes through 22 and 21 to 20, the first one without
    // fallBack, even if step 22 is met.
    if (m_state == TUTORIAL_NOT_YET) m_state = result;
    // A further failure during the walk back overwrites this, so it holds the last step that
    // failed in the call, not necessarily the first.
    if (result == TUTORIAL_FAILED) m_failedStep = m_currentStep;
    if (m_state == TUTORIAL_MET) {
      ++m_currentStep;
      if (m_currentStep == kStepCount) {
        m_finished = true;
        // Wrapping to 0 keeps the index inside m_steps, which CollectMarkers reads without a
        // check.
        m_currentStep = 0;
        return;
      }
      m_steps[size_t(m_currentStep)]->Begin(context);
      m_delay = 1.0f;
      return;
    }
    // A failure walks back over the steps that fall back, each begun and evaluated again.
    if (m_state != TUTORIAL_FAILED || m_steps[size_t(m_currentStep)]->fallBack == 0 || m_currentStep == 0)
      return;
    --m_currentStep;
    m_steps[size_t(m_currentStep)]->Begin(context);
    m_delay = 1.0f;
  }
}

void CTutorialScript::CollectMarkers(CTutorialGame& game, std::vector<Navigation::CNavPoint>& out) {
  CTutorialContext context{game, *this, m_combat};
  m_steps[size_t(m_currentStep)]->CollectMarkers(context, out);
}

}  // namespace Game::BK
