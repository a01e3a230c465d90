#include <gtest/gtest.h>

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
  EXPECT_LT(largest, 0.6f);                                    // a brief overshoot at most
  EXPECT_LT(lowest, 47.0f);  // the ball swung down
  hinge->Release();
  socket->Release();
}

}  // namespace
