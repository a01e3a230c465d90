/*
 * Exercises the capsule character controller against a real scene: collision flags, walls,
 * ceilings, height changes, pushed boxes, capsules meeting each other and a scene reset. The
 * fixture lays a floor with its top at y = 0 and fills one description; tests place capsules with
 * Stand, set m_velocity or the mask directly, and advance time through the main object's Simulate.
 * Results are read back from the controller's public fields, while hit reports arrive in a log
 * that the test owns. Capsules and boxes are released before the next case of a loop, so that one
 * case can't block another.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/physics/CPskCharacterController.h"
#include "engine/physics/nx/CPskCharacterControllerNX.h"
#include "engine/physics/tests/PskTestScene.h"

namespace {

constexpr float kPskControllerTestStep = 1.0f / 60.0f;

// Records the hits it is told about and answers each with the same value, push. True lets the
// touched object be pushed, false refuses it.
struct PskHitLog : CPskControllerHitReceiver {
  bool OnShapeHit(const CPskControllerShapeHit& hit) override {
    shapes.push_back(hit);
    return push;
  }
  bool OnControllerHit(CPskCharacterController* self, CPskCharacterController* other) override {
    controllers.push_back({self, other});
    return push;
  }
  std::vector<CPskControllerShapeHit> shapes;
  std::vector<std::pair<CPskCharacterController*, CPskCharacterController*>> controllers;
  bool push = true;
};

class PskControllerTest : public PskTest {
 protected:
  void SetUp() override {
    PskTest::SetUp();
    m_material = m_main->CreateMaterial("ground");
    Box(CMatVector3(100, 1, 100), CMatVector3(0, -1, 0), m_material, true);  // floor, top at y = 0
    // One height for each stance, indexed by the stance number. A height is the distance between
    // the centres of the two round caps, so stance 0 is 10 + 2 * 2 = 14 units tall overall.
    m_desc.heights[0] = 10;
    m_desc.heights[1] = 16;
    m_desc.heights[2] = 6;
    m_desc.slopeLimit = 0.707f;
    m_desc.skinWidth = 0.1f;
    m_desc.upAxis = 1;
    m_desc.radius = 2;
  }
  // A capsule standing on the floor at (x, z) in the given stance.
  CPskCharacterController* Stand(float x, float z, int stance = 0) {
    // The position is the capsule's centre, and the feet start 0.05 above the floor, inside the
    // skin width of 0.1. Stance 0 gives 0.05 + 2 + 5 = 7.05, the y that later tests expect; stance
    // 1 gives 10.05.
    const float y = 0.05f + m_desc.radius + m_desc.heights[stance] * 0.5f;
    return m_main->CreateCharacterController(m_desc, CMatVector3(x, y, z), stance);
  }
  void Run(int steps) {
    for (int i = 0; i < steps; ++i) m_main->Simulate(kPskControllerTestStep);
  }
  CPskMaterial* m_material = nullptr;
  CPskControllerDesc m_desc;
};

TEST_F(PskControllerTest, CreationFollowsTheDescription) {
  CPskCharacterController* c = Stand(0, 0, 1);
  ASSERT_NE(c, nullptr);
  auto* nx = static_cast<CPskCharacterControllerNX*>(c)->GetNxController();
  EXPECT_EQ(c->GetHeight(), 16.0f);
  EXPECT_EQ(nx->getRadius(), 2.0f);
  EXPECT_EQ(nx->getStepOffset(), 2.0f);  // the radius
  EXPECT_EQ(nx->getUpDirection(), NX_Y);
  EXPECT_EQ(nx->getSlopeLimit(), 0.707f);
  EXPECT_EQ(c->m_groupMask, 0xFFFFFFFFu);
  // The description fills heights for stances 0 to 2, so stance 3 is out of range and creation
  // must answer null. The free spot at y = 30 rules out an obstacle as the cause.
  EXPECT_EQ(m_main->CreateCharacterController(m_desc, CMatVector3(0, 30, 0), 3), nullptr);
  c->Release();
  EXPECT_EQ(m_main->GetControllerManager()->getNbControllers(), 0u);
}

TEST_F(PskControllerTest, FlagsComeFromEveryMove) {
  Box(CMatVector3(1, 50, 50), CMatVector3(20, 0, 0), m_material, true);     // wall, face at x = 19
  Box(CMatVector3(5, 1, 5), CMatVector3(-30, 15.5f, 0), m_material, true);  // ceiling, bottom at 14.5
  struct Case {
    const char* name;
    float x;
    CMatVector3 velocity;
    uint32_t expected;
  };
  // Each start leaves time to reach its obstacle in 30 steps. The walker has 19 - 2 - 10 = 7 units
  // to go at one unit per step; the riser's top is at 14.05, so the ceiling is 0.45 away and is
  // met in the first step of 0.5.
  const Case cases[] = {
      {"standing still on the ground", 0, CMatVector3(0, 0, 0), CPskCharacterController::kCollisionDown},
      {"walking into the wall", 10, CMatVector3(60, 0, 0), CPskCharacterController::kCollisionSides},
      {"rising into the ceiling", -30, CMatVector3(0, 30, 0), CPskCharacterController::kCollisionUp},
  };
  for (const Case& k : cases) {
    CPskCharacterController* c = Stand(k.x, 0);
    c->m_velocity = k.velocity;
    Run(30);
    // Tests a single bit, because a move may touch more than one side, such as the floor while
    // walking into the wall.
    EXPECT_TRUE(c->m_collisionFlags & k.expected) << k.name << " gave " << c->m_collisionFlags;
    c->Release();
  }
  // Without velocity the flags are still refreshed: lifted into the air, nothing is touched.
  CPskCharacterController* c = Stand(0, 30);
  Run(1);
  EXPECT_EQ(c->m_collisionFlags, CPskCharacterController::kCollisionDown);
  c->SetPosition(CMatVector3(0, 40, 30));
  Run(1);
  EXPECT_EQ(c->m_collisionFlags, 0u);
  // The controller adds no gravity of its own: with zero velocity it stays where SetPosition put
  // it, so falling is up to the caller.
  EXPECT_NEAR(c->m_position.y, 40.0f, 1e-4f);
  c->Release();
}

TEST_F(PskControllerTest, WallStopsTheCapsuleAtItsSurface) {
  Box(CMatVector3(1, 50, 50), CMatVector3(20, 0, 0), m_material, true);
  CPskCharacterController* c = Stand(10, 0);
  c->m_velocity = CMatVector3(60, 0, 0);
  Run(30);
  // The capsule stops when its centre is one radius from the face. The tolerance of 0.2 leaves
  // room for the skin width, and the y check below shows that it didn't climb the wall.
  EXPECT_NEAR(c->m_position.x, 19.0f - 2.0f, 0.2f);
  EXPECT_NEAR(c->m_position.y, 7.05f, 0.05f);
  c->Release();
  // Without group 0 in its mask the capsule walks through the wall and touches nothing.
  CPskCharacterController* ghost = Stand(10, 0);
  ghost->m_groupMask = ~1u;
  ghost->m_velocity = CMatVector3(60, 0, 0);
  Run(30);
  // Half a second at 60 units per second carries it from 10 to about 40, well past the wall. The
  // flags stay 0 because the mask hides the floor as well.
  EXPECT_GT(ghost->m_position.x, 30.0f);
  EXPECT_EQ(ghost->m_collisionFlags, 0u);
  ghost->Release();
}

TEST_F(PskControllerTest, HeightChangesKeepTheFeetAndTestOnlyGrowth) {
  Box(CMatVector3(5, 1, 5), CMatVector3(0, 15.5f, 0), m_material, true);  // low ceiling at 14.5
  CPskCharacterController* low = Stand(0, 0, 0);
  const CMatVector3 before = low->m_position;
  // With the feet held at 0.05 the grown capsule would reach 0.05 + 2 + 16 + 2 = 20.05, through
  // the ceiling at 14.5. A refusal must leave both height and position as they were.
  EXPECT_FALSE(low->SetHeight(16));
  EXPECT_EQ(low->GetHeight(), 10.0f);
  EXPECT_EQ(low->m_position, before);
  low->Release();

  CPskCharacterController* tall = Stand(40, 0, 1);
  // Something inside the capsule: crouching does not look.
  Box(CMatVector3(0.5f, 0.5f, 0.5f), CMatVector3(40, 6, 0), m_material, true);
  const float y = tall->m_position.y;
  EXPECT_TRUE(tall->SetHeight(10));
  // Losing 6 units of height lowers the centre by half of that, which keeps the feet in place.
  EXPECT_NEAR(tall->m_position.y, y - 3.0f, 1e-5f);
  EXPECT_EQ(tall->GetHeight(), 10.0f);
  tall->Release();

  CPskCharacterController* c = Stand(-40, 0, 0);
  // Growing switches collision back on, both in the wrapper's field and in the NX controller, even
  // if the caller had turned it off.
  c->SetCollision(false);
  EXPECT_TRUE(c->SetHeight(16));
  EXPECT_TRUE(c->m_collision);
  EXPECT_TRUE(static_cast<CPskCharacterControllerNX*>(c)->GetNxController()->getCollision());
  EXPECT_NEAR(c->m_position.y, 7.05f + 3.0f, 1e-5f);
  c->Release();
}

TEST_F(PskControllerTest, RefusedHeightsChangeNothing) {
  CPskCharacterController* c = Stand(0, 0);
  auto* nx = static_cast<CPskCharacterControllerNX*>(c)->GetNxController();
  const CMatVector3 before = c->m_position;
  // NaN compares false with everything and positive infinity is greater than zero, so a plain h <=
  // 0 check would let both through.
  for (float h : {-4.0f, 0.0f, std::nanf(""), INFINITY, -INFINITY}) {
    EXPECT_FALSE(c->SetHeight(h)) << h;
    EXPECT_EQ(c->GetHeight(), 10.0f) << h;
    EXPECT_EQ(c->m_position, before) << h;
    EXPECT_EQ(nx->getPosition().y, double(before.y)) << h;
  }
  c->Release();
}

// Growing checks the other walking capsules too: one standing on a platform just above blocks it.
TEST_F(PskControllerTest, GrowingUnderAnotherCapsuleIsRefused) {
  // Two capsules of radius 2 overlap sideways when their centres are less than 4 apart, so offsets
  // 0 and 3 block and 8 is clear. A bottom at 21 clears the grown top of 20.05. The ungrown top,
  // 14.05, lies below all these bottoms, so each case starts without overlap.
  struct Case {
    float otherX, otherBottom;
    bool grows;
  } cases[] = {{0, 15, false}, {3, 15, false}, {8, 15, true}, {0, 21, true}};
  for (const Case& k : cases) {
    CPskCharacterController* low = Stand(0, 0);
    // The top of the grown capsule reaches 7.05 + 3 + 8 + 2 = 20.05.
    CPskCharacterController* above =
        m_main->CreateCharacterController(m_desc, CMatVector3(k.otherX, k.otherBottom + 2 + 5, 0), 0);
    ASSERT_NE(above, nullptr);
    const CMatVector3 before = low->m_position;
    EXPECT_EQ(low->SetHeight(16), k.grows) << k.otherX << " " << k.otherBottom;
    EXPECT_EQ(low->GetHeight(), k.grows ? 16.0f : 10.0f);
    if (!k.grows) EXPECT_EQ(low->m_position, before);
    above->Release();
    low->Release();
  }
}

// A box walked into leaves at most at the walker's speed, at any frame rate, however long the contact lasts.
TEST_F(PskControllerTest, PushedBoxNeverOutrunsTheWalker) {
  // The scene advances in fixed steps of 1/60, so a 1/120 frame is shorter than one step. The push
  // must not add up differently because of that.
  for (float dt : {1.0f / 30, 1.0f / 60, 1.0f / 120}) {
    CPskActor* box = Box(CMatVector3(1, 1, 1), CMatVector3(6, 1.02f, 0), m_material, false);
    CPskCharacterController* c = Stand(0, 0);
    c->m_velocity = CMatVector3(30, 0, 0);
    float fastest = 0;
    // Counts simulated time, not frames, so each rate gets about one second of contact. The
    // highest speed is kept because a brief kick would be gone by the end.
    for (float t = 0; t < 1.0f; t += dt) {
      m_main->Simulate(dt);
      fastest = std::max(fastest, box->GetLinearVelocity().x);
    }
    EXPECT_LE(fastest, 30.0f * 1.05f) << dt;
    EXPECT_GT(fastest, 30.0f * 0.5f) << dt;  // it was pushed
    c->Release();
    box->Release();
  }
}

TEST_F(PskControllerTest, TouchedBoxIsPushedUnlessTheReceiverSaysNo) {
  for (const bool withRefusal : {false, true}) {
    CPskActor* box = Box(CMatVector3(1, 1, 1), CMatVector3(6, 1.02f, 0), m_material, false);
    CPskCharacterController* c = Stand(0, 0);
    PskHitLog log;
    log.push = false;
    // Without a receiver, pushing is the default; the log is attached only in the second round,
    // where its false answer must hold the box still.
    if (withRefusal) c->SetHitReport(&log);
    c->m_velocity = CMatVector3(30, 0, 0);
    Run(40);
    if (withRefusal) {
      EXPECT_NEAR(box->m_pose.translation.x, 6.0f, 0.05f);
      ASSERT_FALSE(log.shapes.empty());
      EXPECT_EQ(log.shapes.back().controller, c);
      EXPECT_NEAR(log.shapes.back().direction.x, 1.0f, 1e-5f);
      // The reported direction is a unit vector and the length is the move of one step: 30 / 60 =
      // 0.5.
      EXPECT_NEAR(log.shapes.back().length, 0.5f, 1e-5f);
    } else {
      EXPECT_GT(box->m_pose.translation.x, 7.0f);
    }
    c->Release();
    box->Release();
  }
}

TEST_F(PskControllerTest, CapsulesBlockEachOtherAndReportIt) {
  CPskCharacterController* a = Stand(-10, 0);
  CPskCharacterController* b = Stand(10, 0);
  PskHitLog logA, logB;
  a->SetHitReport(&logA);
  b->SetHitReport(&logB);
  a->m_velocity = CMatVector3(30, 0, 0);
  b->m_velocity = CMatVector3(-30, 0, 0);
  Run(60);
  // Touching capsules have centres 4 apart; 3.8 allows a little overlap. They close 16 units at a
  // joint 60 per second, so contact comes after about 16 of the 60 steps.
  EXPECT_GT(b->m_position.x - a->m_position.x, 3.8f);
  ASSERT_FALSE(logA.controllers.empty());
  ASSERT_FALSE(logB.controllers.empty());
  EXPECT_EQ(logA.controllers.back().first, a);
  EXPECT_EQ(logA.controllers.back().second, b);
  // Each receiver gets its own controller first and the one it ran into second, so a is the second
  // entry in b's log.
  EXPECT_EQ(logB.controllers.back().second, a);
  a->Release();
  b->Release();
}

TEST_F(PskControllerTest, ControllersOutlivingTheSceneAreDetached) {
  CPskCharacterController* c = Stand(0, 0);
  // The reset empties the manager while the test still holds c. From then on c has to survive a
  // step with velocity set, refuse a height change and still accept Release.
  m_main->ResetScene();
  EXPECT_EQ(m_main->GetControllerManager()->getNbControllers(), 0u);
  c->m_velocity = CMatVector3(1, 0, 0);
  m_main->Simulate(kPskControllerTestStep);
  EXPECT_FALSE(c->SetHeight(16));
  c->Release();
}

}  // namespace
