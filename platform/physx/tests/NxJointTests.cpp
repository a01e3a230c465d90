/*
 * Checks joints and the capsule controller against a live physics scene. The fixture gives every
 * test its own SDK and scene, and the joint tests fill in a description, pass it to createJoint
 * and then read the joint back or step the scene. A refused description shows up as a null result,
 * so both outcomes can be tested without further setup. Bodies and joints that a test does not
 * release by hand are left to the release of the SDK in TearDown.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/physx/NxController.h"
#include "platform/physx/NxPhysics.h"

namespace {

class NxJointTest : public ::testing::Test {
 protected:
  void SetUp() override {
    NxSDKCreateError error;
    m_sdk = NxCreatePhysicsSDK(NX_PHYSICS_SDK_VERSION, nullptr, nullptr, NxPhysicsSDKDesc{}, &error, "test");
    ASSERT_NE(m_sdk, nullptr);
    m_scene = m_sdk->createScene(NxSceneDesc{{0, -92, 0}});
  }
  void TearDown() override { m_sdk->release(); }

  NxActor* Box(const NxVec3& at, bool dynamic) {
    NxActorDesc desc;
    NxShapeDesc box;
    // These are half extents, so the box is a unit cube: two of them 0.5 apart overlap by half.
    box.dimensions = {0.5f, 0.5f, 0.5f};
    desc.shapes.push_back(box);
    desc.globalPose.t = at;
    // The description holds only a pointer to the body, so body is declared outside the if and
    // lives until createActor returns. With no body set, the actor is static.
    NxBodyDesc body;
    body.mass = 1;
    if (dynamic) desc.body = &body;
    return m_scene->createActor(desc);
  }

  NxPhysicsSDK* m_sdk = nullptr;
  NxScene* m_scene = nullptr;
};

TEST_F(NxJointTest, GlobalValuesBecomeBodyFrames) {
  NxActor* a = Box({0, 10, 0}, true);
  NxActor* b = Box({2, 10, 0}, true);
  NxSphericalJointDesc desc;
  desc.actor[0] = a;
  desc.actor[1] = b;
  // The world anchor at x = 1 lies 1 to the right of a at x = 0 and 1 to the left of b at x = 2,
  // hence the local values 1 and -1.
  NxGetUtilLib()->NxJointDesc_SetGlobalAnchor(desc, {1, 10, 0});
  // The axis is given with length 3 on purpose: it must come back as a unit vector.
  NxGetUtilLib()->NxJointDesc_SetGlobalAxis(desc, {0, 3, 0});
  EXPECT_NEAR(desc.localAnchor[0].x, 1.0f, 1e-6f);
  EXPECT_NEAR(desc.localAnchor[1].x, -1.0f, 1e-6f);
  EXPECT_NEAR(desc.localAxis[1].y, 1.0f, 1e-6f);
  EXPECT_NEAR(desc.localNormal[0].y, 0.0f, 1e-6f);  // perpendicular to the axis
  NxJoint* joint = m_scene->createJoint(desc);
  ASSERT_NE(joint, nullptr);
  EXPECT_NEAR(joint->getGlobalAnchor().x, 1.0f, 1e-6f);
  EXPECT_NEAR(joint->getGlobalAxis().y, 1.0f, 1e-6f);
}

TEST_F(NxJointTest, JointedBodiesDoNotCollide) {
  // With gravity off and both bodies at rest, contact is what could change their distance.
  m_scene->setGravity({0, 0, 0});
  for (const bool joined : {false, true}) {
    NxActor* a = Box({0, 10, 0}, true);
    NxActor* b = Box({0.5f, 10, 0}, true);  // overlapping by half
    NxJoint* joint = nullptr;
    if (joined) {
      NxSphericalJointDesc desc;
      desc.actor[0] = a;
      desc.actor[1] = b;
      NxGetUtilLib()->NxJointDesc_SetGlobalAnchor(desc, {0.25f, 10, 0});
      joint = m_scene->createJoint(desc);
      ASSERT_NE(joint, nullptr);
    }
    for (int i = 0; i < 30; ++i) m_scene->simulate(1.0f / 60.0f);
    const float apart = b->getGlobalPosition().x - a->getGlobalPosition().x;
    if (joined)
      EXPECT_NEAR(apart, 0.5f, 1e-3f);
    else
      EXPECT_GT(apart, 0.9f);  // contact pushed them apart
    // The joint goes before the bodies it ties, and each round leaves the scene empty for the
    // next.
    if (joint) m_scene->releaseJoint(*joint);
    m_scene->releaseActor(*a);
    m_scene->releaseActor(*b);
  }
}

TEST_F(NxJointTest, LimitPlanesAndPointAreKeptReadable) {
  NxActor* a = Box({0, 10, 0}, true);
  NxRevoluteJointDesc desc;
  // actor[0] stays unset: one moving body is enough for a joint.
  desc.actor[1] = a;
  desc.projectionMode = NX_JPM_POINT_MINDIST;
  desc.projectionDistance = 0.3f;
  NxJoint* joint = m_scene->createJoint(desc);
  ASSERT_NE(joint, nullptr);
  NxVec3 point;
  EXPECT_FALSE(joint->getLimitPoint(point));
  joint->setLimitPoint({1, 2, 3});
  // The normal comes first, then a point on the plane. Restitution is left out and reads back as
  // 0.
  EXPECT_TRUE(joint->addLimitPlane({0, 1, 0}, {0, 5, 0}));
  EXPECT_TRUE(joint->getLimitPoint(point));
  EXPECT_EQ(point.z, 3.0f);
  ASSERT_EQ(joint->getNbLimitPlanes(), 1u);
  EXPECT_EQ(joint->getLimitPlanes()[0].point.y, 5.0f);
  EXPECT_EQ(joint->getLimitPlanes()[0].restitution, 0.0f);
  EXPECT_EQ(joint->getRevoluteDesc()->projectionDistance, 0.3f);
}

TEST_F(NxJointTest, RefusedDescriptionsAndReleasedBodies) {
  NxActor* wall = Box({0, 0, 0}, false);
  NxActor* a = Box({0, 10, 0}, true);
  NxPrismaticJointDesc statics;
  statics.actor[0] = wall;
  EXPECT_EQ(m_scene->createJoint(statics), nullptr);  // nothing moves
  NxPointOnLineJointDesc same;
  same.actor[0] = same.actor[1] = a;
  EXPECT_EQ(m_scene->createJoint(same), nullptr);
  NxSphericalJointDesc bad;
  bad.actor[0] = a;
  bad.localAnchor[0].x = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(m_scene->createJoint(bad), nullptr);

  NxPointOnLineJointDesc line;
  line.actor[0] = wall;
  line.actor[1] = a;
  NxJoint* joint = m_scene->createJoint(line);
  ASSERT_NE(joint, nullptr);
  // Releasing a body detaches the joint but does not delete it: it can still be queried, stepped
  // over and released by hand.
  m_scene->releaseActor(*a);
  EXPECT_FALSE(joint->isAttached());
  NxActor* first = nullptr;
  NxActor* second = nullptr;
  joint->getActors(&first, &second);
  EXPECT_EQ(second, nullptr);
  m_scene->simulate(1.0f / 60.0f);
  m_scene->releaseJoint(*joint);
  EXPECT_EQ(m_scene->getNbJoints(), 0u);
}

TEST_F(NxJointTest, ControllerManagerOwnsWhatItMakes) {
  NxControllerManager* manager = NxCreateControllerManager(nullptr);
  NxCapsuleControllerDesc desc;
  desc.radius = 1;
  desc.height = 2;
  desc.position = {0, 5, 0};
  EXPECT_NE(manager->createController(m_scene, desc), nullptr);
  desc.height = 0;
  EXPECT_EQ(manager->createController(m_scene, desc), nullptr);
  desc.height = 2;
  desc.position.x = std::numeric_limits<double>::infinity();
  EXPECT_EQ(manager->createController(m_scene, desc), nullptr);
  EXPECT_EQ(manager->getNbControllers(), 1u);
  auto* c = static_cast<NxCapsuleController*>(manager->getController(0));
  // Starts nonzero so that the 0 expected below proves move overwrote it.
  uint32_t flags = 7;
  c->move({0, 0, 0}, 0xFFFFFFFFu, 0.0001f, flags);
  EXPECT_EQ(flags, 0u);  // nothing around it
  // A displacement that is not a number must leave the position as it was.
  c->move({std::numeric_limits<float>::quiet_NaN(), 0, 0}, 0xFFFFFFFFu, 0.0001f, flags);
  EXPECT_EQ(c->getPosition().x, 0.0);
  NxReleaseControllerManager(manager);  // takes its controllers along
}

}  // namespace
