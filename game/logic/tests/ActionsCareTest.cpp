// Stance, waiting, fire mode, armament, care, trade and talk actions run on a scene with real mesh and crowd.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game/logic/data/CItemDescription.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/tactical/CPlayerActionChangeArmament.h"
#include "game/logic/tactical/CPlayerActionChangeOutfit.h"
#include "game/logic/tactical/CPlayerActionChangeStance.h"
#include "game/logic/tactical/CPlayerActionCommunicate.h"
#include "game/logic/tactical/CPlayerActionHeal.h"
#include "game/logic/tactical/CPlayerActionRepair.h"
#include "game/logic/tactical/CPlayerActionSetFireMode.h"
#include "game/logic/tactical/CPlayerActionTakeStance.h"
#include "game/logic/tactical/CPlayerActionTrade.h"
#include "game/logic/tactical/CPlayerControl.h"
#include "game/logic/tests/MovementScene.h"

using namespace Logic::BK;
using LogicTest::CMovementScene;

namespace {

// Each test puts soldiers into a CMovementScene, gives one an order through SetAction (the stance
// command goes through CPlayerControlLocal) and steps frames until the order should be over.
// Results are then read from the character, its inventory and the scene's trace of calls. The
// fixture constructor registers the item descriptions first, so that Hold can add them by id.
// Soldier makes the scene listen under the id written as text, which is the tag Events looks for.
// Events can arrive some frames after the action that posted them, so tests run extra frames
// before counting.
enum : int16_t { kActionsKit1 = 140, kActionsKit2, kActionsKit3, kActionsTool, kActionsBadGun };

class actionsCareTest : public ::testing::Test {
 protected:
  // The three kits differ only in grade, so a different outcome between them comes from the grade
  // and not from efficiency or charges. The gun has quality 0 for the test of a weapon that cannot
  // be repaired.
  actionsCareTest() {
    AddItem(kActionsKit1, 0, 1, 30, 5);
    AddItem(kActionsKit2, 0, 2, 30, 5);
    AddItem(kActionsKit3, 0, 3, 30, 5);
    AddItem(kActionsTool, 6, 0, 100, 5);
    SWeaponData bad;
    bad.weaponClass = 1;
    bad.quality = 0;
    scene.t.world.Add(std::make_unique<CItemDescription>(kActionsBadGun, 0, bad), 900);
  }
  void AddItem(int16_t id, int32_t type, int32_t grade, int32_t efficiency, int16_t charges) {
    SItemData d;
    d.itemKind = type;
    d.subType = grade;
    d.efficiency = efficiency;
    d.requirement = 0;
    d.charges = charges;
    scene.t.world.Add(std::make_unique<CItemDescription>(id, 0, d), 300);
  }
  // The tag is the id as text: soldier 1 is counted with Events("1", ...). A test with several
  // soldiers must give them different ids to keep their events apart.
  CPlayer* Soldier(int32_t id, float x, float z, int16_t weapon = -1) {
    CPlayer* p = scene.t.Spawn(id, 0, x, z, weapon);
    scene.Listen(*p, std::to_string(id));
    return p;
  }
  // Returns void because gtest's ASSERT macros need that. A failure leaves only Hold, and the
  // calling test carries on.
  void Hold(CPlayer& p, int16_t item) { ASSERT_GE(p.GetCharacter().inventory.AddItemById(item, true), -1); }
  int16_t Charges(const CPlayer& p) const {
    return p.GetCharacter().inventory.GetSlotStack(SLOT_ITEM, 0).charges;
  }
  // Counts over what the trace holds now, so a test that clears scene.trace starts again from 0.
  int Events(const std::string& tag, int type) const {
    return scene.Count(tag + ":OnCharacterEvent(" + std::to_string(type) + ")");
  }
  // gtest builds a new fixture for each test, so ids, items and the trace start afresh and every
  // test can use soldier 1.
  CMovementScene scene;
};

TEST_F(actionsCareTest, StanceDownWhileLyingFailsAndTheCommandIsConsumed) {
  CPlayer* p = Soldier(1, 20, 20);
  p->SetStance(STANCE_LYING);
  CPlayerControlLocal control(*scene.t.level, *p);
  control.QueueStanceDown();
  control.Update(LogicTest::kMovementStep, *scene.t.level);
  scene.Frames(3);
  EXPECT_EQ(p->GetAction(), nullptr);
  // An empty queue together with no action shows that the refused command is dropped rather than
  // kept for another try.
  EXPECT_TRUE(control.GetQueue().empty());
  EXPECT_EQ(p->GetStance(), STANCE_LYING);
}

TEST_F(actionsCareTest, TakeStanceQueuesStepsTimedAtTheStartStance) {
  CPlayer* p = Soldier(1, 20, 20);
  p->SetStance(STANCE_LYING);
  auto* a = new CPlayerActionTakeStance(*scene.t.level, *p, STANCE_AIMING);
  p->SetAction(a);
  scene.Frame();
  // Lying to aiming takes three steps. They share one duration, 0.63 s, because it is taken from
  // the stance at the start of the order and not from the stance each step begins in.
  ASSERT_EQ(a->GetPreSteps().size(), 3u);
  for (const CPlayerAction* s : a->GetPreSteps()) EXPECT_FLOAT_EQ(s->GetDuration(), 0.63f);
  scene.RunUntilIdle(*p, 600);
  EXPECT_EQ(p->GetStance(), STANCE_AIMING);

  // Armament 0 does not lie down: crouching is as low as it goes.
  CPlayer* q = Soldier(2, 40, 20, LogicTest::kCharRifle);
  // The limit checked below belongs to armament 0, so the test first makes sure the rifle gives
  // that value.
  ASSERT_EQ(q->GetArmamentValue(), 0);
  q->SetAction(new CPlayerActionTakeStance(*scene.t.level, *q, STANCE_LYING));
  scene.RunUntilIdle(*q, 600);
  EXPECT_EQ(q->GetStance(), STANCE_CROUCHING);
}

TEST_F(actionsCareTest, FireModeAndTheHolsterTiming) {
  CPlayer* p = Soldier(1, 20, 20, LogicTest::kCharRifle);
  p->SetAction(new CPlayerActionSetFireMode(*scene.t.level, *p, 2));
  scene.RunUntilIdle(*p, 60);
  EXPECT_EQ(p->GetCharacter().fireMode, 2);

  // Armament 1 asks for the weapon to be put away, and 0 asks for it in hand.
  auto* away = new CPlayerActionChangeArmament(*scene.t.level, *p, 1);
  p->SetAction(away);
  scene.Frames(29);  // 0.483 s of real time: still in hand
  EXPECT_EQ(p->GetArmamentValue(), 0);
  EXPECT_EQ(scene.Count("1:OnHolsterWeapon()"), 1);
  // Three more frames make 32, or 0.533 s at 60 frames a second. The weapon thus leaves the hand
  // between 0.483 s and 0.533 s, while OnHolsterWeapon was already reported before that.
  scene.Frames(3);
  EXPECT_EQ(p->GetArmamentValue(), CPlayer::kArmamentNone);
  scene.RunUntilIdle(*p, 120);
  // Putting away a weapon that is already away finishes at once.
  scene.trace.clear();
  p->SetAction(new CPlayerActionChangeArmament(*scene.t.level, *p, 1));
  scene.Frame();
  EXPECT_EQ(p->GetAction(), nullptr);
  EXPECT_EQ(scene.Count("1:OnHolsterWeapon()"), 0);
}

TEST_F(actionsCareTest, ArmamentAndOutfitChangesNameTheItemsShown) {
  SWeaponData gun;
  gun.weaponClass = 1;
  // The 4242 here, like 515 and 600 + id below, differs from the item id on purpose of the check:
  // the trace must show 150 and 152, not 4242 and 752.
  scene.t.world.Add(std::make_unique<CItemDescription>(int16_t(150), 4242, gun), 900);
  SItemData kit;
  kit.itemKind = 0;
  scene.t.world.Add(std::make_unique<CItemDescription>(int16_t(151), 515, kit), 10);
  SClothingData cloth;
  for (int16_t id : {152, 153, 154, 155})
    scene.t.world.Add(std::make_unique<CItemDescription>(id, 600 + id, cloth), 10);
  CPlayer* p = Soldier(1, 20, 20, 150);
  Hold(*p, 151);  // a second-hand item is not the weapon's attachment
  CWorldCharacterInventory& inventory = p->GetCharacter().inventory;
  // Writing the stacks straight into the slots fixes which id sits where, so each id in the trace
  // points to one slot.
  inventory.GetSlotStack(SLOT_ATTACHMENT, 0) = CItemStack{153, 1, 100, 0};
  inventory.GetSlotStack(SLOT_CAP, 0) = CItemStack{152, 1, 100, 0};
  inventory.GetSlotStack(SLOT_LEGS, 0) = CItemStack{154, 1, 100, 0};
  inventory.GetSlotStack(SLOT_FEET, 0) = CItemStack{155, 1, 100, 0};
  p->SetAction(new CPlayerActionChangeArmament(*scene.t.level, *p, 0));
  scene.RunUntilIdle(*p, 120);
  const int32_t armament = p->GetArmamentValue();
  // 153 comes from the attachment slot. If the held item 151 were taken for the attachment, the
  // count would be 0.
  EXPECT_EQ(scene.Count("1:OnChangeArmament(" + std::to_string(armament) + ",150,153,0)"), 1)
      << "the weapon and its attachment by item id";
  p->SetAction(new CPlayerActionChangeArmament(*scene.t.level, *p, 1));
  scene.RunUntilIdle(*p, 120);
  EXPECT_EQ(scene.Count("1:OnChangeArmament(" + std::to_string(CPlayer::kArmamentNone) + ",-1,-1,1)"), 1)
      << "put away, nothing is shown in hand";
  // The weapon is away by now. The last argument is expected to be -1 although 153 was put into
  // the attachment slot above.
  p->SetAction(new CPlayerActionChangeOutfit(*scene.t.level, *p));
  scene.RunUntilIdle(*p, 120);
  // Cap, head, glasses, torso, vest, legs, feet, attachment; legs are equipment slot 7, feet slot 6.
  EXPECT_EQ(scene.Count("1:OnChangeOutfit(152,-1,-1,-1,-1,154,155,-1)"), 1);
}

TEST_F(actionsCareTest, AMedicWithoutAKitIsUnable) {
  CPlayer* medic = Soldier(1, 20, 20);
  CPlayer* patient = Soldier(2, 30, 20);
  medic->SetAction(new CPlayerActionHeal(*scene.t.level, *medic, patient->GetId()));
  // The refusal itself is quick; 30 frames, half a second, leave time for its event to arrive.
  scene.Frames(30);
  EXPECT_EQ(medic->GetAction(), nullptr);
  EXPECT_EQ(Events("1", CHAREVENT_ACTION_UNABLE), 1);
}

// One row of the treatment table: the kit used, the patient's state before it and the reward
// expected.
struct SHealCase {
  int16_t kit;
  bool bleeding, injured;
  int32_t reward;  // before the points healed
};

// The rewards add up by what the grade can treat: bleeding is worth 20 from grade 2 on, the injury
// 40 at grade 3. Grade 3 on a patient with both gives 20 + 40 = 60, and without bleeding 40.
TEST_F(actionsCareTest, AFullHealthPatientIsStillTreatedByGrade) {
  for (const SHealCase& c :
       {SHealCase{kActionsKit1, true, true, 0}, SHealCase{kActionsKit2, true, true, 20},
        SHealCase{kActionsKit3, true, true, 60}, SHealCase{kActionsKit3, false, true, 40}}) {
    SCOPED_TRACE(c.kit);
    scene.trace.clear();
    // Soldiers of earlier rows stay in the scene, so the id is taken from the number of characters
    // to keep it, and the event tag made from it, new for the row.
    const int32_t id = 10 + static_cast<int32_t>(scene.t.characters.size());
    CPlayer* medic = Soldier(id, 20, 20 + static_cast<float>(scene.t.characters.size()) * 0.1f);
    CPlayer* patient = Soldier(id + 1, 25, 60);
    CWorldCharacter& pc = patient->GetCharacter();
    pc.values[CHARVAL_MEDICAL] = 100;
    medic->GetCharacter().values[CHARVAL_MEDICAL] = 100;
    medic->GetCharacter().values[CHARVAL_WISDOM] = 100;
    // At full health no points are healed, which leaves the reward for treating the conditions
    // alone.
    pc.health = static_cast<float>(pc.GetConditionMaximum(0));
    if (c.bleeding) {
      pc.bleeding = 4;
      pc.bleedingTimer = 100.0f;  // no blood lost during the treatment
    }
    if (c.injured) pc.flags |= CHARFLAG_INJURED;
    Hold(*medic, c.kit);
    auto* heal = new CPlayerActionHeal(*scene.t.level, *medic, patient->GetId());
    medic->SetAction(heal);
    int frames = 0;
    // Stops as soon as the treatment is done, not when the medic is idle, because the reward is
    // read from the action itself. GetAction is compared first, so IsDone is not asked of an
    // action the medic no longer has.
    while (medic->GetAction() == heal && !heal->IsDone() && frames < 3000) {
      scene.Frame();
      ++frames;
    }
    EXPECT_EQ(heal->GetReward(), c.reward);
    // Bleeding goes on only for a bleeding patient treated with grade 1; the injury flag goes only
    // with grade 3.
    EXPECT_EQ(pc.bleeding == 0, c.kit != kActionsKit1 || !c.bleeding);
    EXPECT_EQ((pc.flags & CHARFLAG_INJURED) == 0, c.kit == kActionsKit3);
    EXPECT_EQ(Events(std::to_string(id), CHAREVENT_HEAL_DONE), 0);  // still 0.2 s in the queue
    scene.RunUntilIdle(*medic, 600);
    EXPECT_EQ(Events(std::to_string(id), CHAREVENT_HEAL_DONE), 1);
    EXPECT_EQ(Events(std::to_string(id), CHAREVENT_HEAL_STOPPED), 0)
        << "a treatment that was done is not reported as stopped";
    EXPECT_GE(medic->GetStance(), STANCE_UPRIGHT);
    EXPECT_TRUE(patient->GetHoldingActions().empty());
  }
}

TEST_F(actionsCareTest, AFailedRollRepeatsWithAnotherChargeAndARevivePays) {
  CPlayer* medic = Soldier(1, 20, 20);
  CPlayer* patient = Soldier(2, 25, 20);
  Hold(*medic, kActionsKit1);
  // Failed rolls use up charges too, so the kit gets 40 in place of its 5.
  medic->GetCharacter().inventory.GetSlotStack(SLOT_ITEM, 0).charges = 40;
  medic->GetCharacter().values[CHARVAL_MEDICAL] = 0;
  medic->GetCharacter().values[CHARVAL_WISDOM] = 0;  // a chance of 30
  int heals = 0;
  // Repeats until a roll has failed, since a single heal may succeed at once. With a chance of 30
  // in 100, ten heals in a row without a failure would happen about 6 times in a million.
  while (Events("1", CHAREVENT_HEAL_FAILED) == 0 && heals < 10) {
    // Health and the dying flag are set again on each pass, so that every heal is a revive and the
    // counters below can be compared with heals.
    patient->GetCharacter().health = 10.0f;
    patient->GetCharacter().flags |= CHARFLAG_DYING;
    medic->SetAction(new CPlayerActionHeal(*scene.t.level, *medic, 2));
    scene.RunUntilIdle(*medic, 20000);
    scene.Frames(20);
    ++heals;
  }
  const int failures = Events("1", CHAREVENT_HEAL_FAILED);
  ASSERT_GT(failures, 0);
  EXPECT_EQ(Events("1", CHAREVENT_ACTION_ROLL_FAILED), failures);
  EXPECT_EQ(Events("1", CHAREVENT_HEAL_DONE), heals);
  // One charge goes for each roll, failed or not: two failures and one heal would leave 37 of 40.
  EXPECT_EQ(40 - Charges(*medic), failures + heals);
  EXPECT_EQ(medic->GetCharacter().statistics.Get(21), failures);
  EXPECT_EQ(patient->GetCharacter().statistics.Get(18), heals);
  EXPECT_EQ(medic->GetCharacter().statistics.Get(40), heals);
}

TEST_F(actionsCareTest, RepairNeedsADamagedWeaponWithinTheKit) {
  CPlayer* mech = Soldier(1, 20, 20);
  CPlayer* owner = Soldier(2, 25, 20, LogicTest::kCharRifle);  // quality 100
  mech->GetCharacter().values[CHARVAL_MECHANICS] = 100;
  mech->GetCharacter().values[CHARVAL_DEXTERITY] = 100;
  Hold(*mech, kActionsTool);
  // A reference into the owner's inventory: setting gun.condition damages the real weapon, and the
  // repair shows up in it.
  CItemStack& gun = owner->GetCharacter().inventory.GetSlotStack(SLOT_WEAPON, 0);
  // Undamaged: refused without a word.
  auto* a = new CPlayerActionRepair(*scene.t.level, *mech, 2);
  mech->SetAction(a);
  scene.Frames(2);
  EXPECT_EQ(mech->GetAction(), nullptr);
  EXPECT_EQ(Events("1", CHAREVENT_ACTION_UNABLE), 0);
  // Beyond the kit: 100 - 100 x 0 / 100 = 100 is within efficiency 100, so a wreck at 0 is accepted.
  gun.condition = 0;
  // Lets late events of the refused order arrive before the count is taken, so that the comparison
  // at the end covers the second repair alone.
  scene.Frames(30);
  const int stoppedBefore = Events("1", CHAREVENT_REPAIR_STOPPED);
  auto* b = new CPlayerActionRepair(*scene.t.level, *mech, 2);
  mech->SetAction(b);
  int frames = 0;
  while (mech->GetAction() == b && !b->IsDone() && frames < 20000) {
    scene.Frame();
    ++frames;
  }
  EXPECT_EQ(gun.condition, 100);  // trunc(100 x 0.01 x 100), capped at m - c
  // The reward and counter 25 follow the points restored, here from 0 to 100, while counter 23
  // goes up by one for the repair.
  EXPECT_EQ(b->GetReward(), 100);
  EXPECT_EQ(mech->GetCharacter().statistics.Get(25), 100);
  EXPECT_EQ(mech->GetCharacter().statistics.Get(23), 1);
  scene.RunUntilIdle(*mech, 600);
  scene.Frames(30);
  EXPECT_EQ(Events("1", CHAREVENT_REPAIR_STOPPED), stoppedBefore)
      << "a repair that was done is not reported as stopped";
}

TEST_F(actionsCareTest, AMedicRemovedMidTreatmentLetsThePatientGo) {
  CPlayer* medic = Soldier(1, 20, 20);
  CPlayer* patient = Soldier(2, 25, 20);
  medic->GetCharacter().values[CHARVAL_MEDICAL] = 100;
  Hold(*medic, kActionsKit3);
  patient->GetCharacter().health = 10.0f;
  auto* heal = new CPlayerActionHeal(*scene.t.level, *medic, patient->GetId());
  medic->SetAction(heal);
  for (int i = 0; i < 3000 && patient->GetHoldingActions().empty(); ++i) scene.Frame();
  // Without a hold at this point the check after the removal would pass without showing anything.
  ASSERT_FALSE(patient->GetHoldingActions().empty());
  scene.t.level->RemovePlayer(1);
  EXPECT_TRUE(patient->GetHoldingActions().empty());
  // An empty list is not enough: the patient must also be able to walk the 95 units from x 25 to x
  // 120.
  scene.Goto(*patient, 120, 20);
  scene.RunUntilIdle(*patient, 1200);
  EXPECT_LT(LogicTest::HorizontalDistance(patient->GetPosition(), CMatVector3(120, 0, 20)), 2.0f);
}

TEST_F(actionsCareTest, AWeaponWithoutQualityIsRefusedWithoutAnEvent) {
  CPlayer* mech = Soldier(1, 20, 20);
  CPlayer* owner = Soldier(2, 25, 20, kActionsBadGun);
  ASSERT_NE(owner->GetCharacter().inventory.GetWeapon(), nullptr);
  // -5 lies below the quality of 0, so comparing condition with quality alone would take this
  // weapon for damaged. The refusal must come from the missing quality.
  owner->GetCharacter().inventory.GetSlotStack(SLOT_WEAPON, 0).condition = -5;
  mech->GetCharacter().values[CHARVAL_MECHANICS] = 100;
  Hold(*mech, kActionsTool);
  mech->SetAction(new CPlayerActionRepair(*scene.t.level, *mech, 2));
  scene.Frames(20);
  EXPECT_EQ(mech->GetAction(), nullptr);
  EXPECT_EQ(Events("1", CHAREVENT_ACTION_UNABLE), 0);
  EXPECT_EQ(owner->GetCharacter().inventory.GetSlotStack(SLOT_WEAPON, 0).condition, -5);
}

TEST_F(actionsCareTest, TradeAndTalkWalkUpAndPostTheirEvents) {
  CPlayer* p = Soldier(1, 20, 20);
  CPlayer* trader = Soldier(2, 60, 20);
  // The two stand 40 apart, so the order has to walk before it can trade; it may stop anywhere
  // within 12 of the trader.
  p->SetAction(new CPlayerActionTrade(*scene.t.level, *p, 2));
  scene.RunUntilIdle(*p, 2000);
  scene.Frames(20);
  EXPECT_EQ(Events("1", 22), 1);
  EXPECT_LT(LogicTest::HorizontalDistance(p->GetPosition(), trader->GetPosition()), 12.0f);
  p->SetAction(new CPlayerActionCommunicate(*scene.t.level, *p, 2));
  scene.RunUntilIdle(*p, 2000);
  scene.Frames(20);
  EXPECT_EQ(Events("1", 46), 1);
  // No soldier has id 99, and an order on a missing partner must end within one frame.
  p->SetAction(new CPlayerActionTrade(*scene.t.level, *p, 99));
  scene.Frame();
  EXPECT_EQ(p->GetAction(), nullptr);
}

}  // namespace
