// The water and move effect managers on a scripted water scene and scripted rays: what fires, where,
// under which cooldown, the one ray per evaluation, the decal laid, and the effect slots.
#include <gtest/gtest.h>

#include <cmath>

#include "code_shared/base/CMatMatrix33.h"
#include "game/game/CDynamicDecalTemplates.h"
#include "game/game/CMoveEffectManager.h"
#include "game/game/CMoveEffectRules.h"
#include "game/game/CWaterEffectRules.h"
#include "game/game/CWaterManager.h"
#include "game/game/ground/CManager.h"
#include "game/game/tests/LevelEffectsFixture.h"
#include "game/visual/terrain/CDynamicDecalList.h"

namespace {

class LevelEffectsManagers : public LevelEffectsTest {
 protected:
  void ExpectRotation(const Visual::CEffect& effect, float yaw) {
    const CMatMatrix33 wanted = CMatMatrix33::FromAxisRotation(1, yaw);
    ASSERT_FALSE(effect.GetPartNodes().empty());
    const CMatMatrix43& t = effect.GetPartNodes().begin()->second[0]->GetTransform();
    for (int r = 0; r < 3; ++r) {
      EXPECT_NEAR(t.rotation.row[r].x, wanted.row[r].x, 1e-6f);
      EXPECT_NEAR(t.rotation.row[r].z, wanted.row[r].z, 1e-6f);
    }
  }
  const CMatBox box{CMatVector3(-1.5f, 0, -1), CMatVector3(1.5f, 4, 1)};  // x extent 3: radius 1.5
  ScriptedWater water;
};

}  // namespace

TEST_F(LevelEffectsManagers, WaterTriggersFireUnderTheirRangesAndCooldowns) {
  Game::CWaterEffectRules rules(templates.get());
  rules.LoadText(R"(
Condition Any End
Condition Slow MaxSpeed 5 Cooldown 1.0 2.0 End
Condition Radius MinXZRadius 1.5 MaxXZRadius 2.0 End
Action Splash PlayEffect 610 End
Action Empty End
Material 3 Trigger Slow Splash End
Material 4 Trigger Any Splash Trigger Any Splash Trigger Any Empty End
Material 5 Trigger Radius Splash End
)");
  ResolveAndLoad();
  Game::CWaterManager manager(&water, &rules);
  EXPECT_EQ(manager.NextKey(), 0u);
  EXPECT_EQ(manager.NextKey(), 1u);
  water.hit.point[0] = 1;
  water.hit.point[1] = 2;
  water.hit.point[2] = 3;
  water.hit.submerged = 0.5f;
  CMatMatrix43 turned(CMatMatrix33::FromAxisRotation(1, 0.7f), CMatVector3(0, 0, 0));
  const CMatVector3 still(0, 0, 0);

  // Radius: half the larger of the x and z extents; a minimum passes, a maximum fails.
  water.hit.templateId = 5;
  manager.Evaluate(0, 0, box, turned, still, 1.0f, -1.5707964f);
  EXPECT_EQ(manager.GetSlots().CountActive(), 1u);
  manager.Evaluate(0, 0, CMatBox(CMatVector3(-2, 0, -1), CMatVector3(2, 4, 1)), turned, still, 1.0f, 0.0f);
  EXPECT_EQ(manager.GetSlots().CountActive(), 1u);
  // Placed at the surface point, turned by the transform's yaw, played once.
  const Visual::CEffect& first = *manager.GetSlots().Get()[0].effect;
  EXPECT_EQ(first.GetPartNodes().begin()->second[0]->GetTransform().translation, CMatVector3(1, 2, 3));
  ExpectRotation(first, 0.7f);
  EXPECT_NE(ElementFlags(first) & 0x100u, 0u);
  for (GcxFake::Effect* fake : Fakes(first)) {
    EXPECT_TRUE(fake->playing);
    EXPECT_FALSE(fake->looping);
  }
  // A horizontal displacement of exactly 0.01 squared keeps the transform's yaw; more turns the effect
  // against the movement.
  manager.Evaluate(0, 0, box, turned, CMatVector3(0.06f, 5.0f, 0.08f), 1.0f, 0.0f);  // 0.0036 + 0.0064
  ExpectRotation(*manager.GetSlots().Get()[1].effect, 0.7f);
  manager.Evaluate(0, 0, box, turned, CMatVector3(0.2f, 0.0f, 0.1f), 1.0f, 0.0f);
  ExpectRotation(*manager.GetSlots().Get()[2].effect, 3.14159265f - std::atan2(0.2f, 0.1f));

  // Stopped effects are deleted at the next update and their slots reused first.
  for (const auto& slot : manager.GetSlots().Get()) slot.effect->Stop();
  manager.Update(0.0f);
  EXPECT_EQ(manager.GetSlots().CountActive(), 0u);
  EXPECT_EQ(manager.GetSlots().Get()[0].effect, nullptr);
  manager.Evaluate(0, 0, box, turned, still, 1.0f, 0.0f);
  EXPECT_TRUE(manager.GetSlots().Get()[0].active);
  EXPECT_FALSE(manager.GetSlots().Get()[1].active);

  // Several triggers of one list fire in one evaluation; an action without template only sets its
  // cooldown. With the default distance 0 they fire again at once.
  water.hit.templateId = 4;
  const size_t before = manager.GetSlots().CountActive();
  manager.Evaluate(0, 0, box, turned, still, 1.0f, 0.0f);
  EXPECT_EQ(manager.GetSlots().CountActive(), before + 2);
  EXPECT_EQ(manager.GetCooldown(0, rules.GetTriggers(4)[2]->id).seconds, 0.2f);
  manager.Evaluate(0, 0, box, turned, still, 1.0f, 0.0f);
  EXPECT_EQ(manager.GetSlots().CountActive(), before + 4);

  // Cooldown 1 s / 2 units: re-armed after 1 s, or once the displacements add up to 2; per key.
  water.hit.templateId = 3;
  auto fires = [&](uint32_t key, const CMatVector3& moved) {
    const size_t n = manager.GetSlots().CountActive();
    manager.Evaluate(key, 0, box, turned, moved, 1.0f, 0.0f);
    return manager.GetSlots().CountActive() > n;
  };
  EXPECT_TRUE(fires(7, still));
  EXPECT_FALSE(fires(7, still));
  EXPECT_TRUE(fires(8, still));  // another body's own cooldown
  EXPECT_FALSE(fires(8, CMatVector3(0, 0, 1.0f)));
  EXPECT_TRUE(fires(8, CMatVector3(0, 1.0f, 0)));  // 2 units moved
  EXPECT_FALSE(fires(8, still));
  manager.Update(0.5f);
  EXPECT_FALSE(fires(7, still));
  manager.Update(0.5f);
  EXPECT_TRUE(fires(7, still));                             // 1 s gone
  manager.Evaluate(10, 0, box, turned, still, 5.0f, 0.0f);  // speed at the maximum fails
  EXPECT_EQ(manager.GetCooldown(10, rules.GetTriggers(3)[0]->id).seconds, 0.0f);
  // Cooldowns count down every update, below zero too.
  manager.Update(3.0f);
  EXPECT_FLOAT_EQ(manager.GetCooldown(10, rules.GetTriggers(3)[0]->id).seconds, -3.0f);

  // No water: nothing is asked of the rules.
  water.wet = false;
  const size_t dry = manager.GetSlots().CountActive();
  manager.Evaluate(11, 0, box, turned, still, 1.0f, 0.0f);
  EXPECT_EQ(manager.GetSlots().CountActive(), dry);
  EXPECT_EQ(manager.GetCooldown(11, rules.GetTriggers(3)[0]->id).seconds, 0.0f);
}

TEST_F(LevelEffectsManagers, TheContactYawFollowsTheBoneRows) {
  struct Case {
    CMatVector3 r0, r1, r2;
    float yaw;
  };
  const float q = 1.5707964f;
  const Case cases[] = {
      {{0.6f, 0, 0.8f}, {1, 0, 0}, {0, 0.3f, 0.4f}, std::atan2(0.8f, 0.4f) + q},
      {{0.6f, 0, 0.8f}, {-1, 0, 0}, {0, 0.3f, 0.4f}, std::atan2(0.8f, 0.4f) + q},
      {{0.6f, 0, 0.8f}, {0, 1, 0}, {-0.8f, 0, 0.6f}, std::atan2(0.8f, 0.6f) + q},
      {{0.6f, 0, 0.8f}, {0, -1, 0}, {-0.8f, 0, 0.6f}, -std::atan2(0.8f, 0.6f) + q},
      {{0.6f, 0, 0.8f}, {0.999f, 0.1f, 0}, {-0.8f, 0, 0.6f}, std::atan2(0.8f, 0.6f) + q},
  };
  for (const Case& c : cases) {
    CMatMatrix43 m;
    m.rotation = CMatMatrix33(c.r0, c.r1, c.r2);
    EXPECT_FLOAT_EQ(Game::CMoveEffectManager::ContactYaw(m), c.yaw);
  }
}

TEST_F(LevelEffectsManagers, MoveTriggersShareOneRayAndLayDecalsOnTheGround) {
  ScriptedRays* rays = new ScriptedRays();
  Game::CDynamicDecalTemplates decals(&terrain->GetGroundMaterials(), physics);
  decals.LoadText(
      "Item Print Decal footprint Opacity 1 XZScale 1 1 End Template Foot Item Print Lifetime 5 5 End");
  Game::CMoveEffectRules rules(templates.get(), &decals, physics);
  rules.LoadText(R"(
Condition Step MaxDistanceToGround 1 Cooldown 0 0 1 End
Condition Mud Material mud MaxDistanceToGround 1 End
Action Puff PlayEffect 612 End
Action Print AddDecal Foot 0.5 0 2 End
MoveType Human Trigger 0 Step Puff Trigger 0 Mud Print Trigger 1 Step Puff Trigger 3 Step Puff End
)");
  ResolveAndLoad();
  Game::Ground::CManager ground(world, &decals);
  Game::CMoveEffectManager manager(&water, &rules, &ground, rays);
  water.hit.submerged = 0.0f;
  const uint32_t human = rules.GetMoveType("Human");
  CMatMatrix43 foot;
  foot.rotation = CMatMatrix33({0.6f, 0, 0.8f}, {0, 1, 0}, {-0.8f, 0, 0.6f});
  foot.translation = {10, 0.5f, 12};
  const float yaw = Game::CMoveEffectManager::ContactYaw(foot);
  const CMatMatrix43 body;
  rays->answer = CPskRaycastHit(true);
  rays->answer.m_distance = 8.5f;  // ground 0.5 below the foot
  rays->answer.m_position = {10, 0, 12};
  rays->answer.m_materialIndex = Index("mud");

  // Two triggers of contact 0 fire on one ray from 8 above the foot, straight down.
  manager.Evaluate(human, 0, 0, foot, box, body, 0.0f, CMatVector3(0, 0, 0), 3.0f, 1);
  ASSERT_EQ(rays->calls.size(), 1u);
  EXPECT_EQ(rays->calls[0].origin, CMatVector3(10, 8.5f, 12));
  EXPECT_EQ(rays->calls[0].direction, CMatVector3(0, -1, 0));
  EXPECT_EQ(rays->calls[0].mask, 0x301u);
  EXPECT_EQ(rays->calls[0].length, 50.0f);
  EXPECT_TRUE(rays->calls[0].staticOnly);
  ASSERT_EQ(manager.GetSlots().CountActive(), 1u);
  const Visual::CEffect& puff = *manager.GetSlots().Get()[0].effect;
  EXPECT_EQ(puff.GetPartNodes().begin()->second[0]->GetTransform().translation, CMatVector3(10, 0, 12));
  ExpectRotation(puff, yaw);
  EXPECT_EQ(ElementFlags(puff) & 0x101u, 0x100u);  // bit 0 of the flag word clears node flag 0x1
  // The decal: the hit point plus the offset turned by the yaw, heights 5 either side, its delay.
  ASSERT_EQ(ground.GetActiveDecals().size(), 1u);
  const Game::Ground::CDecalRef decal = ground.GetActiveDecals()[0];
  EXPECT_EQ(decal->GetState(), Game::Ground::DynamicDecal::CDecal::kDelay);
  const PatchGround::CDynamicDecal* mark = world->GetDynamicDecals().Get(decal->GetCurrentHandle());
  ASSERT_NE(mark, nullptr);
  const CMatVector3 offset = CMatMatrix33::FromAxisRotation(1, yaw).Transform(CMatVector3(0, 0, 2));
  EXPECT_FLOAT_EQ(mark->m_x, 10 + offset.x);
  EXPECT_FLOAT_EQ(mark->m_z, 12 + offset.z);
  EXPECT_FLOAT_EQ(mark->m_angle, yaw);
  EXPECT_FLOAT_EQ(mark->m_heightMin, -5.0f);
  EXPECT_FLOAT_EQ(mark->m_heightMax, 5.0f);
  EXPECT_EQ(mark->m_opacity, 0.0f);

  // Re-arm: "Step" waits until its quick test fails once; "Mud" (distance 0) fires every time.
  manager.Evaluate(human, 0, 0, foot, box, body, 0.0f, CMatVector3(0, 0, 0), 3.0f, 0);
  EXPECT_EQ(manager.GetSlots().CountActive(), 1u);
  EXPECT_EQ(ground.GetActiveDecals().size(), 2u);
  EXPECT_TRUE(manager.GetCooldown(0, 1).waiting);
  CMatMatrix43 lifted = foot;
  lifted.translation.y = 2.0f;
  manager.Evaluate(human, 0, 0, lifted, box, body, 0.0f, CMatVector3(0, 0, 0), 3.0f, 0);
  EXPECT_FALSE(manager.GetCooldown(0, 1).waiting);
  EXPECT_EQ(rays->calls.size(), 2u);  // nothing could fire: no ray
  manager.Evaluate(human, 0, 0, foot, box, body, 0.0f, CMatVector3(0, 0, 0), 3.0f, 0);
  ASSERT_EQ(manager.GetSlots().CountActive(), 2u);
  EXPECT_EQ(ElementFlags(*manager.GetSlots().Get()[1].effect) & 0x101u, 0x101u);
  // Another material under the foot: only the material-free trigger may fire.
  manager.Evaluate(human, 1, 0, foot, box, body, 0.0f, CMatVector3(0, 0, 0), 3.0f, 0);
  rays->answer.m_materialIndex = Index("sand");
  const size_t decalsBefore = ground.GetActiveDecals().size();
  manager.Evaluate(human, 2, 0, foot, box, body, 0.0f, CMatVector3(0, 0, 0), 3.0f, 0);
  EXPECT_EQ(ground.GetActiveDecals().size(), decalsBefore);
  // Ground too far below: the quick test passes, the ground test fails.
  rays->answer.m_distance = 10.0f;
  const size_t effectsBefore = manager.GetSlots().CountActive();
  manager.Evaluate(human, 3, 0, foot, box, body, 0.0f, CMatVector3(0, 0, 0), 3.0f, 0);
  EXPECT_EQ(manager.GetSlots().CountActive(), effectsBefore);
  EXPECT_FALSE(manager.GetCooldown(3, 1).waiting);

  // No hit: nothing fires, the distance is stored.
  rays->answer = CPskRaycastHit(false);
  manager.Evaluate(human, 4, 0, foot, box, body, 0.0f, CMatVector3(0, 0, 3), 3.0f, 0);
  EXPECT_EQ(manager.GetSlots().CountActive(), effectsBefore);
  EXPECT_FLOAT_EQ(manager.GetCooldown(4, 1).distance, -3.0f);
  EXPECT_EQ(manager.GetCooldown(4, 1).seconds, 0.0f);
  // Contacts other than the trigger's never reach it; an unknown move type casts nothing.
  const size_t calls = rays->calls.size();
  manager.Evaluate(rules.GetMoveType("Nobody"), 5, 0, foot, box, body, 0.0f, CMatVector3(0, 0, 0), 3.0f, 0);
  manager.Evaluate(human, 5, 2, foot, box, body, 0.0f, CMatVector3(0, 0, 0), 3.0f, 0);
  EXPECT_EQ(rays->calls.size(), calls);
  // The water's share clamps to [0, 1] before the tests see it.
  water.hit.submerged = 7.0f;
  Game::CMoveEffectRules deep(templates.get(), &decals, physics);
  deep.LoadText(
      "Condition Under MaxRatioBelowWater 1.5 Cooldown 0 0 End Action Puff PlayEffect 612 End "
      "MoveType M Trigger 0 Under Puff End");
  Game::CMoveEffectManager under(&water, &deep, &ground, rays);
  rays->answer = CPskRaycastHit(true);
  under.Evaluate(0, 0, 0, foot, box, body, 0.0f, CMatVector3(0, 0, 0), 3.0f, 0);
  EXPECT_EQ(under.GetSlots().CountActive(), 1u);
  rays->Release();
}
