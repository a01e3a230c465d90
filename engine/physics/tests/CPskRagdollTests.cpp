/*
 * Builds ragdolls from a layout script and checks how they are coupled to a skeleton pose. While a
 * blend is animated, the bones place kinematic bodies; once it is a ragdoll, the bodies drive the
 * bones. The fixture holds the layout, a pose of three bones and an editable binding, m_source. A
 * test changes m_source first and then calls Blend, which writes it to bytes, reads it back and
 * initialises a CPskRagdollBlend. After that, the animated tests call Update and then Simulate
 * before they read the bodies, and the ragdoll tests simulate first and then let Update write the
 * pose.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "engine/physics/CPskJoint.h"
#include "engine/physics/CPskRagdoll.h"
#include "engine/physics/CPskRagdollBoneMap.h"
#include "engine/physics/CPskRagdollJointController.h"
#include "engine/physics/CPskRagdollLayout.h"
#include "engine/physics/nx/CPskJointNX.h"
#include "engine/physics/tests/PskTestScene.h"
#include "engine/scene/CAniSkeleton.h"
#include "engine/scene/CAniSkeletonPose.h"
#include "tools/ragdollbinding/CFmtRagdollBindingWriter.h"

namespace {

// Lengths come out multiplied by 5.3: body "b" at x = 1 lands at 5.3 and the anchor at 0.5 lands
// at 2.65. The tests use the scaled figures. The last two joints are there to be turned down.
const char* const kPskRagdollScript = R"(
material("flesh") { restitution 0 }
actor("a", 0 0 0) { box("flesh", 0 0 0, 0.1 0.1 0.1) mass 1 }
actor("b", 1 0 0) { box("flesh", 0 0 0, 0.1 0.1 0.1) mass 1 }
joint("ab", spherical, "a", "b") { anchor 0.5 0 0 axis 1 0 0 setswing 0.25 1 0 }
joint("hinge", revolute, "a", "b") { anchor 0.5 0 0 axis 0 0 1 }
joint("slide", prismatic, "a", "b") {}
joint("lost", spherical, "a", "nobody") {}
)";

void PskRagdollExpectNear(const CMatMatrix43& a, const CMatMatrix43& b, float tolerance) {
  for (int r = 0; r < 3; ++r) {
    EXPECT_NEAR(a.rotation.row[r].x, b.rotation.row[r].x, tolerance) << "row " << r;
    EXPECT_NEAR(a.rotation.row[r].y, b.rotation.row[r].y, tolerance) << "row " << r;
    EXPECT_NEAR(a.rotation.row[r].z, b.rotation.row[r].z, tolerance) << "row " << r;
  }
  EXPECT_NEAR(a.translation.x, b.translation.x, tolerance);
  EXPECT_NEAR(a.translation.y, b.translation.y, tolerance);
  EXPECT_NEAR(a.translation.z, b.translation.z, tolerance);
}

// The counter outlives each test, so a test that reads it sets it to 0 first.
int g_pskPoseUpdates = 0;
void PskRagdollCountUpdate(CAniSkeletonPose&) { ++g_pskPoseUpdates; }

class PskRagdollTest : public PskTest {
 protected:
  void SetUp() override {
    // The base set-up has to come first, because the layout is built on m_main.
    PskTest::SetUp();
    m_layout.reset(new CPskRagdollLayout(*m_main, kPskRagdollScript));
    // The list gives each bone's parent: bone 0 is the root, and bones 1 and 2 are its children.
    m_skeleton.reset(new CAniSkeleton({-1, 0, 0}));
    m_pose.reset(new CAniSkeletonPose(*m_skeleton));
    m_pose->m_updateRoutine = &PskRagdollCountUpdate;
    // Bone 0 moves body 0, bone 1 body 1, bone 2 nothing; body 0 follows bone 0, body 1 bone 1.
    m_source.bones.resize(3);
    m_source.bones[0].items = {{1, 0, 1.0f, 0}};
    m_source.bones[1].items = {{1, 1, 1.0f, 0}, {1, 9, 1.0f, 0}};  // body 9 does not exist
    m_source.bodies.resize(2);
    m_source.bodies[0].items = {{2, 0, {0, 0}, 1.0f}, {2, 7, {0, 0}, 1.0f}};  // bone 7 does not exist
    m_source.bodies[1].items = {{2, 1, {0, 0}, 1.0f}};
    // Six entries: the bodies, the two joints that exist, and keys past the count. Keys 4 and 5 (the
    // joints that were not created) get the empty entry.
    for (int key : {0, 1, 2, 3, 100, 101}) {
      CFmtBomBind bind;
      bind.key = key;
      // The bodies are bound where the layout puts them, at x = 0 and 5.3. The other keys get the
      // x of the scaled joint anchor.
      bind.position[0] = key < 2 ? key * 5.3f : 2.65f;
      m_source.binds.push_back(bind);
    }
  }
  void Load() {
    m_bytes = CFmtRagdollBindingWriter::Write(m_source, false);
    CBaseMemoryStreamIn in(m_bytes.data(), uint32_t(m_bytes.size()), false, false);
    // The order matters: the binding is read from the point in the stream where the bone map
    // stops.
    m_boneMap.reset(new CPskRagdollBoneMap(in));
    m_binding.reset(new CPskRagdollAniSkeletonLayout(in));
  }
  // The binding is reloaded on each call, so changes to m_source count only when made before it. A
  // failed Init is reported, but the blend is still returned.
  std::unique_ptr<CPskRagdollBlend> Blend(const CMatMatrix43& root, float blendTime, bool asRagdoll) {
    Load();
    auto blend = std::make_unique<CPskRagdollBlend>();
    EXPECT_TRUE(blend->Init(m_pose.get(), *m_layout, *m_binding, *m_boneMap, root, blendTime, asRagdoll));
    return blend;
  }
  // A joint object can exist without its NxJoint, which is how a switched-off joint looks. The
  // argument must be an NX joint and not null.
  static bool Live(CPskJoint* joint) { return dynamic_cast<CPskJointNX*>(joint)->GetNxJoint() != nullptr; }

  std::unique_ptr<CPskRagdollLayout> m_layout;
  // Declared before m_pose, which is built on it, so that the pose is destroyed first.
  std::unique_ptr<CAniSkeleton> m_skeleton;
  std::unique_ptr<CAniSkeletonPose> m_pose;
  CFmtRagdollBinding m_source;
  std::vector<uint8_t> m_bytes;
  std::unique_ptr<CPskRagdollBoneMap> m_boneMap;
  std::unique_ptr<CPskRagdollAniSkeletonLayout> m_binding;
};

TEST_F(PskRagdollTest, BuildsBodiesAtTheRootAndOnlyJointsItCan) {
  // A quarter turn together with an offset: a root applied by its translation alone would miss the
  // points expected below.
  const CMatMatrix43 root(CMatMatrix33::FromAxisRotation(1, 1.5707964f), CMatVector3(10, 2, 3));
  CPskRagdoll ragdoll(*m_layout, root);
  ASSERT_EQ(ragdoll.GetBodies().size(), 2u);
  // The turn carries body b's 5.3 from x into z, so its x stays close to the root's 10.
  const CMatVector3 expected = root.TransformPoint(CMatVector3(5.3f, 0, 0));
  const CMatVector3 at = ragdoll.GetBodies()[1]->m_pose.translation;
  EXPECT_NEAR(at.x, expected.x, 1e-4f);
  EXPECT_NEAR(at.z, expected.z, 1e-4f);
  for (CPskActor* body : ragdoll.GetBodies()) EXPECT_EQ(body->GetGroup(), 2);
  ASSERT_EQ(ragdoll.GetJoints().size(), 2u);  // no template for the prismatic joint, no body for "lost"
  // GetLayoutJoint keeps the script's numbering and answers null for a joint that was not created,
  // while GetJoints lists only the created ones. An index into one does not fit the other.
  EXPECT_EQ(ragdoll.GetLayoutJoint(2), nullptr);
  EXPECT_EQ(ragdoll.GetLayoutJoint(3), nullptr);
  EXPECT_EQ(ragdoll.GetJoints()[0]->GetType(), CPskJoint::kTypeSpherical);
  EXPECT_TRUE(Live(ragdoll.GetJoints()[0]));
  const CMatVector3 anchor = ragdoll.GetJoints()[0]->GetGlobalAnchor();
  const CMatVector3 wanted = root.TransformPoint(CMatVector3(2.65f, 0, 0));
  EXPECT_NEAR(anchor.x, wanted.x, 1e-4f);
  EXPECT_NEAR(anchor.z, wanted.z, 1e-4f);
  EXPECT_TRUE(ragdoll.AreBodiesSleeping(0));
  EXPECT_FALSE(ragdoll.AreBodiesSleeping(1));
}

TEST_F(PskRagdollTest, BlendFactorRunsOverTheBlendTime) {
  auto instant = Blend(CMatMatrix43(), 0, true);
  EXPECT_EQ(instant->m_blendFactor, 1.0f);
  // Dividing dt by the blend time would be 0 / 0 here, which is not a number; the factor has to
  // stay 1.
  instant->Update(CMatMatrix43(), 0, false, true);  // dt 0 with no blend time
  EXPECT_EQ(instant->m_blendFactor, 1.0f);
  // The next Blend call replaces the map and the binding this one was given, so it is destroyed
  // first.
  instant.reset();

  auto blend = Blend(CMatMatrix43(), 0.5f, false);
  EXPECT_EQ(blend->m_blendFactor, 0.0f);
  blend->Update(CMatMatrix43(), 0.1f, false, true);  // still animated: no blending
  EXPECT_EQ(blend->m_blendFactor, 0.0f);
  blend->Activate();
  // Each 0.1 step of a 0.5 blend adds 0.2, so the fifth reaches 1 and the last two show that it
  // stays there.
  const float expected[] = {0.2f, 0.4f, 0.6f, 0.8f, 1.0f, 1.0f, 1.0f};
  for (float f : expected) {
    blend->Update(CMatMatrix43(), 0.1f, false, true);
    EXPECT_NEAR(blend->m_blendFactor, f, 1e-6f);
  }
  // The tolerance above would let a factor slightly over 1 through; this does not.
  EXPECT_LE(blend->m_blendFactor, 1.0f);
}

TEST_F(PskRagdollTest, ActivateAndDeactivateSwitchBodiesAndJoints) {
  auto blend = Blend(CMatMatrix43(), 0.5f, false);
  EXPECT_EQ(blend->m_state, CPskRagdollBlend::kStateAnimated);
  for (CPskActor* body : blend->m_ragdoll->GetBodies()) EXPECT_TRUE(body->IsKinematic());
  // In the animated state the joints are there but hold no NxJoint, so they do not pull on the
  // kinematic bodies.
  for (CPskJoint* joint : blend->m_ragdoll->GetJoints()) EXPECT_FALSE(Live(joint));
  blend->Activate();
  EXPECT_EQ(blend->m_state, CPskRagdollBlend::kStateRagdoll);
  for (CPskActor* body : blend->m_ragdoll->GetBodies()) EXPECT_FALSE(body->IsKinematic());
  // These pointers are kept to show that a second Activate does not build the joints again.
  std::vector<NxJoint*> live;
  for (CPskJoint* joint : blend->m_ragdoll->GetJoints())
    live.push_back(dynamic_cast<CPskJointNX*>(joint)->GetNxJoint());
  for (NxJoint* j : live) EXPECT_NE(j, nullptr);
  blend->Activate();  // nothing happens
  for (size_t i = 0; i < live.size(); ++i)
    EXPECT_EQ(dynamic_cast<CPskJointNX*>(blend->m_ragdoll->GetJoints()[i])->GetNxJoint(), live[i]);
  blend->Deactivate();
  for (CPskActor* body : blend->m_ragdoll->GetBodies()) EXPECT_TRUE(body->IsKinematic());
  for (CPskJoint* joint : blend->m_ragdoll->GetJoints()) {
    EXPECT_FALSE(Live(joint));
    // A joint without its NxJoint still answers, with the identity.
    EXPECT_EQ(joint->GetFrame(), CMatMatrix43());
  }
}

TEST_F(PskRagdollTest, AnimatedBonesPlaceTheBodiesByWeightedSums) {
  // Body 1 follows bones 1 and 2 by halves.
  m_source.bodies[1].items = {{2, 1, {0, 0}, 0.5f}, {2, 2, {0, 0}, 0.5f}};
  const CMatMatrix43 root(CMatMatrix33(), CMatVector3(0, 20, 0));
  auto blend = Blend(root, 0.5f, false);
  const CMatVector3 t0(1, 2, 3), t1(4, 0, 0), t2(0, 0, 2);
  m_pose->SetModelTransform(0, CMatMatrix43(CMatMatrix33(), t0));
  m_pose->SetModelTransform(1, CMatMatrix43(CMatMatrix33::FromAxisRotation(2, 0.5f), t1));
  m_pose->SetModelTransform(2, CMatMatrix43(CMatMatrix33::FromAxisRotation(2, -0.5f), t2));
  blend->Update(root, 1.0f / 60.0f, false, true);
  m_main->Simulate(1.0f / 60.0f);
  // Body 0 is bound at the origin, so it lands on its bone at (1, 2, 3), raised by the root's 20
  // to y = 22.
  const CMatVector3 p0 = blend->m_ragdoll->GetBodies()[0]->m_pose.translation;
  EXPECT_NEAR(p0.x, 1.0f, 1e-4f);
  EXPECT_NEAR(p0.y, 22.0f, 1e-4f);
  EXPECT_NEAR(p0.z, 3.0f, 1e-4f);
  // Half of each rotation about z: the sum of two opposite turns is not re-orthonormalised.
  const CMatMatrix43 b1 = blend->m_ragdoll->GetBodies()[1]->m_pose;
  // Half of a turn by 0.5 plus half of one by -0.5 leaves cos 0.5, about 0.878, on the diagonal,
  // and the sines cancel. The translations average to (2, 0, 1). The bind point 5.3 becomes about
  // 4.65, so x is about 6.65 and z is 1.
  const float c = std::cos(0.5f);
  EXPECT_NEAR(b1.rotation.row[0].x, c, 1e-4f);
  EXPECT_NEAR(b1.rotation.row[0].y, 0.0f, 1e-4f);
  EXPECT_NEAR(b1.translation.x, 5.3f * c + 2.0f, 1e-3f);
  EXPECT_NEAR(b1.translation.z, 1.0f, 1e-4f);
  // A bone whose transform flattens space leaves its body where it is.
  m_pose->SetModelTransform(0, CMatMatrix43(CMatMatrix33::FromScale(0, 0, 0), CMatVector3(50, 50, 50)));
  blend->Update(root, 1.0f / 60.0f, false, true);
  m_main->Simulate(1.0f / 60.0f);
  // The comparison is exact: the body does not move at all, although its bone now lies at 50 on
  // each axis.
  EXPECT_EQ(blend->m_ragdoll->GetBodies()[0]->m_pose.translation, p0);
}

TEST_F(PskRagdollTest, PhysicalBodiesDriveTheSkeleton) {
  m_source.bones[2].items = {{1, 0, 0.0f, 0}, {1, 1, 0.0f, 0}};  // weights that sum to 0
  const CMatMatrix43 root(CMatMatrix33(), CMatVector3(0, 50, 0));
  // With no blend time the factor is 1 from the start, so the bones take the bodies' poses with no
  // share of the old ones.
  auto blend = Blend(root, 0, true);
  const CMatMatrix43 leftAlone(CMatMatrix33::FromScale(2, 2, 2), CMatVector3(7, 7, 7));
  m_pose->SetModelTransform(2, leftAlone);
  // Twenty steps, a third of a second, let the bodies leave the bind pose, so that the comparison
  // below is not made with bodies at rest.
  for (int i = 0; i < 20; ++i) m_main->Simulate(1.0f / 60.0f);
  g_pskPoseUpdates = 0;
  // With both flags set, the model transforms are written and the update routine runs once.
  // Without the last flag, as further down, neither happens.
  blend->Update(root, 1.0f / 60.0f, true, true);
  EXPECT_EQ(g_pskPoseUpdates, 1);
  for (int b = 0; b < 2; ++b) {
    const CMatMatrix43 body = blend->m_ragdoll->GetBodies()[size_t(b)]->m_pose;
    // Identity bind rotations: bind-to-current carries the bind position onto the body's.
    const CMatVector3 bind(b * 5.3f, 0, 0);
    const CMatMatrix43 toCurrent(body.rotation, body.translation - body.rotation.Transform(bind));
    CMatMatrix43 model;
    m_pose->GetModelTransform(uint32_t(b), model);
    // Body poses are in world space and model transforms are relative to the root, so the root's
    // height of 50 has to be taken out.
    PskRagdollExpectNear(model, root.Relative(toCurrent), 1e-4f);
  }
  CMatMatrix43 untouched;
  m_pose->GetModelTransform(2, untouched);
  EXPECT_EQ(untouched, leftAlone);  // its weights sum to 0: left as it is

  // Only the update-pose flag: the palette gets the transposed rotation, the model transform stays.
  CMatMatrix43 before;
  m_pose->GetModelTransform(0, before);
  m_main->Simulate(1.0f / 60.0f);
  blend->Update(root, 1.0f / 60.0f, true, false);
  CMatMatrix43 after, skin;
  m_pose->GetModelTransform(0, after);
  m_pose->GetSkinMatrix(0, skin);
  EXPECT_EQ(after, before);
  const CMatMatrix43 body = blend->m_ragdoll->GetBodies()[0]->m_pose;
  // Body 0 is bound at the origin without rotation, so its pose is already the bind-to-current
  // transform.
  const CMatMatrix43 r = root.Relative(CMatMatrix43(body.rotation, body.translation));
  PskRagdollExpectNear(skin, CMatMatrix43(r.rotation.Transposed(), r.translation), 1e-4f);
  EXPECT_EQ(g_pskPoseUpdates, 1);
}

TEST_F(PskRagdollTest, BindingRecordsNeverCarryNonFiniteValues) {
  // A matrix with no inverse gives the identity. The second one has no zero row, but its second
  // row is twice its first, so its determinant is 0 as well.
  EXPECT_EQ(CPskRagdollAniSkeleton::InverseOrIdentity(CMatMatrix33::FromScale(0, 0, 0)), CMatMatrix33());
  EXPECT_EQ(CPskRagdollAniSkeleton::InverseOrIdentity(CMatMatrix33({1, 2, 3}, {2, 4, 6}, {0, 0, 1})),
            CMatMatrix33());
  // The scales are powers of two, so their inverses are exact and can be compared with ==.
  const CMatMatrix33 inverse = CPskRagdollAniSkeleton::InverseOrIdentity(CMatMatrix33::FromScale(2, 4, 8));
  EXPECT_EQ(inverse, CMatMatrix33::FromScale(0.5f, 0.25f, 0.125f));

  m_source.bones[0].items.push_back({1, 3, 0.5f, 0});  // key 3 of the file is joint 1, live
  auto blend = Blend(CMatMatrix43(), 0, true);
  m_main->Simulate(1.0f / 60.0f);
  blend->Update(CMatMatrix43(), 1.0f / 60.0f, true, true);
  for (const auto& [key, record] : blend->m_skeleton->GetRecords()) {
    const CMatMatrix43 t = CPskRagdollAniSkeleton::BindToCurrent(record);
    for (const CMatVector3& v : {t.rotation.row[0], t.rotation.row[1], t.rotation.row[2], t.translation})
      EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z)) << key;
  }
  CPskRagdollAniSkeleton::Record record;
  // Joint keys follow the two bodies in script order, so key 4 is joint 2, "slide". Its current
  // rotation stays all zeros, and the loop above shows that BindToCurrent gives finite numbers
  // even then.
  ASSERT_TRUE(blend->m_skeleton->GetRecord(4, record));  // a joint that was not created
  EXPECT_EQ(record.currentRotation.row[0], CMatVector3(0, 0, 0));
  ASSERT_TRUE(blend->m_skeleton->GetRecord(2, record));  // the body count: joint 0
  const CMatVector3 anchor = blend->m_ragdoll->GetLayoutJoint(0)->GetGlobalAnchor();
  EXPECT_NEAR(record.currentPosition.x, anchor.x, 1e-5f);
  EXPECT_NEAR(record.currentPosition.y, anchor.y, 1e-5f);
  ASSERT_TRUE(blend->m_skeleton->GetRecord(3, record));
  EXPECT_NE(record.currentPosition, CMatVector3(0, 0, 0));
  // Two bodies and four script joints take keys 0 to 5, so 6 is the first without a record.
  EXPECT_FALSE(blend->m_skeleton->GetRecord(6, record));
  CMatMatrix43 model;
  m_pose->GetModelTransform(0, model);
  EXPECT_TRUE(std::isfinite(model.translation.x));
  m_pose->GetModelTransform(2, model);
  EXPECT_EQ(model, CMatMatrix43());  // its entry lists no bodies: left as it is
}

TEST_F(PskRagdollTest, SkeletonQueriesAndBadBindingsAreRefused) {
  CPskRagdollJointControllerAni controller(m_pose.get());
  EXPECT_EQ(controller.GetBoneCount(), 3);
  EXPECT_EQ(controller.GetChildCount(0), 2);
  EXPECT_EQ(controller.GetChild(0, 1), 2);
  // Questions out of range answer -1: bone 0 has children 0 and 1 only, bone 1 has none, and bone
  // 3 does not exist. A parent of -1 can therefore also mean an unknown bone, not just a root.
  EXPECT_EQ(controller.GetChild(0, 2), -1);
  EXPECT_EQ(controller.GetChild(1, 0), -1);
  EXPECT_EQ(controller.GetParent(2), 0);
  EXPECT_EQ(controller.GetParent(3), -1);
  controller.SetLocalTransform(1, CMatMatrix43(CMatMatrix33(), CMatVector3(1, 2, 3)));
  // Local transforms sit one slot further on, bone 1 in slot 2, while the skin transforms and the
  // palette below use the bone number itself. The translation is in row 3, so y = 2 is m[3][1].
  EXPECT_EQ(m_pose->m_boneTransforms[2].m[3][1], 2.0f);
  EXPECT_EQ(controller.GetLocalTransform(1).translation, CMatVector3(1, 2, 3));
  controller.SetModelTransform(1, CMatMatrix43(CMatMatrix33::FromScale(2, 2, 2), CMatVector3()));
  // CMatMatrix43 has no fourth column, so the setter has to fill it with 0, 0, 0, 1.
  EXPECT_EQ(m_pose->m_skinTransforms[1].m[0][3], 0.0f);
  EXPECT_EQ(m_pose->m_skinTransforms[1].m[3][3], 1.0f);
  // The palette takes the scale of 2 from the model transform, so this comes after
  // SetModelTransform.
  controller.ComputeSkinMatrix(1);
  EXPECT_EQ(m_pose->m_palette[1].m[0][0], 2.0f);

  Load();
  // Three bytes fewer cut into the binds at the end of the file, so the binding is the part that
  // fails.
  const std::vector<uint8_t> cut(m_bytes.begin(), m_bytes.end() - 3);
  CBaseMemoryStreamIn in(cut.data(), uint32_t(cut.size()), false, false);
  CPskRagdollBoneMap map(in);
  CPskRagdollAniSkeletonLayout binding(in);
  CPskRagdollBlend blend;
  EXPECT_FALSE(blend.Init(m_pose.get(), *m_layout, binding, map, CMatMatrix43(), 0, true));
  EXPECT_EQ(blend.m_ragdoll, nullptr);
  // After a failed Init there is no ragdoll, and Update must still be callable.
  blend.Update(CMatMatrix43(), 0.1f, true, true);
}

}  // namespace
