// The squad highlights over the recording display: the ghosts' names and settings, and which materials
// each soldier gets paused and running.
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "engine/display/CDspStandardMaterials.h"
#include "engine/display/mtl/CMtlGhostly.h"
#include "engine/display/mtl/CMtlMaterialModifier.h"
#include "engine/display/tests/DisplayFixture.h"
#include "game/game/tactical/CPlayer.h"
#include "game/game/tactical/CSquadHighlights.h"

using Game::BK::CPlayer;
using Game::BK::CSquadHighlights;

namespace {

// Fixture for both tests. It keeps the soldiers' visuals and the active soldiers in two maps keyed
// by the same character id, so a test can leave a soldier out of one of them.
class CombatPresentationHighlights : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    // A fatal failure here keeps the test body from running without a display.
    ASSERT_TRUE(MakeDisplay());
  }
  // Fills only `visuals`; a test enters the id in `active` itself. Adding an id twice destroys the
  // earlier visual.
  void Add(int32_t id, int32_t side) {
    Game::BK::CPlayerCreation c;
    c.side = side;
    c.characterId = id;
    visuals[id] = std::make_unique<CPlayer>(c);
  }
  std::map<int32_t, std::unique_ptr<CPlayer>> visuals;
  // The tests store null for each soldier, so the keys alone mark who is active and the highlights
  // must cope without a rules object.
  std::map<int32_t, Logic::BK::CPlayer*> active;
};

}  // namespace

TEST_F(CombatPresentationHighlights, GhostsByRelationAndState) {
  CSquadHighlights h(nullptr);
  // The relation is the first index of the material getters: sides 0 and 1 share row 0, side 5
  // takes row 1 and side 2 row 2.
  EXPECT_EQ(CSquadHighlights::Relation(0), 0);
  EXPECT_EQ(CSquadHighlights::Relation(1), 0);
  EXPECT_EQ(CSquadHighlights::Relation(5), 1);
  EXPECT_EQ(CSquadHighlights::Relation(2), 2);
  for (int r = 0; r < 3; ++r) {
    for (int s = 0; s < 2; ++s) {
      const CMtlGhostly& g = *h.GetStateMaterial(r, s);
      EXPECT_EQ(g.GetBlendMode(), 5u);
      EXPECT_EQ(g.blendKind, CMtlGhostly::kSolid);
      EXPECT_FLOAT_EQ(g.depth[0], 2.0f / 38.0f);
      EXPECT_EQ(g.layerATransform[0], 8.0f);
      EXPECT_EQ(g.layerBVelocity[1], -0.368f);
    }
    const CMtlGhostly& roof = *h.GetBehindRoofMaterial(r);
    EXPECT_EQ(roof.GetBlendMode(), 3u);
    EXPECT_EQ(roof.blendKind, 2u);
    EXPECT_EQ(roof.depthColor[3], 0.7f);
    EXPECT_EQ(roof.layerColor[3], 0.6f);
    const CMtlMaterialModifier& m = *h.GetBehindRoofModifier(r);
    // Compares addresses: the modifier must wrap this relation's own roof material, not an equal
    // copy.
    EXPECT_EQ(m.GetWrapped(), &roof);
    EXPECT_EQ(m.GetParams().flags, 0x25u);
    EXPECT_EQ(m.GetParams().listBlendMode, 1u);
    EXPECT_EQ(m.GetParams().depthMode, 10u);
  }
  EXPECT_NE(h.GetStateMaterial(1, 0), h.GetStateMaterial(1, 1)) << "two neutral materials, alike";
  EXPECT_EQ(h.GetStateMaterial(0, 0)->layerColor[0], 0.5f);
  // Velvet alpha separates the two states of relation 0: 0 for state 0, 1 for state 1, which the
  // selected soldier gets.
  EXPECT_EQ(h.GetStateMaterial(0, 0)->velvetColor[3], 0.0f);
  EXPECT_EQ(h.GetStateMaterial(0, 1)->velvetColor[3], 1.0f);
  EXPECT_EQ(h.GetDepthOnlyMaterial()->GetBlendMode(), 3u);
}

TEST_F(CombatPresentationHighlights, PausedGhostsRunningDepthOnlyAndNoneForTheInactive) {
  CSquadHighlights h(nullptr);
  Add(1, 0);
  Add(2, 0);
  Add(3, 5);
  Add(4, 2);
  Add(9, 0);  // not among the active soldiers
  for (int32_t id : {1, 2, 3, 4}) active[id] = nullptr;
  // Selected id 2, paused. Soldier 3, for example, has side 5, hence relation 1, and is not
  // selected, hence state 0: material (1, 0).
  h.Update(visuals, active, 2, true);
  EXPECT_EQ(visuals[1]->GetReplacementMaterial(), h.GetStateMaterial(0, 0));
  EXPECT_EQ(visuals[2]->GetReplacementMaterial(), h.GetStateMaterial(0, 1)) << "the selected soldier";
  EXPECT_EQ(visuals[2]->GetExtraPassMaterial(), h.GetBehindRoofModifier(0));
  EXPECT_EQ(visuals[3]->GetReplacementMaterial(), h.GetStateMaterial(1, 0));
  EXPECT_EQ(visuals[4]->GetReplacementMaterial(), h.GetStateMaterial(2, 0)) << "no rules: not alerted";
  EXPECT_EQ(visuals[4]->GetExtraPassMaterial(), h.GetBehindRoofModifier(2));
  EXPECT_EQ(visuals[9]->GetReplacementMaterial(), nullptr);
  EXPECT_EQ(visuals[9]->GetExtraPassMaterial(), nullptr);
  // No soldier has id -1, so the second update must replace the selected look left by the first.
  h.Update(visuals, active, -1, true);
  EXPECT_EQ(visuals[2]->GetReplacementMaterial(), h.GetStateMaterial(0, 0)) << "nobody selected";

  // Running: only a soldier inside a see-through building gets the depth-only pass.
  visuals[1]->Update(
      0.0f, 0.0f, nullptr, nullptr, [](const CMatVector3&) { return true; }, 0);
  // The callback answers true for any position, which sets the flag; the depth-only expectation
  // below depends on it.
  ASSERT_TRUE(visuals[1]->GetFlags() & CPlayer::kFlagSeeThrough);
  // The same visuals still carry their paused materials, so this update must also clear them.
  // Soldier 2 stays selected, yet without the flag gets no extra pass.
  h.Update(visuals, active, 2, false);
  EXPECT_EQ(visuals[1]->GetReplacementMaterial(), nullptr);
  EXPECT_EQ(visuals[1]->GetExtraPassMaterial(), h.GetDepthOnlyMaterial());
  EXPECT_EQ(visuals[2]->GetExtraPassMaterial(), nullptr);
  EXPECT_EQ(visuals[9]->GetExtraPassMaterial(), nullptr);
}
