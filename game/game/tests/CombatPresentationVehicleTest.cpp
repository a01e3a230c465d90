// Vehicle visuals over scripted effects: the templates by kind, the state effects, the tank turret's
// recoil and the effects it fires once per shot and once when wrecked.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/scene/CEftManager.h"
#include "game/game/tactical/CDynamics.h"
#include "game/game/tactical/CVehicle.h"
#include "game/game/tactical/CVehicleTank.h"
#include "game/logic/tactical/CTankWeapon.h"
#include "game/logic/tactical/CVehicle.h"
#include "game/logic/tactical/CVehicleTank.h"
#include "game/visual/CEffect.h"
#include "game/visual/CResource.h"
#include "game/visual/tests/VisualFixture.h"

using Game::BK::CDynamics;
using Game::BK::CVehicle;
using Game::BK::CVehicleTank;

namespace {

// The vehicles of a test take raw pointers to the templates and the dynamics, so a test creates
// them after SetUp and they are gone, as locals, before TearDown releases both.
class CombatPresentationVehicles : public VisualTest {
 protected:
  void SetUp() override {
    VisualTest::SetUp();
    ASSERT_TRUE(StartEffects());
    WriteFile("a.fx", "effect");
    WriteFile("t.crf", TetrahedronFile());
    CFmtTemplateGroup effects{2, {}}, resources{0, {}};
    // 3929 and 3913 are the tank's state effects and 215 the plain vehicle's, as in the template
    // table checked below. The ids of dynamics kinds 54 to 56 are read from kKinds, so these
    // records follow that table.
    std::vector<uint32_t> effectIds = {3929, 3913, 215};
    for (uint32_t k : {54u, 55u, 56u}) effectIds.push_back(CDynamics::kKinds[k].templateId);
    for (uint32_t id : effectIds)
      effects.records.push_back(Record(id, "e" + std::to_string(id), {{"default", 0, {"a.fx"}}}));
    // The target dummy's body 3932 and shadow 6065 get no record here, so its visual is built
    // without them.
    for (uint32_t id : {3746u, 3888u, 3747u, 3889u, 316u})
      resources.records.push_back(Record(id, "r" + std::to_string(id), {{"default", 0, {"t.crf"}}}));
    CFmtTemplatePackage package;
    package.groups = {resources, effects};
    ASSERT_TRUE(Load(package));
    dynamics = std::make_unique<CDynamics>(templates.get());
    ResolveAndLoad();
    dynamics->OnInitLevel(nullptr, nullptr);
  }
  void TearDown() override {
    // The dynamics were given a pointer to the templates, so they go first.
    dynamics.reset();
    templates.reset();
    assets.reset();
    CEftManager::Destroy();
    VisualTest::TearDown();
  }
  std::unique_ptr<CDynamics> dynamics;
};

}  // namespace

TEST_F(CombatPresentationVehicles, TemplatesByKindAndStateEffects) {
  EXPECT_EQ(CVehicle::TemplateRow(Logic::BK::VEHICLE_PLAIN), 0);
  EXPECT_EQ(CVehicle::TemplateRow(Logic::BK::VEHICLE_TANK), 1);
  EXPECT_EQ(CVehicle::TemplateRow(Logic::BK::VEHICLE_TARGET_DUMMY), 2);
  // A kind without a row of its own falls back to the plain vehicle's row.
  EXPECT_EQ(CVehicle::TemplateRow(77), 0);
  // The columns are body, shadow, physics and the effects of the undamaged, damaged and destroyed
  // states. 0 stands for no effect, which is why the tank's GetEffect(0) is null below.
  const uint32_t rows[3][6] = {
      {316, 316, 323, 0, 0, 215}, {3746, 3888, 3828, 0, 3929, 3913}, {3932, 6065, 3935, 0, 0, 0}};
  for (int r = 0; r < 3; ++r) {
    const CVehicle::CTemplates& t = CVehicle::kTemplates[r];
    const uint32_t got[6] = {t.body, t.shadow, t.physics, t.effects[0], t.effects[1], t.effects[2]};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(got[i], rows[r][i]) << r << " " << i;
  }

  Logic::BK::CVehicleTank rules(3, CMatVector3(100, 0, 50), 0.5f);
  CVehicleTank tank(&rules, templates.get(), dynamics.get());
  ResolveAndLoad();  // the instances' assets, as a level's load brings them
  tank.Place();
  ASSERT_NE(tank.GetBody(), nullptr);
  EXPECT_EQ(tank.GetBody()->GetAllNodes().empty(), false);
  EXPECT_EQ(tank.GetEffect(0), nullptr);
  ASSERT_NE(tank.GetEffect(1), nullptr);
  ASSERT_NE(tank.GetEffect(2), nullptr);
  tank.Update(0.1f);
  EXPECT_EQ(tank.GetCurrentEffect(), nullptr);
  rules.SetHealth(150);  // damaged
  tank.Update(0.1f);
  EXPECT_EQ(tank.GetCurrentEffect(), tank.GetEffect(1));
  EXPECT_TRUE(tank.GetEffect(1)->IsPlaying());
  rules.SetHealth(0);  // destroyed: the smoke stops, the fire starts
  tank.Update(0.1f);
  EXPECT_FALSE(tank.GetEffect(1)->IsPlaying());
  EXPECT_TRUE(tank.GetEffect(2)->IsPlaying());

  // A target dummy has no state effects at all.
  Logic::BK::CVehicle dummy(4, CMatVector3(), 0.0f, Logic::BK::VEHICLE_TARGET_DUMMY);
  CVehicle visual(&dummy, templates.get());
  for (int s = 0; s < 3; ++s) EXPECT_EQ(visual.GetEffect(s), nullptr);
  visual.Update(0.1f);
  EXPECT_EQ(visual.GetCurrentEffect(), nullptr);
}

TEST_F(CombatPresentationVehicles, TurretRecoilRestartsAndShotsAndWrecksFireOnce) {
  Logic::BK::CVehicleTank rules(3, CMatVector3(100, 0, 50), 0.0f);
  CVehicleTank tank(&rules, templates.get(), dynamics.get());
  tank.Place();
  Logic::BK::CTankWeapon& gun = rules.GetWeapon();
  // How far the turret's up axis leans from the vertical, in degrees.
  const auto tilt = [&] {
    // The y of the unit up axis is the cosine of the lean. Rounding can push it just above 1,
    // where acos would return NaN, hence the min.
    return std::acos(std::min(1.0f, tank.GetTurretTransform().rotation.row[1].y)) * 57.29578f;
  };
  gun.SetState(Logic::BK::TANKGUN_FIRE);
  tank.Update(0.05f);
  // The update that sees the shot sets the full 0.25 s and takes none of its own 0.05 s off.
  EXPECT_EQ(tank.GetRecoilTime(), 0.25f);
  EXPECT_NEAR(tilt(), 3.0f, 0.01f);
  const int32_t afterShot = dynamics->GetActiveCount();
  EXPECT_EQ(afterShot, 2) << "muzzle and hull";
  tank.Update(0.05f);
  EXPECT_EQ(dynamics->GetActiveCount(), afterShot) << "a held firing state fires once";
  gun.SetState(Logic::BK::TANKGUN_RELOAD);
  tank.Update(0.1f);
  // 0.25 less the 0.1 s of this update: the 0.05 s spent in the held firing state took nothing
  // off.
  EXPECT_NEAR(tank.GetRecoilTime(), 0.15f, 1e-6f);
  // The lean falls linearly with the time left, 3 degrees times time over 0.25, so 0.15 s leaves
  // 1.8 degrees.
  EXPECT_NEAR(tilt(), 3.0f * 0.15f * 4.0f, 0.01f);
  gun.SetState(Logic::BK::TANKGUN_FIRE);  // again within 0.25 s
  tank.Update(0.05f);
  // The new shot replaces the 0.15 s that were left and does not add to them.
  EXPECT_EQ(tank.GetRecoilTime(), 0.25f);
  EXPECT_NEAR(tilt(), 3.0f, 0.01f);
  gun.SetState(Logic::BK::TANKGUN_RELOAD);
  // Ten updates make 0.5 s, twice the recoil, so the time must stop at exactly 0 and not run
  // negative.
  for (int i = 0; i < 10; ++i) tank.Update(0.05f);
  EXPECT_EQ(tank.GetRecoilTime(), 0.0f);
  EXPECT_NEAR(tilt(), 0.0f, 0.01f);

  // Wrecked: one wreck effect, however long it stays so; the pool does not grow.
  gun.SetState(Logic::BK::TANKGUN_DESTROYED);
  // The size is taken before the first wrecked update, so the wreck effect itself must also fit
  // into the slots already there. The 600 updates cover ten seconds.
  const size_t pool = dynamics->GetSlots().size();
  for (int i = 0; i < 600; ++i) tank.Update(1.0f / 60.0f);
  EXPECT_EQ(dynamics->GetSlots().size(), pool);
}
