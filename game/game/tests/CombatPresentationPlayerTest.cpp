// The visual soldier fed by its listener reports, with an animation controller over empty animation sets:
// which animation kinds start, which sound and progress events follow, how moves pick the locomotion,
// the perception rate it writes back, the death callbacks and the head height.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "code_shared/base/CMatMath.h"
#include "code_shared/base/CMatMatrix44.h"
#include "engine/display/CDspViewFrustum.h"
#include "engine/display/DspValueFunctions.h"
#include "game/game/tactical/CPlayer.h"
#include "game/game/tactical/CPlayerAnimation.h"
#include "game/logic/tactical/IPlayer.h"

using Game::BK::CPlayer;
using Game::BK::CPlayerCreation;

namespace {

// Takes the place of the rules' soldier and records the last factor written to it. The rate starts
// at 0, which is neither of the expected values 1.0 and 1.35, so a check cannot pass unless an
// update has really written back.
struct PerceptionProbe : Logic::BK::IPlayer {
  float rate = 0.0f;
  int calls = 0;
  void SetPerceptionRangeFactor(float value) override {
    rate = value;
    ++calls;
  }
};

// The players are given plain pointers to the set array and to the probe. Both are fixture
// members, so they outlive the players, which are locals of the test bodies. Neither may move or
// be resized while a player lives.
class CombatPresentationPlayer : public ::testing::Test {
 protected:
  // The two reports leave each player with armament 1 and stance 2, and the tests build on that
  // state. Side 0 is the player's own soldier, whose feedback keeps events and indicators; the
  // tests pass side 2 for an enemy.
  std::unique_ptr<CPlayer> Make(int32_t side = 0, int32_t bodyType = 0) {
    CPlayerCreation c;
    c.animationSets = sets.data();
    c.perception = &probe;
    c.side = side;
    c.bodyType = bodyType;
    c.characterId = 7;
    auto p = std::make_unique<CPlayer>(c);
    // What a registration reports at once.
    p->OnChangeArmament(1, -1, -1, 1);
    p->OnChangeStance(2, true);
    return p;
  }
  int Kind(const CPlayer& p) const { return p.GetAnimation()->GetCurrentKind(); }
  // Sixty null entries: the controller still picks an animation kind for each report, so the kinds
  // can be checked without any animation data.
  std::vector<Visual::CAnimation*> sets = std::vector<Visual::CAnimation*>(60, nullptr);
  PerceptionProbe probe;
};

}  // namespace

TEST_F(CombatPresentationPlayer, ListenerReportsStartTheirAnimationsAndSounds) {
  // A kind of -1 means the report must leave the running animation as it was. The sound list is
  // compared whole and in order, so an empty list demands silence.
  struct Row {
    const char* what;
    std::function<void(CPlayer&)> call;
    int kind;
    std::vector<int32_t> sounds;
  };
  const Row rows[] = {
      {"climb up", [](CPlayer& p) { p.OnClimb(true); }, 47, {37}},
      {"climb down", [](CPlayer& p) { p.OnClimb(false); }, 48, {37}},
      {"enter ladder", [](CPlayer& p) { p.OnAccessLadder(true); }, 50, {37}},
      {"leave ladder", [](CPlayer& p) { p.OnAccessLadder(false); }, 49, {37}},
      {"holster", [](CPlayer& p) { p.OnHolsterWeapon(); }, 28, {27}},
      {"jam", [](CPlayer& p) { p.OnWeaponJammed(); }, 15, {29}},
      {"reload", [](CPlayer& p) { p.OnReload(); }, 16, {36}},
      {"melee high", [](CPlayer& p) { p.OnMeleeAttack(2); }, 45, {}},
      {"melee low", [](CPlayer& p) { p.OnMeleeAttack(1); }, 46, {}},
      {"blow lands", [](CPlayer& p) { p.OnOutOfAmmunition(); }, -1, {43}},
      {"single shot", [](CPlayer& p) { p.OnAttack(0); }, 12, {}},
      {"throw far", [](CPlayer& p) { p.OnThrowGrenade(true); }, 20, {34}},
      {"throw close", [](CPlayer& p) { p.OnThrowGrenade(false); }, 19, {34}},
      {"call help", [](CPlayer& p) { p.OnCallHelp(); }, 30, {}},
      {"fall forward", [](CPlayer& p) { p.OnDyingFallForward(); }, 21, {39}},
      {"ladder fall", [](CPlayer& p) { p.OnDyingFallLadder(0); }, 22, {38}},
      {"ladder impact", [](CPlayer& p) { p.OnDyingFallLadder(1); }, 23, {38}},
      {"ladder to stunned", [](CPlayer& p) { p.OnDyingFallLadder(2); }, 25, {38}},
      {"ladder phase 3", [](CPlayer& p) { p.OnDyingFallLadder(3); }, -1, {38}},
      {"death loop", [](CPlayer& p) { p.OnDeathLoop(); }, 26, {}},
      {"disarm", [](CPlayer& p) { p.OnDisarm(2.0f); }, 29, {18}},
      {"heal self", [](CPlayer& p) { p.OnHeal(2.0f, true); }, 31, {24}},
      {"heal other", [](CPlayer& p) { p.OnHeal(2.0f, false); }, 32, {24}},
      {"repair", [](CPlayer& p) { p.OnRepair(2.0f, false); }, 32, {21}},
      {"plant", [](CPlayer& p) { p.OnPlantExplosives(2.0f, 0); }, 32, {32}},
      {"stagger", [](CPlayer& p) { p.OnStagger(); }, 6, {}},
      {"beg", [](CPlayer& p) { p.OnBeg(); }, 7, {}},
      {"guard", [](CPlayer& p) { p.OnGuard(0); }, -1, {}},
      {"stance up", [](CPlayer& p) { p.OnChangeStance(2, false); }, 18, {}},  // same stance: from higher
      {"armament", [](CPlayer& p) { p.OnChangeArmament(0, -1, -1, 0); }, 27, {}},
      // Doors: open hinged near (kicked only with idle pose 0), far; lifting; sliding; close; tools.
  };
  for (const Row& r : rows) {
    auto p = Make();
    p->SetIdlePose(1);
    // Each row gets a fresh player, so no report can colour the next. The kind is read after the
    // idle pose is set, as the rows with -1 are compared with exactly this state.
    const int before = Kind(*p);
    // Drops whatever the set-up reports may have queued, leaving only the sounds of the row's own
    // call.
    p->GetSoundEvents().clear();
    r.call(*p);
    EXPECT_EQ(Kind(*p), r.kind < 0 ? before : r.kind) << r.what;
    EXPECT_EQ(p->GetSoundEvents(), r.sounds) << r.what;
  }
  // Progress events by operation, in display mode 0.
  auto p = Make();
  p->OnDisarm(2.0f);
  p->OnHeal(3.0f, true);
  p->OnRepair(4.0f, true);
  p->OnPlantExplosives(5.0f, 0);
  std::vector<int32_t> kinds;
  for (const auto& e : p->GetFeedback().GetEvents()) kinds.push_back(e.kind);
  // No update runs between the four calls, so none of the events can expire and they stand in call
  // order: disarm 2, heal 0, repair 1, explosives 4. The event at index 1 is therefore the heal,
  // with the 3 seconds passed to it.
  EXPECT_EQ(kinds, (std::vector<int32_t>{2, 0, 1, 4}));
  EXPECT_EQ(p->GetFeedback().GetEvents()[1].duration, 3.0f);
}

TEST_F(CombatPresentationPlayer, DoorsToolsAndCharacterEvents) {
  // No door object: the kind is unknown and an open or close does nothing.
  auto p = Make();
  p->GetSoundEvents().clear();
  p->OnHandleDoor(1.0f, nullptr, 0, false);
  EXPECT_TRUE(p->GetSoundEvents().empty());
  // The tools do not depend on the door.
  const struct {
    // Each row is read as action, animation kind, progress event kind, sound: action 2 starts kind
    // 42, pushes event 7 and plays sound 16, all with a null door.
    int32_t action, kind, progress, sound;
  } tools[] = {{2, 42, 7, 16}, {3, 43, 6, 10}, {4, 44, 3, 13}};
  for (const auto& t : tools) {
    auto q = Make();
    q->GetSoundEvents().clear();
    q->OnHandleDoor(1.5f, nullptr, t.action, false);
    EXPECT_EQ(Kind(*q), t.kind);
    ASSERT_EQ(q->GetFeedback().GetEvents().size(), 1u);
    EXPECT_EQ(q->GetFeedback().GetEvents()[0].kind, t.progress);
    EXPECT_EQ(q->GetSoundEvents(), std::vector<int32_t>{t.sound});
  }

  // Indicator 2 means that none is shown. Type 40 chooses its sound by value (4 gives 14, 3 gives
  // 11, 2 gives none) but shows indicator 0 each time; type 37 sounds only with value 1. The
  // unknown type 99 has no effect beyond being recorded.
  const struct {
    int32_t type, value;
    std::vector<int32_t> sounds;
    int32_t indicator;
  } events[] = {{21, 0, {35}, 2}, {24, 0, {20}, 1}, {25, 0, {19}, 0}, {40, 2, {}, 0},
                {40, 4, {14}, 0}, {40, 3, {11}, 0}, {39, 3, {12}, 1}, {37, 1, {33}, 0},
                {37, 0, {}, 0},   {34, 0, {30}, 0}, {33, 0, {}, 1},   {99, 0, {}, 2}};
  for (const auto& e : events) {
    auto q = Make();
    q->GetSoundEvents().clear();
    Logic::BK::CCharacterEvent record;
    record.type = e.type;
    record.value = e.value;
    q->OnCharacterEvent(record);
    EXPECT_EQ(q->GetSoundEvents(), e.sounds) << e.type << " " << e.value;
    EXPECT_EQ(q->GetFeedback().GetIndicator(), e.indicator) << e.type;
    ASSERT_EQ(q->GetCharacterEvents().size(), 1u) << "every record is kept";
  }
  // Messages: 12 the special text, 44 experience only for own soldiers; 15 shows, 16 hides when allowed.
  auto own = Make(0), enemy = Make(2);
  Logic::BK::CCharacterEvent xp;
  xp.type = 44;
  xp.value = 150;
  own->OnCharacterEvent(xp);
  enemy->OnCharacterEvent(xp);
  // The same record goes to both sides: the own soldier's first slot takes it as kind 5, while the
  // enemy's first slot stays free.
  EXPECT_EQ(own->GetFeedback().GetMessages()[0].kind, 5);
  EXPECT_EQ(enemy->GetFeedback().GetMessages()[0].kind, Game::BK::CPlayerFeedbackDisplay::kFreeSlot);
  enemy->ShowFeedbackMessage(12, 16);
  EXPECT_EQ(enemy->GetFeedback().GetMessages()[0].kind, 2) << "enemies show kind 2";
  // The message also starts the enemy's bar time, though no progress was reported.
  EXPECT_EQ(enemy->GetFeedback().GetBarTime(), 4.8f);
  own->ShowFeedbackMessagePlain(3, 0);
  // The experience message still holds slot 0, so this one lands in slot 1.
  EXPECT_EQ(own->GetFeedback().GetMessages()[1].kind, 1);
  Logic::BK::CCharacterEvent hide;
  hide.type = 16;
  hide.value = 1;
  own->OnCharacterEvent(hide);
  EXPECT_TRUE(own->IsShown()) << "no status owner allows hiding";
}

TEST_F(CombatPresentationPlayer, MovesPickTheLocomotion) {
  auto p = Make();
  const float h = 0.4f;
  // Mode 5 names no locomotion. With no movement and equal headings the soldier stays idle, which
  // is state 0.
  p->OnMove(CMatVector3(10, 0, 20), CMatVector3(), h, h, 5);
  // The presented heading is the reported one plus a quarter turn, wrapped: 0.4 + 1.5708 = 1.9708.
  EXPECT_FLOAT_EQ(p->GetHeading(), WrapAngle(1.5707964f + h));
  EXPECT_EQ(p->GetPosition(), CMatVector3(10, 0, 20));
  EXPECT_EQ(p->GetLocomotion(), 0);
  // Standing, turning by more than 30 degrees: walk at rate 1.0.
  p->GetAnimation()->GetPlayback().speed = 0.3f;
  p->OnMove(CMatVector3(10, 0, 20), CMatVector3(), h, h + DegToRad(31.0f), 5);
  EXPECT_EQ(p->GetLocomotion(), 1);
  EXPECT_EQ(Kind(*p), Game::BK::CPlayerAnimation::LocomotionKind(1));
  // The speed was set to 0.3 beforehand, so 1.0 shows that starting the walk resets it.
  EXPECT_EQ(p->GetAnimation()->GetPlayback().speed, 1.0f);
  // Less: back to idle.
  p->OnMove(CMatVector3(10, 0, 20), CMatVector3(), h, h + DegToRad(29.0f), 5);
  // 31 and 29 degrees lie on either side of the threshold, so together they pin it near 30.
  EXPECT_EQ(p->GetLocomotion(), 0);
  // Move modes by number; mode 6 moves the model without touching the animation.
  const int32_t modes[4] = {3, 1, 4, 2};
  // The array is indexed by mode: mode 0 gives locomotion 3, 1 gives 1, 2 gives 4 and 3 gives 2.
  // The loop ends on mode 3, and the mode 6 check below relies on the 2 it leaves.
  for (int32_t mode = 0; mode < 4; ++mode) {
    p->OnMove(CMatVector3(), CMatVector3(30, 0, 0), h, h, mode);
    EXPECT_EQ(p->GetLocomotion(), modes[mode]) << mode;
  }
  p->OnMove(CMatVector3(50, 0, 0), CMatVector3(), h, h, 6);
  EXPECT_EQ(p->GetLocomotion(), 2);
  EXPECT_EQ(p->GetPosition(), CMatVector3(50, 0, 0));
  // A fast average keeps the state when the mode names none.
  for (int i = 0; i < 5; ++i) p->OnMove(CMatVector3(), CMatVector3(40, 0, 0), h, h, 3);
  p->OnMove(CMatVector3(), CMatVector3(), h, h, 5);
  EXPECT_GT(p->GetSpeedAverage(), 5.0f);
  // The same mode 5 report without movement gave idle at the top of the test. Here the five fast
  // moves before it keep the average above 5, so locomotion 2 is held.
  EXPECT_EQ(p->GetLocomotion(), 2);
}

TEST_F(CombatPresentationPlayer, PerceptionRateDeathCallbacksAndHeadHeight) {
  CDspViewFrustum view;
  CMatMatrix44 viewProjection = CMatMatrix44::Identity();
  // Scaling by 0.01 brings a coordinate of 100 to the clip limit of 1.
  for (int i = 0; i < 3; ++i) viewProjection.m[i][i] = 0.01f;  // the view sees 100 units around the origin
  view.FromMatrix(viewProjection);
  auto p = Make();
  p->Update(0.1f, 0.1f, &view, nullptr, {}, 0);
  EXPECT_EQ(probe.rate, 1.35f);
  // 5000 x 0.01 = 50, far outside the view, so the rate must fall back to 1.0.
  p->OnMove(CMatVector3(5000, 0, 0), CMatVector3(), 0, 0, 5);
  p->Update(0.1f, 0.1f, &view, nullptr, {}, 1);
  EXPECT_EQ(probe.rate, 1.0f);
  // The main view is now null and only the reflection is passed. The soldier is still far away, so
  // a reflection view alone does not raise the rate; he must be inside it.
  p->Update(0.1f, 0.1f, nullptr, &view, {}, 2);
  EXPECT_EQ(probe.rate, 1.0f);
  p->OnMove(CMatVector3(), CMatVector3(), 0, 0, 5);
  p->Update(0.1f, 0.1f, nullptr, &view, {}, 3);
  EXPECT_EQ(probe.rate, 1.35f) << "seen only in the reflection still counts";

  int raised = 0;
  // Starts as true so that the false expected below can only come from the callback.
  bool noFade = true;
  p->AddDeathCallback([&](CPlayer&, bool skip) {
    ++raised;
    noFade = skip;
  });
  p->Update(0.1f, 0.1f, &view, nullptr, {}, 4);
  // An update of a living soldier must not raise the callbacks.
  EXPECT_EQ(raised, 0);
  p->OnDied(CMatVector3(0, 0, 100), 1);
  // Several updates follow the death to show that the callback is raised once and not again on
  // each frame.
  for (int i = 0; i < 5; ++i) p->Update(0.1f, 0.1f, &view, nullptr, {}, 5 + uint32_t(i));
  EXPECT_EQ(raised, 1);
  EXPECT_FALSE(noFade);
  EXPECT_TRUE(p->GetFlags() & CPlayer::kFlagCallbacksRaised);

  // Indexed by stance, one array for each body type. Stances 2 and 3 share a height: 19 for body
  // type 0 and 18 for body type 1.
  const float men[4] = {3, 15, 19, 19}, women[4] = {3, 13, 18, 18};
  for (int s = 0; s < 4; ++s) {
    EXPECT_EQ(CPlayer::HeadHeight(s, 0), men[s]) << s;
    EXPECT_EQ(CPlayer::HeadHeight(s, 1), women[s]) << s;
  }
  // Without a rules' soldier the presentation shows the rules' defaults, whatever it is told.
  auto alone = Make(0, 0);
  alone->OnChangeStance(1, true);
  // Stance 1 was reported, but 2 stays, and the head height of 19 matches stance 2 of body type 0.
  EXPECT_EQ(alone->GetStance(), 2);
  EXPECT_EQ(alone->GetFeedback().GetHeadHeight(), 19.0f);
}

TEST_F(CombatPresentationPlayer, ProgressBarsAndArmament) {
  auto enemy = Make(2);
  enemy->OnProgress(1, 4);
  // 1 of 4 is 0.25; the change also starts the bar time at 4.8.
  EXPECT_FLOAT_EQ(enemy->GetFeedback().GetBarValue(), 0.25f);
  EXPECT_EQ(enemy->GetFeedback().GetBarTime(), 4.8f);
  // Moves the time off 4.8, so that a restart by the next report would show.
  enemy->GetFeedback().SetBarTime(1.0f);
  // 2501 / 10000 = 0.2501, only 0.0001 away from the 0.25 shown.
  enemy->OnProgress(2501, 10000);  // within 0.001 of the shown value: nothing
  EXPECT_EQ(enemy->GetFeedback().GetBarTime(), 1.0f);
  // A total of zero gives no fraction, so the old value has to stay.
  enemy->OnProgress(3, 0);  // nothing of nothing
  EXPECT_FLOAT_EQ(enemy->GetFeedback().GetBarValue(), 0.25f);
  enemy->OnDied(CMatVector3(), 0);
  // Death empties the bar without a progress report.
  EXPECT_EQ(enemy->GetFeedback().GetBarValue(), 0.0f);

  auto p = Make();
  p->OnChangeArmament(4, 150, 151, 1);
  EXPECT_EQ(p->GetArmament(), 4);
  EXPECT_EQ(p->GetWeapon(), nullptr);
  // The change must reach the animation controller as well as the player, even though no weapon
  // object results here.
  EXPECT_EQ(p->GetAnimation()->GetArmament(), 4);
}
