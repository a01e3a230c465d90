// The asset caches and their batched load: requests, references, case-distinct names, the weighted
// stages with their redraws, the texture bias of the resource stage, failures that stay failures, names
// that would leave the data folder, and cooked meshes the physics refuses or that are too large.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include "engine/display/CDspTextures.h"
#include "engine/scene/CAniAnimation.h"
#include "engine/scene/CScnResource.h"
#include "game/visual/tests/VisualFixture.h"

namespace {

using Visual::EAssetState;

// A resource cache that counts the loads it is asked for.
class CountingCache : public Visual::CAssetCache<CScnResource> {
 public:
  CountingCache() : CAssetCache<CScnResource>("") {}
  bool Load(Entry& entry, const std::string& name) override {
    ++loads;
    return CAssetCache<CScnResource>::Load(entry, name);
  }
  int loads = 0;
};

// Every notification with the stage's label and the display's texture bias at that moment.
class BiasProgress : public VisualRecordingProgress {
 public:
  void OnProgress() override {
    VisualRecordingProgress::OnProgress();
    biases.push_back(CDspTextures::Get() ? CDspTextures::Get()->GetLevelOfDetailBias() : -99);
  }
  std::vector<int> biases;
};

class VisualAssetCache : public VisualTest {};

}  // namespace

TEST_F(VisualAssetCache, RequestsAndReferences) {
  WriteClip("a.caf");
  auto& clips = assets->GetAnimationCache();
  EXPECT_EQ(clips.Acquire("a.caf"), nullptr);
  EXPECT_EQ(clips.Acquire("a.caf"), nullptr);
  EXPECT_EQ(clips.GetEntries().size(), 1u);
  EXPECT_EQ(clips.GetPendingCount(), 1);
  clips.Release("never.caf");
  EXPECT_EQ(clips.Find("never.caf"), nullptr);
  VisualRecordingProgress p;
  assets->LoadRequested(p);
  CAniAnimation* clip = clips.Acquire("a.caf");
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(clips.Find("a.caf")->references, 1);
  clips.Release("a.caf");
  clips.Release("a.caf");
  EXPECT_EQ(clips.Find("a.caf")->references, -1);
  EXPECT_EQ(clips.Find("a.caf")->state, EAssetState::kLoaded);
  EXPECT_EQ(clips.Acquire("a.caf"), clip);  // handed out again

  // Names are keys as given: two cases are two loads of the one loose file.
  auto& resources = assets->GetResourceCache();
  WriteFile("crate.crf", "not a chunk file");
  resources.Acquire("Crate.crf");
  resources.Acquire("crate.crf");
  EXPECT_EQ(resources.GetPendingCount(), 2);
  assets->LoadRequested(p);
  EXPECT_EQ(resources.GetLoadedCount(), 2);
  EXPECT_NE(resources.Acquire("Crate.crf"), resources.Acquire("crate.crf"));
}

TEST_F(VisualAssetCache, StagesRedrawEveryTwentyFirstOrEleventhLoadUnderTheTextureBias) {
  ASSERT_TRUE(MakeDisplay());
  ASSERT_NE(CDspTextures::Get(), nullptr);
  for (int i = 0; i < 50; ++i) assets->GetAnimationCache().Acquire("clip" + std::to_string(100 + i) + ".caf");
  for (int i = 0; i < 15; ++i) assets->GetResourceCache().Acquire("mesh" + std::to_string(100 + i) + ".crf");
  assets->SetResourceTextureBias(1);
  CDspTextures::Get()->SetLevelOfDetailBias(3);
  BiasProgress p;
  p.BeginStep(1.0f, "Assets");
  assets->LoadRequested(p);
  p.EndStep();
  std::vector<std::string> stages;
  std::vector<float> weights;
  std::vector<float> animationRedraws, resourceRedraws;
  bool sawResourceBias = true;
  for (size_t i = 0; i < p.events.size(); ++i) {
    const auto& e = p.events[i];
    if (stages.empty() || stages.back() != e.label) {
      stages.push_back(e.label);
      weights.push_back(e.weight);
      continue;  // the opening of the stage
    }
    if (e.label == "Animations") animationRedraws.push_back(e.current);
    if (e.label == "Resources" && e.current < 1.0f) {
      resourceRedraws.push_back(e.current);
      sawResourceBias = sawResourceBias && p.biases[i] == 1;
    }
  }
  EXPECT_EQ(stages, (std::vector<std::string>{"Assets", "Animations", "Assets", "Resources", "Assets",
                                              "Effects", "Assets", "Physic", "Assets"}));
  ASSERT_EQ(weights.size(), 9u);
  EXPECT_FLOAT_EQ(weights[1], 0.3f);
  EXPECT_FLOAT_EQ(weights[3], 0.5f);
  EXPECT_FLOAT_EQ(weights[5], 0.1f);
  EXPECT_FLOAT_EQ(weights[7], 0.1f);
  // Redraws at loads 0, 21 and 42, then the closing; at loads 0 and 11.
  ASSERT_EQ(animationRedraws.size(), 3u);
  EXPECT_NEAR(animationRedraws[0], 1.0f / 50, 1e-5f);
  EXPECT_NEAR(animationRedraws[1], 22.0f / 50, 1e-5f);
  EXPECT_NEAR(animationRedraws[2], 43.0f / 50, 1e-5f);
  ASSERT_EQ(resourceRedraws.size(), 2u);
  EXPECT_NEAR(resourceRedraws[0], 1.0f / 15, 1e-5f);
  EXPECT_NEAR(resourceRedraws[1], 12.0f / 15, 1e-5f);
  EXPECT_TRUE(sawResourceBias);
  EXPECT_EQ(CDspTextures::Get()->GetLevelOfDetailBias(), 0);  // 0 after, whatever it was before
}

TEST_F(VisualAssetCache, FailuresStayFailedAndStatisticsComeInOrder) {
  WriteClip("a.caf");
  WriteClip("b.caf");
  WriteFile("r.crf", "123");
  WriteCookedMesh("m.cpx");
  assets->GetAnimationCache().Acquire("a.caf");
  assets->GetAnimationCache().Acquire("b.caf");
  assets->GetResourceCache().Acquire("r.crf");
  assets->GetResourceCache().Acquire("late.crf");
  assets->GetPhysicCache().Acquire("m.cpx");
  assets->GetEffectCache().Acquire("spark.fx");  // no bridge: fails
  VisualRecordingProgress p;
  assets->LoadRequested(p);
  const int32_t cooked = int32_t(std::filesystem::file_size("m.cpx"));
  const int32_t clip = int32_t(std::filesystem::file_size("a.caf"));
  const int32_t expected[8] = {2, 0, 1, 1, 2 * clip, 0, 3, cooked};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(assets->GetStatistics()[i], expected[i]) << i;
  EXPECT_EQ(assets->GetEffectCache().Find("spark.fx")->state, EAssetState::kFailed);
  // A file that arrives later is not tried again.
  WriteFile("late.crf", "123");
  EXPECT_EQ(assets->GetResourceCache().Acquire("late.crf"), nullptr);
  EXPECT_EQ(assets->GetResourceCache().GetPendingCount(), 0);
  assets->LoadRequested(p);
  EXPECT_EQ(assets->GetResourceCache().Find("late.crf")->state, EAssetState::kFailed);
  EXPECT_EQ(assets->GetStatistics()[2], 1);
}

TEST_F(VisualAssetCache, NamesThatLeaveTheFolderFailWithoutALookUp) {
  WriteFile("x.crf", "123");
  CountingCache cache;
  for (const char* name : {"..\\x.crf", "c:\\x.crf", "\\x.crf", "../x.crf", "/x.crf", "a\\..\\..\\x.crf"})
    cache.Acquire(name);
  cache.Acquire("x.crf");
  VisualRecordingProgress p;
  p.BeginStep(1.0f, "Resources");
  cache.LoadPending(p, 10);
  EXPECT_EQ(cache.loads, 1);
  for (const auto& [name, entry] : cache.GetEntries())
    EXPECT_EQ(entry.state, name == "x.crf" ? EAssetState::kLoaded : EAssetState::kFailed) << name;
}

TEST_F(VisualAssetCache, CookedMeshesThePhysicsRefusesOrThatAreTooLargeFail) {
  WriteCookedMesh("good.cpx");
  WriteFile("garbage.cpx", std::string(64, 'g'));
  WriteFile("empty.cpx", "");
  {
    // One byte over the limit, as a sparse file.
    const int fd = ::open("huge.cpx", O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, off_t(Visual::CPhysicAssetCache::kMaxFileSize + 1)), 0);
    ::close(fd);
  }
  auto& meshes = assets->GetPhysicCache();
  for (const char* name : {"good.cpx", "garbage.cpx", "empty.cpx", "huge.cpx", "missing.cpx"})
    meshes.Acquire(name);
  VisualRecordingProgress p;
  assets->LoadRequested(p);
  for (const auto& [name, entry] : meshes.GetEntries()) {
    EXPECT_EQ(entry.state, name == "good.cpx" ? EAssetState::kLoaded : EAssetState::kFailed) << name;
    EXPECT_EQ(entry.asset != nullptr, name == "good.cpx") << name;
  }
  EXPECT_EQ(meshes.Find("good.cpx")->asset->GetTriangleCount(), 2u);
  // Without physics nothing is made.
  Visual::CPhysicAssetCache none("", nullptr);
  none.Acquire("good.cpx");
  none.LoadPending(p, 10);
  EXPECT_EQ(none.Find("good.cpx")->state, EAssetState::kFailed);
}
