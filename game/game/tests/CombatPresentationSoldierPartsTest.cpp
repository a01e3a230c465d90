// A soldier's companions on their own: the speed average, the feedback display's timing, the status
// icon rules, the lighting's fades and the foot effects' shared sampling buffer.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "engine/display/CDspLight.h"
#include "engine/scene/CAniSkeleton.h"
#include "engine/scene/CScnList.h"
#include "game/game/CMoveEffectManager.h"
#include "game/game/CWaterManager.h"
#include "game/game/tactical/CPlayerFeedbackDisplay.h"
#include "game/game/tactical/CPlayerFootEffects.h"
#include "game/game/tactical/CPlayerLighting.h"
#include "game/game/tactical/CSpeedAverage.h"
#include "tools/scenewriter/CAnimationWriter.h"

using namespace Game::BK;

TEST(CombatPresentationSpeed, AverageOfTheLastFiveSamples) {
  CSpeedAverage a;
  EXPECT_EQ(a.Get(), 0.0f);
  for (float s : {10.0f, 10.0f, 10.0f, 10.0f, 10.0f}) a.Add(s);
  EXPECT_FLOAT_EQ(a.Get(), 10.0f);
  a.Add(0.0f);  // the oldest sample goes
  EXPECT_FLOAT_EQ(a.Get(), 8.0f);
  for (int i = 0; i < 4; ++i) a.Add(0.0f);
  EXPECT_FLOAT_EQ(a.Get(), 0.0f);
}

// ---------------------------------------------------------------------------------------------------

TEST(CombatPresentationFeedback, SevenMessagesShowOneAfterAnotherAndAgeOnlyWithGameTime) {
  CPlayerFeedbackDisplay d(true, 0);
  ASSERT_EQ(d.GetMessages().size(), 6u);
  for (int i = 0; i < 7; ++i) d.AddMessage(3, i, 0);
  ASSERT_EQ(d.GetMessages().size(), 7u) << "the seventh takes a new slot";
  EXPECT_EQ(d.GetCurrentMessage(), 0);

  // Paused: the first becomes current at once, the next does not follow and nothing ages.
  for (int i = 0; i < 10; ++i) d.Update(0.0f, 0.1f);
  EXPECT_EQ(d.GetCurrentMessage(), 1);
  EXPECT_EQ(d.GetMessages()[0].age, 0.0f);

  // Running: one more every 0.65 s; each lasts 3.5 s.
  const float step = 0.05f;
  int shownAt[7] = {0, -1, -1, -1, -1, -1, -1};
  for (int frame = 1; frame <= 200; ++frame) {
    d.Update(step, step);
    for (int m = 1; m < 7; ++m)
      if (shownAt[m] < 0 && d.GetCurrentMessage() > m) shownAt[m] = frame;
  }
  for (int m = 2; m < 7; ++m) EXPECT_NEAR((shownAt[m] - shownAt[m - 1]) * step, 0.65f, step + 1e-4f) << m;
  for (const auto& m : d.GetMessages())
    EXPECT_EQ(m.kind, CPlayerFeedbackDisplay::kFreeSlot) << "all gone by 10 s";
}

TEST(CombatPresentationFeedback, EventsIndicatorsAndTexts) {
  CPlayerFeedbackDisplay own(true, 0), enemy(false, 2);
  // Only display mode 0 keeps events and indicators.
  enemy.PushEvent(4, 2.0f);
  enemy.ShowIndicator(0);
  EXPECT_TRUE(enemy.GetEvents().empty());
  EXPECT_EQ(enemy.GetIndicator(), 2);

  own.PushEvent(2, 0.0f);
  own.PushEvent(4, 2.0f);
  own.Update(0.0f, 0.1f);
  EXPECT_EQ(own.GetEvents().size(), 2u) << "paused, even a zero-duration event stays";
  own.Update(0.01f, 0.01f);
  ASSERT_EQ(own.GetEvents().size(), 1u) << "a zero-duration event goes with the next update";
  // Ending an event of another kind does nothing; of the front's kind it leaves next update, red shown.
  own.EndEvent(3);
  own.Update(0.01f, 0.01f);
  EXPECT_EQ(own.GetEvents().size(), 1u);
  own.EndEvent(4);
  EXPECT_EQ(own.GetIndicator(), 1);
  own.Update(0.01f, 0.01f);
  EXPECT_TRUE(own.GetEvents().empty());
  for (int i = 0; i < 26; ++i) own.Update(0.1f, 0.1f);
  EXPECT_EQ(own.GetIndicator(), 2) << "2.5 s later the indicator is gone";

  using M = CPlayerFeedbackDisplay::CMessage;
  EXPECT_EQ(CPlayerFeedbackDisplay::MessageText(M{0, 25}), u"- 25");
  EXPECT_EQ(CPlayerFeedbackDisplay::MessageText(M{3, 7}), u"+ 7");
  EXPECT_EQ(CPlayerFeedbackDisplay::MessageText(M{5, 150}), u"+ 150 XP");
  EXPECT_EQ(CPlayerFeedbackDisplay::MessageText(M{4, -1}), u"<FILL ME>");
  EXPECT_EQ(CPlayerFeedbackDisplay::BarColour(0.5f), 0x288028u);
  EXPECT_EQ(CPlayerFeedbackDisplay::BarColour(0.3f), 0x805A28u);
  EXPECT_EQ(CPlayerFeedbackDisplay::BarColour(0.2f), 0x802828u);
}

TEST(CombatPresentationFeedback, BarFadesWithItsTime) {
  CPlayerFeedbackDisplay d(false, 1);
  d.SetBarTime(CPlayerFeedbackDisplay::kBarTime);
  d.Update(0.1f, 0.1f);
  EXPECT_NEAR(d.GetBarAlpha(), 0.0f, 1e-5f) << "from -1 up by at most 3 x 0.1, never below 0";
  d.Update(0.1f, 0.1f);
  EXPECT_NEAR(d.GetBarAlpha(), 0.3f, 1e-5f);
  for (int i = 0; i < 100; ++i) d.Update(0.1f, 0.1f);
  EXPECT_EQ(d.GetBarAlpha(), 0.0f);
}

TEST(CombatPresentationFeedback, StatusIconRules) {
  const struct {
    CCharacterStatusFacts facts;
    int32_t icon;
  } cases[] = {
      {{true, 3, false, 2, 0, false, false}, 1},      // a quest to hand in, whatever the side
      {{true, 0, true, 5, 0, false, true}, 2},        // a quest on offer
      {{true, 1, false, 5, 0x100, false, false}, 3},  // a running quest shows nothing: the flags decide
      {{false, 0, false, 2, 0x100, false, true}, 0},  // other sides stop at the quest rule
      {{false, 0, false, 5, 0x200, false, true}, 5},  // generic, no active control
      {{false, 0, false, 5, 0x200, true, true}, 4},   // generic under control, a trader
      {{false, 0, false, 5, 0, false, false}, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(GetCharacterStatusIcon(c.facts), c.icon) << c.icon;
}

// ---------------------------------------------------------------------------------------------------

namespace {

// Lines from a blocked sample (by index) or to a blocked point are not free.
std::set<int> g_blockedSamples;
bool g_sunBlocked = false;
std::vector<CMatVector3> g_samples;
int g_lineTests = 0;

bool TestLine(const CMatVector3& from, const CMatVector3& to, int32_t) {
  ++g_lineTests;
  if (g_sunBlocked && to.y > 1000.0f) return false;
  for (int i : g_blockedSamples)
    if (i < int(g_samples.size()) && (g_samples[size_t(i)] - from).Length() < 1e-3f) return false;
  return true;
}

CDspSpotLight Lamp(uint32_t number, const CMatVector3& at) {
  CDspSpotLight l;
  l.number = number;
  l.position = at;
  l.range = 100.0f;
  l.color[0] = l.color[1] = l.color[2] = 1.0f;
  l.cone = 6.2f;
  return l;
}

class CombatPresentationLighting : public ::testing::Test {
 protected:
  void SetUp() override {
    g_blockedSamples.clear();
    g_sunBlocked = false;
    g_lineTests = 0;
    samples = {{0, 10, 0}, {0, 12, 0}, {-3, 11, 0}, {3, 11, 0}, {-1, 3, 0}, {1, 3, 0}};
    transform.translation = CMatVector3(100, 0, 50);
    g_samples.clear();
    for (const auto& s : samples) g_samples.push_back(transform.TransformPoint(s));
    box.min = CMatVector3(95, 0, 45);
    box.max = CMatVector3(105, 18, 55);
  }
  // A frame with the lamps that reach; the sun from above when asked.
  void Frame(CPlayerLighting& l, const std::vector<CDspSpotLight>& lamps, bool sun = false) {
    list = std::make_unique<CScnList>(16);
    CDspContext base;
    if (sun) {
      CDspDirectionalLight d;
      d.direction = CMatVector3(0, -1, 0);
      d.color[0] = d.color[1] = d.color[2] = 0.5f;
      base.SetDirectionalLight(d);
    }
    list->SetContext(base);
    for (const auto& lamp : lamps) list->AddSpotLight(lamp);
    l.Update(samples, transform, *list, box, id);
  }
  std::vector<CMatVector3> samples;
  CMatMatrix43 transform;
  CMatBox box;
  std::unique_ptr<CScnList> list;
  int32_t id = 4;
};

}  // namespace

TEST_F(CombatPresentationLighting, MeasuresEveryThirteenthFrameStaggeredById) {
  CPlayerLighting l(&TestLine);
  std::vector<int> measured;
  for (int frame = 0; frame < 30; ++frame) {
    const int before = g_lineTests;
    Frame(l, {Lamp(1, {100, 20, 50})});
    if (g_lineTests != before) measured.push_back(frame);
  }
  // The first frame measures (nothing measured yet), then (4 + counter) mod 13 = 0: counters 9 and 22.
  EXPECT_EQ(measured, (std::vector<int>{0, 9, 22}));
  EXPECT_EQ(g_lineTests, 3 * 6);
}

TEST_F(CombatPresentationLighting, LampsFadeAndALampThatStopsReachingLeavesInTwoMeasuringFrames) {
  CPlayerLighting l(&TestLine);
  const CDspSpotLight lamp = Lamp(7, {100, 20, 50});
  g_blockedSamples = {0, 1};  // two of six samples do not see it
  Frame(l, {lamp});
  ASSERT_EQ(l.GetRecords().size(), 1u);
  EXPECT_NEAR(l.GetRecords()[0].measured, 1.0f - 2.0f / 6.0f, 1e-5f);
  EXPECT_NEAR(l.GetRecords()[0].smoothed, 0.15f * (4.0f / 6.0f), 1e-5f);
  ASSERT_EQ(l.GetLightCount(), 3) << "the lamp and the two fill lights";
  EXPECT_NEAR(l.GetLightsA()[1].x, 0.15f * (4.0f / 6.0f), 1e-5f) << "colour times the smoothed factor";
  for (int frame = 1; frame < 9; ++frame) Frame(l, {lamp});

  // Frame 9 measures: the lamp no longer reaches; it is not in the context, its record stays marked off.
  Frame(l, {});
  EXPECT_EQ(l.GetLightCount(), 2);
  ASSERT_EQ(l.GetRecords().size(), 1u);
  EXPECT_FALSE(l.GetRecords()[0].present);
  for (int frame = 10; frame < 22; ++frame) Frame(l, {});
  EXPECT_EQ(l.GetRecords().size(), 1u);
  Frame(l, {});  // frame 22 measures again: the record goes
  EXPECT_TRUE(l.GetRecords().empty());
}

TEST_F(CombatPresentationLighting, SunDimsFifteenPercentAFrameAndGoesOffBelowOnePercent) {
  CPlayerLighting l(&TestLine);
  for (int frame = 0; frame < 9; ++frame) Frame(l, {}, true);
  const float lit = l.GetSunFactor();
  EXPECT_NEAR(lit, 1.0f - std::pow(0.85f, 9.0f), 1e-4f);
  ASSERT_TRUE(l.HasDirectionalLight());
  EXPECT_NEAR(l.GetLightColor().x, 0.5f * lit * 1.8f, 1e-5f);

  g_sunBlocked = true;
  Frame(l, {}, true);  // frame 9 measures: in shadow
  EXPECT_NEAR(l.GetMeasuredSunFactor(), 0.0f, 1e-6f);
  EXPECT_NEAR(l.GetSunFactor(), lit * 0.85f, 1e-5f);
  int frames = 1;
  while (l.HasDirectionalLight() && frames < 100) {
    Frame(l, {}, true);
    ++frames;
  }
  // lit x 0.85^n < 0.01
  EXPECT_EQ(frames, int(std::ceil(std::log(0.01f / lit) / std::log(0.85f))));
  EXPECT_LT(l.GetSunFactor(), 0.01f);
}

TEST_F(CombatPresentationLighting, FillLightsFaceTheCameraAndNoSamplesSeeEverything) {
  CPlayerLighting l(&TestLine);
  samples.clear();
  g_sunBlocked = true;
  Frame(l, {}, true);
  EXPECT_EQ(l.MeasureVisibility({0, 5000, 0}, id), 1.0f) << "without sample bones nothing is measured";
  EXPECT_EQ(l.GetMeasuredSunFactor(), 1.0f);
  // The list's camera is at the origin: the frame looks from the soldier back towards it.
  const CMatVector3 z = (CMatVector3(0, 0, 0) - transform.translation).Normalized();
  const CMatVector3 x = CMatVector3::Cross(CMatVector3(0, 1, 0), z).Normalized();
  const CMatVector3 y = CMatVector3::Cross(z, x);
  for (int i = 0; i < 2; ++i) {
    const CMatVector3& o = CPlayerLighting::kFillLights[i].offset;
    const CMatVector3 at = transform.translation + x * o.x + y * o.y + z * o.z;
    const CMatVector4& a = l.GetLightsA()[i * 2];
    EXPECT_NEAR(a.x, at.x, 1e-3f);
    EXPECT_NEAR(a.y, at.y, 1e-3f);
    EXPECT_NEAR(a.z, at.z, 1e-3f);
    EXPECT_NEAR(a.w, 1.0f / (CPlayerLighting::kFillLights[i].range * CPlayerLighting::kFillLights[i].range),
                1e-9f);
  }
  EXPECT_NEAR(l.GetLightsA()[1].x, 0.4f, 1e-6f);
  EXPECT_NEAR(l.GetLightsA()[3].z, 0.4f, 1e-6f);
}

// ---------------------------------------------------------------------------------------------------

TEST(CombatPresentationFootEffects, TheSharedBufferLivesWhileAnySoldierUsesIt) {
  const std::vector<uint8_t> bytes =
      WriteSkeletonChunk({{"Bip01"}, {"Bone01_L_Toe0", 0}, {"Bone01_R_Toe0", 0}});
  CBaseMemoryStreamIn in(bytes.data(), uint32_t(bytes.size()), false, false);
  const CAniSkeleton skeleton(in);
  Game::CWaterManager water(nullptr, nullptr);
  Game::CMoveEffectManager move(nullptr, nullptr, nullptr, nullptr);
  EXPECT_FALSE(CPlayerFootEffects::HasBuffer());
  auto a = std::make_unique<CPlayerFootEffects>(&skeleton, nullptr, &water, &move, nullptr);
  auto b = std::make_unique<CPlayerFootEffects>(&skeleton, nullptr, &water, &move, nullptr);
  EXPECT_EQ(a->GetToeBone(0), 1);
  EXPECT_EQ(a->GetToeBone(1), 2);
  EXPECT_EQ(b->GetWaterKey(), 2u) << "each draws the water counter plus one";
  EXPECT_EQ(b->GetToeKey(1), 3u);
  EXPECT_EQ(CPlayerFootEffects::GetBufferUsers(), 2);
  a.reset();
  EXPECT_TRUE(CPlayerFootEffects::HasBuffer()) << "the other soldier still samples into it";
  // Without a current animation only the water is told; nothing is sampled.
  b->Update(0.1f, CMatBox{}, CMatMatrix43{}, 0.0f, CMatVector3(10, 0, 0), false);
  b.reset();
  EXPECT_FALSE(CPlayerFootEffects::HasBuffer());
}
