#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/physics/CPskJoint.h"
#include "engine/physics/nx/CPskJointNX.h"
#include "engine/physics/tests/PskTestScene.h"

namespace {

class PskJointTest : public PskTest {
 protected:
  CPskActor* Dynamic(const CMatVector3& half, const CMatVector3& pos) {
    CPskMaterial* m = m_main->CreateMaterial("joint");
    return Box(half, pos, m, false);
  }
  static const NxSphericalJointDesc& Spherical(CPskJoint* j) {
    return static_cast<CPskSphericalJointNX*>(dynamic_cast<CPskJointNX*>(j))->m_kind;
  }
  static const NxRevoluteJointDesc& Revolute(CPskJoint* j) {
    return static_cast<CPskRevoluteJointNX*>(dynamic_cast<CPskJointNX*>(j))->m_kind;
  }
  static NxJoint* Live(CPskJoint* j) { return dynamic_cast<CPskJointNX*>(j)->GetNxJoint(); }
};

TEST_F(PskJointTest, KindsAnswerTheirTypes) {
  CPskJoint* joints[] = {m_main->CreateSphericalJoint(), m_main->CreatePrismaticJoint(),
                         m_main->CreateRevoluteJoint(), m_main->CreatePointOnLineJoint()};
  for (int type = 0; type < 4; ++type) {
    ASSERT_NE(joints[type], nullptr);
    EXPECT_EQ(joints[type]->GetType(), type);
    EXPECT_TRUE(joints[type]->IsEnabled());
    EXPECT_EQ(Live(joints[type]), nullptr);
    const NxJointDesc& d = dynamic_cast<CPskJointNX*>(joints[type])->GetDesc();
    EXPECT_EQ(d.maxForce, 3.4028235e38f);
    EXPECT_EQ(d.maxTorque, 3.4028235e38f);
    EXPECT_EQ(d.solverExtrapolationFactor, 1.0f);
    joints[type]->Release();
  }
}

TEST_F(PskJointTest, DescriptionSettersStoreValuesAndFlags) {
  auto* revolute = m_main->CreateRevoluteJoint();
  revolute->SetLimits(0, 0.5f);
  EXPECT_TRUE(Revolute(revolute).flags & NX_RJF_LIMIT_ENABLED);
  EXPECT_EQ(Revolute(revolute).limit.high.value, 0.5f);
  revolute->SetLimits(0, 0);
  EXPECT_FALSE(Revolute(revolute).flags & NX_RJF_LIMIT_ENABLED);

  auto* spherical = m_main->CreateSphericalJoint();
  spherical->SetTwistLimits(-0.5f, 1, 0.2f, 0.7f, 0.3f, 0.4f);
  const NxJointLimitPairDesc& twist = Spherical(spherical).twistLimit;
  EXPECT_EQ(twist.low.value, -0.5f);
  EXPECT_EQ(twist.low.restitution, 0.2f);
  EXPECT_EQ(twist.low.hardness, 1.0f);
  EXPECT_EQ(twist.high.value, 0.7f);
  EXPECT_EQ(twist.high.restitution, 0.4f);
  EXPECT_EQ(twist.high.hardness, 0.3f);
  spherical->SetSwingLimit(0.25f, 0.5f, 0.1f);
  spherical->SetJointSpring(1, 2, 3);
  spherical->SetTwistSpring(4, 5);
  spherical->SetSwingSpring(6, 7);
  EXPECT_EQ(Spherical(spherical).flags, 0x1Fu);
  EXPECT_EQ(Spherical(spherical).swingLimit.value, 0.25f);
  EXPECT_EQ(Spherical(spherical).twistSpring.targetValue, 0.0f);  // untouched
  spherical->SetProjection(true, 2.5f);
  EXPECT_EQ(Spherical(spherical).projectionMode, NX_JPM_LINEAR_MINDIST);
  EXPECT_EQ(Spherical(spherical).projectionDistance, 2.5f);
  spherical->SetProjection(false, 1.5f);
  EXPECT_EQ(Spherical(spherical).projectionMode, NX_JPM_POINT_MINDIST);
  revolute->Release();
  spherical->Release();
}

TEST_F(PskJointTest, EnableDisableCloneAndIdleOperations) {
  CPskActor* a = Dynamic(CMatVector3(1, 1, 1), CMatVector3(0, 20, 0));
  CPskActor* b = Dynamic(CMatVector3(1, 1, 1), CMatVector3(3, 20, 0));
  auto* joint = m_main->CreateRevoluteJoint();
  joint->SetActors(a, b);
  joint->SetGlobalAnchor(CMatVector3(1.5f, 20, 0));
  joint->SetGlobalAxis(CMatVector3(0, 0, 2));
  joint->SetLimits(-0.5f, 0.5f);
  // Nothing is live yet: the live-only operations do nothing.
  joint->SetLimitPoint(CMatVector3(1, 2, 3));
  joint->AddLimitPlane(CMatVector3(0, 1, 0), CMatVector3());
  EXPECT_EQ(joint->GetFrame(), CMatMatrix43());
  joint->Recreate();
  NxJoint* first = Live(joint);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->getNbLimitPlanes(), 0u);
  NxVec3 point;
  EXPECT_FALSE(first->getLimitPoint(point));
  EXPECT_NEAR(joint->GetGlobalAnchor().x, 1.5f, 1e-5f);
  EXPECT_NEAR(joint->GetGlobalAxis().z, 1.0f, 1e-5f);
  const CMatMatrix43 frame = joint->GetFrame();
  EXPECT_NEAR(frame.translation.y, 20.0f, 1e-5f);

  joint->SetEnabled(true);  // already enabled: nothing happens
  EXPECT_EQ(Live(joint), first);
  joint->SetEnabled(false);
  EXPECT_EQ(Live(joint), nullptr);
  EXPECT_EQ(joint->GetFrame(), CMatMatrix43());
  joint->SetEnabled(true);
  ASSERT_NE(Live(joint), nullptr);
  EXPECT_EQ(Live(joint)->getRevoluteDesc()->limit.low.value, -0.5f);
  EXPECT_EQ(Live(joint)->getRevoluteDesc()->localAnchor[1].x, Revolute(joint).localAnchor[1].x);

  joint->SetEnabled(false);
  CPskJoint* copy = joint->Clone();
  EXPECT_TRUE(copy->IsEnabled());
  EXPECT_EQ(Live(copy), nullptr);
  EXPECT_EQ(copy->GetType(), CPskJoint::kTypeRevolute);
  const NxRevoluteJointDesc& c = Revolute(copy);
  const NxRevoluteJointDesc& o = Revolute(joint);
  EXPECT_EQ(c.actor[0], o.actor[0]);
  EXPECT_EQ(c.actor[1], o.actor[1]);
  EXPECT_EQ(c.limit.high.value, 0.5f);
  EXPECT_EQ(c.flags, o.flags);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(c.localAnchor[i].x, o.localAnchor[i].x);
    EXPECT_EQ(c.localAxis[i].z, o.localAxis[i].z);
  }
  copy->Recreate();
  EXPECT_NE(Live(copy), nullptr);
  copy->Release();
  joint->Release();
}

TEST_F(PskJointTest, ReleasingABodyFirstOrResettingLeavesJointsSafe) {
  CPskActor* a = Dynamic(CMatVector3(1, 1, 1), CMatVector3(0, 20, 0));
  CPskActor* b = Dynamic(CMatVector3(1, 1, 1), CMatVector3(3, 20, 0));
  auto* joint = m_main->CreateSphericalJoint();
  joint->SetActors(a, b);
  joint->SetGlobalAnchor(CMatVector3(1.5f, 20, 0));
  joint->Recreate();
  ASSERT_NE(Live(joint), nullptr);
  b->Release();
  m_main->Simulate(1.0f / 60.0f);
  joint->Recreate();  // its body is gone: nothing is made
  EXPECT_EQ(Live(joint), nullptr);
  joint->Release();
  EXPECT_EQ(m_main->GetScene()->getNbJoints(), 0u);

  CPskActor* c = Dynamic(CMatVector3(1, 1, 1), CMatVector3(3, 20, 0));
  auto* kept = m_main->CreateRevoluteJoint();
  kept->SetActors(a, c);
  kept->Recreate();
  ASSERT_NE(Live(kept), nullptr);
  m_main->ResetScene();
  EXPECT_EQ(Live(kept), nullptr);
  kept->SetEnabled(false);
  kept->SetEnabled(true);
  EXPECT_EQ(Live(kept), nullptr);
  kept->Release();
  a->Release();
  c->Release();
}

// A bar hanging from the world on a hinge about z, limited to +-0.5 rad, swings under gravity -92.
TEST_F(PskJointTest, RevoluteLimitHoldsAndSphericalKeepsItsAnchorDistance) {
  CPskActor* bar = Dynamic(CMatVector3(3, 0.5f, 0.5f), CMatVector3(3, 50, 0));
  auto* hinge = m_main->CreateRevoluteJoint();
  hinge->SetActors(nullptr, bar);
  hinge->SetGlobalAnchor(CMatVector3(0, 50, 0));
  hinge->SetGlobalAxis(CMatVector3(0, 0, 1));
  hinge->SetLimits(-0.5f, 0.5f);
  hinge->Recreate();

  CPskActor* ball = Dynamic(CMatVector3(0.5f, 0.5f, 0.5f), CMatVector3(20, 50, 4));
  auto* socket = m_main->CreateSphericalJoint();
  socket->SetActors(nullptr, ball);
  socket->SetGlobalAnchor(CMatVector3(20, 50, 0));
  socket->SetGlobalAxis(CMatVector3(1, 0, 0));
  socket->Recreate();

  float largest = 0, lowest = 50;
  for (int step = 0; step < 240; ++step) {
    m_main->Simulate(1.0f / 60.0f);
    const CMatVector3 x = bar->m_pose.rotation.row[0];
    largest = std::max(largest, std::fabs(std::atan2(x.y, x.x)));
    const CMatVector3 d = ball->m_pose.translation - CMatVector3(20, 50, 0);
    ASSERT_NEAR(d.Length(), 4.0f, 0.2f) << "step " << step;
    lowest = std::min(lowest, ball->m_pose.translation.y);
  }
  const CMatVector3 x = bar->m_pose.rotation.row[0];
  EXPECT_NEAR(std::fabs(std::atan2(x.y, x.x)), 0.5f, 0.03f);  // resting on the limit
  EXPECT_LT(largest, 0.6f);                                   // a brief overshoot at most
  EXPECT_LT(lowest, 47.0f);                                   // the ball swung down
  hinge->Release();
  socket->Release();
}

// A body hanging on a spherical joint from the world at (0, 50, 0), its joint axis pointing down. Gravity is
// off; it is set spinning and stepped; answers the largest swing (angle between its axis and straight down)
// and the twist range (turn about its own axis) it reached, in degrees.
struct PskJointReach {
  float swing = 0, twistLow = 0, twistHigh = 0;
};
PskJointReach PskSwingAndTwist(PskJointTest& test, CPskMain* main, CPskActor* body, CPskJoint* joint,
                               const CMatVector3& spin) {
  (void)test;
  joint->SetActors(nullptr, body);
  joint->SetGlobalAnchor(CMatVector3(0, 50, 0));
  joint->SetGlobalAxis(CMatVector3(0, -1, 0));
  joint->Recreate();
  body->SetGravity(false);
  body->SetAngularDamping(0);
  body->SetAngularVelocity(spin);
  PskJointReach reach;
  for (int step = 0; step < 180; ++step) {
    main->Simulate(1.0f / 60.0f);
    const CMatVector3 down = -body->m_pose.rotation.row[1];  // the body's own -y, straight down at rest
    reach.swing = std::max(reach.swing, std::acos(std::clamp(-down.y, -1.0f, 1.0f)) * 57.29578f);
    // The twist: the body's x axis turned about the vertical, while the swing is small enough to read it.
    const CMatVector3 x = body->m_pose.rotation.row[0];
    const float twist = std::atan2(-x.z, x.x) * 57.29578f;  // right-handed about +y
    reach.twistLow = std::min(reach.twistLow, twist);
    reach.twistHigh = std::max(reach.twistHigh, twist);
  }
  return reach;
}

// The swing limit is a cone: pushed along x, along z or diagonally, the body stops at the same angle.
TEST_F(PskJointTest, SphericalSwingStaysInsideItsCone) {
  const float limit = 0.25f * 3.14159265f;
  const CMatVector3 pushes[] = {
      {6, 0, 0}, {0, 0, 6}, {4.2426f, 0, 4.2426f}, {-4.2426f, 0, 4.2426f}, {-6, 0, -1}};
  for (const CMatVector3& push : pushes) {
    CPskActor* body = Dynamic(CMatVector3(0.5f, 2, 0.5f), CMatVector3(0, 48, 0));
    CPskSphericalJoint* joint = m_main->CreateSphericalJoint();
    joint->SetSwingLimit(limit, 1, 0);
    joint->SetTwistLimits(-0.1f * 3.14159265f, 1, 0, 0.1f * 3.14159265f, 1, 0);
    const PskJointReach reach = PskSwingAndTwist(*this, m_main, body, joint, push);
    EXPECT_LE(reach.swing, 45.0f + 2.0f) << push.x << " " << push.z;
    EXPECT_GE(reach.swing, 45.0f - 5.0f) << push.x << " " << push.z;  // it did reach the limit
    joint->Release();
    body->Release();
  }
}

// An asymmetric twist range holds at both ends, the same with a swing limit (the cone) as without (6-DOF).
TEST_F(PskJointTest, AsymmetricTwistHoldsWithAndWithoutASwingLimit) {
  const float pi = 3.14159265f, low = -0.1f * pi, high = 0.3f * pi;  // -18 and +54 degrees
  PskJointReach ranges[2];
  for (int cone = 0; cone < 2; ++cone)
    for (float spin : {5.0f, -5.0f}) {
      CPskActor* body = Dynamic(CMatVector3(1.5f, 2, 0.5f), CMatVector3(0, 48, 0));
      CPskSphericalJoint* joint = m_main->CreateSphericalJoint();
      joint->SetTwistLimits(low, 1, 0, high, 1, 0);
      if (cone) joint->SetSwingLimit(0.25f * pi, 1, 0);
      const PskJointReach r = PskSwingAndTwist(*this, m_main, body, joint, CMatVector3(0, spin, 0));
      ranges[cone].twistLow = std::min(ranges[cone].twistLow, r.twistLow);
      ranges[cone].twistHigh = std::max(ranges[cone].twistHigh, r.twistHigh);
      joint->Release();
      body->Release();
    }
  for (int cone = 0; cone < 2; ++cone) {
    // The twist is the turn of the first body (the world) against the second: the body's own turn about the
    // downward joint axis is the range mirrored, so about +y it runs from low to high.
    EXPECT_NEAR(ranges[cone].twistLow, -18.0f, 4.0f) << cone;
    EXPECT_NEAR(ranges[cone].twistHigh, 54.0f, 4.0f) << cone;
  }
}

// The sample knee's limits, -120..0 degrees about +x: the lower leg folds one way only (its centre to -z,
// backwards for a soldier facing +z) and stays straight when pushed the other way.
TEST_F(PskJointTest, AsymmetricKneeFoldsOneWay) {
  struct Case {
    float spin;
    float minTurn, maxTurn;  // right-handed about +x, degrees
  } cases[] = {{6.0f, 100.0f, 123.0f}, {-6.0f, -3.0f, 3.0f}};
  for (const Case& c : cases) {
    CPskActor* shin = Dynamic(CMatVector3(0.5f, 2, 0.5f), CMatVector3(0, 48, 0));
    shin->SetGravity(false);
    shin->SetAngularDamping(0);
    CPskRevoluteJoint* knee = m_main->CreateRevoluteJoint();
    knee->SetActors(nullptr, shin);
    knee->SetGlobalAnchor(CMatVector3(0, 50, 0));
    knee->SetGlobalAxis(CMatVector3(1, 0, 0));
    knee->SetLimits(-2.0943951f, 0.0f);
    knee->Recreate();
    shin->SetAngularVelocity(CMatVector3(c.spin, 0, 0));
    float turn = 0, lowest = 0, highest = 0;
    for (int step = 0; step < 120; ++step) {
      m_main->Simulate(1.0f / 60.0f);
      const CMatVector3 up = shin->m_pose.rotation.row[1];
      turn = std::atan2(up.z, up.y) * 57.29578f;
      lowest = std::min(lowest, turn);
      highest = std::max(highest, turn);
    }
    EXPECT_GE(c.spin > 0 ? highest : lowest, c.minTurn) << c.spin;
    EXPECT_LE(c.spin > 0 ? highest : lowest, c.maxTurn) << c.spin;
    if (c.spin > 0) {
      EXPECT_LT(shin->m_pose.translation.z, -1.0f);  // the centre went to -z
    }
    knee->Release();
    shin->Release();
  }
}

}  // namespace
