// The pooled effects by kind, the combat resources and the world markers over the scripted effects
// library: what is made at construction, spawning past a pool's size, reuse, and the markers' clocks.
#include <gtest/gtest.h>

#include "game/game/CDynamicDecalTemplates.h"
#include "game/game/tactical/CCombatResources.h"
#include "game/game/tactical/CDynamics.h"
#include "game/game/tactical/CWorldMarker.h"
#include "game/game/tests/LevelEffectsFixture.h"
#include "game/visual/CEffectTemplate.h"
#include "game/visual/CResource.h"

namespace {

// Uses the shared fixture unchanged; the scripted effects library behind it records what each
// effect was told to do, which the tests read back through Fakes.
class LevelEffectsTactical : public LevelEffectsTest {};

}  // namespace

// Checks the fixed table of kinds first, then follows one pool through filling, growing, stopping
// and reuse. The steps build on each other: the slot numbers and counts expected late in the test
// come from the spawns before.
TEST_F(LevelEffectsTactical, DynamicsPoolTheirKindsAndGrowOnlyWhenDry) {
  using Game::BK::CDynamics;
  // The kinds' templates and pool sizes, by row of the table.
  struct Row {
    // Both ends are inclusive, and the ids belong to the first and last kind of the row. Ids
    // inside a row need not be consecutive or rising: kinds 20 to 33 start at 5346 and end at
    // 5341.
    uint32_t first, last, firstId, lastId, instances;
  };
  const Row rows[] = {{0, 9, 529, 594, 45},    {10, 19, 2900, 2909, 45}, {20, 33, 5346, 5341, 45},
                      {34, 38, 2593, 2821, 2}, {39, 53, 2936, 3956, 5},  {54, 56, 3927, 3912, 2}};
  for (const Row& r : rows) {
    EXPECT_EQ(CDynamics::kKinds[r.first].templateId, r.firstId);
    EXPECT_EQ(CDynamics::kKinds[r.last].templateId, r.lastId);
    for (uint32_t k = r.first; k <= r.last; ++k) EXPECT_EQ(CDynamics::kKinds[k].instances, r.instances) << k;
  }
  EXPECT_EQ(CDynamics::kKinds[3].templateId, 587u);
  EXPECT_EQ(CDynamics::kKinds[44].templateId, 533u);

  // The pooled effects' selector is drawn from the random generator at construction. Seeding,
  // drawing once and seeding again with the same value predicts it, as long as the constructor's
  // first draw is the one used.
  Win32::srand(1);
  const uint32_t owner = uint32_t(Win32::rand() % 10000);
  Win32::srand(1);
  CDynamics dynamics(templates.get());
  // Only kinds 0 (529), 34 (2593) and 37 (2592) have templates here.
  ASSERT_EQ(dynamics.GetSlots().size(), 45u + 2u + 2u);
  EXPECT_EQ(dynamics.GetSlots()[0].effect->GetSelector(), owner);
  // All instances are made up front and wait in their kind's free list, so slots 0 to 44 belong to
  // kind 0 and the four others follow.
  EXPECT_EQ(dynamics.GetFreeList(0).size(), 45u);
  EXPECT_EQ(dynamics.GetFreeList(34).size(), 2u);
  EXPECT_TRUE(dynamics.GetFreeList(1).empty());
  EXPECT_EQ(dynamics.GetTemplate(1), nullptr);
  ResolveAndLoad();
  dynamics.OnInitLevel(nullptr, nullptr);

  CMatMatrix43 at;
  at.translation = {5, 6, 7};
  // One spawn more than the pool of 45 holds. The last finds the free list empty and makes a new
  // instance in slot 49, behind the 49 made at construction.
  for (int i = 0; i < 46; ++i) dynamics.Spawn(0, at);
  EXPECT_EQ(dynamics.GetSlots().size(), 50u);  // one more instance for good
  EXPECT_EQ(dynamics.GetActiveCount(), 46);
  EXPECT_TRUE(dynamics.GetFreeList(0).empty());
  const Visual::CEffect& grown = *dynamics.GetSlots()[49].effect;
  ASSERT_FALSE(grown.GetPartNodes().empty());  // its "default" part was made at once
  EXPECT_EQ(grown.GetPartNodes().begin()->second[0]->GetTransform().translation, at.translation);
  for (GcxFake::Effect* fake : Fakes(grown)) {
    EXPECT_TRUE(fake->playing);
    EXPECT_FALSE(fake->looping);
  }
  dynamics.Update(0.1f);
  EXPECT_EQ(dynamics.GetActiveCount(), 46);
  // Stopping alone frees nothing; the next Update notices the ended effects and returns their
  // slots. The added instance joins the free list as well, which is why it then holds 46.
  for (const auto& slot : dynamics.GetSlots()) slot.effect->Stop();
  dynamics.Update(0.1f);
  EXPECT_EQ(dynamics.GetActiveCount(), 0);
  ASSERT_EQ(dynamics.GetFreeList(0).size(), 46u);
  // Last returned, first reused.
  dynamics.Spawn(0, at);
  // Slot 49 was the last one returned, so the free list works as a stack.
  EXPECT_TRUE(dynamics.GetSlots()[49].active);
  EXPECT_EQ(dynamics.GetFreeList(0).size(), 45u);
  // A kind without template, or past the table, does nothing.
  dynamics.Spawn(1, at);
  // The table ends at kind 56, so 57 is the first index outside it.
  dynamics.Spawn(57, at);
  EXPECT_EQ(dynamics.GetActiveCount(), 1);
  EXPECT_EQ(dynamics.GetSlots().size(), 50u);
}

TEST_F(LevelEffectsTactical, CombatResourcesHoldTheirEntriesAndDecalTemplates) {
  Game::CDynamicDecalTemplates decals(&terrain->GetGroundMaterials(), physics);
  decals.LoadText(
      "Item I Decal blood Opacity 1 End Template GrenadeExplosion Item I End Template BloodDeath Item I End");
  Game::BK::CCombatResources resources(templates.get(), &decals);
  struct Entry {
    uint32_t index;
    // Signed and wider than an id, so that -1 can stand beside every possible template id, 0
    // included.
    int64_t resource, effect;  // -1 none
  };
  const Entry entries[] = {{1, -1, 4768},   {6, 534, -1},   {7, 1476, 2592},
                           {8, 3923, 3924}, {11, 3904, -1}, {12, 0, -1} /* no effect 0 is known */,
                           {0, -1, -1},     {2, -1, -1},    {5, -1, -1},
                           {9, -1, -1},     {10, -1, -1}};
  for (const Entry& e : entries) {
    const auto& entry = resources.GetEntry(e.index);
    EXPECT_EQ(entry.resourceTemplate,
              e.resource < 0 ? nullptr : templates->GetResourceTemplate(uint32_t(e.resource)))
        << e.index;
    EXPECT_EQ(entry.effectTemplate, e.effect < 0 ? nullptr : templates->GetEffectTemplate(uint32_t(e.effect)))
        << e.index;
    // An instance is expected wherever an id is listed, and none where it is not.
    EXPECT_EQ(entry.resource != nullptr, e.resource >= 0) << e.index;
    EXPECT_EQ(entry.effect != nullptr, e.effect >= 0) << e.index;
    if (entry.effect) EXPECT_EQ(entry.effect->GetSelector(), 0u);
  }
  EXPECT_EQ(resources.GetDecalTemplate(0), decals.FindTemplate("GrenadeExplosion"));
  EXPECT_EQ(resources.GetDecalTemplate(1), decals.FindTemplate("BloodDeath"));
  // Needed beside the comparison above, which would also hold if both lookups returned null.
  EXPECT_NE(resources.GetDecalTemplate(1), nullptr);
  EXPECT_EQ(resources.GetDecalTemplate(2), nullptr);  // "BloodPreDeath" is not in the file
  ResolveAndLoad();
  // Resolving and loading the templates does not give the effects their parts; Load does that, and
  // has to come after.
  EXPECT_TRUE(resources.GetEntry(1).effect->GetPartNodes().empty());
  resources.Load();
  EXPECT_FALSE(resources.GetEntry(1).effect->GetPartNodes().empty());
}

TEST_F(LevelEffectsTactical, MarkersShowTheirKindsEffectAndRunOnTheirClock) {
  using Game::BK::CWorldMarker;
  // Indexed by kind. Where the fixture has no template for an id, the marker must have no effect,
  // and both sides of the comparison below are null.
  const uint32_t ids[] = {2880, 2937, 4895, 5805, 6062};
  for (uint32_t kind = 0; kind < 5; ++kind) {
    CWorldMarker marker(CMatMatrix43(), kind, templates.get());
    EXPECT_TRUE(marker.IsActive());
    const Visual::CTemplate* t = templates->GetEffectTemplate(ids[kind]);
    EXPECT_EQ(marker.GetEffect() ? marker.GetEffect()->GetTemplate() : nullptr, t) << kind;
  }
  CWorldMarker none(CMatMatrix43(), 2, templates.get());  // 4895 is not loaded here
  EXPECT_EQ(none.GetEffect(), nullptr);
  none.Activate();  // nothing to start

  Game::BK::CWorldMarkerSet set(templates.get());
  // Position in the set and kind are different numbers: position 2 holds kind 3, and kind 2 is not
  // among the three.
  EXPECT_EQ(set.Get(0).GetKind(), 0u);
  EXPECT_EQ(set.Get(1).GetKind(), 1u);
  EXPECT_EQ(set.Get(2).GetKind(), 3u);
  ResolveAndLoad();
  set.Activate();
  std::vector<Game::CWorldViewItem*> items;
  set.CollectActive(items);
  // Unlike a marker built on its own, which is active from the start, those in the set stay out of
  // the collection until they are placed, even though Activate has already started their effects.
  EXPECT_TRUE(items.empty());
  for (GcxFake::Effect* fake : Fakes(*set.Get(1).GetEffect())) EXPECT_TRUE(fake->looping);
  CMatMatrix43 at;
  at.translation = {1, 2, 3};
  set.Place(0, at, true);
  set.Place(2, at, false);
  set.CollectActive(items);
  // Both placed markers are collected, whichever value the last argument of Place had, and the
  // unplaced one between them is left out.
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0], &set.Get(0));
  EXPECT_EQ(set.Get(2).GetEffect()->GetPartNodes().begin()->second[0]->GetTransform().translation,
            at.translation);
  // Kind 0 runs on the frame time, the others on the game's (an effect's first step after it starts is 0).
  set.Update(0.5f, 0.25f);
  set.Update(0.5f, 0.25f);
  // Adds up the time steps that reached the effect's first part.
  auto advanced = [](const Visual::CEffect& e) {
    float sum = 0.0f;
    for (float s : Fakes(e)[0]->updates) sum += s;
    return sum;
  };
  // Two updates ran with 0.5 game and 0.25 frame seconds each, and the first counts as 0. Kind 0
  // therefore sums to 0 + 0.25 and kind 3 to 0 + 0.5.
  EXPECT_FLOAT_EQ(advanced(*set.Get(0).GetEffect()), 0.25f);
  EXPECT_FLOAT_EQ(advanced(*set.Get(2).GetEffect()), 0.5f);
  EXPECT_EQ(Fakes(*set.Get(2).GetEffect())[0]->updates.back(), 0.5f);
  EXPECT_TRUE(Fakes(*set.Get(1).GetEffect())[0]->updates.empty());  // not placed
  set.Get(2).GetEffect()->Stop();
  set.Update(0.5f, 0.25f);
  // A marker goes inactive at the update after its effect has ended, and the other placed marker
  // is not affected.
  EXPECT_FALSE(set.Get(2).IsActive());
  EXPECT_TRUE(set.Get(0).IsActive());
}
