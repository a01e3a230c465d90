// Alert levels: how the managers raise, hold and let fall a soldier's level, the shouts of a change, what a
// known player, item or event is worth, and the weapon range the evaluation uses.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "game/logic/ai/CAINames.h"
#include "game/logic/ai/CAlertManager.h"
#include "game/logic/ai/CBrainInfo.h"
#include "game/logic/ai/CPerceptionConfig.h"
#include "game/logic/ai/CPlayerControlAI.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/strategic/SideRelation.h"
#include "game/logic/tactical/CKnowledge.h"
#include "game/logic/tests/TacticalTestLevel.h"

using namespace Logic::BK;

namespace {

// The first soldier that Make spawns gets this id, and each later call in the same test adds 10:
// 1, 11, 21. A test that compares an observer with this constant therefore has to call Make just
// once.
constexpr int32_t kAlertTestOwnId = 1;

// One soldier, its control and an alert manager, joined through info. Tests put records into
// Knowledge(), age them with Knowledge().Update and then call manager->Update(info, dt), which
// reads what the control knows and writes the resulting level back to the soldier. Some tests skip
// the knowledge and hand a single record to EvaluatePlayer or EvaluateItem. Make has to run before
// any other helper, because they all go through soldier or control.
class AiAlertFixture : public ::testing::Test {
 protected:
  AiAlertFixture() {
    // Sight runs in a straight line between these two values: Perception 0 gives 50, 20 gives 70,
    // 50 gives 100 and 100 gives 150. The distances used in the tests below rest on these figures.
    t.world.perception.values[PERC_MIN_VIEW_DISTANCE] = 50.0f;
    t.world.perception.values[PERC_MAX_VIEW_DISTANCE] = 150.0f;
  }

  // The soldier (Perception 50: view distance 100; a rifle of best range 10: 200), its control and an
  // alert manager of the brain type.
  void Make(int32_t type = BRAIN_BUILDING_DEFENDER, int16_t weapon = LogicTest::kCharRifle,
            int32_t side = SIDE_ARMY) {
    // A second Make in one test replaces everything. Resetting info first drops its pointer to the
    // old control before the next line destroys that control.
    info = CBrainInfo();
    control.reset();
    // Each call spawns a further soldier at the same spot under a new id, and the ones from
    // earlier calls are not taken out here.
    soldier = t.Spawn(kAlertTestOwnId + int32_t(spawned++) * 10, side, 50, 50, weapon);
    control = std::make_unique<CPlayerControlAI>(*t.level, *soldier, nullptr);
    info.control = control.get();
    // The order's kind and the manager come from the same type, so the rules that look at the
    // order and the fallback table of the manager agree.
    info.order.kind = type;
    manager = CreateAlertManager(type);
  }

  CKnowledgeAI& Knowledge() { return control->GetKnowledge(); }

  // A record of a soldier at the distance along x from the soldier.
  CKnowledgePlayer Record(int32_t id, int32_t side, float distance, float value = 100.0f,
                          int32_t kind = PERCEIVED_SEEN, int32_t observer = -2) {
    CKnowledgePlayer r;
    // The default of -2 stands for the soldier's own sighting. A test passes another id, such as
    // 77, to make the record somebody else's report.
    r.observer = observer == -2 ? soldier->GetId() : observer;
    r.observedId = id;
    r.side = side;
    // The offset lies along x alone, so the distance from the soldier is exactly the number passed
    // in.
    r.position = soldier->GetPosition() + CMatVector3(distance, 0, 0);
    r.certainty = value;
    r.kind = kind;
    r.age = 0.0f;
    return r;
  }

  // The alert shouts posted since the last call.
  std::vector<int32_t> Shouts() {
    std::vector<int32_t> out;
    for (const CCharacterEvent& e : soldier->GetCharacter().events.GetEvents()) {
      // The codes 73 to 76 are the ones GetAlertShout hands out for the levels 2, 11, 1 and 9.
      if (e.type < 73 || e.type > 76) continue;  // the remarks of a new sighting are not shouts
      out.push_back(e.type);
      EXPECT_FLOAT_EQ(e.delay, 0.2f);
      EXPECT_EQ(e.position[0], 0.0f);
      EXPECT_EQ(e.position[1], 0.0f);
      EXPECT_EQ(e.position[2], 0.0f);
    }
    // Clearing drops the other events as well, so the next call sees nothing but what was posted
    // after this one.
    soldier->GetCharacter().events.Clear();
    return out;
  }

  // Declared before the control and the manager, and so destroyed after them, since members go in
  // reverse order and the control holds a reference to the level.
  LogicTest::CTacticalTestLevel t;
  size_t spawned = 0;
  CPlayer* soldier = nullptr;
  std::unique_ptr<CPlayerControlAI> control;
  CBrainInfo info;
  std::unique_ptr<CAlertManager> manager;
};

}  // namespace

// A certainty of 15 lies below the 20 needed for noticing, so the hearing is worth level 2. While
// the record is younger than 1 s each update sets the timer back to 7.5 s, and only after that
// does it count down. Steps of a quarter second are exact in floating point, so the sums carry no
// rounding.
TEST_F(AiAlertFixture, FaintHostileRaisesTwoThenTheDefenderHoldsItForItsTime) {
  Make();
  // Empties the queue, so that the shouts collected later come from the updates below alone.
  Shouts();
  float time = 0.0f;
  const float step = 0.25f;
  Knowledge().UpdatePlayer(Record(50, SIDE_PLAYER, 30.0f, 15.0f, PERCEIVED_HEARD));
  // Update answers true for a rise only. Holding the level and falling both answer false, as the
  // calls further down show.
  EXPECT_TRUE(manager->Update(info, step));
  EXPECT_EQ(manager->GetLevel(), ALERT_HEARD_STH);
  EXPECT_EQ(soldier->GetAlertLevel(), ALERT_HEARD_STH);
  EXPECT_EQ(Shouts(), std::vector<int32_t>{73});
  // Heard for 0.9 s; the last hearing is 1 s old at 1.75 s.
  while (time < 0.75f) {
    time += step;
    // Ageing comes before the new hearing, so the manager sees a record of age 0 on each of these
    // steps.
    Knowledge().Update(step);
    if (time <= 0.75f) Knowledge().UpdatePlayer(Record(50, SIDE_PLAYER, 30.0f, 15.0f, PERCEIVED_HEARD));
    EXPECT_FALSE(manager->Update(info, step));
    EXPECT_EQ(manager->GetLevel(), ALERT_HEARD_STH);
    EXPECT_FLOAT_EQ(manager->GetTimer(), 7.5f);
  }
  for (; time < 1.5f;) {
    time += step;
    // With no new hearing the record grows from 0 at 0.75 s to 0.75 s old at 1.5 s, which is still
    // young enough to refresh the timer.
    Knowledge().Update(step);
    manager->Update(info, step);
    EXPECT_FLOAT_EQ(manager->GetTimer(), 7.5f) << time;
  }
  // From 1.75 s the record is stale: 7.5 s later the level falls to 1.
  while (time < 9.0f) {
    time += step;
    Knowledge().Update(step);
    // The step to 1.75 s is the first that counts down. Up to 9.0 s that makes 30 steps of 0.25 s,
    // which use up the 7.5 s exactly.
    manager->Update(info, step);
    EXPECT_EQ(manager->GetLevel(), ALERT_HEARD_STH) << time;
  }
  // A timer of exactly 0 still holds the level. It takes one more step, which brings the timer
  // below 0, to let it fall.
  EXPECT_FLOAT_EQ(manager->GetTimer(), 0.0f);
  EXPECT_TRUE(Shouts().empty());
  Knowledge().Update(step);
  EXPECT_FALSE(manager->Update(info, step));
  EXPECT_EQ(manager->GetLevel(), ALERT_UNALERTED);
  EXPECT_EQ(soldier->GetAlertLevel(), ALERT_UNALERTED);
  EXPECT_EQ(Shouts(), std::vector<int32_t>{75});
}

// Contact is held for 4 s. The five updates add up to 2.5 s, yet the timer reads 4 after each one,
// because a level that is evaluated again at the same height restarts it.
TEST_F(AiAlertFixture, StayingAtContactRefreshesItsTimer) {
  Make(BRAIN_ATTACKER);
  Knowledge().UpdatePlayer(Record(50, SIDE_PLAYER, 60.0f));
  for (int32_t i = 0; i < 5; ++i) {
    manager->Update(info, 0.5f);
    EXPECT_EQ(manager->GetLevel(), ALERT_ENEMY_CONTACT);
    EXPECT_FLOAT_EQ(manager->GetTimer(), 4.0f);
  }
  // At an age of 1 s the sighting counts no more, so the following update takes its 1.5 s from the
  // 4 s and leaves 2.5.
  Knowledge().Update(1.0f);  // stale
  manager->Update(info, 1.5f);
  EXPECT_FLOAT_EQ(manager->GetTimer(), 2.5f);
  // Setting the same level again restarts the timer and is no rise.
  EXPECT_FALSE(SetAlertLevel(ALERT_ENEMY_CONTACT, *manager, info));
  EXPECT_FLOAT_EQ(manager->GetTimer(), 4.0f);
}

// With no knowledge the evaluation gives 1, so the timer alone moves the level. An attacker at 11,
// for example, drops to 3 after 4 s, and from 3 to 1 after another 5 s.
TEST_F(AiAlertFixture, FallBackGoesToTheTableLevelAfterItsTime) {
  // Per kind: the level fallen to and the seconds held, for levels 2..11.
  struct Row {
    int32_t type;
    // Both arrays are indexed by level minus 2, as level 1 is the floor and falls no further.
    int32_t to[10];
    float seconds[10];
  } rows[] = {
      {BRAIN_ATTACKER, {1, 1, 1, 3, 3, 1, 3, 3, 1, 3}, {5, 5, 0, 2, 0, 0, 5, 5, 100, 4}},
      {BRAIN_AREA_DEFENDER, {1, 1, 4, 4, 4, 4, 4, 4, 4, 4}, {7.5f, 15, 100000, 2, 0, 10, 30, 60, 100, 4}},
      {BRAIN_WANDERER, {1, 1, 1, 4, 4, 4, 4, 4, 4, 4}, {5, 10, 50, 2, 0, 0, 15, 40, 100, 3}},
      {BRAIN_CIVILIAN, {1, 1, 1, 3, 3, 1, 3, 3, 1, 3}, {3, 5, 0, 2, 5, 10, 15, 10, 0, 4}},
      {BRAIN_CHILD, {1, 1, 1, 3, 3, 1, 3, 3, 1, 3}, {4, 10, 0, 2, 5, 10, 15, 40, 0, 4}},
  };
  for (const Row& row : rows) {
    Make(row.type);
    for (int32_t level = 2; level <= 11; ++level) {
      // Setting the level directly needs no record and loads the timer with the time held for that
      // level. A time of 0 still survives an update of 0 s and ends with the next one, however
      // short.
      SetAlertLevel(level, *manager, info);
      const float held = row.seconds[level - 2];
      ASSERT_FLOAT_EQ(manager->GetTimer(), held) << row.type << " " << level;
      manager->Update(info, held);  // the timer reaches 0, which is not yet below it
      EXPECT_EQ(manager->GetLevel(), level) << row.type << " " << level;
      manager->Update(info, 0.001f);
      EXPECT_EQ(manager->GetLevel(), row.to[level - 2]) << row.type << " " << level;
      EXPECT_EQ(soldier->GetAlertLevel(), row.to[level - 2]);
    }
    // The floor stays where it is.
    SetAlertLevel(ALERT_UNALERTED, *manager, info);
    manager->Update(info, 200000.0f);
    EXPECT_EQ(manager->GetLevel(), ALERT_UNALERTED);
  }
  // A defender at 11 that evaluates 1 holds 4 after 4 s, an attacker 3.
  Make(BRAIN_BUILDING_DEFENDER);
  SetAlertLevel(ALERT_ENEMY_CONTACT, *manager, info);
  // The 4.5 s exceed the 4 s of contact. One update makes one fall, so the level stops at the next
  // one down instead of running on to the floor.
  manager->Update(info, 4.5f);
  EXPECT_EQ(manager->GetLevel(), ALERT_HAS_HAD_ENEMY_CONTACT);
  // Even this long a time leaves the level in place: a building defender that has had contact does
  // not go back to 1 by waiting.
  manager->Update(info, 200000.0f);
  EXPECT_EQ(manager->GetLevel(), ALERT_HAS_HAD_ENEMY_CONTACT);
}

// Four levels have a shout, and it is posted on a change to that level, whether up or down. Going
// from 11 to 1 shouts 75, while setting 11 a second time shouts nothing.
TEST_F(AiAlertFixture, ShoutsOfTheLevelChanges) {
  Make();
  // Starts from a level without a shout, then drains the queue, so that the first step below is a
  // rise with a clean record.
  SetAlertLevel(ALERT_NOTICED_STH, *manager, info);
  Shouts();
  struct Step {
    int32_t level;
    bool rose;
    std::vector<int32_t> shouts;
  } steps[] = {{ALERT_ENEMY_CONTACT, true, {74}},
               {ALERT_ENEMY_CONTACT, false, {}},
               {ALERT_HAS_HAD_ENEMY_CONTACT, false, {}},
               {ALERT_UNALERTED, false, {75}},
               {ALERT_HEARD_STH, true, {73}},
               {ALERT_KNOWS_ENEMY_OUT_RANGE, true, {76}},
               {ALERT_FOLLOWING_SHARED_COMMAND, true, {}},
               {ALERT_KNOWS_ENEMY_IN_RANGE, false, {}}};
  for (const Step& s : steps) {
    EXPECT_EQ(SetAlertLevel(s.level, *manager, info), s.rose) << s.level;
    EXPECT_EQ(Shouts(), s.shouts) << s.level;
    EXPECT_EQ(soldier->GetAlertLevel(), s.level);
  }
  // The range goes one or two beyond the levels at both ends, where the answer is -1 for no shout.
  for (int32_t level = -1; level <= 12; ++level) {
    const int32_t code = level == 1 ? 75 : level == 2 ? 73 : level == 9 ? 76 : level == 11 ? 74 : -1;
    EXPECT_EQ(GetAlertShout(level), code) << level;
  }
}

// Certainty decides first: below 20 the record is worth heard, from 20 to below 40 noticed, both
// without regard to range. From 40 on, range and observer decide: the soldier's own record in
// range is contact, another's in range is known in range, and either one out of range is known out
// of range. Range here is the sight of 100, and 100 itself is already outside.
TEST_F(AiAlertFixture, KnownPlayersByValueRangeAndObserver) {
  Make();
  struct Case {
    const char* what;
    CKnowledgePlayer record;
    int32_t level;
  };
  // Without the flag this record would be worth contact, so the level 1 expected for it comes from
  // the flag alone. The dead and the aged record are built the same way.
  CKnowledgePlayer dying = Record(50, SIDE_PLAYER, 10.0f);
  dying.flags = CHARFLAG_DYING;
  CKnowledgePlayer dead = Record(50, SIDE_PLAYER, 10.0f);
  dead.flags = CHARFLAG_DEAD;
  CKnowledgePlayer old = Record(50, SIDE_PLAYER, 10.0f);
  old.age = 1.0f;
  CKnowledgePlayer young = Record(50, SIDE_PLAYER, 10.0f);
  // The age limit is exclusive: 0.999 s counts in full and 1 s not at all.
  young.age = 0.999f;
  // For soldiers who are not hostile it is their own alert level that counts. At 11 they mean
  // combat nearby, at 8 they mean nothing.
  CKnowledgePlayer fighting = Record(60, SIDE_ARMY, 10.0f);
  fighting.alertLevel = ALERT_ENEMY_CONTACT;
  CKnowledgePlayer calm = Record(60, SIDE_ARMY, 10.0f);
  calm.alertLevel = ALERT_KNOWS_ENEMY_IN_RANGE;
  CKnowledgePlayer neutral = Record(61, SIDE_CIVILIANS, 10.0f);
  neutral.alertLevel = ALERT_ENEMY_CONTACT;
  const Case cases[] = {
      {"faint", Record(50, SIDE_PLAYER, 10.0f, 19.99f), ALERT_HEARD_STH},
      {"noticed", Record(50, SIDE_PLAYER, 10.0f, 20.0f), ALERT_NOTICED_STH},
      {"noticed below 40", Record(50, SIDE_PLAYER, 10.0f, 39.99f), ALERT_NOTICED_STH},
      {"own sighting in range", Record(50, SIDE_PLAYER, 99.0f, 40.0f), ALERT_ENEMY_CONTACT},
      {"own sighting out of range", Record(50, SIDE_PLAYER, 100.0f), ALERT_KNOWS_ENEMY_OUT_RANGE},
      {"other's sighting in range", Record(50, SIDE_PLAYER, 50.0f, 100.0f, PERCEIVED_SEEN, 77),
       ALERT_KNOWS_ENEMY_IN_RANGE},
      {"other's sighting out of range", Record(50, SIDE_PLAYER, 150.0f, 100.0f, PERCEIVED_SEEN, 77),
       ALERT_KNOWS_ENEMY_OUT_RANGE},
      {"heard in range", Record(50, SIDE_PLAYER, 50.0f, 100.0f, PERCEIVED_HEARD), ALERT_ENEMY_CONTACT},
      {"dying", dying, ALERT_UNALERTED},
      {"dead", dead, ALERT_UNALERTED},
      {"1 s old", old, ALERT_UNALERTED},
      {"just younger", young, ALERT_ENEMY_CONTACT},
      {"ally in combat", fighting, ALERT_NEAR_COMBAT},
      {"ally at 8", calm, ALERT_UNALERTED},
      {"neutral in combat", neutral, ALERT_NEAR_COMBAT},
  };
  // The record is passed in directly and never stored, so no case can influence the next one.
  for (const Case& c : cases) EXPECT_EQ(manager->EvaluatePlayer(info, c.record), c.level) << c.what;
  // The evaluation takes the highest record.
  Knowledge().UpdatePlayer(Record(50, SIDE_PLAYER, 10.0f, 15.0f));
  // The three records are worth heard, known out of range and noticed. The farthest of them wins,
  // as the result is the highest worth and not that of the nearest enemy.
  Knowledge().UpdatePlayer(Record(51, SIDE_PLAYER, 150.0f, 100.0f, PERCEIVED_SEEN, 77));
  Knowledge().UpdatePlayer(Record(52, SIDE_PLAYER, 50.0f, 30.0f));
  EXPECT_EQ(manager->Evaluate(info), ALERT_KNOWS_ENEMY_OUT_RANGE);
}

// A fresher report replaces age and position, but the observer stays the soldier while his own
// sighting is younger than 1 s. The places at 60 and 65 both lie within the range of 100, so the
// level differs by observer alone.
TEST_F(AiAlertFixture, AnAllysFresherRecordKeepsTheSoldiersOwnRecentSighting) {
  Make();
  struct Case {
    float ownAge;  // the soldier's own sighting when the ally's record (0.1 s old, 5 further on) arrives
    int32_t observer;
    int32_t level;
  };
  for (const Case& c :
       {Case{0.3f, kAlertTestOwnId, ALERT_ENEMY_CONTACT}, Case{0.999f, kAlertTestOwnId, ALERT_ENEMY_CONTACT},
        Case{1.0f, 77, ALERT_KNOWS_ENEMY_IN_RANGE}, Case{5.0f, 77, ALERT_KNOWS_ENEMY_IN_RANGE}}) {
    // Each case needs an empty knowledge, as a record left for id 50 would be merged with the next
    // one.
    Knowledge().Reset();
    CKnowledgePlayer own = Record(50, SIDE_PLAYER, 60.0f);
    own.age = c.ownAge;
    Knowledge().UpdatePlayer(own);
    CKnowledgePlayer allys = Record(50, SIDE_PLAYER, 65.0f, 100.0f, PERCEIVED_SEEN, 77);
    allys.age = 0.1f;
    Knowledge().UpdatePlayer(allys);
    const CKnowledgePlayer& merged = *Knowledge().FindPlayer(50);
    EXPECT_EQ(merged.observer, c.observer) << c.ownAge;
    EXPECT_FLOAT_EQ(merged.age, 0.1f) << c.ownAge;
    EXPECT_FLOAT_EQ(merged.position.x, soldier->GetPosition().x + 65.0f) << c.ownAge;
    EXPECT_EQ(manager->Evaluate(info), c.level) << c.ownAge;
  }
}

// For a child only sight of the player's side within 150 counts, and certainty does not matter: 5
// is enough. Someone in combat counts even at 500.
TEST_F(AiAlertFixture, ChildSeesMercenariesCloseBy) {
  Make(BRAIN_CHILD, -1, SIDE_CIVILIANS);
  CKnowledgePlayer fighting = Record(60, SIDE_CIVILIANS, 500.0f);
  fighting.alertLevel = ALERT_ENEMY_CONTACT;
  CKnowledgePlayer old = Record(50, SIDE_PLAYER, 10.0f);
  old.age = 1.0f;
  CKnowledgePlayer dying = Record(50, SIDE_PLAYER, 10.0f);
  dying.flags = CHARFLAG_DYING;
  // The records are compared one by one against the level a child gives them, so a row can be
  // added without touching the knowledge used further down.
  struct Case {
    const char* what;
    CKnowledgePlayer record;
    int32_t level;
  } cases[] = {
      {"seen at 149", Record(50, SIDE_PLAYER, 149.0f), ALERT_SEEN_MERC},
      {"seen at 150", Record(50, SIDE_PLAYER, 150.0f), ALERT_UNALERTED},
      {"faintly seen", Record(50, SIDE_PLAYER, 10.0f, 5.0f), ALERT_SEEN_MERC},
      {"heard", Record(50, SIDE_PLAYER, 10.0f, 100.0f, PERCEIVED_HEARD), ALERT_UNALERTED},
      {"a soldier of another side", Record(50, SIDE_ARMY, 10.0f), ALERT_UNALERTED},
      {"someone in combat", fighting, ALERT_NEAR_COMBAT},
      {"old", old, ALERT_UNALERTED},
      {"dying", dying, ALERT_UNALERTED},
  };
  for (const Case& c : cases) EXPECT_EQ(manager->EvaluatePlayer(info, c.record), c.level) << c.what;
  // Only hearing a mercenary leaves the child where it was.
  Knowledge().UpdatePlayer(Record(50, SIDE_PLAYER, 10.0f, 100.0f, PERCEIVED_HEARD));
  // The manager would rise on any worth above 1, so staying at 1 shows that the heard record is
  // worth nothing to a child.
  manager->Update(info, 0.5f);
  EXPECT_EQ(manager->GetLevel(), ALERT_UNALERTED);
  Knowledge().UpdatePlayer(Record(51, SIDE_PLAYER, 100.0f));
  manager->Update(info, 0.5f);
  EXPECT_EQ(manager->GetLevel(), ALERT_SEEN_MERC);
}

// The ally's record as such is worth nothing at this level, so the 4 comes from the event timer it
// sets. That timer starts at 0.5 s, still counts at 1.25 s and no longer at 1.5 s.
TEST_F(AiAlertFixture, RecentEventsCount) {
  Make();
  // An allied soldier seen at a level leaves that level's event timer at the record's age.
  CKnowledgePlayer ally = Record(60, SIDE_ARMY, 10.0f);
  ally.alertLevel = ALERT_HAS_HAD_ENEMY_CONTACT;  // event kind 17, worth 4
  ally.age = 0.5f;
  Knowledge().UpdatePlayer(ally);
  EXPECT_EQ(manager->Evaluate(info), ALERT_HAS_HAD_ENEMY_CONTACT);
  Knowledge().Update(0.75f);
  EXPECT_EQ(manager->Evaluate(info), ALERT_HAS_HAD_ENEMY_CONTACT);
  Knowledge().Update(0.25f);  // 1.5 s
  EXPECT_EQ(manager->Evaluate(info), ALERT_UNALERTED);
  // One entry for each event kind from 0 to 25. A kind outside the table gives 1, the floor,
  // whereas the last one inside it gives 0.
  const int32_t table[26] = {3, 1, 3, 3, 3, 3, 3, 1, 3, 1, 1, 1, 1, 1, 1, 1, 3, 4, 1, 1, 4, 4, 4, 4, 4, 0};
  for (int32_t kind = 0; kind < 26; ++kind) EXPECT_EQ(GetEventAlertLevel(kind), table[kind]) << kind;
  EXPECT_EQ(GetEventAlertLevel(-1), 1);
  EXPECT_EQ(GetEventAlertLevel(26), 1);
}

// An item is worth a level of its own until its owner is found in the level. Then the owner's
// distance decides between known in range and known out of range.
TEST_F(AiAlertFixture, KnownItems) {
  Make();
  CPlayer* owner = t.Spawn(90, SIDE_PLAYER, 120, 50);  // 70 from the soldier
  // With the default owner id of -1 no soldier is found, so the item's kind, and for mines the
  // owner's side, decide alone.
  auto item = [&](int32_t kind, float distance, int32_t ownerId = -1, int32_t ownerSide = SIDE_PLAYER,
                  float age = 0.0f) {
    CKnowledgeItem r;
    r.kind = kind;
    r.itemId = 5;
    r.ownerId = ownerId;
    r.ownerSide = ownerSide;
    r.position = soldier->GetPosition() + CMatVector3(distance, 0, 0);
    r.age = age;
    return r;
  };
  struct Case {
    const char* what;
    CKnowledgeItem record;
    int32_t level;
  } cases[] = {
      {"impact at 40", item(ITEMKIND_BULLET_IMPACT, 40.0f), ALERT_NEAR_COMBAT},
      {"impact near, no owner", item(ITEMKIND_BULLET_IMPACT, 39.0f, 999), ALERT_NEAR_COMBAT},
      {"impact near, owner in range", item(ITEMKIND_BULLET_IMPACT, 10.0f, owner->GetId()),
       ALERT_KNOWS_ENEMY_IN_RANGE},
      {"explosion 1 s old", item(ITEMKIND_EXPLOSION, 10.0f, owner->GetId(), SIDE_PLAYER, 1.0f),
       ALERT_UNALERTED},
      {"container", item(ITEMKIND_CONTAINER, 10.0f), ALERT_UNALERTED},
      {"hostile mine", item(ITEMKIND_MINE, 10.0f, -1, SIDE_PLAYER), ALERT_NOTICED_STH},
      {"neutral mine", item(ITEMKIND_MINE, 10.0f, -1, SIDE_CIVILIANS), ALERT_NOTICED_STH},
      {"own mine", item(ITEMKIND_MINE, 10.0f, -1, SIDE_ARMY), ALERT_UNALERTED},
      {"no kind", item(ITEMKIND_COUNT, 10.0f, owner->GetId()), ALERT_UNALERTED},
      // Kinds from a damaged savegame read nothing beyond the item kinds.
      {"kind 16", item(16, 10.0f, owner->GetId()), ALERT_UNALERTED},
      {"kind 1000", item(1000, 10.0f, owner->GetId()), ALERT_UNALERTED},
      {"kind -1", item(-1, 10.0f, owner->GetId()), ALERT_UNALERTED},
  };
  for (const Case& c : cases) EXPECT_EQ(EvaluateItem(info, c.record), c.level) << c.what;
  // The owner beyond weapon range (view distance 100).
  CPlayer* far = t.Spawn(91, SIDE_PLAYER, 160, 50);
  // The grenade lies 10 away but its thrower stands at x 160, which is 110 from the soldier and so
  // beyond the 100 of sight.
  EXPECT_EQ(EvaluateItem(info, item(ITEMKIND_GRENADE, 10.0f, far->GetId())), ALERT_KNOWS_ENEMY_OUT_RANGE);
}

// The range is the smaller of 20 times the weapon's best range and the sight: a rifle of best
// range 10 reaches 200 and is cut to the sight of 100. Without a weapon that counts it is a flat
// 250, which sight does not shorten.
TEST_F(AiAlertFixture, WeaponRangeIsTheShorterOfWeaponAndSight) {
  SWeaponData knife;
  knife.weaponClass = 3;
  // Twenty times 50 would be 1000, so the 250 expected for this weapon shows that its best range
  // is not used at all.
  knife.bestRange = 50.0f;
  t.world.Add(std::make_unique<CItemDescription>(int16_t(12), 0, knife), 300);
  SWeaponData shortGun;
  shortGun.weaponClass = 1;
  shortGun.bestRange = 3.0f;
  t.world.Add(std::make_unique<CItemDescription>(int16_t(13), 0, shortGun), 300);
  struct Case {
    int16_t weapon;
    int32_t perception, penalty;
    float inside, outside;
  } cases[] = {
      {LogicTest::kCharRifle, 50, 0, 99.99f, 100.0f},   // sight 100 < 200
      {LogicTest::kCharRifle, 100, 0, 149.9f, 150.0f},  // sight 150
      {LogicTest::kCharRifle, 50, 30, 69.9f, 70.0f},    // Perception 20
      {LogicTest::kCharRifle, 10, 60, 49.9f, 50.0f},    // below 0 counts as 0
      {13, 100, 0, 59.9f, 60.0f},                       // 3 x 20
      {12, 100, 0, 249.9f, 250.0f},                     // a knife is no weapon here
      {-1, 100, 0, 249.9f, 250.0f},
  };
  for (const Case& c : cases) {
    Make(BRAIN_BUILDING_DEFENDER, c.weapon);
    // Index 4 is Perception, and its penalty is taken off before sight is worked out: 50 less 30
    // leaves 20, and so a sight of 70. The values are read at each call, so setting them after
    // Make is enough.
    soldier->GetCharacter().values[4] = c.perception;
    soldier->GetCharacter().penalties[4] = c.penalty;
    const CMatVector3 at = soldier->GetPosition();
    // The limit itself is outside: at a sight of 100 a point at 99.99 is in range and one at 100
    // is not.
    EXPECT_TRUE(IsInWeaponRange(at + CMatVector3(0, 0, c.inside), info)) << c.weapon << " " << c.perception;
    EXPECT_FALSE(IsInWeaponRange(at + CMatVector3(0, 0, c.outside), info)) << c.weapon << " " << c.perception;
  }
}

// Brain types 0 to 7 have a manager and any other type gets null, so a caller has to check before
// using the result.
TEST(aiAlertTest, ManagerKindsAndStart) {
  for (int32_t type = -2; type <= 9; ++type) {
    std::unique_ptr<CAlertManager> m = CreateAlertManager(type);
    if (type < 0 || type > 7) {
      EXPECT_EQ(m, nullptr) << type;
      continue;
    }
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->GetLevel(), 1);
    EXPECT_FLOAT_EQ(m->GetTimer(), 0.0f);
    // Levels the rules never set fall straight to the floor.
    EXPECT_EQ(m->GetFallback(12).level, 1);
    EXPECT_EQ(m->GetFallback(-1).level, 1);
  }
  // Without a control the level still changes and nothing else is touched.
  CBrainInfo alone;
  std::unique_ptr<CAlertManager> m = CreateAlertManager(BRAIN_ATTACKER);
  EXPECT_TRUE(SetAlertLevel(ALERT_ENEMY_CONTACT, *m, alone));
  EXPECT_EQ(m->GetLevel(), ALERT_ENEMY_CONTACT);
  // Without a control there is no knowledge to look at, and the evaluation answers with the floor.
  EXPECT_EQ(m->Evaluate(alone), ALERT_UNALERTED);
}
