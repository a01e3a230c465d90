// What a combat item's state changes do to the level pieces it stands for, on real templates, physics,
// terrain and rules: a broken item's entities show the new state and leave the items' group, a door's
// parts get a turning action and the ground under it a blend, a created item takes its entities over; and
// the floor ray that finds a soldier inside a see-through building.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "engine/physics/CPskActor.h"
#include "engine/scene/CScnNode.h"
#include "game/game/CDescriptionRegistry.h"
#include "game/game/CLevel.h"
#include "game/game/ground/CManager.h"
#include "game/game/tactical/CCombat.h"
#include "game/game/tactical/CPlayer.h"
#include "game/game/tests/LevelEffectsFixture.h"
#include "game/logic/level/CObject.h"
#include "game/logic/tactical/CCombatItemDoor.h"
#include "game/logic/tests/ItemsScene.h"
#include "game/logic/tests/TacticalTestLevel.h"
#include "game/visual/CEntityActionRotMove.h"
#include "game/visual/CEntityScene.h"
#include "game/visual/CGroups.h"
#include "game/visual/CPhysic.h"
#include "game/visual/CResource.h"
#include "game/visual/CStaticEntity.h"
#include "tools/visualwriter/CFmtEntityFileWriter.h"

namespace {

using Game::BK::CCombat;

class CombatItemStates : public LevelEffectsTest {
 protected:
  static constexpr uint32_t kLayer = 1;  // a blendable layer of the test terrain

  void SetUp() override {
    LevelEffectsTest::SetUp();
    // Crates that can show damage, with a box body of stone.
    CFmtTemplateRecord body = Record(4, "body", {{"default", 0, {}}});
    body.shapes = {CFmtTemplateShape{0, "stone", {0, 0, 0}, {2, 2, 2}, {0, 0, 0}}};
    CFmtTemplatePackage package;
    package.groups = {
        CFmtTemplateGroup{0, {Record(1, "crate", {{"default", 0, {"t.crf"}}, {"damaged", 0, {"t.crf"}}})}},
        CFmtTemplateGroup{3, {body}}};
    ASSERT_TRUE(Load(package));
    CFmtEntityDescription crate;
    crate.id = 7;
    crate.name = "crate";
    crate.templates[0] = 1;
    crate.templates[3] = 4;
    const std::vector<uint8_t> dsc = CFmtEntityFileWriter::WriteDescriptions({crate});
    registry = std::make_unique<Game::CDescriptionRegistry>(*templates);
    CBaseMemoryStreamIn dscIn(dsc.data(), uint32_t(dsc.size()), false, false);
    ASSERT_TRUE(registry->Load(dscIn));
    // 101 and 102 stand as placed, 103 turned half round.
    CFmtLevelEntities file;
    for (uint32_t i = 0; i < 3; ++i) {
      CFmtEntityRecord r;
      r.description = 7;
      r.id = 101 + i;
      r.position[0] = 10.0f + float(i) * 10.0f;
      r.position[2] = 10.0f;
      if (i == 2) r.rotation[0] = r.rotation[8] = -1.0f;
      file.records.push_back(r);
      file.states.emplace_back();
    }
    const std::vector<uint8_t> bytes = CFmtEntityFileWriter::WriteLevelEntities(file);
    CBaseMemoryStreamIn in(bytes.data(), uint32_t(bytes.size()), false, false);
    level = std::make_unique<Game::CLevel>(*registry, *scene, in, 0);
    ResolveAndLoad();
    scene->MarkLogicEntities({101, 102, 103});  // as the level's markers name them
    scene->Update(0.0f, 1, {}, true);
    level->ApplyEntityStates();
    ground = std::make_unique<Game::Ground::CManager>(world, nullptr);
    combat = std::make_unique<CCombat>(nullptr, level.get(), nullptr, nullptr, nullptr);
    combat->SetGround(ground.get());
  }
  void TearDown() override {
    combat.reset();
    ground.reset();
    level.reset();
    scene.reset();  // its entities hold instances of the templates
    registry.reset();
    LevelEffectsTest::TearDown();
  }
  Visual::CStaticEntity* Entity(uint32_t id) { return scene->FindStaticEntity(id); }
  // Whether the entity's crate shows the part.
  bool Shows(uint32_t id, const char* part) {
    const auto* nodes = Entity(id)->GetResource()->FindPart(part);
    return nodes && !nodes->empty() && !(nodes->at(0).node->GetFlags() & kScnNodeHidden);
  }
  // A marker standing for the entities, over the ground layers.
  static std::unique_ptr<Logic::CObject> Marker(std::vector<uint32_t> entities,
                                                std::vector<uint32_t> layers) {
    auto marker = LogicTest::ItemsMarker(77, CMatVector3(10, 0, 10), CMatVector3(5, 10, 1));
    marker->m_idLists[CCombat::kEntityList] = std::move(entities);
    marker->m_idLists[CCombat::kGroundLayerList] = std::move(layers);
    return marker;
  }

  std::unique_ptr<Visual::CEntityScene> scene = std::make_unique<Visual::CEntityScene>();
  std::unique_ptr<Game::CDescriptionRegistry> registry;
  std::unique_ptr<Game::CLevel> level;
  std::unique_ptr<Game::Ground::CManager> ground;
  std::unique_ptr<CCombat> combat;
  LogicTest::CTacticalTestLevel rules;
};

}  // namespace

TEST_F(CombatItemStates, ACreatedItemTakesItsEntitiesAndABrokenOneLetsThemGo) {
  ASSERT_NE(Entity(101), nullptr);
  ASSERT_NE(Entity(101)->GetPhysic(), nullptr);
  const auto marker = Marker({101, 999, 102}, {kLayer});
  Logic::BK::CCombatItem crate(*rules.level, Logic::BK::ITEMKIND_CONTAINER, CMatVector3(10, 0, 10),
                               marker.get(), -1, 0, 0.0f, 0.0f);
  combat->OnCombatItemCreated(&crate);
  for (uint32_t id : {101u, 102u}) {
    Visual::CPhysic* physic = Entity(id)->GetPhysic();
    EXPECT_EQ(physic->GetCollisionGroup(), CCombat::kItemGroup) << id;
    ASSERT_FALSE(physic->GetActors().empty());
    EXPECT_EQ(physic->GetActors().begin()->second->m_userId, crate.GetId()) << id;
  }
  EXPECT_EQ(Entity(103)->GetPhysic()->GetCollisionGroup(), 0) << "not the item's";

  combat->OnCombatItemStateEvent(&crate, 0, 3);
  for (uint32_t id : {101u, 102u}) {
    EXPECT_TRUE(Shows(id, "damaged") && !Shows(id, "default")) << id;
    EXPECT_EQ(Entity(id)->GetPhysic()->GetCollisionGroup(), 0) << id;
    EXPECT_EQ(Entity(id)->GetActionCount(), 0u) << "only doors move";
  }
  EXPECT_TRUE(Shows(103, "default") && !Shows(103, "damaged"));
  EXPECT_TRUE(ground->GetBlends().empty()) << "only doors blend the ground";
}

// The door's parts are 102 as placed and 103 turned half round: the created door reads the turned part as
// opening to the other side, so the two parts turn opposite ways; the ground under it blends towards open,
// short of the whole way.
TEST_F(CombatItemStates, ADoorsPartsTurnAndTheGroundUnderItBlends) {
  const auto marker = Marker({102, 103}, {kLayer, 2});
  Logic::BK::CCombatItemDoor* door =
      Logic::BK::CCombatItemDoor::Create(*rules.level, Logic::BK::DOOR_HINGED, marker.get(), 3, false, -1, 0);
  ASSERT_NE(door, nullptr);
  combat->OnCombatItemCreated(door);
  Logic::BK::CDoorTransition placed, turned;
  door->GetTransition(placed, Logic::BK::DOOR_CLOSED, Logic::BK::DOOR_MOVING, 102);
  door->GetTransition(turned, Logic::BK::DOOR_CLOSED, Logic::BK::DOOR_MOVING, 103);
  ASSERT_NE(placed.rotation[1], 0.0f);
  EXPECT_FLOAT_EQ(turned.rotation[1], -placed.rotation[1]);

  // The heading of the crate's mesh, which the turn moves.
  const auto heading = [&](uint32_t id) {
    const CMatVector3& forward =
        Entity(id)->GetResource()->FindPart("default")->at(0).node->GetTransform().rotation.row[2];
    return std::atan2(forward.x, forward.z);
  };
  const float before = heading(102);
  combat->OnCombatItemStateEvent(door, Logic::BK::DOOR_CLOSED, Logic::BK::DOOR_MOVING);
  for (uint32_t id : {102u, 103u}) {
    EXPECT_EQ(Entity(id)->GetActionCount(), 1u) << id;
    EXPECT_TRUE(Shows(id, "default") && !Shows(id, "damaged")) << "a door is not hit";
  }
  ASSERT_EQ(ground->GetBlends().size(), 2u);
  for (const Game::Ground::CBlend& blend : ground->GetBlends()) {
    EXPECT_FLOAT_EQ(blend.request.target, 0.97f);
    EXPECT_FLOAT_EQ(blend.request.duration, placed.duration);
    EXPECT_EQ(blend.request.value, 1u);
  }
  for (int i = 0; i < 10; ++i) scene->Update(0.1f, uint32_t(2 + i), {}, true);
  EXPECT_EQ(Entity(102)->GetActionCount(), 0u) << "the turn is done";
  EXPECT_NEAR(std::fabs(heading(102) - before), 1.5707964f, 1e-3f);

  // Arriving open changes nothing: no action, no new blend.
  combat->OnCombatItemStateEvent(door, Logic::BK::DOOR_MOVING, Logic::BK::DOOR_OPEN);
  EXPECT_EQ(Entity(102)->GetActionCount(), 0u);
  EXPECT_EQ(ground->GetBlends().size(), 2u);
  // An item without a marker, or marking nothing the level has, is passed over.
  Logic::BK::CCombatItem bare(*rules.level, Logic::BK::ITEMKIND_DOOR, CMatVector3(), nullptr, -1, 0, 0.0f,
                              0.0f);
  combat->OnCombatItemCreated(&bare);
  combat->OnCombatItemStateEvent(&bare, 2, 4);
  combat->OnCombatItemStateEvent(nullptr, 2, 4);
  combat->OnCombatItemCreated(nullptr);
}

// At a level start the doors that are still turning come to rest: each piece and the door run on together
// until the turn is done and the door stands open; a turn that never ends stops at the step limit.
TEST_F(CombatItemStates, DoorsStillTurningSettleAtTheStartWithinTheLimit) {
  const auto marker = Marker({102, 103}, {});
  Logic::BK::CCombatItemDoor* door =
      Logic::BK::CCombatItemDoor::Create(*rules.level, Logic::BK::DOOR_HINGED, marker.get(), 3, false, -1, 0);
  ASSERT_NE(door, nullptr);
  combat->OnCombatItemCreated(door);
  rules.level->AddListener(combat.get());
  door->SetState(Logic::BK::DOOR_OPEN, 0);
  ASSERT_EQ(door->GetState(), Logic::BK::DOOR_MOVING);
  Logic::BK::CDoorTransition turn;
  door->GetTransition(turn, Logic::BK::DOOR_CLOSED, Logic::BK::DOOR_MOVING, 102);
  ASSERT_GT(turn.duration, 0.1f);
  for (uint32_t id : {102u, 103u}) ASSERT_EQ(Entity(id)->GetActionCount(), 1u) << id;
  const int steps = combat->SettleDoors(*rules.level, 0.1f, 200);
  for (uint32_t id : {102u, 103u}) EXPECT_EQ(Entity(id)->GetActionCount(), 0u) << id;
  EXPECT_GE(steps, int(std::ceil(turn.duration / 0.1f)));
  EXPECT_LE(steps, 2 * (int(std::ceil(turn.duration / 0.1f)) + 1));
  EXPECT_EQ(door->GetState(), Logic::BK::DOOR_OPEN) << "the door moved on with its pieces";
  EXPECT_EQ(combat->SettleDoors(*rules.level, 0.1f, 200), 0) << "nothing left turning";

  Visual::CEntityMotion spin;
  spin.rotation[1] = 1.0f;
  Entity(103)->PushAction(new Visual::CEntityActionRotMove(spin, 1.0e9f));
  EXPECT_EQ(combat->SettleDoors(*rules.level, 0.1f, 200), 200);
  EXPECT_EQ(Entity(103)->GetActionCount(), 1u);
  rules.level->RemoveListener(combat.get());
}

// The floor under the soldier is found by a ray from 10 above his feet: standing on an entity of a
// see-through group he is inside; beside it, or with no group see-through, he is not.
TEST_F(CombatItemStates, TheFloorRayFindsTheSeeThroughBuilding) {
  Visual::CPhysic* physic = Entity(101)->GetPhysic();
  physic->SetOwnerId(101);
  physic->SetCollisionGroup(8);
  Entity(102)->GetPhysic()->SetOwnerId(102);
  Entity(102)->GetPhysic()->SetCollisionGroup(8);
  physics->Simulate(0.01f);
  Visual::CGroup shed("building_shed");
  shed.AddEntity(Entity(101));
  const std::vector<Visual::CGroup*> groups = {&shed};
  const float top = Entity(101)->GetWorldBox().max.y;
  EXPECT_TRUE(Game::BK::CPlayer::StandsInside(*physics, CMatVector3(10, top, 10), groups));
  EXPECT_TRUE(Game::BK::CPlayer::StandsInside(*physics, CMatVector3(10, top + 9.0f, 10), groups));
  EXPECT_FALSE(Game::BK::CPlayer::StandsInside(*physics, CMatVector3(20, top, 10), groups))
      << "another crate";
  EXPECT_FALSE(Game::BK::CPlayer::StandsInside(*physics, CMatVector3(60, top, 60), groups)) << "open ground";
  EXPECT_FALSE(Game::BK::CPlayer::StandsInside(*physics, CMatVector3(10, top, 10), {}));
  physic->SetCollisionGroup(0);
  EXPECT_FALSE(Game::BK::CPlayer::StandsInside(*physics, CMatVector3(10, top, 10), groups)) << "not a floor";
}
