// The target context over the real rules and physics: soldiers with body capsules, walls whose surfaces the
// cursor may or may not designate, a tank and a door, each scene asked along a cursor ray in every mode.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <string>

#include "game/game/tactical/CPlayerTargetContext.h"
#include "game/logic/data/CItemDescription.h"
#include "game/logic/tactical/CCombatItemDoor.h"
#include "game/logic/tactical/CKnowledge.h"
#include "game/logic/tactical/CVehicle.h"
#include "game/logic/tests/ItemsScene.h"
#include "game/logic/tests/ShootingScene.h"
#include "game/visual/CGroups.h"
#include "game/visual/CStaticEntity.h"
#include "game/visual/CTemplateSet.h"

using namespace Game::BK;
using Logic::BK::CPlayer;

namespace {

// The digit at the end of a name is the subType the TargetingScene constructor registers for that
// id, so the tests can tell a stronger tool from a weaker one of the same kind.
enum : int16_t {
  kLockPick1 = 71,
  kLockPick2 = 72,
  kLockPick3 = 73,
  kRepairKit = 74,  // capacity 40
  kMedikit2 = 75,
  kMedikit3 = 76,
  kExplosives1 = 77,
};

// Holds what a context is built from: the acting soldier, the shown flags and the see-through
// groups. A test changes these or the level and asks again; At and Along build a new context each
// time, so nothing carries over between queries except the remembered id passed in.
class TargetingScene : public LogicTest::CShootingScene {
 public:
  TargetingScene() {
    // The floor. Sizes are half extents, so a box centred at y -1 with half height 1 has its top
    // at y 0 and covers x 0 to 200, z 0 to 100. It needs the designated surface, or cursor rays
    // could not land on it.
    Wall(CMatVector3(100, -1, 50), CMatVector3(100, 1, 50), CPlayerTargetContext::kDesignatedSurface);
    AddTool(kLockPick1, 5, 1, 0);
    AddTool(kLockPick2, 5, 2, 0);
    AddTool(kLockPick3, 5, 3, 0);
    AddTool(kRepairKit, 6, 0, 40);
    AddTool(kMedikit2, 0, 2, 0);
    AddTool(kMedikit3, 0, 3, 0);
    AddTool(kExplosives1, 4, 1, 0);
    // He starts with a rifle but no rounds. Tests that expect Shoot must call GiveRounds first,
    // because with an empty weapon the Shoot mode turns into Melee.
    acting = Soldier(1, 0, 20, 20, LogicTest::kCharRifle);
    // The acting soldier needs a shown entry too, since hidden soldiers are passed by the sweep
    // and the rows aimed at himself expect target 1.
    Shown(1);
  }
  void AddTool(int16_t id, int32_t kind, int32_t subType, int32_t efficiency) {
    Logic::BK::SItemData d;
    d.itemKind = kind;
    d.subType = subType;
    d.efficiency = efficiency;
    d.charges = 5;
    world.Add(std::make_unique<Logic::BK::CItemDescription>(id, 0, d), 100);
  }
  // Only sets the flag and looks the soldier up, so the id must already be in the level for the
  // result to be usable. Hiding keeps the entry with the value false.
  CPlayer* Shown(int32_t id, bool shown = true) {
    visuals[id] = shown;
    return level->GetPlayer(id);
  }
  CPlayer* Visible(int32_t id, int32_t side, float x, float z, int16_t weapon = -1) {
    Soldier(id, side, x, z, weapon);
    return Shown(id);
  }
  void GiveRounds(CPlayer& p) { p.GetCharacter().inventory.AddItemById(LogicTest::kCharRounds, false); }
  // The tool in the item slot, replacing what was there.
  void Hold(CPlayer& p, int16_t tool) {
    Logic::BK::CItemStack stack;
    stack.id = tool;
    stack.count = 1;
    stack.charges = 5;
    p.GetCharacter().inventory.SetSlot(stack, Logic::BK::SLOT_ITEM, 0);
  }

  // The cursor ray from above and in front of the point, towards it.
  std::unique_ptr<CPlayerTargetContext> At(const CMatVector3& point, int32_t mode, int32_t remembered = -1,
                                           bool seeThrough = true) {
    // The ray drops 2 units for each unit it advances in z. One aimed at a torso 10.5 high
    // therefore meets the floor 5.25 further on, which is where a soldier who is passed over
    // leaves the cursor.
    const CMatVector3 origin = point + CMatVector3(0, 80, -40);
    return Along(origin, (point - origin).Normalized(), mode, remembered, seeThrough);
  }
  std::unique_ptr<CPlayerTargetContext> Along(const CMatVector3& origin, const CMatVector3& direction,
                                              int32_t mode, int32_t remembered = -1, bool seeThrough = true) {
    // The final 4 is the body part that goes with the remembered id; the remembered target test
    // reads it back from GetBodyPart.
    return std::make_unique<CPlayerTargetContext>(groups, acting, visuals, level.get(), direction, origin,
                                                  seeThrough, mode, remembered, 4);
  }

  CPlayer* acting = nullptr;
  CShownSoldiers visuals;
  // Empty by default, so seeThrough being true changes nothing until a test puts a group in here.
  std::vector<Visual::CGroup*> groups;
};

// An invalid context still reports an action and sometimes a target, so all three are compared.
// Target -1 means no soldier; vehicles and doors are reported through their own ids.
struct Expect {
  bool valid;
  int32_t action;
  int32_t target;
};

// Uses EXPECT rather than ASSERT, so a failing row reports each of its wrong values and the rest
// of the table still runs.
void Check(const CPlayerTargetContext& c, const Expect& e, const std::string& what) {
  EXPECT_EQ(c.IsValid(), e.valid) << what;
  EXPECT_EQ(c.GetAction(), e.action) << what;
  EXPECT_EQ(c.GetTargetId(), e.target) << what;
}

// Added to a soldier's ground position to aim at the body instead of at the feet.
const CMatVector3 kTorso(0, 10.5f, 0);

TEST(TargetingContext, ModeTableOverSoldiersOfEverySide) {
  TargetingScene s;
  s.GiveRounds(*s.acting);
  s.Visible(2, 2, 60, 50);   // hostile
  s.Visible(3, 5, 100, 50);  // neutral
  s.Visible(4, 0, 140, 50);  // own
  s.Visible(5, 1, 180, 50);  // allied
  s.Visible(6, 9, 60, 90);   // a side outside the relation table counts as hostile
  // The points lie 40 apart, far more than the 2.0 radius of the widest sweep ring, so no ray can
  // pick up a neighbour. The ray for the soldier at z 90 starts above z 50 at height 90.5, well
  // over the hostile one there.
  const CMatVector3 hostile = CMatVector3(60, 0, 50) + kTorso, neutral = CMatVector3(100, 0, 50) + kTorso,
                    own = CMatVector3(140, 0, 50) + kTorso, ally = CMatVector3(180, 0, 50) + kTorso,
                    self = CMatVector3(20, 0, 20) + kTorso, odd = CMatVector3(60, 0, 90) + kTorso;
  struct Row {
    const char* name;
    CMatVector3 point;
    int32_t mode;
    Expect expect;
  };
  // Two refusals differ here. An invalid row with an id means the soldier was found but the action
  // is not allowed on him; an invalid row with -1 means the mode does not look for such soldiers.
  // Shoot over an own soldier stays valid because that mode also accepts a point on the ground,
  // while Melee and Trade need somebody.
  const Row rows[] = {
      {"none on hostile", hostile, None, {true, Shoot, 2}},
      {"none on neutral", neutral, None, {true, Communicate, 3}},
      {"none on own", own, None, {true, None, 4}},
      {"none on allied", ally, None, {true, Communicate, 5}},
      {"none on side 9", odd, None, {true, Shoot, 6}},
      {"shoot on side 9", odd, Shoot, {true, Shoot, 6}},
      {"shoot on hostile", hostile, Shoot, {true, Shoot, 2}},
      {"shoot on neutral refused", neutral, Shoot, {false, Shoot, 3}},
      {"shoot on own passes to the ground", own, Shoot, {true, Shoot, -1}},
      {"shoot on self refused", self, Shoot, {true, Shoot, -1}},
      {"melee on hostile", hostile, Melee, {true, Melee, 2}},
      {"melee on neutral not accepted", neutral, Melee, {false, Melee, -1}},
      {"trade with own", own, Trade, {true, Trade, 4}},
      {"trade with allied side 1", ally, Trade, {false, Trade, 5}},
      {"trade with self", self, Trade, {false, Trade, 1}},
      {"trade with hostile not sought", hostile, Trade, {false, Trade, -1}},
      {"heal self", self, Heal, {true, Heal, 1}},
      {"repair neutral", neutral, Repair, {true, Repair, 3}},
      {"communicate with self", self, Communicate, {false, Communicate, 1}},
      {"communicate with neutral", neutral, Communicate, {true, Communicate, 3}},
      {"move on a soldier is the ground", hostile, Move, {true, Move, -1}},
      {"mode 22 seeks the world only", hostile, AccessLadder, {false, AccessLadder, -1}},
      {"mode 99 seeks the world only", hostile, 99, {false, 99, -1}},
  };
  for (const Row& r : rows) Check(*s.At(r.point, r.mode), r.expect, r.name);
}

TEST(TargetingContext, EmptyWeaponMeleeStillAcceptsNeutralsAndRefusesChildren) {
  TargetingScene s;
  s.Visible(3, 5, 100, 50);
  // Shoot was asked for, but without rounds the action becomes Melee, and it accepts the neutral
  // soldier that the Melee mode itself does not accept in the mode table.
  Check(*s.At(CMatVector3(100, 0, 50) + kTorso, Shoot), {true, Melee, 3}, "empty weapon");
  Check(*s.At(CMatVector3(100, 0, 50) + kTorso, None), {true, Communicate, 3}, "no mode");
  // Works on a copy, so the side and gender set below do not reach the scene's own definition.
  // Both must be set before SpawnFrom uses it.
  s.definitions.push_back(s.world.definition);
  s.definitions.back().side = 2;
  s.definitions.back().gender = 2;
  s.SpawnFrom(s.definitions.back(), 7, 60, 50);
  // The ray finds soldiers by their bodies, so this one needs a body as well as a shown entry
  // before he can be a target.
  s.GiveBody(*s.level->GetPlayer(7));
  s.Shown(7);
  // Given only now, because the first two checks depend on the weapon being empty.
  s.GiveRounds(*s.acting);
  Check(*s.At(CMatVector3(60, 0, 50) + kTorso, Shoot), {false, Shoot, 7}, "a child is never shot");
  // The refusal belongs to the Shoot mode when it is asked for. With no mode the hostile side
  // decides, and the same soldier gives a valid Shoot.
  Check(*s.At(CMatVector3(60, 0, 50) + kTorso, None), {true, Shoot, 7}, "no mode offers the attack");
}

TEST(TargetingContext, BodyPartFromTheHitThenTheNearBodyPoints) {
  TargetingScene s;
  s.GiveRounds(*s.acting);
  CPlayer* h = s.Visible(2, 2, 60, 50);
  CMatVector3 points[12];
  // Parks every point about 97 units above the ray, so at first only the owner of the hit body
  // decides the part.
  for (int i = 0; i < 12; ++i) points[i] = CMatVector3(60, 100, 50);
  h->GetBodyPoints().SetPoints(points);
  // Level with the legs: the hit's owner carries body part 2.
  const CMatVector3 origin(60, 2.5f, 0), ahead(0, 0, 1);
  EXPECT_EQ(s.Along(origin, ahead, Shoot)->GetBodyPart(), 2);
  // Point 0 is 2 above the ray's height of 2.5, near enough to replace leg part 2 with part 0.
  points[0] = CMatVector3(60, 4.5f, 48.8f);  // within 4 of the leg hit
  h->GetBodyPoints().SetPoints(points);
  EXPECT_EQ(s.Along(origin, ahead, Shoot)->GetBodyPart(), 0);
  // Point 0 stays where it was, so both points are near the hit. Point 5 yields part 1, so a
  // point's index is not its part number.
  points[5] = CMatVector3(60, 1.0f, 48.8f);  // the second test wins
  h->GetBodyPoints().SetPoints(points);
  EXPECT_EQ(s.Along(origin, ahead, Shoot)->GetBodyPart(), 1);
}

// Each kit adds a reason to heal: the basic one goes by the health share alone, kMedikit2 also by
// bleeding, and kMedikit3 also by the injured flag. The share must lie below a limit between 84 %
// and 86 %.
TEST(TargetingContext, HealByConditionWoundsAndPermanentDamage) {
  TargetingScene s;
  CPlayer* own = s.Visible(4, 0, 140, 50);
  Logic::BK::CWorldCharacter& c = own->GetCharacter();
  const CMatVector3 at = CMatVector3(140, 0, 50) + kTorso;
  struct Row {
    int16_t kit;
    float health;
    int32_t strength, bleeding;
    uint32_t flags;
    int32_t action;
  };
  // Strength (value 2) 50 is the condition maximum: 42 / 50 = 84 %, 43 / 50 = 86 %.
  const Row rows[] = {
      {LogicTest::kCharMedikit, 42, 50, 0, 0, Heal},
      {LogicTest::kCharMedikit, 43, 50, 0, 0, None},
      {LogicTest::kCharMedikit, 43, 50, 2, 0, None},
      {kMedikit2, 43, 50, 2, 0, Heal},
      {kMedikit2, 43, 50, 0, Logic::BK::CHARFLAG_INJURED, None},
      {kMedikit3, 43, 50, 0, Logic::BK::CHARFLAG_INJURED, Heal},
      // No condition maximum: the share cannot be measured, so no heal on it (and no division).
      {LogicTest::kCharMedikit, 10, 0, 0, 0, None},
      {kMedikit2, 10, 0, 1, 0, Heal},
  };
  for (const Row& r : rows) {
    s.Hold(*s.acting, r.kit);
    // The same character serves every row, so each field the rows vary is written each time; one
    // left out would carry over from the row before.
    c.health = r.health;
    c.values[2] = r.strength;  // strength
    c.bleeding = r.bleeding;
    c.flags = r.flags;
    auto ctx = s.At(at, None);
    // Having nothing to heal does not make the context invalid: an own soldier stays a valid
    // target with the action None.
    EXPECT_TRUE(ctx->IsValid());
    EXPECT_EQ(ctx->GetAction(), r.action) << r.kit << " " << r.health << " " << r.strength;
  }
}

TEST(TargetingContext, RepairWithinTheKitsCapacity) {
  TargetingScene s;
  s.Hold(*s.acting, kRepairKit);
  // The rifle is what gets repaired; its condition is lowered below and measured against the
  // quality of 100.
  CPlayer* own = s.Visible(4, 0, 140, 50, LogicTest::kCharRifle);  // quality 100
  const CMatVector3 at = CMatVector3(140, 0, 50) + kTorso;
  struct Row {
    int16_t condition;
    int32_t action;
  };
  // Capacity 40: 4 % to 40 % missing.
  const Row rows[] = {{100, None}, {97, None}, {96, Repair}, {60, Repair}, {59, None}};
  // Missing is 100 minus the condition: 97 lacks 3 and is too little, 96 lacks 4 and 60 lacks 40,
  // which are both accepted, and 59 lacks 41, more than the kit can do.
  for (const Row& r : rows) {
    own->GetCharacter().inventory.GetSlotStack(Logic::BK::SLOT_WEAPON, 0).condition = r.condition;
    EXPECT_EQ(s.At(at, None)->GetAction(), r.action) << r.condition;
  }
}

TEST(TargetingContext, VehiclesAreAimedAboveTheirPosition) {
  TargetingScene s;
  s.GiveRounds(*s.acting);
  s.level->AddVehicle(new Logic::BK::CVehicle(900, CMatVector3(60, 0, 50), 0, Logic::BK::VEHICLE_TANK));
  s.level->AddVehicle(
      new Logic::BK::CVehicle(901, CMatVector3(120, 0, 50), 0, Logic::BK::VEHICLE_TARGET_DUMMY));
  // The boxes give the rays something to hit and are tied to the vehicles by id. Both reach from y
  // 0 to y 10.
  s.VehicleBox(900, CMatVector3(60, 5, 50), CMatVector3(6, 5, 6));
  s.VehicleBox(901, CMatVector3(120, 5, 50), CMatVector3(2, 5, 2));
  auto tank = s.At(CMatVector3(60, 10, 50), None);
  EXPECT_TRUE(tank->IsValid());
  EXPECT_EQ(tank->GetAction(), Shoot);
  EXPECT_EQ(tank->GetVehicleId(), 900);
  // The point is not where the ray met the box. It is the vehicle's position raised by 17 for the
  // tank, and by 15 for the target dummy below.
  EXPECT_EQ(tank->GetPoint(), CMatVector3(60, 17, 50));
  auto dummy = s.At(CMatVector3(120, 10, 50), Melee);
  EXPECT_TRUE(dummy->IsValid());
  EXPECT_EQ(dummy->GetPoint(), CMatVector3(120, 15, 50));
  // Only target dummies can be attacked in melee.
  auto meleeTank = s.At(CMatVector3(60, 10, 50), Melee);
  // Unlike a neutral soldier under Shoot, the refused tank is not reported at all: its id is -1.
  EXPECT_FALSE(meleeTank->IsValid());
  EXPECT_EQ(meleeTank->GetVehicleId(), -1);
}

TEST(TargetingContext, LockedKnownDoorNeedsALockTool) {
  TargetingScene s;
  auto marker = LogicTest::ItemsMarker(77, CMatVector3(60, 0, 45), CMatVector3(5, 10, 1));
  Logic::BK::CCombatItemDoor* door =
      Logic::BK::CCombatItemDoor::Create(*s.level, Logic::BK::DOOR_HINGED, marker.get(), 3, false, 30, 610);
  ASSERT_NE(door, nullptr);
  if (!door->IsSpawned()) door->Spawn();
  // The door's body in the combat items' group carries its id.
  CPskActorLayout* layout = s.physics->CreateActorLayout("door", true, false, 6);
  layout->AddBox(s.Surface(0), CMatVector3(5, 10, 1), CMatMatrix43());
  CPskActor* body = s.physics->CreateActor(layout, CMatMatrix43(CMatMatrix33(), CMatVector3(60, 10, 45)));
  layout->Release();
  // This id links a physics hit back to the door; GetItemId is expected to return it.
  body->m_userId = door->GetId();
  // The centre of the door's front face: the box is centred at z 45 with half depth 1.
  const CMatVector3 at(60, 10, 44);
  Check(*s.At(at, None), {true, HandleDoor, -1}, "unknown lock");
  EXPECT_EQ(s.At(at, None)->GetItemId(), door->GetId());
  Logic::BK::CKnowledgeItem record;
  record.itemId = door->GetId();
  record.kind = Logic::BK::ITEMKIND_DOOR;
  // From here on the player's side knows the door, so its lock counts. Until then the door could
  // be tried without a tool.
  s.level->GetHumanKnowledge().UpdateItem(record);
  Check(*s.At(at, None), {false, HandleDoor, -1}, "known lock, no tool");
  const int16_t picks[] = {kLockPick1, kLockPick2, kLockPick3};
  for (int i = 0; i < 3; ++i) {
    s.Hold(*s.acting, picks[i]);
    // Relies on the three unlock actions having consecutive values. The tool held chooses among
    // them even when the mode asks for UnlockDoor1: with the second pick the result is UnlockDoor1
    // + 1.
    Check(*s.At(at, None), {true, UnlockDoor1 + i, -1}, "pick " + std::to_string(i + 1));
    Check(*s.At(at, UnlockDoor1), {true, UnlockDoor1 + i, -1}, "door mode, pick " + std::to_string(i + 1));
  }
}

TEST(TargetingContext, GroundFallbackAndNoHit) {
  TargetingScene s;
  s.GiveRounds(*s.acting);
  auto ground = s.At(CMatVector3(60, 0, 50), None);
  EXPECT_TRUE(ground->IsValid());
  EXPECT_EQ(ground->GetAction(), Move);
  EXPECT_NEAR(ground->GetPoint().y, 0.0f, 1e-3f);
  EXPECT_NEAR(ground->GetPoint().x, 60.0f, 1e-3f);
  // With no mode the ground means Move, but these modes keep their own action there. Melee,
  // checked after the loop, has no use for a bare point and is invalid.
  for (int32_t mode : {int32_t(Shoot), int32_t(PlantMine), int32_t(Throw1), int32_t(Throw4)}) {
    auto c = s.At(CMatVector3(60, 0, 50), mode);
    EXPECT_TRUE(c->IsValid()) << mode;
    EXPECT_EQ(c->GetAction(), mode);
  }
  EXPECT_FALSE(s.At(CMatVector3(60, 0, 50), Melee)->IsValid());
  // Straight up into nothing: invalid, at the origin of the world.
  auto sky = s.Along(CMatVector3(60, 10, 50), CMatVector3(0, 1, 0), None);
  EXPECT_FALSE(sky->IsValid());
  EXPECT_EQ(sky->GetAction(), None);
  EXPECT_EQ(sky->GetPoint(), CMatVector3(0, 0, 0));
  // A vertical ray down still designates the ground under it.
  auto down = s.Along(CMatVector3(60, 50, 50), CMatVector3(0, -1, 0), None);
  // Straight down is the special case of the sweep, where all starts fall together on the ray's
  // origin, so the ground must be found from that one line.
  EXPECT_TRUE(down->IsValid());
  EXPECT_EQ(down->GetAction(), Move);
}

TEST(TargetingContext, ASeeThroughRoofIsLookedThroughToTheGroundBelow) {
  TargetingScene s;
  // A roof in the buildings' collision group whose owner is level entity 500.
  CPskActorLayout* layout = s.physics->CreateActorLayout("roof", true, false, 8);
  layout->AddBox(s.Surface(CPlayerTargetContext::kDesignatedSurface), CMatVector3(10, 0.5f, 10),
                 CMatMatrix43());
  CPskActor* roof = s.physics->CreateActor(layout, CMatMatrix43(CMatMatrix33(), CMatVector3(60, 30, 50)));
  layout->Release();
  ASSERT_NE(roof, nullptr);
  // Must equal the id given to the entity below; through it a hit on the roof is matched to the
  // group holding that entity.
  roof->m_userId = 500;
  Visual::CTemplateSet none;
  auto* entity = new Visual::CStaticEntity(none, CMatMatrix43(), 500, 0, true);
  // The scene stores plain pointers to these locals, so they must outlive every context asked for
  // with them.
  Visual::CGroup roofs("roof_test"), other("roof_other");
  roofs.AddEntity(entity);
  entity->Release();
  struct Case {
    const char* what;
    Visual::CGroup* group;
    bool seeThroughSwitch;
    bool through;
  };
  const Case cases[] = {
      {"the roof's group is see-through", &roofs, true, true},
      {"another group is see-through", &other, true, false},
      {"the switch is off", &roofs, false, false},
  };
  for (const Case& c : cases) {
    s.groups = {c.group};
    for (int32_t mode : {int32_t(None), int32_t(Move)}) {
      auto ctx = s.Along(CMatVector3(60, 100, 50), CMatVector3(0, -1, 0), mode, -1, c.seeThroughSwitch);
      EXPECT_TRUE(ctx->IsValid()) << c.what;
      EXPECT_EQ(ctx->GetAction(), Move) << c.what;
      EXPECT_EQ(ctx->IsSeeThroughHit(), c.through) << c.what;
      // The roof is centred at y 30 with half height 0.5, so a ray that is stopped ends at 30.5
      // and one that looks through ends on the floor at 0.
      EXPECT_NEAR(ctx->GetPoint().y, c.through ? 0.0f : 30.5f, 1e-3f) << c.what;
    }
  }
  // A tag-1 owner is a terrain patch: an entity of the same id does not make it see-through.
  roof->m_tag = 1;
  // The same setup as the first case, with the switch on by default, so the tag is the only
  // difference.
  s.groups = {&roofs};
  EXPECT_FALSE(s.Along(CMatVector3(60, 100, 50), CMatVector3(0, -1, 0), None)->IsSeeThroughHit());
}

TEST(TargetingContext, SweepStartsOnTenRingsOfSixteen) {
  CMatVector3 starts[CPlayerTargetContext::kStartCount];
  const CMatVector3 origin(5, 6, 7), direction = CMatVector3(1, -1, 0.5f).Normalized();
  CPlayerTargetContext::BuildSweepStarts(origin, direction, starts);
  EXPECT_EQ(starts[0], origin);
  for (int i = 1; i <= 10; ++i) {
    for (int j = 0; j < 16; ++j) {
      // Index 0 is the ray itself and the rings follow one after another: ring 10, place 15 is 1 +
      // 9 * 16 + 15 = 160. Ring i lies 0.2 * i from the ray, in the plane across it.
      const CMatVector3 d = starts[1 + (i - 1) * 16 + j] - origin;
      EXPECT_NEAR(d.Length(), 0.2f * float(i), 1e-4f) << i << " " << j;
      EXPECT_NEAR(d.Dot(direction), 0.0f, 1e-4f);
    }
    // Neighbours 22.5 degrees apart about the ray.
    const CMatVector3 a = starts[1 + (i - 1) * 16] - origin, b = starts[2 + (i - 1) * 16] - origin;
    // 0.39269908 is a full turn divided by 16, in radians.
    EXPECT_NEAR(a.Dot(b) / (a.Length() * b.Length()), std::cos(0.39269908f), 1e-4f);
  }
  CPlayerTargetContext::BuildSweepStarts(origin, CMatVector3(0, -1, 0), starts);
  // For a vertical ray the rings have no width: every start is the origin.
  for (const CMatVector3& p : starts) EXPECT_EQ(p, origin);
}

TEST(TargetingContext, SweepFindsNearSoldiersPassesHiddenOnesAndStopsAtWalls) {
  TargetingScene s;
  s.GiveRounds(*s.acting);
  s.Visible(2, 2, 60, 50);
  // A ray that passes 1.5 units beside the torso's capsule still finds the soldier through a ring.
  auto near = s.At(CMatVector3(64.3f, 10.5f, 50), Shoot);
  // The widest ring reaches 2.0 from the ray, enough to bridge the gap of 1.5.
  EXPECT_EQ(near->GetTargetId(), 2);
  // A hidden soldier in front of the shown one is passed.
  s.Visible(3, 2, 60, 40);
  s.Shown(3, false);
  const CMatVector3 origin(60, 10.5f, 0);
  auto behind = s.Along(origin, CMatVector3(0, 0, 1), Shoot);
  EXPECT_EQ(behind->GetTargetId(), 2);
  s.Shown(3, true);
  EXPECT_EQ(s.Along(origin, CMatVector3(0, 0, 1), Shoot)->GetTargetId(), 3);
  // A designated wall before both: the soldiers lie beyond the world hit.
  s.Wall(CMatVector3(60, 10, 30), CMatVector3(10, 10, 0.5f), CPlayerTargetContext::kDesignatedSurface);
  auto wall = s.Along(origin, CMatVector3(0, 0, 1), Shoot);
  EXPECT_EQ(wall->GetTargetId(), -1);
  EXPECT_TRUE(wall->IsValid());
  // The wall's near face is at 30 - 0.5. Shoot remains valid because it can be aimed at that
  // point.
  EXPECT_NEAR(wall->GetPoint().z, 29.5f, 1e-3f);
  // A wall the cursor may not designate does not stop the sweep.
  s.Wall(CMatVector3(60, 10, 20), CMatVector3(10, 10, 0.5f), 0);
  // This wall stands nearer, with its face at z 19.5, yet the point stays on the designated wall
  // behind it.
  EXPECT_NEAR(s.Along(origin, CMatVector3(0, 0, 1), Shoot)->GetPoint().z, 29.5f, 1e-3f);
}

TEST(TargetingContext, RememberedTargetHeldUntilAnotherIsUnderTheRay) {
  TargetingScene s;
  s.GiveRounds(*s.acting);
  s.Visible(2, 2, 60, 50);
  s.Visible(3, 2, 120, 50);
  // The ray meets the floor 30 units from both soldiers, so target 2 can only come from the
  // remembered id.
  auto kept = s.At(CMatVector3(90, 0, 50), Shoot, 2);
  EXPECT_TRUE(kept->IsRemembered());
  EXPECT_EQ(kept->GetTargetId(), 2);
  EXPECT_EQ(kept->GetBodyPart(), 4);
  auto other = s.At(CMatVector3(120, 0, 50) + kTorso, Shoot, 2);
  EXPECT_FALSE(other->IsRemembered());
  EXPECT_EQ(other->GetTargetId(), 3);
  s.Shown(2, false);
  // A remembered soldier who is no longer shown is dropped, and the same ray then yields no
  // target.
  EXPECT_EQ(s.At(CMatVector3(90, 0, 50), Shoot, 2)->GetTargetId(), -1);
}

}  // namespace
