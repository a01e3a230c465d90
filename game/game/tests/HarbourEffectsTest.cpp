// The configuration's water, move effect and decal texts and the level's effect managers through the game
// system on the built sample archive: the rules read, the managers made and stepped with the level, and
// a footstep on the harbour's real ground laying a mark where its ground allows one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "engine/physics/CPskMaterial.h"
#include "engine/physics/CPskRaycastHit.h"
#include "engine/scene/CScnEffectNode.h"
#include "game/client/CNetwork.h"
#include "game/game/CDynamicDecalTemplates.h"
#include "game/game/CMoveEffectManager.h"
#include "game/game/CMoveEffectRules.h"
#include "game/game/CWaterEffectRules.h"
#include "game/game/CWaterManager.h"
#include "game/game/ground/CManager.h"
#include "game/game/tactical/CCombatResources.h"
#include "game/game/tactical/CDynamics.h"
#include "game/game/tactical/CSystem.h"
#include "game/game/tests/HarbourSample.h"
#include "game/logic/strategic/CSystem.h"
#include "game/logic/tactical/CCombat.h"
#include "game/logic/tactical/CCombatItemExplosion.h"
#include "game/logic/tactical/CSystemLevelInstance.h"
#include "game/visual/CEffect.h"
#include "game/visual/CLevel.h"
#include "game/visual/CSystem.h"
#include "game/visual/bk/CSystem.h"
#include "game/visual/terrain/CDynamicDecalList.h"
#include "game/visual/terrain/CMain.h"
#include "game/visual/terrain/CWorld.h"

// The game system on the sample archives with the "main" configuration loaded.
class HarbourEffects : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(world.Ready()) << "the sample archives are built with the tests";
    ASSERT_TRUE(game.Init(0));
    ASSERT_TRUE(game.LoadConfig("main", &progress, 1));
  }
  HarbourSampleWorld world;
  Client::CNetwork network{"bin_win32\\", "", false};
  Game::BK::CSystem game{"bin_win32\\", "", nullptr, &network};
  HarbourSteps progress;
};

TEST_F(HarbourEffects, TheTextsBecomeRulesAndTheLevelStepsItsManagers) {
  EXPECT_EQ(game.GetEffectRulesReport(),
            "effects: water conditions 2 actions 2 triggers 2; move conditions 6 "
            "actions 4 triggers 12; decal items 3 templates 5");
  ASSERT_EQ(game.GetWaterEffectRules()->GetTriggers(1).size(), 2u);
  EXPECT_NE(game.GetWaterEffectRules()->FindAction("Splash")->effectTemplate, nullptr);
  const Game::CMoveEffectRules& move = *game.GetMoveEffectRules();
  EXPECT_EQ(move.GetMoveType("HumanStanding"), 0u);
  const int32_t mud = int32_t(world.physics->GetMaterial("mud")->GetMaterialIndex());
  EXPECT_EQ(move.FindCondition("StepInMud")->material, mud);
  EXPECT_TRUE(move.FindCondition("StepInMud")->rearm);
  EXPECT_EQ(move.FindAction("FootprintLeft")->decalTemplate,
            game.GetDynamicDecalTemplates()->FindTemplate("FootprintLeft"));
  for (uint32_t i = 0; i < 3; ++i) EXPECT_NE(game.GetCombatResources()->GetDecalTemplate(i), nullptr) << i;
  // The pooled kinds whose templates the sample has: the stun flash (40) and its three flares (41-43), the
  // grenade's explosion (44) and smoke (45), a mine's (52) and a charge's explosion (53).
  for (uint32_t kind : {41u, 42u, 43u, 44u, 45u, 52u, 53u})
    EXPECT_EQ(game.GetDynamics()->GetFreeList(kind).size(), 5u) << kind;
  const Game::CMoveEffectAction* footstep = move.FindAction("Footstep");
  ASSERT_NE(footstep, nullptr);
  EXPECT_NE(footstep->effectTemplate, nullptr);
  EXPECT_EQ(game.GetGroundManager(), nullptr);

  ASSERT_TRUE(game.LoadLevel("harbour.lvl", CMatVector3(0, 0, 0), 100000.0f, false, &progress));
  for (const char* step : {"Load dynamics", "Load combat resources"})
    EXPECT_NE(std::find(progress.labels.begin(), progress.labels.end(), step), progress.labels.end()) << step;
  Game::Ground::CManager* ground = game.GetGroundManager();
  ASSERT_NE(ground, nullptr);
  ASSERT_NE(game.GetWaterManager(), nullptr);
  ASSERT_NE(game.GetMoveEffectManager(), nullptr);
  PatchGround::CWorld* terrain = game.GetVisual()->GetTerrain().GetWorld();
  ASSERT_NE(terrain, nullptr);

  // A footstep on the basin's mud: the ray meets the terrain's height field, whose material is the
  // mud layer's; the footprint's ground test passes there and its mark lies on the terrain.
  const CPskRaycastHit below = world.physics->Raycast({50, 30, -60}, {0, -1, 0}, 0x301, 100, true);
  ASSERT_TRUE(below.m_hit);
  EXPECT_EQ(below.m_materialIndex, mud);
  Game::CMoveEffectRules steps(&game.GetVisual()->GetTemplateManager(), game.GetDynamicDecalTemplates(),
                               world.physics);
  steps.LoadText(
      "Condition Mud Material mud MaxDistanceToGround 1 Cooldown 0 0 1 End "
      "Action Print AddDecal FootprintLeft 0 0 0 End MoveType M Trigger 0 Mud Print End");
  Game::CMoveEffectManager feet(nullptr, &steps, ground, world.physics);
  CMatMatrix43 foot, body;
  foot.translation = below.m_position + CMatVector3(0, 0.25f, 0);
  body.translation = below.m_position;
  const CMatBox box(CMatVector3(-1, 0, -1), CMatVector3(1, 6, 1));
  feet.Evaluate(0, 0, 0, foot, box, body, 0.0f, CMatVector3(), 20.0f, 0);
  ASSERT_EQ(ground->GetActiveDecals().size(), 1u);
  Game::Ground::CDecalRef mark = ground->GetActiveDecals()[0];
  EXPECT_NE(mark->GetState(), Game::Ground::DynamicDecal::CDecal::kDead);
  ASSERT_NE(terrain->GetDynamicDecals().Get(mark->GetCurrentHandle()), nullptr);
  // On the quay's stone the same step fires nothing.
  foot.translation = {150, 0.25f, 150};
  body.translation = {150, 0, 150};
  feet.Evaluate(0, 1, 0, foot, box, body, 0.0f, CMatVector3(), 20.0f, 0);
  EXPECT_EQ(ground->GetActiveDecals().size(), 1u);
  // The configuration's own rules hear a step each time a moving foot comes down on the quay's stone or
  // the yard's ground, and none while it stays down, while it is lifted or while the soldier stands.
  Game::CMoveEffectManager* level = game.GetMoveEffectManager();
  const uint32_t key = level->NextKey();
  struct Step {
    float z, footHeight, speed;
    size_t heard;
  };
  const Step walk[] = {{50, 0.25f, 20, 1}, {50, 0.25f, 20, 1}, {50, 3, 20, 1},  {50, 0.2f, 20, 2},
                       {50, 3, 0, 2},      {50, 0.2f, 0, 2},   {150, 3, 20, 2}, {150, 0.2f, 20, 3}};
  const size_t playing = level->GetSlots().CountActive();
  for (const Step& step : walk) {
    foot.translation = {150, step.footHeight, step.z};
    body.translation = {150, 0, step.z};
    level->Evaluate(0, key, 0, foot, box, body, 0.0f, CMatVector3(step.speed / 60.0f, 0, 0), step.speed, 0);
    EXPECT_EQ(level->GetSlots().CountActive(), playing + step.heard)
        << step.z << " " << step.footHeight << " " << step.speed;
  }
  // The level's frame steps the ground manager: the mark fades in.
  const float before = terrain->GetDynamicDecals().Get(mark->GetCurrentHandle())->m_opacity;
  for (int i = 0; i < 3; ++i) game.Update(0.1f, 100000.0f, uint32_t(i), 0);
  EXPECT_GT(terrain->GetDynamicDecals().Get(mark->GetCurrentHandle())->m_opacity, before);
  // The grenade's blast and the stun grenade's flash play from the archive's effect files: a tenth of a
  // second in, both still play, each with the nodes of its part.
  Game::BK::CDynamics& dynamics = *game.GetDynamics();
  EXPECT_EQ(dynamics.GetFreeList(40).size(), 5u);
  const int32_t idle = dynamics.GetActiveCount();
  for (uint32_t kind : {40u, 44u}) dynamics.Spawn(kind, CMatMatrix43());
  dynamics.Update(0.1f);
  EXPECT_EQ(dynamics.GetActiveCount(), idle + 2);
  for (const Game::BK::CDynamics::Slot& slot : dynamics.GetSlots()) {
    if (!slot.active || (slot.kind != 40 && slot.kind != 44)) continue;
    EXPECT_FALSE(slot.effect->GetPartNodes().empty()) << slot.kind;
    EXPECT_TRUE(slot.effect->IsPlaying()) << slot.kind;
  }
  game.UnloadLevel();
  EXPECT_EQ(game.GetGroundManager(), nullptr);
}

// Stun grenades going off before the old warehouse's wall, east of the crates: the flash (kind 40) at the
// blast, and down each of the eight sampled sides, in turn from +Z about the up axis, whose way lies free
// for more than 10 units a flare turned to face that side: the near one (41) up to 20, the middle one (42)
// up to 40 and the far one (43) where nothing stands within 40. Each plays from the archive's effect files
// with its nodes. (The sheds' walls are in the buildings' group, which the sampling looks through.)
TEST_F(HarbourEffects, AStunGrenadeFlaresDownEachOpenSideByHowFarItIsFree) {
  game.GetRules()->SelectContent(nullptr, true, false);
  game.GetRules()->NewGame();
  ASSERT_TRUE(game.LoadLevel("harbour.lvl", CMatVector3(0, 0, 0), 100000.0f, false, &progress));
  game.InitLogicLevel(&progress);
  Logic::BK::CSystemLevelInstance* level = game.GetRules()->GetLevelInstance();
  ASSERT_NE(level, nullptr);
  Game::BK::CDynamics& dynamics = *game.GetDynamics();
  uint32_t frame = 0;
  for (; frame < 3; ++frame) game.Update(0.016f, 100000.0f, frame, 0);

  // 12 units west of the wall's east end, 4 before it: the wall blocks the three sides towards it, the
  // second crate lies 24 to the west; 12 further west that crate is 12 away.
  std::map<uint32_t, int> flares;
  int blocked = 0;
  for (const CMatVector3& at : {CMatVector3(152, 0, 95), CMatVector3(140, 0, 95)}) {
    SCOPED_TRACE(testing::Message() << "blast at " << at.x << "," << at.z);
    std::vector<bool> before;
    for (const Game::BK::CDynamics::Slot& slot : dynamics.GetSlots()) before.push_back(slot.active);
    Logic::BK::CCombatItemExplosion* stun = Logic::BK::CCombatItemExplosion::Create(
        level->GetCombat(), 0, -1, at, 30.0f, 0, Logic::BK::EXPLOSION_STUN);
    float free[8] = {};
    stun->SampleSurroundings(40.0f, free);
    // The rules show the blast with their next step; two frames later every effect still plays.
    for (const uint32_t last = frame + 3; frame < last; ++frame) game.Update(0.016f, 100000.0f, frame, 0);
    std::vector<std::pair<uint32_t, CMatVector3>> expected;
    for (int i = 0; i < 8; ++i) {
      if (free[i] <= 10.0f) {
        ++blocked;
        continue;
      }
      const uint32_t kind = free[i] < 20.0f ? 41 : free[i] < 40.0f ? 42 : 43;
      ++flares[kind];
      const float angle = float(i) * 0.78539816f;
      expected.push_back({kind, CMatVector3(std::sin(angle), 0.0f, std::cos(angle))});
    }
    int flashes = 0;
    std::vector<std::pair<uint32_t, CMatVector3>> shown;
    const auto& slots = dynamics.GetSlots();
    for (size_t s = 0; s < slots.size(); ++s) {
      if (!slots[s].active || (s < before.size() && before[s])) continue;
      const Visual::CEffect& effect = *slots[s].effect;
      EXPECT_TRUE(effect.IsPlaying()) << slots[s].kind;
      ASSERT_FALSE(effect.GetPartNodes().empty()) << slots[s].kind;
      CMatMatrix43 placement;
      for (const auto& [index, nodes] : effect.GetPartNodes())
        if (!nodes.empty()) placement = nodes.front()->GetTransform();
      EXPECT_NEAR((placement.translation - at).Length(), 0.0f, 1e-3f) << slots[s].kind;
      if (slots[s].kind == 40) {
        ++flashes;
        continue;
      }
      shown.push_back({slots[s].kind, placement.rotation.Transform(CMatVector3(0, 0, 1))});
    }
    EXPECT_EQ(flashes, 1);
    ASSERT_EQ(shown.size(), expected.size());
    // Each expected flare faces its side: one shown flare of that kind points along it.
    for (const auto& [kind, direction] : expected) {
      const auto match = std::find_if(shown.begin(), shown.end(), [&](const auto& f) {
        return f.first == kind && (f.second - direction).Length() < 1e-3f;
      });
      EXPECT_NE(match, shown.end()) << kind << " along " << direction.x << "," << direction.z;
      if (match != shown.end()) shown.erase(match);
    }
  }
  // Between them the two blasts show every flare, and sides too close to flare at all.
  for (uint32_t kind : {41u, 42u, 43u}) EXPECT_GE(flares[kind], 1) << kind;
  EXPECT_GE(blocked, 1);
  game.UnloadLevel();
}
