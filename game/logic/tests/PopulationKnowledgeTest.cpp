// Knowledge: the merge of player records, item events and owner reveals, ageing, sharing, and the saved
// form with its checks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "code_shared/base/CBaseMemoryStreamOut.h"
#include "game/logic/ai/CPlayerPerception.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/tactical/CCombatItemMine.h"
#include "game/logic/tactical/CKnowledge.h"
#include "game/logic/tests/TacticalTestLevel.h"

using namespace Logic::BK;

namespace {

// The tests feed hand-made player and item records into a knowledge store and check which are
// kept, replaced, aged, shared and saved. The store's first constructor argument is its side and
// the second its owner's id, with -1 for no owner. Records go in through UpdatePlayer, UpdateItem
// or HandleEvent, and Update ages them. For the saved form, two helpers turn a store into bytes
// and back, so that tests can compare sizes or patch single fields before loading. Outcomes that
// depend on chance are checked against a second generator with the same seed.
CKnowledgePlayer PopulationRecord(int32_t id, int32_t kind, float age, int32_t side = 2, uint32_t flags = 0) {
  CKnowledgePlayer r;
  r.observedId = id;
  r.kind = kind;
  r.age = age;
  r.side = side;
  r.flags = flags;
  r.certainty = 50.0f;
  return r;
}

// Unless told otherwise, the item is seen with full certainty and has neither observer nor owner.
// Position, owner side and concealment keep the record's defaults; tests that need them set them
// on the result.
CKnowledgeItem PopulationItem(int32_t id, int32_t kind, float age, int32_t observer = -1, int32_t owner = -1,
                              float certainty = 100.0f) {
  CKnowledgeItem r;
  r.itemId = id;
  r.kind = kind;
  r.age = age;
  r.observer = observer;
  r.ownerId = owner;
  r.certainty = certainty;
  r.perceptionKind = PERCEIVED_SEEN;
  return r;
}

// The bytes are copied up to the write position, so unused buffer space stays out, and they
// outlive the local stream.
std::vector<uint8_t> PopulationSaved(CKnowledge& k) {
  CBaseMemoryStreamOut out;
  k.Save(out);
  return std::vector<uint8_t>(out.GetBuffer(), out.GetBuffer() + out.GetPosition());
}

// The loader's verdict is passed through, so a test can expect a refusal. The stream reads from
// the caller's bytes, which live until the call ends.
bool PopulationLoad(CKnowledge& k, const std::vector<uint8_t>& bytes) {
  CBaseMemoryStreamIn in(bytes.data(), static_cast<uint32_t>(bytes.size()), false, false);
  return k.Load(in, 1);
}

}  // namespace

TEST(populationKnowledge, FresherSightingsHearingsAndDeathsReplaceARecordByTheirRules) {
  struct SCase {
    int32_t oldKind;
    float oldAge;
    uint32_t oldFlags;
    int32_t newKind;
    float newAge;
    uint32_t newFlags;
    bool replaced;
  };
  // The ages lie on both sides of each limit without touching it: 8 and 12 around 10 s, 4 and 6
  // around 5 s. The old and new ages differ in each row, so the age left in the store tells which
  // record won.
  const SCase cases[] = {
      {PERCEIVED_SEEN, 12.0f, 0, PERCEIVED_HEARD, 3.0f, 0, true},  // a fresh hearing beats an old sighting
      {PERCEIVED_SEEN, 8.0f, 0, PERCEIVED_HEARD, 3.0f, 0, false},  // not a sighting under 10 s
      {PERCEIVED_SEEN, 12.0f, CHARFLAG_DEAD, PERCEIVED_HEARD, 3.0f, 0, false},  // nor one of a death
      {PERCEIVED_HEARD, 500.0f, 0, PERCEIVED_SEEN, 4.0f, 0, true},  // a sighting under 5 s beats any hearing
      {PERCEIVED_HEARD, 1.0f, 0, PERCEIVED_SEEN, 4.0f, 0, true},
      {PERCEIVED_HEARD, 1.0f, 0, PERCEIVED_SEEN, 6.0f, 0, false},
      {PERCEIVED_HEARD, 1.0f, 0, PERCEIVED_SEEN, 6.0f, CHARFLAG_DEAD, true},  // a death always wins
      {PERCEIVED_SEEN, 5.0f, 0, PERCEIVED_SEEN, 2.0f, 0, true},               // fresher news of the same kind
      {PERCEIVED_SEEN, 2.0f, 0, PERCEIVED_SEEN, 5.0f, 0, false},
  };
  for (const SCase& c : cases) {
    CKnowledge k(0, -1, nullptr);
    CKnowledgePlayer old = PopulationRecord(7, c.oldKind, c.oldAge, 2, c.oldFlags);
    // UpdatePlayer returns the kind that was known before the call. The first report finds nothing
    // and gives PERCEIVED_NONE; the second gives the old kind whether or not the record is
    // replaced.
    EXPECT_EQ(k.UpdatePlayer(old), PERCEIVED_NONE);
    // The value is set on the stored record as a marker. A replacement brings the new record's 0,
    // while a refused report leaves the 3, so the test sees more than a changed age.
    k.FindPlayer(7)->aiValue1 = 3.0f;
    EXPECT_EQ(k.UpdatePlayer(PopulationRecord(7, c.newKind, c.newAge, 2, c.newFlags)), c.oldKind);
    const CKnowledgePlayer& now = *k.FindPlayer(7);
    EXPECT_EQ(now.age, c.replaced ? c.newAge : c.oldAge) << c.oldKind << c.oldAge << c.newKind << c.newAge;
    EXPECT_EQ(now.aiValue1, c.replaced ? 0.0f : 3.0f);
    EXPECT_EQ(k.GetPlayers().size(), 1u);
  }
}

TEST(populationKnowledge, TheOwnerIsNoRecordAndADyingAllyIsListedOnce) {
  // The store belongs to side 2 and to soldier 9, so a report about 9 must leave no trace, and
  // side 2 records count as allies.
  CKnowledge k(2, 9, nullptr);
  EXPECT_EQ(k.UpdatePlayer(PopulationRecord(9, PERCEIVED_SEEN, 0.0f)), PERCEIVED_NONE);
  EXPECT_TRUE(k.GetPlayers().empty());
  for (int i = 0; i < 3; ++i) k.UpdatePlayer(PopulationRecord(4, PERCEIVED_SEEN, 0.0f, 2, CHARFLAG_DYING));
  EXPECT_EQ(k.GetFallenAllies(), std::vector<int32_t>{4});
  // A living ally seen at alert level 5 sets its timer.
  CKnowledgePlayer ally = PopulationRecord(5, PERCEIVED_SEEN, 1.5f, 2);
  ally.alertLevel = 5;
  k.UpdatePlayer(ally);
  // Alert timers follow the item kinds in one table, starting at index 13, so alert level 5 uses
  // index 18. The timer takes the record's age of 1.5 s, not zero.
  EXPECT_EQ(k.GetTimer(13 + 5), 1.5f);
}

TEST(populationKnowledge, AFreshImpactTheOwnerNoticedRevealsTheShooterWithTheCertaintyAsChance) {
  struct SCase {
    float age;
    bool ownObserver;
    bool draws;
  };
  // Each refused row breaks one condition only: the second is too old at 0.5 s, the third was
  // noticed by soldier 5 instead of the owner, soldier 1.
  const SCase cases[] = {{0.3f, true, true}, {0.5f, true, false}, {0.3f, false, false}};
  for (const SCase& c : cases) {
    // A certainty of 50 lets the draw fall either way, so one seed would try only one outcome.
    for (uint32_t seed = 1; seed <= 12; ++seed) {
      LogicTest::CTacticalTestLevel t;
      CPlayer* observer = t.Spawn(1, 2, 10, 10);
      CPlayer* shooter = t.Spawn(2, 0, 60, 10);
      // The seed is set after the spawns, so anything drawn while spawning cannot shift the
      // sequence away from the second generator's.
      t.world.random.Seed(seed);
      CBaseRandom expected(seed);
      CKnowledge& k = observer->GetPerception()->GetKnowledge();
      // Whatever the soldier learned while spawning is dropped, so a record of the shooter can
      // only come from the event below.
      k.Reset();
      const float certainty = 50.0f;
      CKnowledge::HandleEvent(k, PopulationItem(30, ITEMKIND_BULLET_IMPACT, c.age, c.ownObserver ? 1 : 5,
                                                shooter->GetId(), certainty));
      // The short circuit matters: the second generator draws only in the cases where the store is
      // expected to draw. Drawing first and testing c.draws afterwards would put the two sequences
      // out of step.
      const bool revealed = c.draws && expected.NextRange(0.0f, 100.0f) < certainty;
      EXPECT_EQ(k.FindPlayer(2) != nullptr, revealed) << seed << " " << c.age;
      if (revealed) {
        EXPECT_EQ(k.FindPlayer(2)->kind, PERCEIVED_SEEN);
      }
      // The draw is taken only when the three conditions hold.
      EXPECT_EQ(t.world.random.NextU32(), expected.NextU32()) << seed;
      // The impact itself is recorded and sets its timer even when the shooter is not revealed.
      EXPECT_TRUE(k.KnowsItem(30));
      EXPECT_EQ(k.GetTimer(ITEMKIND_BULLET_IMPACT), c.age);
    }
  }
}

TEST(populationKnowledge, MinesStayAndGrenadesGoInTheFirstUpdatePastFiveSecondsSwapWithLast) {
  CKnowledge k(0, -1, nullptr);
  k.UpdateItem(PopulationItem(1, ITEMKIND_GRENADE, 4.0f));
  k.UpdateItem(PopulationItem(2, ITEMKIND_MINE, 0.0f));
  k.UpdateItem(PopulationItem(3, ITEMKIND_GRENADE, 0.0f));
  k.Update(1.0f);  // 5.0 is not past 5 s
  // Grenade 1 started at 4.0 s and now stands at exactly 5.0 s, so it is still there. The next
  // half second takes it to 5.5 s.
  ASSERT_EQ(k.GetItems().size(), 3u);
  k.Update(0.5f);
  ASSERT_EQ(k.GetItems().size(), 2u);
  EXPECT_EQ(k.GetItems()[0].itemId, 3);  // the last record took the place and aged too
  // Grenade 3 was aged in both updates, 1.0 + 0.5. If the loop moved on without visiting the slot
  // it had just refilled, the age would still be 1.0.
  EXPECT_EQ(k.GetItems()[0].age, 1.5f);
  EXPECT_EQ(k.GetItems()[1].itemId, 2);
  // The first of these updates already takes grenade 3 past its limit. The mine remains after 1000
  // s.
  for (int i = 0; i < 10; ++i) k.Update(100.0f);
  ASSERT_EQ(k.GetItems().size(), 1u);
  EXPECT_EQ(k.GetItems()[0].itemId, 2);
  // A soldier seen dead keeps its age.
  k.UpdatePlayer(PopulationRecord(4, PERCEIVED_SEEN, 2.0f, 2, CHARFLAG_DEAD));
  k.Update(50.0f);
  EXPECT_EQ(k.FindPlayer(4)->age, 2.0f);
  // After 1051.5 s of updates the timer reads the limit exactly, so ageing holds it there instead
  // of counting on.
  EXPECT_EQ(k.GetTimer(0), CKnowledge::kTimerLimit);
}

TEST(populationKnowledge, SharingFromSideTwoIntoSideZeroPassesSidesTwoToFive) {
  CKnowledge source(2, 11, nullptr);
  // The ids run from 20 to 25 with the side as the last digit, and the owner's id 11 is not among
  // them, so no record is dropped as the owner's own.
  for (int32_t side = 0; side <= 5; ++side)
    source.UpdatePlayer(PopulationRecord(20 + side, PERCEIVED_SEEN, 1.0f, side));
  source.UpdateItem(PopulationItem(40, ITEMKIND_MINE, 0.0f));
  source.UpdateItem(PopulationItem(41, ITEMKIND_DOOR, 0.0f));  // doors are not recorded from events
  CKnowledge target(0, -1, nullptr);
  // The last argument decides whether items are passed on. With false only the player records
  // cross, although the source also knows a mine.
  CKnowledge::ShareKnowledge(target, source, false);
  std::vector<int32_t> sides;
  for (const CKnowledgePlayer& r : target.GetPlayers()) sides.push_back(r.side);
  EXPECT_EQ(sides, (std::vector<int32_t>{2, 3, 4, 5}));
  EXPECT_TRUE(target.GetItems().empty());
  CKnowledge::ShareKnowledge(target, source, true);
  ASSERT_EQ(target.GetItems().size(), 1u);
  EXPECT_EQ(target.GetItems()[0].itemId, 40);
  // The door left no record in either store, yet the target's door timer reads 0, the age given to
  // the door event.
  EXPECT_EQ(target.GetTimer(ITEMKIND_DOOR), 0.0f);
}

TEST(populationKnowledge, SaveAndLoadKeepTimersAndEveryFieldAndEmptyTheFallenList) {
  CKnowledge k(0, -1, nullptr);
  CKnowledge::HandleEvent(k,
                          PopulationItem(99, ITEMKIND_EMISSION_GAS, 7.0f));  // sets a timer, keeps no record
  // The fields get clearly different values, so one that is written or read in the wrong order
  // shows up after loading.
  CKnowledgePlayer p = PopulationRecord(12, PERCEIVED_HEARD, 3.5f, 3, CHARFLAG_INJURED);
  p.observer = 44;
  p.aiValue1 = 0.25f;
  p.aiValue2 = 0.5f;
  p.position = CMatVector3(1, 2, 3);
  p.stance = 1;
  p.facing = CMatVector3(0, 0, 1);
  p.certainty = 61.0f;
  p.alertLevel = 7;
  // Side 0 is the store's own side, so this death enters the fallen list. The record is saved like
  // any other, but the list is not, and it is empty after loading.
  k.UpdatePlayer(PopulationRecord(13, PERCEIVED_SEEN, 0.0f, 0, CHARFLAG_DEAD));  // a fallen ally
  ASSERT_EQ(k.GetFallenAllies().size(), 1u);
  k.UpdatePlayer(p);
  // The two values are set again on the stored record, so the round trip does not depend on what
  // UpdatePlayer does with them.
  k.FindPlayer(12)->aiValue1 = 0.25f;
  k.FindPlayer(12)->aiValue2 = 0.5f;
  CKnowledgeItem item = PopulationItem(8, ITEMKIND_CONTAINER, 2.5f, 3, 4, 70.0f);
  item.position = CMatVector3(4, 5, 6);
  item.ownerSide = 1;
  item.concealed = true;
  item.perceptionKind = PERCEIVED_HEARD;
  k.UpdateItem(item);
  const std::vector<uint8_t> bytes = PopulationSaved(k);
  // In order: the timer count, 26 timers of 4 bytes, the player count, two players, the item count
  // and one item. The 6 bytes before each body are a 4-byte tag and a 2-byte version. An item body
  // is 45 bytes: eleven 4-byte values and a 1-byte flag.
  EXPECT_EQ(bytes.size(), 4u + 26 * 4 + 4 + 2 * (6 + CKnowledge::kPlayerBodySize) + 4 + (6 + 45));

  CKnowledge loaded(0, -1, nullptr);
  ASSERT_TRUE(PopulationLoad(loaded, bytes));
  EXPECT_TRUE(loaded.GetFallenAllies().empty());
  // This is the age of the gas event, which survives the save although the event left no item
  // record.
  EXPECT_EQ(loaded.GetTimer(3), 7.0f);
  const CKnowledgePlayer& q = *loaded.FindPlayer(12);
  EXPECT_EQ(q.observer, 44);
  EXPECT_EQ(q.aiValue1, 0.25f);
  EXPECT_EQ(q.aiValue2, 0.5f);
  EXPECT_EQ(q.position, p.position);  // no physics: the ground stays where it was
  EXPECT_EQ(q.stance, 1);
  EXPECT_EQ(q.facing, p.facing);
  EXPECT_EQ(q.certainty, 61.0f);
  EXPECT_EQ(q.kind, PERCEIVED_HEARD);
  EXPECT_EQ(q.age, 3.5f);
  EXPECT_EQ(q.side, 3);
  EXPECT_EQ(q.alertLevel, 7);
  EXPECT_EQ(q.flags, uint32_t(CHARFLAG_INJURED));
  const CKnowledgeItem& r = *loaded.FindItemRecord(8);
  EXPECT_EQ(r.observer, 3);
  EXPECT_EQ(r.ownerId, 4);
  EXPECT_EQ(r.kind, ITEMKIND_CONTAINER);
  EXPECT_EQ(r.position, item.position);
  EXPECT_EQ(r.age, 2.5f);
  EXPECT_EQ(r.ownerSide, 1);
  EXPECT_TRUE(r.concealed);
  EXPECT_EQ(r.certainty, 70.0f);
  EXPECT_EQ(r.perceptionKind, PERCEIVED_HEARD);
  // The bytes a second save writes are the first's.
  EXPECT_EQ(PopulationSaved(loaded), bytes);
}

TEST(populationKnowledge, LoadChecksCountsTagsAndTableIndices) {
  // One item record, everything else empty: timer count, timers, no players, one item.
  const auto build = [](uint32_t timerCount, uint16_t itemVersion, int32_t kind, int32_t ownerSide,
                        int32_t perception, uint32_t tag) {
    CBaseMemoryStreamOut out;
    out << timerCount;
    // Each timer holds its own index, so the check that timer 25 reads 25 also shows that surplus
    // timers are read past without shifting the table.
    for (uint32_t i = 0; i < timerCount; ++i) out << float(i);
    // There are no players and one item, followed by that item's tag and version. The tag is a
    // parameter so that a wrong one can be written here.
    out << uint32_t(0) << uint32_t(1) << tag << itemVersion;
    out << int32_t(-1) << int32_t(-1) << kind << int32_t(5) << 1.0f << 2.0f << 3.0f << 0.5f << ownerSide
        << true << 80.0f;
    // Version 1 ends before the perception kind, so its body is 41 bytes instead of 45 and the
    // loader has to supply the value itself.
    if (itemVersion >= 2) out << perception;
    return std::vector<uint8_t>(out.GetBuffer(), out.GetBuffer() + out.GetPosition());
  };
  struct SCase {
    std::vector<uint8_t> bytes;
    bool loads;
    const char* what;
  };
  const uint32_t knli = kTagKnowledgeItem;
  // Each row changes one argument of the plain record in the first row, so a refusal has a single
  // cause. The kinds 13 and 14 sit on either side of the table's end.
  std::vector<SCase> cases = {
      {build(26, 2, 7, 2, 1, knli), true, "a plain record"},
      {build(30, 2, 7, 2, 1, knli), true, "timers beyond the table are dropped"},
      {build(26, 2, 13, 2, 1, knli), true, "kind 13 is none"},
      {build(26, 1, 7, 2, 1, knli), true, "version 1 reads seen"},
      {build(26, 2, 14, 2, 1, knli), false, "an item kind outside the table"},
      {build(26, 2, -1, 2, 1, knli), false, "a negative item kind"},
      {build(26, 2, 7, 7, 1, knli), false, "a side outside the table"},
      {build(26, 2, 7, 2, 3, knli), false, "a perception kind outside the table"},
      {build(26, 2, 7, 2, 1, kTagKnowledgePlayer), false, "a wrong tag"},
  };
  std::vector<uint8_t> cut = build(26, 2, 7, 2, 1, knli);
  // The record ends with the 4-byte perception kind, so one byte of it is left and the last read
  // runs short.
  cut.resize(cut.size() - 3);
  cases.push_back({cut, false, "a cut record"});
  std::vector<uint8_t> inflated = build(26, 2, 7, 2, 1, knli);
  const uint32_t many = 0x7FFFFFFF;
  // The item count lies at byte 112: 4 for the timer count, 104 for the timers and 4 for the
  // player count. The huge count is followed by the bytes of only one record and must be refused.
  std::memcpy(inflated.data() + 4 + 26 * 4 + 4, &many, 4);
  cases.push_back({inflated, false, "an item count beyond the bytes"});
  std::vector<uint8_t> timers = build(26, 2, 7, 2, 1, knli);
  std::memcpy(timers.data(), &many, 4);
  cases.push_back({timers, false, "a timer count beyond the bytes"});
  for (const SCase& c : cases) {
    CKnowledge k(0, -1, nullptr);
    EXPECT_EQ(PopulationLoad(k, c.bytes), c.loads) << c.what;
    // After a refusal only the returned verdict is checked, not what the store holds.
    if (!c.loads) continue;
    ASSERT_EQ(k.GetItems().size(), 1u) << c.what;
    EXPECT_EQ(k.GetTimer(25), 25.0f) << c.what;
  }
  CKnowledge v1(0, -1, nullptr);
  ASSERT_TRUE(PopulationLoad(v1, build(26, 1, 7, 2, 1, knli)));
  EXPECT_EQ(v1.GetItems()[0].perceptionKind, PERCEIVED_SEEN);
  // A player record of side 7 or alert level 12 is refused too.
  for (const auto& [side, alert] : {std::pair{7, 0}, std::pair{2, 12}, std::pair{2, -1}}) {
    CKnowledge k(0, -1, nullptr);
    CKnowledgePlayer r = PopulationRecord(3, PERCEIVED_SEEN, 0.0f, 2);
    k.UpdatePlayer(r);
    std::vector<uint8_t> bytes = PopulationSaved(k);
    // The first player's body starts at byte 118: 4 + 104 + 4 for the counts and timers, then 6
    // for the tag and version.
    const size_t body = 4 + 26 * 4 + 4 + 6;
    // The side lies 56 bytes into the body and the alert level 60. They are patched in the saved
    // bytes so that the bad value meets the loader and not UpdatePlayer. In each pair only one of
    // the two is out of range.
    std::memcpy(bytes.data() + body + 56, &side, 4);
    std::memcpy(bytes.data() + body + 60, &alert, 4);
    CKnowledge loaded(0, -1, nullptr);
    EXPECT_FALSE(PopulationLoad(loaded, bytes)) << side << " " << alert;
  }
}

TEST(populationKnowledge, LoadRefusesPlacesNoLevelHolds) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  struct SCase {
    // The 3e38 row is finite, so a loader that tested only for NaN and infinity would let it
    // through.
    CMatVector3 position, facing;
    bool loads;
  };
  for (const SCase& c : {SCase{CMatVector3(10, 0, 20), CMatVector3(0, 0, 1), true},
                         SCase{CMatVector3(nan, 0, 20), CMatVector3(0, 0, 1), false},
                         SCase{CMatVector3(10, inf, 20), CMatVector3(0, 0, 1), false},
                         SCase{CMatVector3(10, 0, 3e38f), CMatVector3(0, 0, 1), false},
                         SCase{CMatVector3(10, 0, 20), CMatVector3(nan, 0, 1), false}}) {
    // As a remembered soldier and, for the position, as a remembered item.
    CKnowledge players(0, -1, nullptr);
    CKnowledgePlayer r = PopulationRecord(3, PERCEIVED_SEEN, 0.0f, 2);
    r.position = c.position;
    r.facing = c.facing;
    players.UpdatePlayer(r);
    CKnowledge loaded(0, -1, nullptr);
    EXPECT_EQ(PopulationLoad(loaded, PopulationSaved(players)), c.loads) << c.position.x << " " << c.facing.x;
    // A refused load must leave no player behind, not even the one with the bad place.
    EXPECT_EQ(loaded.GetPlayers().size(), c.loads ? 1u : 0u);
    CKnowledge items(0, -1, nullptr);
    CKnowledgeItem item;
    // Kind 7 and side 2 are values the loader accepts, so only the position can cause a refusal.
    item.kind = 7;
    item.ownerSide = 2;
    item.position = c.position;
    items.UpdateItem(item);
    CKnowledge loadedItems(0, -1, nullptr);
    // An item has no facing, so the row with a NaN facing loads here although the soldier with it
    // is refused. The 1e6 only separates 20 from 3e38 in these rows; it does not state the
    // loader's own limit.
    const bool placeOk = std::isfinite(c.position.x) && std::isfinite(c.position.y) && c.position.z < 1e6f;
    EXPECT_EQ(PopulationLoad(loadedItems, PopulationSaved(items)), placeOk) << c.position.x;
  }
}
