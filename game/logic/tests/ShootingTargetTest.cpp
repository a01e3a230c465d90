// Target choice from knowledge records, the engagement range and the hit distribution preview.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/strategic/SideRelation.h"
#include "game/logic/tactical/CKnowledge.h"
#include "game/logic/tactical/CRaycast.h"
#include "game/logic/tactical/CTargetChoice.h"
#include "game/logic/tests/ShootingScene.h"

namespace {

// Builds a record that agrees with where the player stands now, so a test changes just the field
// it is about. The weight goes into aiValue1, which the choice multiplies by the chance of a hit;
// flags, facing and aiValue2 keep their defaults.
Logic::BK::CKnowledgePlayer Known(const Logic::BK::CPlayer& p, float weight, float age = 0.0f) {
  Logic::BK::CKnowledgePlayer r;
  r.observedId = p.GetId();
  r.position = p.GetPosition();
  r.stance = 2;
  r.side = p.GetSide();
  r.age = age;
  r.aiValue1 = weight;
  return r;
}

// Each test gets a fresh scene with the rifle soldier 4 of side 1 at 50, 50. The tests change
// range and side on the attacker pose, which leaves the soldier itself as it was.
class shootingTargetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    shooter = s.Soldier(4, 1, 50, 50, LogicTest::kCharRifle);
    attacker.InitFromPlayer(*shooter);
  }
  LogicTest::CShootingScene s;
  Logic::BK::CPlayer* shooter = nullptr;
  Logic::BK::CAttackerPose attacker;
};

TEST_F(shootingTargetTest, EngagementRangeAndChanceByAgeAndDistance) {
  Logic::BK::CPerceptionParameters perception;
  shooter->GetPerceptionParameters(perception, false);
  // The range is the smaller of the view distance and what the armament allows: 200 for this
  // rifle, 5 for the soldier without a weapon. Both lines use the shooter's view distance, so the
  // two soldiers must perceive alike.
  EXPECT_EQ(attacker.range, std::min(perception.viewDistance, 10.0f * 20.0f));
  EXPECT_EQ(attacker.side, 1);
  Logic::BK::CPlayer* unarmed = s.Soldier(9, 1, 10, 10);
  EXPECT_EQ(Logic::BK::GetEngagementRange(*unarmed), std::min(perception.viewDistance, 5.0f));

  // A round range makes the chance easy to follow: it falls linearly with distance, so 40 of 100
  // leaves 1 - 0.4 = 0.6.
  attacker.range = 100.0f;
  Logic::BK::CPlayer* enemy = s.Soldier(7, 2, 90, 50);
  struct Case {
    float age;
    float distance;
    float chance;
  };
  // Both limits are inclusive. An age of exactly 2 costs nothing while 2.5 rules the record out
  // with -1, and a target exactly at the range gets 1 - 100/100 = 0 while 100.5 gets -1.
  for (const Case& c : {Case{0.0f, 40.0f, 0.6f}, Case{2.0f, 40.0f, 0.6f}, Case{2.5f, 40.0f, -1.0f},
                        Case{0.0f, 100.0f, 0.0f}, Case{0.0f, 100.5f, -1.0f}}) {
    Logic::BK::CKnowledgePlayer r = Known(*enemy, 1.0f, c.age);
    r.position = shooter->GetPosition() + CMatVector3(c.distance, 0, 0);
    // the remembered pose stands where the record says; the body capsules stay at x 90
    const Logic::BK::CTargetEvaluation e = Logic::BK::EvaluateTarget(attacker, r, *s.level, false);
    // The evaluation points at the caller's record instead of holding a copy, so the record has to
    // outlive it.
    EXPECT_EQ(e.record, &r);
    // 0 and -1 are compared exactly because they mean different things: no chance, and not a
    // candidate. The positive chances carry rounding from the division.
    if (c.chance > 0.0f) {
      EXPECT_NEAR(e.chance, c.chance, 1e-5f) << c.age << " " << c.distance;
    } else {
      EXPECT_EQ(e.chance, c.chance) << c.age << " " << c.distance;
    }
    EXPECT_FALSE(e.inCover);
  }
}

TEST_F(shootingTargetTest, AllyInTheConeLeavesNoChance) {
  // At 60 of 100 units the distance alone would leave a chance of 0.4, so the 0 below comes from
  // the ally standing 12 units from the shooter.
  attacker.range = 100.0f;
  Logic::BK::CPlayer* enemy = s.Soldier(7, 2, 110, 50);
  s.Soldier(5, 1, 62, 50);  // an ally just in front of the muzzle
  const Logic::BK::CKnowledgePlayer r = Known(*enemy, 1.0f);
  const Logic::BK::CTargetEvaluation e = Logic::BK::EvaluateTarget(attacker, r, *s.level, false);
  EXPECT_EQ(e.chance, 0.0f);
  for (bool part : e.partClear) EXPECT_FALSE(part);
}

TEST_F(shootingTargetTest, BestTargetByWeightTimesChance) {
  // By distance alone the near soldier, 40 units off, gets 0.8 and the far one, about 89 units
  // off, gets about 0.55.
  attacker.range = 200.0f;
  Logic::BK::CPlayer* near = s.Soldier(7, 2, 90, 50);
  Logic::BK::CPlayer* far = s.Soldier(8, 2, 130, 90);
  // About 57 units away with weight 5, this soldier would score highest in the loop below if its
  // side were ignored.
  Logic::BK::CPlayer* friendSide = s.Soldier(6, 1, 10, 90);
  // The record is a temporary that dies with this statement, so only the chance is taken; the
  // evaluation's record pointer would dangle.
  const float cNear = Logic::BK::EvaluateTarget(attacker, Known(*near, 1.0f), *s.level, false).chance;
  const float cFar = Logic::BK::EvaluateTarget(attacker, Known(*far, 1.0f), *s.level, false).chance;
  ASSERT_GT(cNear, cFar);
  ASSERT_GT(cFar, 0.0f);
  // The far weight at which both scores are equal when the near weight is 1. Going 5 percent to
  // either side must flip the choice without depending on rounding.
  const float even = cNear / cFar;
  struct Case {
    float wNear, wFar;
    int expected;
  };
  // equal scores keep the earlier record
  for (const Case& c :
       {Case{1.0f, even * 1.05f, 8}, Case{1.0f, even * 0.95f, 7}, Case{1.0f, 1.0f, 7}, Case{0.0f, 0.0f, 7}}) {
    // The near record stands before the far one, so the case with both weights 0 must give 7. The
    // vector must outlive the evaluation, which points into it.
    const std::vector<Logic::BK::CKnowledgePlayer> records = {Known(*friendSide, 5.0f), Known(*near, c.wNear),
                                                              Known(*far, c.wFar)};
    const Logic::BK::CTargetEvaluation e = Logic::BK::SelectBestTarget(attacker, records, *s.level, false);
    ASSERT_NE(e.record, nullptr);
    EXPECT_EQ(e.record->observedId, c.expected) << c.wNear << " " << c.wFar << " chance " << e.chance;
  }
  // dead and unconscious records are skipped; side 6 considers every side
  std::vector<Logic::BK::CKnowledgePlayer> records = {Known(*friendSide, 5.0f), Known(*near, 1.0f)};
  // Bit 4 is one of the two that rule a record out. With soldier 7 flagged and soldier 6 on the
  // shooter's side nobody is left, and the record stays null.
  records[1].flags = 4;
  EXPECT_EQ(Logic::BK::SelectBestTarget(attacker, records, *s.level, false).record, nullptr);
  // Soldier 7 is still flagged, so the former ally 6 is the one candidate left.
  attacker.side = 6;
  const Logic::BK::CTargetEvaluation any = Logic::BK::SelectBestTarget(attacker, records, *s.level, false);
  ASSERT_NE(any.record, nullptr);
  EXPECT_EQ(any.record->observedId, 6);
}

// Every record evaluated, in order, the first best score kept: what the choice must agree with.
Logic::BK::CTargetEvaluation TargetTestEvaluateAll(const Logic::BK::CAttackerPose& attacker,
                                                   const std::vector<Logic::BK::CKnowledgePlayer>& records,
                                                   const Logic::BK::CCombat& level) {
  Logic::BK::CTargetEvaluation best;
  // Starting below zero lets a record with score 0 be chosen, and even a slightly negative one:
  // weight -1 at chance 0.8 gives -0.8.
  float bestScore = -1.0f;
  for (const Logic::BK::CKnowledgePlayer& r : records) {
    if ((r.flags & 6u) || Logic::BK::GetSideRelation(attacker.side, r.side) != Logic::BK::RELATION_HOSTILE)
      continue;
    const Logic::BK::CTargetEvaluation e = Logic::BK::EvaluateTarget(attacker, r, level, true);
    // A covered target without a chance counts as 1 percent of its weight. Weight 5 in cover
    // scores 0.05, which beats a clear target of weight 0 but loses to weight 1 at chance 0.8.
    const float score = e.chance > 1.1920929e-7f ? r.aiValue1 * e.chance
                        : e.inCover              ? r.aiValue1 * 0.01f
                                                 : 0.0f;
    // The strict comparison keeps the earlier of two equal scores.
    if (score > bestScore) bestScore = score, best = e;
  }
  return best;
}

TEST_F(shootingTargetTest, TheChoiceLeavesOutRecordsThatCannotWinAndAgreesWithEvaluatingThemAll) {
  attacker.range = 200.0f;
  Logic::BK::CPlayer* near = s.Soldier(7, 2, 90, 50);
  Logic::BK::CPlayer* far = s.Soldier(8, 2, 170, 50);
  Logic::BK::CPlayer* hidden = s.Soldier(9, 2, 50, 130);
  s.Wall(CMatVector3(50, 10, 90), CMatVector3(20, 10, 1), 0);  // hides soldier 9
  const float cNear = Logic::BK::EvaluateTarget(attacker, Known(*near, 1.0f), *s.level, true).chance;
  const float cFar = Logic::BK::EvaluateTarget(attacker, Known(*far, 1.0f), *s.level, true).chance;
  ASSERT_GT(cNear, cFar);
  ASSERT_GT(cFar, 0.0f);
  const float even = cNear / cFar;
  struct Case {
    float wNear, wFar, wHidden;
    bool fewerRays;  // the winner's bound beats every other record's
  } cases[] = {{1.0f, 1.0f, 1.0f, true},     {1.0f, even, 0.5f, false}, {0.5f, 3.0f, 0.1f, false},
               {-1.0f, -1.0f, -1.0f, false}, {0.0f, 0.0f, 5.0f, false}, {2.0f, 0.2f, 0.0f, true}};
  for (const Case& c : cases) {
    // The far record precedes the near one, so an exact tie goes to it. The last record repeats
    // soldier 8 at age 3, past the limit of 2, and so has no chance.
    std::vector<Logic::BK::CKnowledgePlayer> records = {Known(*hidden, c.wHidden), Known(*far, c.wFar),
                                                        Known(*near, c.wNear), Known(*far, c.wFar, 3.0f)};
    // The full evaluation does not read aiValue2, so setting it on two records must not change
    // which one is chosen.
    records[0].aiValue2 = records[1].aiValue2 = 1.0f;
    // The counters are running totals, so each cost is a difference: first the full evaluation,
    // then the choice. Adding both kinds of cast keeps the comparison fair whichever kind is used.
    const uint64_t before = Logic::BK::CRaycast::GetFilteredCasts() + Logic::BK::CRaycast::GetPlainCasts();
    const Logic::BK::CTargetEvaluation all = TargetTestEvaluateAll(attacker, records, *s.level);
    const uint64_t between = Logic::BK::CRaycast::GetFilteredCasts() + Logic::BK::CRaycast::GetPlainCasts();
    const Logic::BK::CTargetEvaluation chosen =
        Logic::BK::SelectBestTarget(attacker, records, *s.level, true);
    const uint64_t after = Logic::BK::CRaycast::GetFilteredCasts() + Logic::BK::CRaycast::GetPlainCasts();
    const std::string tag =
        std::to_string(c.wNear) + " " + std::to_string(c.wFar) + " " + std::to_string(c.wHidden);
    // Pointers are compared, not ids, because two of the records carry id 8.
    EXPECT_EQ(chosen.record, all.record) << tag;
    EXPECT_EQ(chosen.chance, all.chance) << tag;
    EXPECT_EQ(chosen.inCover, all.inCover) << tag;
    for (int part = 0; part < 4; ++part) EXPECT_EQ(chosen.partClear[part], all.partClear[part]) << tag;
    if (c.fewerRays)
      EXPECT_LT(after - between, between - before) << tag;
    else
      EXPECT_LE(after - between, between - before) << tag;
  }
}

TEST_F(shootingTargetTest, HitDistributionCastsHundredTwentyOneRays) {
  Logic::BK::CPlayer* enemy = s.Soldier(7, 2, 80, 50);
  Logic::BK::CPlayerPose pose = LogicTest::CShootingScene::PoseToward(*shooter, enemy->GetPosition());
  Logic::BK::CHitTally tally;
  const uint64_t before = Logic::BK::CRaycast::GetFilteredCasts() + Logic::BK::CRaycast::GetPlainCasts();
  // Group 3 is the one the soldiers' body capsules are in. The point 10 above the ground lies
  // within the torso capsule, centred at 10.5.
  Logic::BK::SampleHitDistribution(0, pose, tally, shooter->GetCharacter(), 0,
                                   enemy->GetPosition() + CMatVector3(0, 10, 0), 3);
  // two casts test the sample line
  EXPECT_EQ(Logic::BK::CRaycast::GetFilteredCasts() + Logic::BK::CRaycast::GetPlainCasts() - before,
            2u + 121u);
  // Checked first, since indexing a map with a missing key would insert a zero entry.
  ASSERT_EQ(tally.count(7), 1u);
  // The lower bound is 1/121, the share of a single ray; the upper one allows for rounding when
  // all 121 shares are summed.
  EXPECT_GE(tally[7], 0.0082644625f);
  EXPECT_LE(tally[7], 1.0001f);
  // a wall group never tallies
  Logic::BK::CHitTally none;
  Logic::BK::SampleHitDistribution(0, pose, none, shooter->GetCharacter(), 0,
                                   enemy->GetPosition() + CMatVector3(0, 10, 0), 0);
  EXPECT_TRUE(none.empty());
  EXPECT_GT(Logic::BK::GetEffectiveAccurateRange(shooter->GetCharacter(), pose), 0.0f);
  EXPECT_EQ(Logic::BK::GetEffectiveAccurateRange(s.Soldier(9, 1, 0, 0)->GetCharacter(), pose), -1.0f);
}

}  // namespace

TEST(shootingRememberedPoseTest, TheRememberedPoseFacesAsTheRecordSays) {
  // A lying soldier's points lie ahead of it: the record's facing decides on which side.
  struct Case {
    CMatVector3 facing;
    CMatVector3 head;
  };
  // The head lies 8.5 ahead of the position at height 2. Facing +x moves it to x 108.5, facing -z
  // to z 91.5.
  for (const Case& c : {Case{CMatVector3(0, 0, 1), CMatVector3(100, 2, 108.5f)},
                        Case{CMatVector3(1, 0, 0), CMatVector3(108.5f, 2, 100)},
                        Case{CMatVector3(0, 0, -1), CMatVector3(100, 2, 91.5f)}}) {
    Logic::BK::CKnowledgePlayer record;
    record.observedId = 3;
    record.position = CMatVector3(100, 0, 100);
    record.stance = Logic::BK::STANCE_LYING;
    record.facing = c.facing;
    const Logic::BK::CPlayerPose pose = Logic::BK::MakeRememberedPose(record);
    const CMatVector3 head = pose.GetBodyPartPoint(0);
    EXPECT_NEAR(head.x, c.head.x, 1e-4f) << c.facing.z;
    EXPECT_NEAR(head.y, c.head.y, 1e-4f) << c.facing.z;
    EXPECT_NEAR(head.z, c.head.z, 1e-4f) << c.facing.z;
  }
}
