// The effect instance over the scripted effects library: instance counting, parts made once from their
// loaded effects, the selector, showing and hiding, playing and stopping, drawing and bounds.
#include <gtest/gtest.h>

#include "engine/display/CDspView.h"
#include "engine/scene/CEftEffect.h"
#include "engine/scene/CEftManager.h"
#include "engine/scene/CScnEffectNode.h"
#include "engine/scene/CScnList.h"
#include "game/visual/CEffect.h"
#include "game/visual/CEffectTemplate.h"
#include "game/visual/tests/VisualFixture.h"
#include "glowcraft/fake/GcxFake.h"

namespace {

// The manager, counting what its templates tell it.
class CountingManager : public Visual::CTemplateManager {
 public:
  CountingManager() : CTemplateManager(false, nullptr) {}
  // Both overrides count first and then forward to the base manager, so whatever it does on a
  // first or last instance still happens while the test watches.
  void OnFirstInstance(Visual::CTemplate* t) override {
    ++firsts;
    CTemplateManager::OnFirstInstance(t);
  }
  void OnLastInstance(Visual::CTemplate* t) override {
    ++lasts;
    CTemplateManager::OnLastInstance(t);
  }
  int firsts = 0, lasts = 0;
};

// The node holds the engine's effect, which in turn holds the library's. The cast gives null when
// that one is not the fake's, and a node without an effect must not be passed in.
GcxFake::Effect* FakeOf(const CScnEffectNode* node) {
  return dynamic_cast<GcxFake::Effect*>(node->GetEffect()->GetEffect());
}

class VisualEffect : public VisualTest {
 protected:
  void SetUp() override {
    VisualTest::SetUp();
    ASSERT_TRUE(StartEffects());
    // No "missing.fx" is written, so the parts below that name it cannot load in full.
    for (const char* name : {"a.fx", "b.fx", "c.fx", "d.fx"}) WriteFile(name, "effect");
    CFmtTemplateRecord r;
    r.id = 1;
    r.name = "sparks";
    // The number after a part's name sets how many of its files an instance uses: 1 picks one by
    // the selector, 0 takes them all. The tests address parts by their place in this list: "one"
    // is 0, "all" 1, "gone" 2 and "hole" 3.
    r.parts = {{"one", 1, {"a.fx", "b.fx", "c.fx"}},
               {"all", 0, {"a.fx", "d.fx"}},
               {"gone", 0, {"missing.fx"}},
               {"hole", 1, {"missing.fx", "a.fx"}}};
    CFmtTemplatePackage package;
    package.groups = {CFmtTemplateGroup{2, {r}}};
    counting = new CountingManager();
    // From here the fixture's pointer owns the manager, and counting just points at it until
    // TearDown resets the owner. The swap comes before LoadTemplates so that the record lands in
    // the counting manager.
    templates.reset(counting);
    const std::vector<uint8_t> bytes = CFmtTemplatePackageWriter::Write(package);
    CBaseMemoryStreamIn in(bytes.data(), uint32_t(bytes.size()), false, false);
    ASSERT_TRUE(templates->LoadTemplates(in, progress));
    sparks = templates->GetEffectTemplate(1);
    ASSERT_NE(sparks, nullptr);
  }
  void TearDown() override {
    // The templates go first, then the asset cache, and the effect manager after both, so that
    // nothing they hold is let go of once the manager is destroyed.
    templates.reset();
    assets.reset();
    CEftManager::Destroy();
    VisualTest::TearDown();
  }
  size_t NodeCount(const Visual::CEffect& e) const {
    size_t n = 0;
    for (const auto& [index, nodes] : e.GetPartNodes()) n += nodes.size();
    return n;
  }

  CountingManager* counting = nullptr;
  Visual::CEffectTemplate* sparks = nullptr;
};

}  // namespace

TEST_F(VisualEffect, FirstAndLastInstancesAreHeardOnce) {
  auto one = std::make_unique<Visual::CEffect>(sparks, 0);
  auto two = std::make_unique<Visual::CEffect>(sparks, 1);
  // The step from no instance to one is reported, the step from one to two is not. On the way
  // down, losing the first of the two stays silent and losing the second is reported.
  EXPECT_EQ(counting->firsts, 1);
  EXPECT_EQ(sparks->GetInstanceCount(), 2);
  one.reset();
  EXPECT_EQ(counting->lasts, 0);
  two.reset();
  EXPECT_EQ(counting->lasts, 1);
  EXPECT_EQ(sparks->GetInstanceCount(), 0);
}

TEST_F(VisualEffect, PartsAreMadeOnceFromTheirLoadedEffects) {
  Visual::CEffect effect(sparks, 4);
  effect.ActivatePart("nothing");
  effect.ActivatePart("one");
  // An activation that finds nothing loaded must not mark the part as made, since the same call
  // has to make the node after loading.
  EXPECT_TRUE(effect.GetPartNodes().empty());  // nothing loaded yet
  ResolveAndLoad();
  // One missing file keeps the whole template unresolved, yet parts whose files did load can still
  // be activated one by one.
  ASSERT_TRUE(sparks->IsResolved() == false);  // "missing.fx" never loads
  effect.ActivatePart("nothing");
  EXPECT_TRUE(effect.GetPartNodes().empty());
  effect.ActivatePart("one");
  effect.ActivatePart("one");
  // Selector 4 over three effects: the second.
  ASSERT_EQ(effect.GetPartNodes().size(), 1u);
  const std::vector<CScnEffectNode*>& one = effect.GetPartNodes().at(0);
  ASSERT_EQ(one.size(), 1u);
  // 4 % 3 = 1, which is the entry at index 1 of the part's list.
  EXPECT_EQ(one[0]->GetTemplate(), assets->GetEffectCache().Find("b.fx")->asset);
  effect.ActivatePart("all");
  effect.ActivatePart("gone");
  // Selector 4 over two names picks the one that never loaded: the template hands out its null slot.
  std::vector<CEftEffectTemplate*> picked;
  // 4 % 2 = 0 lands on "missing.fx". The call still reports one effect, with null in its slot, so
  // ActivatePart has to skip nulls when it makes nodes.
  EXPECT_EQ(sparks->GetPartEffects(sparks->FindPartIndex("hole"), picked, 4), 1);
  EXPECT_EQ(picked, std::vector<CEftEffectTemplate*>{nullptr});
  effect.ActivatePart("hole");
  EXPECT_EQ(effect.GetPartNodes().at(1).size(), 2u);
  // A part that got no node has no entry in the map, rather than an empty list, so at() would
  // throw for it.
  EXPECT_EQ(effect.GetPartNodes().count(2), 0u);
  EXPECT_EQ(effect.GetPartNodes().count(3), 0u);
  // One effect for "one" and two for "all"; the repeated activation and the missing files added
  // none.
  EXPECT_EQ(GcxFake::Effects().size(), 3u);
}

TEST_F(VisualEffect, ShowingPlayingAndStopping) {
  Visual::CEffect effect(sparks, 0);
  ResolveAndLoad();
  EXPECT_FALSE(effect.IsPlaying());  // no nodes
  effect.ActivatePart("one");
  effect.ActivatePart("all");
  ASSERT_EQ(NodeCount(effect), 3u);
  // Gives the hidden bit of a part's nodes in their order. It must be asked for parts that have
  // nodes, here 0 and 1, because at() throws for the others.
  auto hidden = [&](int16_t part) {
    std::vector<bool> out;
    for (CScnEffectNode* node : effect.GetPartNodes().at(part))
      out.push_back((node->GetFlags() & kScnNodeHidden) != 0);
    return out;
  };
  // A name that matches no part hides everything that was made, instead of leaving the nodes as
  // they were.
  effect.ShowOnlyPart("nothing");
  EXPECT_EQ(hidden(0), std::vector<bool>{true});
  EXPECT_EQ(hidden(1), (std::vector<bool>{true, true}));
  effect.ShowOnlyPart("all");
  EXPECT_EQ(hidden(0), std::vector<bool>{true});
  EXPECT_EQ(hidden(1), (std::vector<bool>{false, false}));
  effect.SetPartVisible("one", true);
  effect.SetPartVisible("all", false);
  effect.SetPartVisible("gone", true);  // no nodes: nothing
  EXPECT_EQ(hidden(0), std::vector<bool>{false});
  EXPECT_EQ(hidden(1), (std::vector<bool>{true, true}));

  effect.Play(true);
  EXPECT_TRUE(FakeOf(effect.GetPartNodes().at(0)[0])->playing);
  EXPECT_TRUE(FakeOf(effect.GetPartNodes().at(0)[0])->looping);
  EXPECT_FALSE(FakeOf(effect.GetPartNodes().at(1)[0])->playing);  // hidden ones are not started
  effect.Update(0.5f);
  EXPECT_EQ(FakeOf(effect.GetPartNodes().at(0)[0])->updates.size(), 1u);
  EXPECT_TRUE(FakeOf(effect.GetPartNodes().at(1)[1])->updates.empty());
  // Only a hidden node plays: it still counts.
  FakeOf(effect.GetPartNodes().at(0)[0])->playing = false;
  // The fake's flag is set by hand, because Play does not start a hidden node.
  FakeOf(effect.GetPartNodes().at(1)[1])->playing = true;
  EXPECT_TRUE(effect.IsPlaying());
  effect.Update(0.5f);
  EXPECT_TRUE(FakeOf(effect.GetPartNodes().at(1)[1])->updates.empty());  // hidden: not updated
  // Stop has to reach hidden nodes too, or the one still playing in part 1 would keep IsPlaying
  // true.
  effect.Stop();
  EXPECT_FALSE(effect.IsPlaying());

  CMatMatrix43 at;
  at.translation = {10, 0, 0};
  // Part 1 is hidden at this point, and its nodes must follow the transform all the same.
  effect.SetTransform(at);
  for (const auto& [part, nodes] : effect.GetPartNodes())
    for (CScnEffectNode* node : nodes) EXPECT_EQ(node->GetTransform().translation, at.translation);
}

TEST_F(VisualEffect, TheReflectionPassAddsNothingAndBoundsWithoutNodesAreTheUnitBox) {
  Visual::CEffect effect(sparks, 0);
  ResolveAndLoad();
  const CMatBox unit(CMatVector3(-1, -1, -1), CMatVector3(1, 1, 1));
  EXPECT_EQ(effect.GetBounds(), unit);
  effect.ActivatePart("all");
  effect.ShowOnlyPart("all");
  ASSERT_TRUE(display->BeginFrame());
  CDspView* view = display->CreateScreenView(0, 0xFFFFFFFF);
  ASSERT_NE(view, nullptr);
  CMatMatrix43 camera;
  // The target comes first and the eye second: the camera stands at z = -20 and looks at the
  // origin, where the nodes are.
  camera.SetLookAt({0, 0, 0}, {0, 0, -20}, {0, 1, 0});
  view->SetNearFar(1.0f, 1000.0f);
  view->SetCamera(camera, 1.2f);
  const struct {
    bool reflection, shadows;
    int records;
  } cases[] = {{true, false, 0}, {true, true, 0}, {false, false, 2}, {false, true, 2}};
  // Two visible nodes give two records in the normal pass, both as drawn objects and as shadow
  // casters. Each case fills a new list, so the counts do not add up.
  for (const auto& c : cases) {
    CScnList list(16);
    list.BeginFrame(*view, 0, 0);
    if (c.shadows)
      effect.AddShadowCasters(list, c.reflection);
    else
      effect.AddToRenderList(list, c.reflection, nullptr);
    EXPECT_EQ(list.GetRecordCount(), c.records) << c.reflection << c.shadows;
    list.EndCollect();
  }
  effect.SetPartVisible("all", false);
  CScnList list(16);
  list.BeginFrame(*view, 0, 0);
  effect.AddToRenderList(list, false, nullptr);
  EXPECT_EQ(list.GetRecordCount(), 0);
  list.EndCollect();
  view->Release();
  display->EndFrame();
  // The union of the nodes' boxes in the entity's frame (the library's box less the node's place), which the
  // entity places as it does its resource's.
  CMatMatrix43 at;
  at.translation = {10, 0, 0};
  effect.GetPartNodes().at(1)[1]->SetTransform(at, true);
  const CMatBox a = effect.GetPartNodes().at(1)[0]->GetLocalBox(),
                b = effect.GetPartNodes().at(1)[1]->GetLocalBox();
  // If both boxes were equal, the checks below would also pass for bounds taken from a single
  // node.
  EXPECT_NE(a.min.x, b.min.x);
  const CMatBox bounds = effect.GetBounds();
  EXPECT_EQ(bounds.min.x, std::min(a.min.x, b.min.x));
  EXPECT_EQ(bounds.max.x, std::max(a.max.x, b.max.x));
  EXPECT_NE(bounds, unit);
}
