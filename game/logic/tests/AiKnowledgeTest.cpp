// An AI soldier's knowledge: scores, queries, the perception merge; the human side's lost contacts and
// what the presentation shows.
#include <gtest/gtest.h>

#include <cmath>

#include "code_shared/base/CBaseRandom.h"
#include "game/logic/ai/CAIArmyController.h"
#include "game/logic/ai/CPlayerControlAI.h"
#include "game/logic/ai/CPlayerPerception.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/strategic/SideRelation.h"
#include "game/logic/tactical/CKnowledge.h"
#include "game/logic/tactical/CTargetChoice.h"
#include "game/logic/tests/TacticalTestLevel.h"

using namespace Logic::BK;

namespace {

// Builds a record from the fields these tests vary; by default a seen contact with certainty 100
// and no flags. Fields not set here, such as the observer, keep the record's own initial value, so
// a test that needs them sets them afterwards.
CKnowledgePlayer AiKnowledgeRecord(int32_t id, int32_t side, float age, const CMatVector3& at,
                                   int32_t kind = PERCEIVED_SEEN, float value = 100.0f, uint32_t flags = 0) {
  CKnowledgePlayer r;
  r.observedId = id;
  r.side = side;
  r.age = age;
  r.position = at;
  r.kind = kind;
  r.certainty = value;
  r.flags = flags;
  return r;
}

// Lists the event types in stored order and leaves the events in place, so a test that wants just
// the new ones must clear them first.
std::vector<int32_t> AiKnowledgeEvents(CPlayer& p) {
  std::vector<int32_t> out;
  for (const CCharacterEvent& e : p.GetCharacter().events.GetEvents()) out.push_back(e.type);
  return out;
}

}  // namespace

// The limit is exclusive: at 9.999 the record still answers with its kind, at exactly 10 with
// none.
TEST(aiKnowledgeTest, StatusTurnsNoneAtAgeTen) {
  CKnowledgePlayer r = AiKnowledgeRecord(1, 0, 9.999f, {});
  EXPECT_EQ(CKnowledgeAI::GetStatus(r), PERCEIVED_SEEN);
  r.age = 10.0f;
  EXPECT_EQ(CKnowledgeAI::GetStatus(r), PERCEIVED_NONE);
}

// Threat falls with distance against the enemy's engagement range and with age over 6 seconds;
// proximity uses the observer's own range and 4 seconds. For the enemy of age 1.5 the age factors
// are 1 - 1.5 / 6 = 0.75 and 1 - 1.5 * 0.25 = 0.625.
TEST(aiKnowledgeTest, ThreatAndProximityScores) {
  LogicTest::CTacticalTestLevel t;
  CPlayer* me = t.Spawn(1, 2, 0, 0);
  CPlayer* enemy = t.Spawn(2, 0, 30, 0);
  CKnowledgeAI k(2, 1, t.level.get());
  const float range = GetEngagementRange(*enemy);
  const float ownRange = GetEngagementRange(*me);
  k.UpdatePlayer(AiKnowledgeRecord(2, 0, 1.5f, {30, 0, 0}));
  k.UpdatePlayer(AiKnowledgeRecord(7, 0, 3.0f, {4, 0, 0}));  // left the level: r = 10
  k.UpdatePlayer(AiKnowledgeRecord(8, 2, 0.0f, {1, 0, 0}));  // own side
  k.UpdatePlayer(AiKnowledgeRecord(9, 0, 0.0f, {1, 0, 0}, 0, 100.0f, CHARFLAG_DYING));
  k.UpdatePlayer(AiKnowledgeRecord(10, 0, 0.0f, {1, 0, 0}, 0, 100.0f, CHARFLAG_DEAD));
  k.UpdatePlayer(AiKnowledgeRecord(11, 0, 4.5f, {2, 0, 0}));
  k.UpdateThreatScores();
  k.UpdateProximityScores();
  const auto& p = k.GetPlayers();
  // The records stay in the order they were entered, and the checks below index them by it.
  ASSERT_EQ(p.size(), 6u);
  EXPECT_FLOAT_EQ(p[0].aiValue1,
                  (1.0f - std::clamp(30.0f / std::max(1.0f, range), 0.0f, 1.0f)) * (1.0f - 1.5f / 6.0f));
  EXPECT_FLOAT_EQ(p[1].aiValue1, (1.0f - 0.4f) * 0.5f);
  // Own side, dying and dead get a threat of -1 rather than 0, which sets them apart from a
  // hostile contact that merely scores low.
  for (size_t i : {2u, 3u, 4u}) {
    EXPECT_FLOAT_EQ(p[i].aiValue1, -1.0f) << i;
    EXPECT_FLOAT_EQ(p[i].aiValue2, 0.0f) << i;
  }
  EXPECT_FLOAT_EQ(p[0].aiValue2,
                  (1.0f - std::clamp(30.0f / std::max(1.0f, ownRange), 0.0f, 1.0f)) * (1.0f - 1.5f * 0.25f));
  EXPECT_FLOAT_EQ(p[5].aiValue2, 0.0f);  // beyond age 4
  EXPECT_GT(p[5].aiValue1, 0.0f);
  const CKnowledgePlayer* top = k.FindTopThreat();
  ASSERT_NE(top, nullptr);
  // Record 7 scores 0.6 * 0.5 = 0.3 and record 11 scores 0.8 * 0.25 = 0.2, while record 2 leads
  // once its engagement range exceeds 50. The test therefore does not fix the winner, which
  // depends on the weapon.
  EXPECT_TRUE(top->observedId == 2 || top->observedId == 7 || top->observedId == 11);
  // Freshness ignores sides: 8 is an ally of age 0. Records 9 and 10 are just as fresh, but come
  // later and are dying or dead.
  EXPECT_EQ(k.FindFreshest()->observedId, 8);

  std::vector<CKnowledgePlayer*> hostile;
  // The first limit is the age, the second the distance. Record 7 (age 3, 4 away) passes both, 11
  // fails on its age of 4.5 and 2 on its distance of 30.
  k.CollectPlayers({0, 0, 0}, 4.0f, 10.0f, 2, RELATION_HOSTILE, hostile);
  ASSERT_EQ(hostile.size(), 1u);
  EXPECT_EQ(hostile[0]->observedId, 7);
  std::vector<CKnowledgePlayer*> all;
  k.CollectPlayers({0, 0, 0}, 100.0f, 100.0f, 6, 0, all);
  EXPECT_EQ(all.size(), 4u);  // dying and dead left out

  // With nothing but an ally known, whose threat is -1, there is no top threat at all.
  CKnowledgeAI calm(2, 1, t.level.get());
  calm.UpdatePlayer(AiKnowledgeRecord(8, 2, 0.0f, {1, 0, 0}));
  calm.UpdateThreatScores();
  EXPECT_EQ(calm.FindTopThreat(), nullptr);
}

// A heard contact is moved to the soldier's real position while its certainty is at least 40 and
// its age below 3; otherwise it stays where it was heard.
TEST(aiKnowledgeTest, HeardMarginFortyFollowsForThreeSeconds) {
  LogicTest::CTacticalTestLevel t;
  t.Spawn(1, 2, 0, 0);
  CPlayer* a = t.Spawn(2, 0, 50, 0);
  CPlayer* b = t.Spawn(3, 0, 60, 0);
  CKnowledgeAI k(2, 1, t.level.get());
  // The soldiers stand at z 0 and the records say z 40, so z shows whether a record was moved.
  // Certainty 39 is just too low.
  k.UpdatePlayer(AiKnowledgeRecord(2, 0, 0.0f, {0, 0, 40}, PERCEIVED_HEARD, 39.0f));
  k.UpdatePlayer(AiKnowledgeRecord(3, 0, 2.9f, {0, 0, 40}, PERCEIVED_HEARD, 40.0f));
  k.RefreshPositions();
  EXPECT_FLOAT_EQ(k.GetPlayers()[0].position.z, 40.0f);
  EXPECT_NEAR(k.GetPlayers()[1].position.x, b->GetGroundPosition().x, 1e-3f);
  EXPECT_NEAR(k.GetPlayers()[1].position.z, b->GetGroundPosition().z, 1e-3f);
  // The first refresh has moved this record, so it is put back before the age limit is tried at
  // exactly 3.
  k.FindPlayer(3)->position = CMatVector3(0, 0, 40);
  k.FindPlayer(3)->age = 3.0f;
  k.RefreshPositions();
  EXPECT_FLOAT_EQ(k.GetPlayers()[1].position.z, 40.0f);
  (void)a;
}

TEST(aiKnowledgeTest, MergeTakesTimersOneDownedAllyAndNearAllies) {
  LogicTest::CTacticalTestLevel t;
  CBaseRandom random(3);
  CAIArmyController controller(random, "");
  CPlayer* me = t.Spawn(1, 2, 0, 0);
  // The two allies stand on either side of the sharing limit: 74 is near enough, 75 is not.
  CPlayer* near = t.Spawn(2, 2, 74, 0);
  CPlayer* far = t.Spawn(3, 2, 0, 75);
  t.Spawn(4, 0, 200, 200);
  t.Spawn(5, 0, 210, 200);
  auto* mine = new CPlayerControlAI(*t.level, *me, &controller);
  auto* nearControl = new CPlayerControlAI(*t.level, *near, &controller);
  auto* farControl = new CPlayerControlAI(*t.level, *far, &controller);
  controller.AddControl(1, mine);
  controller.AddControl(2, nearControl);
  controller.AddControl(3, farControl);
  // Each ally alone knows one of the two enemies, so the enemy that turns up after the merge tells
  // whose knowledge was shared.
  nearControl->GetKnowledge().UpdatePlayer(AiKnowledgeRecord(4, 0, 1.0f, {200, 0, 200}));
  farControl->GetKnowledge().UpdatePlayer(AiKnowledgeRecord(5, 0, 1.0f, {210, 0, 200}));

  CKnowledge perception(2, 1, t.level.get());
  perception.UpdatePlayer(AiKnowledgeRecord(2, 2, 0.0f, {74, 0, 0}));
  perception.UpdatePlayer(AiKnowledgeRecord(3, 2, 0.0f, {0, 0, 75}));
  // Two downed allies are perceived at once, but one merge takes over just one of them, here the
  // first entered.
  perception.UpdatePlayer(AiKnowledgeRecord(20, 2, 0.0f, {5, 0, 0}, 0, 100.0f, CHARFLAG_DEAD));
  perception.UpdatePlayer(AiKnowledgeRecord(21, 2, 0.0f, {6, 0, 0}, 0, 100.0f, CHARFLAG_DYING));
  CKnowledgeItem shot;
  shot.itemId = 9;
  shot.kind = ITEMKIND_BULLET_IMPACT;
  shot.age = 0.75f;
  perception.UpdateItem(shot);
  CKnowledge::HandleEvent(perception, shot);  // timer 0 of the perception = 0.75

  CKnowledgeAI& k = mine->GetKnowledge();
  k.MergePerception(perception, &controller);
  EXPECT_FLOAT_EQ(k.GetTimer(0), 0.75f);
  // Timer 25 starts again from 0 when a downed ally is taken over.
  EXPECT_FLOAT_EQ(k.GetTimer(25), 0.0f);
  ASSERT_EQ(k.GetFallenAllies().size(), 1u);
  EXPECT_EQ(k.GetFallenAllies()[0], 20);
  EXPECT_NE(k.FindPlayer(4), nullptr);  // the ally at 74 shared
  EXPECT_EQ(k.FindPlayer(5), nullptr);  // the one at 75 did not
  EXPECT_EQ(k.FindPlayer(2), nullptr);  // allies are not entered themselves
  // The merge empties the perception and puts its timer back to the limit, so the next merge sees
  // just what was perceived since.
  EXPECT_TRUE(perception.GetPlayers().empty());
  EXPECT_TRUE(perception.GetItems().empty());
  EXPECT_FLOAT_EQ(perception.GetTimer(0), CKnowledge::kTimerLimit);

  // The next merge takes over the second downed ally.
  perception.UpdatePlayer(AiKnowledgeRecord(20, 2, 0.0f, {5, 0, 0}, 0, 100.0f, CHARFLAG_DEAD));
  perception.UpdatePlayer(AiKnowledgeRecord(21, 2, 0.0f, {6, 0, 0}, 0, 100.0f, CHARFLAG_DYING));
  // Ages the timers by two seconds, so that timer 25 reading 0 after the merge proves a new
  // restart and not the old value. Ally 20 is reported again but is already known, which leaves
  // the turn to 21.
  k.Update(2.0f);
  k.MergePerception(perception, &controller);
  EXPECT_EQ(k.GetFallenAllies().size(), 2u);
  EXPECT_FLOAT_EQ(k.GetTimer(25), 0.0f);
}

TEST(aiKnowledgeTest, HumanSideResetsOnlyMercenaryPerception) {
  LogicTest::CTacticalTestLevel t;
  CPlayer* merc = t.Spawn(1, 0, 0, 0);
  CPlayer* militia = t.Spawn(2, 1, 20, 0);
  t.Spawn(3, 2, 100, 0);
  ASSERT_NE(merc->GetPerception(), nullptr);
  ASSERT_NE(militia->GetPerception(), nullptr);
  // Both soldiers get the same record, so the different outcome comes from their sides, 0 and 1.
  merc->GetPerception()->GetKnowledge().UpdatePlayer(AiKnowledgeRecord(3, 2, 0.0f, {100, 0, 0}));
  militia->GetPerception()->GetKnowledge().UpdatePlayer(AiKnowledgeRecord(3, 2, 0.0f, {100, 0, 0}));
  t.level->GetHumanKnowledge().Update(0.1f, *t.level, false);
  EXPECT_TRUE(merc->GetPerception()->GetKnowledge().GetPlayers().empty());
  EXPECT_EQ(militia->GetPerception()->GetKnowledge().GetPlayers().size(), 1u);
  EXPECT_NE(t.level->GetHumanKnowledge().FindPlayer(3), nullptr);
}

TEST(aiKnowledgeTest, HumanSideReportsLostContact) {
  LogicTest::CTacticalTestLevel t;
  CPlayer* merc = t.Spawn(1, 0, 0, 0);
  CPlayer* enemy = t.Spawn(3, 2, 100, 0);
  CKnowledgeHuman& human = t.level->GetHumanKnowledge();
  // 9.95 + 0.01 stays below the limit of 10, and the further 0.1 brings the age to 10.06, so the
  // contact is lost in the second step.
  CKnowledgePlayer seen = AiKnowledgeRecord(3, 2, 9.95f, {100, 0, 0});
  seen.observer = 1;
  human.UpdatePlayer(seen);
  // Drops events left from the setup, so the counts below cover just the updates.
  merc->GetCharacter().events.Clear();
  enemy->GetCharacter().events.Clear();
  human.Update(0.01f, *t.level, false);  // 9.96: still seen
  EXPECT_TRUE(AiKnowledgeEvents(*enemy).empty());
  human.Update(0.1f, *t.level, false);  // past 10: lost
  // The mercenary is entered as seen every step (event 15); the lost contact adds 11 with the old status.
  int32_t lost = 0;
  for (const CCharacterEvent& e : merc->GetCharacter().events.GetEvents()) {
    if (e.type != 11) continue;
    ++lost;
    // The event carries the status from before the loss; the record itself answers none by then.
    EXPECT_EQ(e.value, PERCEIVED_SEEN);
  }
  EXPECT_EQ(lost, 1);
  EXPECT_EQ(AiKnowledgeEvents(*enemy), std::vector<int32_t>{16});
  // The loss is reported once, at the step that crosses the limit, and not again while the contact
  // stays lost.
  human.Update(0.1f, *t.level, false);  // nothing more to lose
  EXPECT_EQ(AiKnowledgeEvents(*enemy).size(), 1u);
}

TEST(aiKnowledgeTest, VisibilityFollowsTheSettingAndTheSide) {
  LogicTest::CTacticalTestLevel t;
  t.Spawn(1, 0, 0, 0);
  t.Spawn(2, 1, 10, 0);
  t.Spawn(3, 2, 100, 0);
  t.Spawn(4, 2, 120, 0);
  CKnowledgeHuman& human = t.level->GetHumanKnowledge();
  human.UpdatePlayer(AiKnowledgeRecord(3, 2, 0.0f, {100, 0, 0}, PERCEIVED_HEARD, 50.0f));
  human.UpdatePlayer(AiKnowledgeRecord(1, 0, 0.0f, {}, PERCEIVED_NONE, 0.0f));
  // With the setting off even a heard enemy gives 0, the same answer that sides 0 and 1 get with
  // it on.
  EXPECT_EQ(human.GetVisibility(3, false), 0);
  EXPECT_EQ(human.GetVisibility(3, true), PERCEIVED_HEARD);
  // An enemy without a record counts as not perceived.
  EXPECT_EQ(human.GetVisibility(4, true), PERCEIVED_NONE);
  // The side decides before the record does: soldier 1 has a record that says none and still gives
  // 0, and soldier 2 gives 0 without any record.
  EXPECT_EQ(human.GetVisibility(1, true), 0);
  EXPECT_EQ(human.GetVisibility(2, true), 0);
}
