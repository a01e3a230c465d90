// Dynamic decals on a terrain of 2 x 2 patches: the random lifetime, the states and their opacities, frames
// that blend into the next by the ease curve, the time offset, the placement test over the cells, and the
// ground manager's limit of 50 and its layer blends.
#include <gtest/gtest.h>

#include <cmath>

#include "game/game/CDynamicDecalTemplates.h"
#include "game/game/ground/CDecal.h"
#include "game/game/ground/CManager.h"
#include "game/game/tests/LevelEffectsFixture.h"
#include "game/visual/terrain/CDynamicDecalList.h"

namespace {

using Game::Ground::DynamicDecal::CDecal;

const char* const kDecals = R"(
Item Plain Decal footprint FadeDuration 1 2 Opacity 0.5 XZScale 1 1 End
Item Cycle AnimatedDecal Frame 1 footprint Frame 1 blood BlendDuration 0.5 0.25 End FadeDuration 0 1 Opacity 1 End
Item Loop AnimatedDecal Frame 1 footprint Frame 1 blood BlendDuration 0.5 0 Looping 1 End Opacity 1 End
Item Still AnimatedDecal Frame 0 footprint Frame 0 blood Looping 1 End Opacity 1 End
Item NoFade Decal footprint Opacity 1 End
Item Fading Decal footprint FadeDuration 0 1 Opacity 1 End
Item Empty AnimatedDecal End Opacity 1 End
Item R0 Decal footprint Opacity 1 RequiredMaterial mud 1 End
Item F Decal footprint Opacity 1 MaterialRadius 6 ForbiddenMaterial mud 0.33333334 End
Item F2 Decal footprint Opacity 1 MaterialRadius 6 ForbiddenMaterial mud 0.34 End
Item Both Decal footprint Opacity 1 ForbiddenMaterial mud 0.1 RequiredMaterial mud 0.5 End
Item Wide Decal footprint Opacity 1 MaterialRadius 1e30 RequiredMaterial mud 0.015 End
Item Wide2 Decal footprint Opacity 1 MaterialRadius 1e30 RequiredMaterial mud 0.016 End
Template Plain Item Plain Lifetime 2 4 End
Template Forever Item Plain Lifetime 1 -1 End
Template Cycle Item Cycle Lifetime 100 100 End
Template Loop Item Loop Lifetime 100 100 End
Template Still Item Still Lifetime 100 100 End
Template NoFade Item NoFade Lifetime 0 0 End
Template NoItems End
Template NoFrames Item Empty End
Template Choose Item R0 Item F2 SortKeyBase 4 End
Template Ground Item Fading Lifetime 0 -1 End
)";

float Ease(float p, float q, float x) {
  return p + (std::sin(x * 3.14159265f - 1.5707964f) * 0.5f + 0.5f) * (q - p);
}

class LevelEffectsDecals : public LevelEffectsTest {
 protected:
  void SetUp() override {
    LevelEffectsTest::SetUp();
    decals = std::make_unique<Game::CDynamicDecalTemplates>(&terrain->GetGroundMaterials(), physics);
    decals->LoadText(kDecals);
  }
  void TearDown() override {
    decals.reset();
    LevelEffectsTest::TearDown();
  }
  const Game::CDynamicDecalTemplate& T(const char* name) {
    const Game::CDynamicDecalTemplate* t = decals->FindTemplate(name);
    EXPECT_NE(t, nullptr) << name;
    return *t;
  }
  std::unique_ptr<CDecal, void (*)(CDecal*)> Make(const char* name, float delay = 0.0f, bool skip = false,
                                                  float offset = 0.0f, float x = 2.5f, float z = 2.5f) {
    CDecal* d = new CDecal(T(name), world, x, z, 0.3f, -5.0f, 5.0f, 0.8f, delay, 3, 9, skip, offset);
    d->AddReference();
    return {d, [](CDecal* p) { p->ReleaseReference(); }};
  }
  // The terrain decal's opacity; -1 when the handle holds none.
  float Terrain(uint32_t handle) const {
    const PatchGround::CDynamicDecal* d = world->GetDynamicDecals().Get(handle);
    return d != nullptr ? d->m_opacity : -1.0f;
  }
  bool Passes(const char* item, float x, float z) {
    Game::CDynamicDecalItem* i = const_cast<Game::CDynamicDecalItem*>(decals->FindItem(item));
    return i->TestPlacement(*world, x, z, -5.0f, 5.0f);
  }
  std::unique_ptr<Game::CDynamicDecalTemplates> decals;
};

}  // namespace

TEST_F(LevelEffectsDecals, APlainDecalWaitsFadesInLivesAndFadesOut) {
  Win32::srand(1);
  const int r = Win32::rand();
  Win32::srand(1);
  auto d = Make("Plain", 0.5f);
  EXPECT_FLOAT_EQ(d->GetLifetime(), 2.0f + float(r) / 32767.0f * 2.0f);
  EXPECT_EQ(d->GetAnimationIndex(), 0u);
  const uint32_t handle = d->GetCurrentHandle();
  const PatchGround::CDynamicDecal* mark = world->GetDynamicDecals().Get(handle);
  ASSERT_NE(mark, nullptr);
  EXPECT_EQ(mark->m_x, 2.5f);
  EXPECT_EQ(mark->m_z, 2.5f);
  EXPECT_EQ(mark->m_angle, 0.3f);
  EXPECT_EQ(mark->m_order, 3);
  EXPECT_EQ(mark->m_heightMin, -5.0f);
  EXPECT_EQ(mark->m_heightMax, 5.0f);
  const float L = d->GetLifetime();
  struct Step {
    float seconds;
    uint32_t state;
    float opacity;  // scale 0.8 x factor x item opacity 0.5
  };
  const Step steps[] = {
      {0.25f, CDecal::kDelay, 0.0f},  {0.25f, CDecal::kFadeIn, 0.0f}, {0.5f, CDecal::kFadeIn, 0.1f},
      {0.25f, CDecal::kFadeIn, 0.3f}, {0.25f, CDecal::kAlive, 0.4f},  {L, CDecal::kAlive, 0.4f},
      {0.5f, CDecal::kFadeOut, 0.4f}, {1.0f, CDecal::kFadeOut, 0.3f}, {0.5f, CDecal::kFadeOut, 0.1f},
  };
  for (const Step& s : steps) {
    EXPECT_TRUE(d->Update(s.seconds, false));
    EXPECT_EQ(d->GetState(), s.state);
    EXPECT_FLOAT_EQ(d->GetOpacity(), s.opacity);
    EXPECT_FLOAT_EQ(Terrain(handle), s.opacity);
  }
  EXPECT_FALSE(d->Update(0.5f, false));
  EXPECT_EQ(d->GetState(), CDecal::kDead);
  EXPECT_EQ(d->GetCurrentHandle(), 0u);
  EXPECT_EQ(world->GetDynamicDecals().Get(handle), nullptr);
  EXPECT_FALSE(d->Update(0.5f, false));
}

TEST_F(LevelEffectsDecals, LifetimesAndEarlyFading) {
  // Maximum -1: never by age, only once asked to fade after the minimum.
  auto forever = Make("Forever", 0.0f, true);
  EXPECT_EQ(forever->GetLifetime(), 3.4028235e38f);
  for (int i = 0; i < 3; ++i) forever->Update(1e30f, false);
  EXPECT_EQ(forever->GetState(), CDecal::kAlive);
  forever->Update(0.1f, true);
  EXPECT_EQ(forever->GetState(), CDecal::kFadeOut);
  // Asked early, a decal still waits for the minimum lifetime (1 s) to pass.
  auto young = Make("Forever", 0.0f, true);
  for (float s : {0.5f, 0.4f, 0.2f}) {
    young->Update(s, true);
    EXPECT_EQ(young->GetState(), CDecal::kAlive);
  }
  young->Update(0.2f, true);
  EXPECT_EQ(young->GetState(), CDecal::kFadeOut);
  // A fade out of 0 ends at once, with no division by it.
  auto quick = Make("NoFade");
  const uint32_t handle = quick->GetCurrentHandle();
  EXPECT_TRUE(quick->Update(0.1f, false));
  EXPECT_EQ(Terrain(handle), 1.0f * 0.8f);
  EXPECT_FALSE(quick->Update(0.1f, false));
  EXPECT_EQ(world->GetDynamicDecals().Get(handle), nullptr);
  // No items, or an animation without frames: dead at creation, nothing on the terrain.
  const size_t slots = world->GetDynamicDecals().GetSlotCount();
  for (const char* name : {"NoItems", "NoFrames"}) {
    auto dead = Make(name);
    EXPECT_EQ(dead->GetState(), CDecal::kDead) << name;
    EXPECT_EQ(dead->GetCurrentHandle(), 0u);
    EXPECT_FALSE(dead->Update(1.0f, false));
  }
  EXPECT_EQ(world->GetDynamicDecals().GetSlotCount(), slots);
  // Releasing a live decal removes its terrain decal.
  uint32_t live = 0;
  {
    auto d = Make("Plain");
    live = d->GetCurrentHandle();
    EXPECT_NE(world->GetDynamicDecals().Get(live), nullptr);
  }
  EXPECT_EQ(world->GetDynamicDecals().Get(live), nullptr);
}

TEST_F(LevelEffectsDecals, FramesBlendIntoTheNextByTheEaseCurve) {
  // Skipped fade-in: full in the first alive update. Frames of 1 s, blend in 0.5, out 0.25.
  auto d = Make("Cycle", 0.0f, true);
  const uint32_t first = d->GetCurrentHandle();
  EXPECT_TRUE(d->Update(0.25f, false));
  EXPECT_EQ(d->GetState(), CDecal::kAlive);
  EXPECT_FLOAT_EQ(Terrain(first), 0.8f);
  EXPECT_EQ(d->GetNextHandle(), 0u);
  struct Step {
    float seconds, current, next;
  };
  const float o = 0.8f;
  const Step steps[] = {
      {0.25f, o, 0.0f},  // frame timer 0.5 = d - t: the next decal appears
      {0.125f, o, o * Ease(0, 1, 0.25f)},
      {0.25f, o * Ease(1, 0, 0.5f), o * Ease(0, 1, 0.75f)},
  };
  for (const Step& s : steps) {
    d->Update(s.seconds, false);
    ASSERT_NE(d->GetNextHandle(), 0u);
    EXPECT_NEAR(Terrain(d->GetCurrentHandle()), s.current, 1e-6f);
    EXPECT_NEAR(Terrain(d->GetNextHandle()), s.next, 1e-6f);
  }
  const uint32_t next = d->GetNextHandle();
  d->Update(0.125f, false);  // the frame's end: the next becomes current at full opacity
  EXPECT_EQ(d->GetFrameIndex(), 1u);
  EXPECT_EQ(d->GetCurrentHandle(), next);
  EXPECT_EQ(d->GetNextHandle(), 0u);
  EXPECT_FLOAT_EQ(Terrain(next), o);
  EXPECT_EQ(world->GetDynamicDecals().Get(first), nullptr);
  // Not looping: it stays on its last frame.
  for (int i = 0; i < 4; ++i) d->Update(1.0f, false);
  EXPECT_EQ(d->GetFrameIndex(), 1u);
  EXPECT_EQ(d->GetNextHandle(), 0u);
  // One frame never makes a next decal.
  auto one = Make("Plain", 0.0f, true);
  for (int i = 0; i < 4; ++i) one->Update(1.0f, false);
  EXPECT_EQ(one->GetNextHandle(), 0u);
}

TEST_F(LevelEffectsDecals, ABlendOfNoLengthGivesItsEndValueAndNoNaN) {
  // Blend out 0: the current frame stays full until the frame's end, then goes at once.
  auto d = Make("Loop", 0.0f, true);
  d->Update(0.5f, false);
  ASSERT_NE(d->GetNextHandle(), 0u);
  EXPECT_EQ(Terrain(d->GetCurrentHandle()), 0.8f);
  EXPECT_EQ(Terrain(d->GetNextHandle()), 0.0f);
  d->Update(0.25f, false);
  EXPECT_EQ(Terrain(d->GetCurrentHandle()), 0.8f);
  EXPECT_NEAR(Terrain(d->GetNextHandle()), 0.8f * Ease(0, 1, 0.5f), 1e-6f);
  d->Update(0.25f, false);
  EXPECT_EQ(d->GetFrameIndex(), 1u);
  for (int i = 0; i < 8; ++i) {
    d->Update(0.25f, false);
    EXPECT_TRUE(std::isfinite(Terrain(d->GetCurrentHandle())));
    if (d->GetNextHandle() != 0) EXPECT_TRUE(std::isfinite(Terrain(d->GetNextHandle())));
  }
  EXPECT_EQ(d->GetFrameIndex(), 1u);  // looped back to 0 and on to 1 again
  // Frames and blends of no length at all.
  auto still = Make("Still", 0.0f, true, 1e9f);
  for (int i = 0; i < 4; ++i) {
    still->Update(0.1f, false);
    EXPECT_TRUE(std::isfinite(Terrain(still->GetCurrentHandle())));
  }
}

TEST_F(LevelEffectsDecals, TheTimeOffsetSkipsFrames) {
  struct Case {
    const char* name;
    float offset;
    uint32_t frame;
  };
  const Case cases[] = {
      {"Loop", 0.5f, 0}, {"Loop", 1.5f, 1}, {"Loop", 2.5f, 0}, {"Loop", 1e9f, 0}, {"Cycle", 5.0f, 1}};
  for (const Case& c : cases) {
    auto d = Make(c.name, 0.0f, false, c.offset);
    EXPECT_EQ(d->GetFrameIndex(), c.frame) << c.name << " " << c.offset;
  }
}

TEST_F(LevelEffectsDecals, PlacementCountsTheCellsAroundTheCentre) {
  // The mud cell is column 0 of row 0 of the first patch: x 0..5, z 0..5.
  EXPECT_TRUE(Passes("R0", 2.5f, 2.5f));
  EXPECT_TRUE(Passes("R0", 4.9f, 4.9f));  // radius 0: the centre cell only
  EXPECT_FALSE(Passes("R0", 7.5f, 2.5f));
  EXPECT_FALSE(Passes("R0", 2.5f, 7.5f));
  EXPECT_TRUE(Passes("R0", 100.0f, 100.0f));  // no cell counted
  // Radius 6 around the mud cell's centre counts it and its two neighbours: a share of 1/3.
  EXPECT_FALSE(Passes("F", 2.5f, 2.5f));  // at the threshold
  EXPECT_TRUE(Passes("F2", 2.5f, 2.5f));
  EXPECT_TRUE(Passes("Both", 2.5f, 2.5f));  // in both lists it counts as required
  // Any radius walks only the 64 cells of the four patches: 1/64 of mud.
  EXPECT_TRUE(Passes("Wide", 2.5f, 2.5f));
  EXPECT_FALSE(Passes("Wide2", 2.5f, 2.5f));
  // A template tries its items in order.
  auto d = Make("Choose", 0.0f, false, 0.0f, 7.5f, 2.5f);
  EXPECT_NE(d->GetState(), CDecal::kDead);
  EXPECT_EQ(d->GetItemIndex(), 1u);
  EXPECT_EQ(world->GetDynamicDecals().Get(d->GetCurrentHandle())->m_order, 3 + 4);
  auto none = Make("Choose", 0.0f, false, 0.0f, 12.5f, 2.5f);
  EXPECT_EQ(none->GetItemIndex(), 1u);
}

TEST_F(LevelEffectsDecals, TheGroundManagerKeepsFiftyAndBlendsLayers) {
  Game::Ground::CManager ground(world, decals.get());
  for (uint32_t i = 1; i <= 51; ++i) {
    Game::Ground::CDecalRef d = ground.AddDecal(T("Ground"), 30, 30, 0, -5, 5, 1, 0, 0, true, 0);
    EXPECT_EQ(d->GetId(), i);
  }
  ground.Update(0.1f);
  ASSERT_EQ(ground.GetActiveDecals().size(), 51u);
  ground.Update(0.1f);
  ASSERT_EQ(ground.GetActiveDecals().size(), 50u);
  ASSERT_EQ(ground.GetRetiredDecals().size(), 1u);
  EXPECT_EQ(ground.GetRetiredDecals()[0]->GetId(), 1u);
  EXPECT_EQ(ground.GetActiveDecals()[0]->GetId(), 2u);
  ground.Update(1.0f);
  EXPECT_EQ(ground.GetRetiredDecals()[0]->GetState(), CDecal::kFadeOut);
  ground.Update(1.0f);  // faded out: released
  EXPECT_TRUE(ground.GetRetiredDecals().empty());
  EXPECT_EQ(ground.GetActiveDecals().size(), 50u);

  auto layer = [&](uint32_t id) {
    for (const auto& [l, v] : world->GetBlendableLayers())
      if (l == id) return v;
    return -1.0f;
  };
  ASSERT_EQ(layer(1), 1.0f);
  ground.StartBlend(1, {0.5f, 1.0f, 1});
  ground.Update(0.25f);
  EXPECT_FLOAT_EQ(layer(1), 0.875f);
  // A second blend of the layer replaces the first and starts from the value reached.
  ground.StartBlend(1, {0.0f, 2.0f, 1});
  ASSERT_EQ(ground.GetBlends().size(), 1u);
  EXPECT_FLOAT_EQ(ground.GetBlends().front().start, 0.875f);
  ground.StartBlend(99, {0.0f, 1.0f, 1});
  EXPECT_EQ(ground.GetBlends().size(), 1u);
  ground.StartBlend(2, {0.3f, 0.0f, 1});
  ground.Update(0.5f);
  EXPECT_FLOAT_EQ(layer(1), 0.875f - 0.875f * 0.25f);
  EXPECT_EQ(layer(2), 1.0f);  // duration 0: gone without a value
  EXPECT_EQ(ground.GetBlends().size(), 1u);
  for (int i = 0; i < 4; ++i) ground.Update(0.5f);
  EXPECT_TRUE(ground.GetBlends().empty());
  EXPECT_FLOAT_EQ(layer(1), 0.0f);
}
