// The mercenaries' remarks: thinning enemies, the villain's fall with its achievements, falling health,
// several attackers at once and the first enemy sighting; and the two combat item body layouts.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/physics/CPskMaterial.h"
#include "engine/physics/CPskShapeVisitor.h"
#include "engine/physics/nx/CPskActorLayoutNX.h"
#include "game/logic/ai/CHumanReactions.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/tactical/CKnowledge.h"
#include "game/logic/tactical/CPlayerActionAttackPlayer.h"
#include "game/logic/tests/MovementScene.h"
#include "game/logic/tests/TacticalTestLevel.h"

using namespace Logic::BK;
using LogicTest::CTacticalTestLevel;

namespace {

// Keeps the queue order, so a comparison with a vector checks which events came, how many and in
// what order, not just that one is present.
std::vector<int32_t> ReactionsTypes(const CPlayer& p) {
  std::vector<int32_t> types;
  for (const CCharacterEvent& e : p.GetCharacter().events.GetEvents()) types.push_back(e.type);
  return types;
}

// Each TEST_F gets a fresh level, so records, the enemy class and the villain's state start anew.
// Side 0 holds the mercenaries and side 2 is the default for enemies.
class aiHumanReactionsTest : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so no test works on a level whose mesh
  // did not load.
  void SetUp() override { ASSERT_TRUE(t.meshLoaded); }
  // The ratio is turned into health against Strength 50: the default 0.8 gives 40. The x position
  // follows the id, so distinct ids stand apart.
  CPlayer* Merc(int32_t id, float healthRatio = 0.8f) {
    CPlayer* p = t.Spawn(id, 0, 10.0f * id, 10);
    p->GetCharacter().health = healthRatio * 50.0f;  // Strength 50
    return p;
  }
  // Ids run on from first, so a call with (10, 4) makes 10 to 13. They must not overlap ids
  // already on the level.
  std::vector<CPlayer*> Enemies(int32_t first, int32_t count, int32_t side = 2) {
    std::vector<CPlayer*> out;
    for (int32_t i = 0; i < count; ++i) out.push_back(t.Spawn(first + i, side, 10.0f * (first + i), 80));
    return out;
  }
  // Updates the reactions alone, not the level. The soldiers do not act or perceive in between, so
  // what the queues gain in a step comes from the reactions, and it stays until a test clears it.
  void Step(float dt = 0.1f) { reactions().Update(*t.level, dt); }
  void ClearEvents() {
    for (const auto& [id, p] : t.level->GetPlayers()) p->GetCharacter().events.Clear();
  }
  CHumanReactions& reactions() { return t.level->GetReactions(); }
  CTacticalTestLevel t;
};

}  // namespace

// The rows fix the borders of the classes. Going from 4 to 3 enemies is remarked on, while 6 to 5
// and 3 to 2 are not, and reaching none is a fall from either class. With none left the speaker's
// health picks the remark: 57 from 0.65 up, 58 from 0.4 up to below 0.65, 59 below 0.4. Starting
// at none brings nothing, as nothing falls.
TEST(aiHumanReactionsLevelTest, FewerEnemiesAreRemarkedOnOnlyWhenTheClassFalls) {
  const struct {
    int32_t before, after;
    float health;
    std::vector<int32_t> events;
  } cases[] = {
      {4, 3, 0.8f, {56}},  {6, 5, 0.8f, {}},    {3, 2, 0.8f, {}},    {1, 0, 0.8f, {57}},
      {4, 0, 0.8f, {57}},  {1, 0, 0.65f, {57}}, {1, 0, 0.64f, {58}}, {1, 0, 0.4f, {58}},
      {1, 0, 0.39f, {59}}, {2, 0, 0.1f, {59}},  {0, 0, 0.8f, {}},
  };
  int32_t nextId = 100;
  for (const auto& c : cases) {
    CTacticalTestLevel level;
    CPlayer* merc = level.Spawn(1, 0, 10, 10);
    merc->GetCharacter().health = c.health * 50.0f;
    std::vector<CPlayer*> enemies;
    for (int32_t i = 0; i < c.before; ++i) enemies.push_back(level.Spawn(nextId++, 2, 10.0f + 5.0f * i, 80));
    CHumanReactions& r = level.level->GetReactions();
    // The first update takes the count before the change as the baseline. Without it the second
    // update would have no earlier class to fall from.
    r.Update(*level.level, 0.1f);
    merc->GetCharacter().events.Clear();
    // Takes out the enemies from index after upwards: for 4 to 3 only the last one, for 4 to 0 all
    // four.
    for (int32_t i = c.after; i < c.before; ++i) enemies[i]->SetFlags(0);  // out of the fight
    r.Update(*level.level, 0.1f);
    EXPECT_EQ(ReactionsTypes(*merc), c.events) << c.before << " -> " << c.after << " at " << c.health;
    for (const CCharacterEvent& e : merc->GetCharacter().events.GetEvents()) EXPECT_FLOAT_EQ(e.delay, 0.2f);
  }
}

// The remark belongs to the side, not to each soldier: three mercenaries are present when the
// count goes from 4 to 3, and just one of them gets event 56.
TEST_F(aiHumanReactionsTest, OneMercenaryOfTheSideSpeaksForTheFallingClass) {
  std::vector<CPlayer*> mercs = {Merc(1), Merc(2), Merc(3)};
  std::vector<CPlayer*> enemies = Enemies(10, 4);
  Step();
  enemies[0]->SetFlags(0);
  Step();
  int32_t speakers = 0;
  // The comparison adds 0 or 1. A mercenary with any further event would not count as a speaker,
  // so the sum also guards against extra remarks.
  for (CPlayer* m : mercs) speakers += ReactionsTypes(*m) == std::vector<int32_t>{56};
  EXPECT_EQ(speakers, 1);
  // Without any mercenary in the level the class still follows the count.
  for (CPlayer* m : mercs) m->SetFlags(0);
  for (CPlayer* e : enemies) e->SetFlags(0);
  ClearEvents();
  Step();
  // The class is brought up to date even when there is nobody to speak, so a mercenary who joins
  // later would not remark on an old fall.
  EXPECT_EQ(reactions().GetEnemyClass(), 0);
  for (CPlayer* m : mercs) EXPECT_TRUE(ReactionsTypes(*m).empty());
}

// A remark needs the ratio to go from at or above a limit to below it. The limits are 0.5 for
// event 62 and 0.15 for 63: 0.5 to 0.49 speaks, 0.6 to 0.5 does not. A drop through both gives 62
// before 63, and a rise or a further drop below the same limit gives nothing.
TEST_F(aiHumanReactionsTest, HealthRemarksComeOnCrossingHalfAndCritical) {
  const struct {
    float from, to;
    std::vector<int32_t> events;
  } cases[] = {
      {0.6f, 0.1f, {62, 63}}, {0.6f, 0.4f, {62}}, {0.4f, 0.1f, {63}}, {0.5f, 0.49f, {62}},  {0.6f, 0.5f, {}},
      {0.4f, 0.3f, {}},       {0.1f, 0.05f, {}},  {0.3f, 0.9f, {}},   {0.15f, 0.14f, {63}},
  };
  // One mercenary and one record serve all rows. The first step of a row therefore moves the
  // record from the last row's end to the new start, which may itself be a crossing, such as 0.5
  // to 0.4. Those remarks are cleared before the measured step.
  CPlayer* merc = Merc(1);
  for (const auto& c : cases) {
    merc->GetCharacter().health = c.from * 50.0f;
    Step();
    merc->GetCharacter().events.Clear();
    merc->GetCharacter().health = c.to * 50.0f;
    Step();
    EXPECT_EQ(ReactionsTypes(*merc), c.events) << c.from << " -> " << c.to;
    // The record takes over the new ratio after every step, also after a rise to 0.9, so the next
    // comparison starts from the latest value.
    EXPECT_FLOAT_EQ(reactions().FindRecord(merc->GetCharacter().name)->healthRatio, c.to);
  }
}

// The divisor is Strength, but no less than 1: 30 / 50 is 0.6, while Strength 0 and -5 both give
// 30 / 1. This avoids a division by zero and a negative ratio.
TEST_F(aiHumanReactionsTest, TheHealthRatioIsAgainstStrengthOfAtLeastOne) {
  CPlayer* merc = Merc(1);
  CWorldCharacter& c = merc->GetCharacter();
  c.health = 30.0f;
  EXPECT_FLOAT_EQ(GetHealthRatio(c), 0.6f);
  c.values[CHARVAL_STRENGTH] = 0;
  EXPECT_FLOAT_EQ(GetHealthRatio(c), 30.0f);
  c.values[CHARVAL_STRENGTH] = -5;
  EXPECT_FLOAT_EQ(GetHealthRatio(c), 30.0f);
}

TEST_F(aiHumanReactionsTest, RecordsAreMadeForTheSidesOwnSoldiersOnly) {
  CPlayer* merc = Merc(1, 0.3f);
  Enemies(10, 2);
  // Of the same side as the first, but with its flags cleared, so it shows that the side alone
  // does not earn a record.
  CPlayer* away = Merc(2);
  away->SetFlags(0);
  Step();
  EXPECT_EQ(reactions().GetRecordCount(), 1u);
  const CMercenaryRecord* record = reactions().FindRecord(merc->GetCharacter().name);
  ASSERT_NE(record, nullptr);
  EXPECT_FALSE(record->commented);
  EXPECT_FLOAT_EQ(record->healthRatio, 0.3f);
  // A new record has all three attacker slots empty, which is marked both by the id -1 and by the
  // time kEmptySlot.
  for (int32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(record->attackerIds[i], -1);
    EXPECT_EQ(record->attackerTimes[i], CMercenaryRecord::kEmptySlot);
  }
  EXPECT_TRUE(ReactionsTypes(*merc).empty());  // a new record remarks on nothing
}

// The remark, event 61, is bound to the mercenary's record: it needs one to exist, and its
// commented flag stops a second one. Each mercenary has its own flag, so the first one's remark
// does not use up the other's.
TEST_F(aiHumanReactionsTest, TheFirstEnemyRemarkComesOncePerMercenaryForTheLevel) {
  CPlayer* a = Merc(1);
  CPlayer* b = Merc(2);
  Enemies(10, 2);
  CCharacterEvent spotted;
  InitCharacterEvent(spotted, 8, nullptr, 0.2f);
  // For event 8 the value carries the id of the enemy that was spotted.
  spotted.value = 10;
  // Before its record exists the mercenary only reports the enemy.
  PostCharacterEvent(a->GetCharacter(), &reactions(), t.level.get(), spotted);
  EXPECT_EQ(ReactionsTypes(*a), std::vector<int32_t>{8});
  Step();
  ClearEvents();
  // The list has a new enemy, another new one and a repeat, so neither a different victim nor a
  // second sighting of the same one may bring the remark back.
  for (int32_t enemy : {10, 11, 10}) {
    spotted.value = enemy;
    PostCharacterEvent(a->GetCharacter(), &reactions(), t.level.get(), spotted);
    PostCharacterEvent(b->GetCharacter(), &reactions(), t.level.get(), spotted);
  }
  // Not once per victim: the second enemy brings no second remark.
  for (CPlayer* m : {a, b}) {
    const std::vector<CCharacterEvent>& events = m->GetCharacter().events.GetEvents();
    ASSERT_GE(events.size(), 1u);
    // The remark stands first in the queue, ahead of whatever the posted sightings add.
    EXPECT_EQ(events[0].type, 61);
    EXPECT_FLOAT_EQ(events[0].delay, 0.2f);
    const std::vector<int32_t> types = ReactionsTypes(*m);
    EXPECT_EQ(std::count(types.begin(), types.end(), 61), 1) << m->GetId();
    EXPECT_TRUE(reactions().FindRecord(m->GetCharacter().name)->commented);
  }
}

// The report is dropped only for an enemy the side has seen, and 40 seconds still counts as
// recent: age 40 is dropped, 40.5 is posted. One that was merely heard is reported even at age 1.
// The kind -1 stands for a side that knows nothing of the enemy. No update runs here, so the
// mercenary has no record and event 61 cannot mix in.
TEST_F(aiHumanReactionsTest, TheEnemyReportIsDroppedWhileTheSideSawItWithin40Seconds) {
  CPlayer* merc = Merc(1);
  CPlayer* enemy = Enemies(10, 1)[0];
  const struct {
    int32_t kind;
    float age;
    bool posted;
  } cases[] = {
      {PERCEIVED_SEEN, 0.0f, false},
      {PERCEIVED_SEEN, 40.0f, false},
      {PERCEIVED_SEEN, 40.5f, true},
      {PERCEIVED_HEARD, 1.0f, true},
      {-1, 0.0f, true},
  };
  for (const auto& c : cases) {
    // Knowledge from the row before would otherwise remain, and the last row needs the side to
    // know nothing.
    t.level->GetHumanKnowledge().Reset();
    if (c.kind >= 0) {
      t.level->GetHumanKnowledge().UpdatePlayer(CKnowledgePlayer(-1, *enemy, {100.0f, c.kind}));
      CKnowledgePlayer* record = t.level->GetHumanKnowledge().FindPlayer(enemy->GetId());
      ASSERT_NE(record, nullptr);
      // The age is written straight into the stored record, since no time passes in this test.
      record->age = c.age;
    }
    merc->GetCharacter().events.Clear();
    CCharacterEvent spotted;
    InitCharacterEvent(spotted, 8, nullptr, 0.2f);
    spotted.value = enemy->GetId();
    PostCharacterEvent(merc->GetCharacter(), &reactions(), t.level.get(), spotted);
    EXPECT_EQ(ReactionsTypes(*merc), c.posted ? std::vector<int32_t>{8} : std::vector<int32_t>{})
        << c.kind << " " << c.age;
  }
}

// The rows separate the conditions. Achievement 0 needs a clock below 15 days: 14 days and 86399
// seconds still earns it, 15 days does not. In these rows 53 comes with difficulty 1, 52 with the
// option, and 34 with every fall. They are reported in the order 0, 53, 52, 34.
TEST(aiHumanReactionsLevelTest, TheVillainsFallIsRemarkedInTurnAndReportsItsAchievements) {
  const struct {
    uint32_t seconds;
    int32_t difficulty;
    bool option;
    bool withOptions;
    std::vector<int32_t> achievements;
  } cases[] = {
      {14 * 86400 + 86399, 0, false, true, {0, 34}},
      {15 * 86400, 1, false, true, {53, 34}},
      {20 * 86400, 0, true, true, {52, 34}},
      {86400, 1, true, true, {0, 53, 52, 34}},
      {86400, 1, true, false, {0, 34}},  // a level without game options
  };
  for (const auto& c : cases) {
    CTacticalTestLevel level;
    level.world.clock = c.seconds;
    level.world.options.difficulty = c.difficulty;
    level.world.options.presentationOption = c.option;
    // The sector gets a pointer to the options. In the last row they are set in the world but not
    // handed over, so difficulty and option have no effect, and only 0 and 34 remain.
    if (c.withOptions) level.sector.SetOptions(&level.world.options);
    std::vector<CPlayer*> mercs = {level.Spawn(1, 0, 10, 10), level.Spawn(2, 0, 20, 10),
                                   level.Spawn(3, 0, 30, 10)};
    CPlayer* villain = level.Spawn(50, 2, 50, 80);
    // The villain is recognised by name, and the name has to be set before the first update, which
    // is when the reactions look for it.
    villain->GetCharacter().name = CHumanReactions::kVillainName;
    // With the villain there are seven enemies, and six after the fall. No class remark can join
    // 71 and 72, so exactly two events per mercenary are expected.
    for (int32_t i = 0; i < 6; ++i) level.Spawn(60 + i, 2, 10.0f * i, 90);  // the enemy class stays 2
    CHumanReactions& r = level.level->GetReactions();
    r.Update(*level.level, 0.1f);
    EXPECT_EQ(r.GetVillainState(), CHumanReactions::kVillainTracked);
    EXPECT_EQ(r.GetVillainId(), 50);
    villain->GetCharacter().flags |= CHARFLAG_DYING;  // dying is not yet down
    r.Update(*level.level, 0.1f);
    EXPECT_EQ(r.GetVillainState(), CHumanReactions::kVillainTracked);
    villain->GetCharacter().flags |= CHARFLAG_DEAD;
    r.Update(*level.level, 0.1f);
    EXPECT_EQ(r.GetVillainState(), CHumanReactions::kVillainHandled);
    for (size_t i = 0; i < mercs.size(); ++i) {
      const std::vector<CCharacterEvent>& events = mercs[i]->GetCharacter().events.GetEvents();
      ASSERT_EQ(events.size(), 2u) << i;
      EXPECT_EQ(events[0].type, 71);
      EXPECT_EQ(events[1].type, 72);
      // The lines are spoken in turn, 4 seconds apart: with three mercenaries 71 comes at 0.2, 4.2
      // and 8.2, then 72 at 12.2, 16.2 and 20.2. The second round begins only after all have had
      // the first.
      EXPECT_FLOAT_EQ(events[0].delay, 0.2f + 4.0f * float(i));
      EXPECT_FLOAT_EQ(events[1].delay, 0.2f + 4.0f * float(i + mercs.size()));
    }
    EXPECT_EQ(level.world.network.achievements, c.achievements) << c.seconds;
    // Handled once.
    level.world.network.achievements.clear();
    // The villain is still dead in this update, so only the handled state keeps the achievements
    // from being reported again.
    r.Update(*level.level, 0.1f);
    EXPECT_TRUE(level.world.network.achievements.empty());
  }
}

// No death flag is set here. A tracked villain who can no longer be found on the level is enough
// for the remarks and the achievements.
TEST_F(aiHumanReactionsTest, AVillainLeavingTheLevelCountsAsFallen) {
  t.sector.SetOptions(&t.world.options);
  CPlayer* merc = Merc(1);
  CPlayer* villain = t.Spawn(50, 1, 50, 80);  // not counted as an enemy
  villain->GetCharacter().name = CHumanReactions::kVillainName;
  Step();
  t.level->RemovePlayer(50);
  Step();
  EXPECT_EQ(ReactionsTypes(*merc), (std::vector<int32_t>{71, 72}));
  EXPECT_EQ(t.world.network.achievements, (std::vector<int32_t>{0, 34}));
}

TEST_F(aiHumanReactionsTest, ALevelWithoutTheVillainNeverReportsTheAchievements) {
  t.sector.SetOptions(&t.world.options);
  t.world.options.difficulty = 1;
  CPlayer* merc = Merc(1);
  std::vector<CPlayer*> enemies = Enemies(10, 2);
  Step();
  // The first update settles that the villain is absent, and that answer holds for the rest of the
  // level.
  EXPECT_EQ(reactions().GetVillainState(), CHumanReactions::kVillainAbsent);
  // One arriving later under that name is not looked for again.
  CPlayer* late = t.Spawn(50, 2, 50, 80);
  late->GetCharacter().name = CHumanReactions::kVillainName;
  Step();
  for (CPlayer* e : enemies) e->SetFlags(0);
  late->GetCharacter().flags |= CHARFLAG_DEAD;
  late->SetFlags(0);
  Step();
  EXPECT_EQ(reactions().GetVillainState(), CHumanReactions::kVillainAbsent);
  EXPECT_TRUE(t.world.network.achievements.empty());
  // The enemies fall from three, the late one included, to none, so the ordinary remark 57 comes
  // at health 0.8, without 71 or 72.
  EXPECT_EQ(ReactionsTypes(*merc), std::vector<int32_t>{57});
}

// An attacker who already has a slot renews it, whatever the other slots hold: in the row with
// times 0.5, empty, 9 attacker 8 keeps slot 2 although slot 1 is free. A newcomer takes the slot
// with the greatest time, where an empty one counts as oldest. On a tie the lowest index wins: 3,
// 3, 3 gives slot 0 and 1, 4, 4 gives slot 1.
TEST(aiMercenaryRecordTest, AnAttackerRenewsItsSlotOrTakesTheOldest) {
  const float e = CMercenaryRecord::kEmptySlot;
  const struct {
    int32_t ids[3];
    float times[3];
    int32_t attacker;
    int32_t slot;
  } cases[] = {
      {{-1, -1, -1}, {e, e, e}, 7, 0},  {{5, -1, -1}, {0, e, e}, 7, 1}, {{5, 6, -1}, {0, 1, e}, 7, 2},
      {{5, 6, 8}, {5, 1, 2}, 7, 0},     {{5, 6, 8}, {1, 5, 2}, 7, 1},   {{5, 6, 8}, {1, 2, 5}, 7, 2},
      {{5, 6, 8}, {3, 3, 3}, 7, 0},     {{5, 6, 8}, {1, 4, 4}, 7, 1},   {{5, 6, 8}, {9, 9, 1}, 6, 1},
      {{5, -1, 8}, {0.5f, e, 9}, 8, 2}, {{-1, 6, -1}, {e, 2, e}, 7, 0},
  };
  for (const auto& c : cases) {
    CMercenaryRecord r;
    for (int i = 0; i < 3; ++i) {
      r.attackerIds[i] = c.ids[i];
      r.attackerTimes[i] = c.times[i];
    }
    r.RegisterAttacker(c.attacker);
    for (int i = 0; i < 3; ++i) {
      const bool replaced = i == c.slot;
      // Only the chosen slot changes, to the attacker's id and time 0. The other two keep both id
      // and time.
      EXPECT_EQ(r.attackerIds[i], replaced ? c.attacker : c.ids[i])
          << c.times[0] << "," << c.times[1] << "," << c.times[2];
      EXPECT_EQ(r.attackerTimes[i], replaced ? 0.0f : c.times[i]);
    }
  }
}

TEST_F(aiHumanReactionsTest, ThreeAttackersWithinThreeSecondsAreRemarkedOn) {
  CPlayer* merc = Merc(1);
  Enemies(10, 4);
  Step();
  // The pointer is held across the updates below, so the test relies on the record staying where
  // it is while the reactions run.
  CMercenaryRecord* record = reactions().FindRecord(merc->GetCharacter().name);
  ASSERT_NE(record, nullptr);
  const auto events60 = [&] {
    const std::vector<int32_t> types = ReactionsTypes(*merc);
    return std::count(types.begin(), types.end(), 60);
  };
  // One attacker firing again and again fills one slot.
  for (int i = 0; i < 5; ++i) reactions().OnShotAt(10, *merc);
  EXPECT_EQ(events60(), 0);
  // The step ages the filled slots. After both steps attacker 10 is at 3.0 and 11 at 1.5, and with
  // 12 at 0 all three are within the limit, which includes 3 seconds itself.
  Step(1.5f);
  reactions().OnShotAt(11, *merc);
  Step(1.5f);
  EXPECT_FLOAT_EQ(record->attackerTimes[0], 3.0f);
  reactions().OnShotAt(12, *merc);
  EXPECT_EQ(events60(), 1);
  const std::vector<CCharacterEvent>& events = merc->GetCharacter().events.GetEvents();
  EXPECT_FLOAT_EQ(events.back().delay, 0.2f);
  // The first attacker's shot is now 3.5 s old: a fourth attacker takes its slot.
  merc->GetCharacter().events.Clear();
  // The slots now stand at 3.5, 2.0 and 0.5. Another shot by 12 only renews its own slot, so 10 is
  // still too old and nothing is said. Attacker 13 then replaces 10, which leaves 0, 2.0 and 0,
  // and the remark comes again.
  Step(0.5f);
  reactions().OnShotAt(12, *merc);
  EXPECT_EQ(events60(), 0);
  reactions().OnShotAt(13, *merc);
  EXPECT_EQ(record->attackerIds[0], 13);
  EXPECT_EQ(events60(), 1);
  // Empty slots do not age.
  EXPECT_EQ(reactions().FindRecord("none"), nullptr);
  CMercenaryRecord fresh;
  fresh.RegisterAttacker(1);
  fresh.AgeSlots(2.0f);
  EXPECT_FLOAT_EQ(fresh.attackerTimes[0], 2.0f);
  EXPECT_EQ(fresh.attackerTimes[1], CMercenaryRecord::kEmptySlot);
}

// Shots at someone without a record are ignored and do not create one, so three different
// attackers before the first update leave no trace.
TEST_F(aiHumanReactionsTest, OnlyAMercenaryWithARecordCountsItsAttackers) {
  CPlayer* enemy = Enemies(10, 1)[0];
  CPlayer* merc = Merc(1);
  for (int32_t a : {20, 21, 22}) reactions().OnShotAt(a, *merc);  // no record yet
  EXPECT_TRUE(ReactionsTypes(*merc).empty());
  EXPECT_EQ(reactions().GetRecordCount(), 0u);
  // An enemy that shares a mercenary's name is still no mercenary.
  Step();
  // Records are found by name, so the name alone would lead to the mercenary's record. The shots
  // must be refused because the target is an enemy, and the mercenary's slots stay empty.
  enemy->GetCharacter().name = merc->GetCharacter().name;
  for (int32_t a : {20, 21, 22}) reactions().OnShotAt(a, *enemy);
  EXPECT_TRUE(ReactionsTypes(*enemy).empty());
  EXPECT_EQ(reactions().FindRecord(merc->GetCharacter().name)->attackerIds[0], -1);
}

// Three riflemen fire on one mercenary: the attack's shots reach the reactions, and the remark is spoken.
TEST(aiHumanReactionsShotsTest, TheAttacksShotsReachTheReactions) {
  LogicTest::CMovementScene scene;
  ASSERT_TRUE(scene.t.meshLoaded);
  CPlayer* merc = scene.t.Spawn(1, 0, 100, 20);
  merc->GetCharacter().health = 5000.0f;  // lives through the volleys
  // Strength is raised along with health to keep the ratio at 1. Otherwise 5000 against 50 would
  // give a ratio of 100.
  merc->GetCharacter().values[CHARVAL_STRENGTH] = 5000;
  scene.Listen(*merc, "1");
  // The record has to exist before the first shot, as shots at a mercenary without one are not
  // counted.
  scene.Frame();  // the record
  std::vector<CPlayerActionAttackPlayer*> attacks;
  for (int32_t id : {2, 3, 4}) {
    // The three stand at x 30, 35 and 40. Each needs a rifle and rounds, since the remark takes
    // shots from three different attackers.
    CPlayer* shooter = scene.t.Spawn(id, 2, 20.0f + 5.0f * id, 80, LogicTest::kCharRifle);
    for (int i = 0; i < 3; ++i) shooter->GetCharacter().inventory.AddItemById(LogicTest::kCharRounds, false);
    attacks.push_back(new CPlayerActionAttackPlayer(*scene.t.level, *shooter, 1, 0));
    shooter->SetAction(attacks.back());
  }
  const CMercenaryRecord* record = scene.t.level->GetReactions().FindRecord(merc->GetCharacter().name);
  ASSERT_NE(record, nullptr);
  int frames = 0;
  while (scene.Count("1:OnCharacterEvent(60)") == 0 && frames++ < 1200) scene.Frame();
  EXPECT_EQ(scene.Count("1:OnCharacterEvent(60)"), 1) << frames;
  // Which shooter gets which slot depends on who fires first, so the ids are sorted before they
  // are compared.
  std::vector<int32_t> ids(record->attackerIds, record->attackerIds + 3);
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, (std::vector<int32_t>{2, 3, 4}));
}

namespace {

// Notes the kind of each visited shape, but material, pose and size only for spheres and capsules,
// the two kinds expected here. A later shape would overwrite those values, so they are only
// meaningful when kinds holds a single entry.
struct ReactionsShapeRecorder : CPskShapeVisitor {
  void VisitBox(uint16_t, const CMatMatrix43&, const CMatVector3&) override { kinds.push_back("box"); }
  void VisitSphere(uint16_t m, const CMatMatrix43& p, float r) override {
    kinds.push_back("sphere");
    Note(m, p, r, 0);
  }
  void VisitCapsule(uint16_t m, const CMatMatrix43& p, float r, float h) override {
    kinds.push_back("capsule");
    Note(m, p, r, h);
  }
  void VisitHeightField(uint16_t, const CMatMatrix43&, const std::vector<float>&, const CMatVector3&,
                        uint32_t, uint32_t) override {
    kinds.push_back("heightfield");
  }
  void VisitTriangleMesh(uint16_t, const CMatMatrix43&, const std::vector<CMatVector3>&,
                         const std::vector<int32_t>&) override {
    kinds.push_back("mesh");
  }
  void Note(uint16_t m, const CMatMatrix43& p, float r, float h) {
    material = m;
    pose = p;
    radius = r;
    height = h;
  }
  std::vector<std::string> kinds;
  uint16_t material = 0;
  CMatMatrix43 pose;
  float radius = 0, height = 0;
};

}  // namespace

// Smoke is a static sphere and the grenade a moving capsule. Each has a material of the same name
// as its layout, with the friction and restitution given in the row.
TEST_F(aiHumanReactionsTest, SmokeAndGrenadesHaveTheirBodyLayouts) {
  const struct {
    int32_t kind;
    const char* name;
    bool isStatic;
    uint16_t group;
    const char* shape;
    float radius, height, mass;
    float staticFriction, dynamicFriction, restitution;
  } cases[] = {
      {2, "smokesphere", true, 5, "sphere", 8.0f, 0.0f, 0.0001f, 0.0f, 0.0f, 0.0f},
      {6, "grenade", false, 1, "capsule", 0.5f, 1.0f, 10.0f, 0.3f, 0.1f, 0.2f},
  };
  for (const auto& c : cases) {
    // The caller gets a reference of its own to the layout and gives it back with Release at the
    // end of the row.
    CPskActorLayout* made = CreateCombatItemLayout(c.kind);
    ASSERT_NE(made, nullptr) << c.kind;
    auto* layout = dynamic_cast<CPskActorLayoutNX*>(made);
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->GetName(), c.name);
    EXPECT_EQ(layout->IsStatic(), c.isStatic);
    EXPECT_FALSE(layout->IsKinematicBody());
    EXPECT_EQ(layout->GetShapes().group, c.group);
    ReactionsShapeRecorder shapes;
    layout->VisitShapes(shapes);
    // Comparing the whole list proves that there is exactly one shape, so the size, pose and
    // material below belong to it.
    EXPECT_EQ(shapes.kinds, std::vector<std::string>{c.shape});
    EXPECT_FLOAT_EQ(shapes.radius, c.radius);
    EXPECT_FLOAT_EQ(shapes.height, c.height);
    EXPECT_EQ(shapes.pose, CMatMatrix43());
    // A static body keeps no mass of its own: only the grenade's is stored.
    if (!c.isStatic) {
      EXPECT_FLOAT_EQ(layout->GetBodyDesc().mass, c.mass);
    }
    // The shape holds only an index, which the physics object resolves to the material.
    const CPskMaterial* material = t.physics->GetMaterialByIndex(shapes.material);
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->GetName(), c.name);
    EXPECT_FLOAT_EQ(material->GetStaticFriction(), c.staticFriction);
    EXPECT_FLOAT_EQ(material->GetStaticFrictionV(), c.staticFriction);
    EXPECT_FLOAT_EQ(material->GetDynamicFriction(), c.dynamicFriction);
    EXPECT_FLOAT_EQ(material->GetDynamicFrictionV(), c.dynamicFriction);
    EXPECT_FLOAT_EQ(material->GetRestitution(), c.restitution);
    made->Release();
  }
  // The level keeps one of each and none for the other kinds.
  for (int32_t kind = -1; kind <= ITEMKIND_COUNT; ++kind) {
    // The loop runs from -1 to ITEMKIND_COUNT, one step beyond the kinds on both sides, so kinds
    // out of range must give null as well.
    const bool expected = kind == 2 || kind == 6;
    EXPECT_EQ(t.level->GetItemTemplate(kind) != nullptr, expected) << kind;
    if (!expected) {
      EXPECT_EQ(CreateCombatItemLayout(kind), nullptr) << kind;
    }
  }
  // Without physics there is no layout.
  CPskMain* physics = g_pPskMain;
  // The physics object is a global, so it is saved and put back afterwards. The check between is
  // an EXPECT, which does not leave the test on failure, so the restore still runs.
  g_pPskMain = nullptr;
  EXPECT_EQ(CreateCombatItemLayout(6), nullptr);
  g_pPskMain = physics;
}

// Here the level's own update drives the reactions, not a direct call. The first update makes the
// record and class 1, the second sees the only enemy gone and brings 57.
TEST_F(aiHumanReactionsTest, TheLevelUpdatesTheReactionsAfterItsSoldiers) {
  CPlayer* merc = Merc(1);
  std::vector<CPlayer*> enemies = Enemies(10, 1);
  t.level->Update(0.01f);
  ASSERT_NE(reactions().FindRecord(merc->GetCharacter().name), nullptr);
  EXPECT_EQ(reactions().GetEnemyClass(), 1);
  merc->GetCharacter().events.Clear();
  enemies[0]->SetFlags(0);
  t.level->Update(0.01f);
  const std::vector<int32_t> types = ReactionsTypes(*merc);  // with the side's own sighting remarks
  // Only 57 is counted, because other events may stand in the queue when the whole level runs.
  EXPECT_EQ(std::count(types.begin(), types.end(), 57), 1);
}
