/*
 * Feeds small ragdoll scripts to CPskRagdollLayout and checks the bodies, joints, materials and
 * loss counts that come out. The constructor does the parsing, against the fixture's physics
 * object, which also receives the materials a script defines. The fixture's helpers then lead from
 * a body or joint to the NX descriptors behind it, where the converted values are compared.
 * Positions and shape sizes are multiplied by 5.3 on the way in, while masses, damping and
 * projection distances stay as written. The last two tests use damaged text and check what is
 * kept, what is dropped and how the loss is reported.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "code_shared/fs/CFsFileSystem.h"
#include "engine/physics/CPskJoint.h"
#include "engine/physics/CPskRagdollLayout.h"
#include "engine/physics/nx/CPskActorLayoutNX.h"
#include "engine/physics/nx/CPskJointNX.h"
#include "engine/physics/tests/PskTestScene.h"

namespace {

// Gives the tests access to the NX descriptors behind the general layout types. The index passed
// to Spherical or Revolute must belong to a joint of that kind which has a template, since the
// cast gives null for anything else.
class PskScriptTest : public PskTest {
 protected:
  const NxSphericalJointDesc& Spherical(const CPskRagdollLayout& l, int joint) {
    auto* j = dynamic_cast<CPskSphericalJointNX*>(l.GetJoints()[joint].description.templateJoint);
    EXPECT_NE(j, nullptr);
    return j->m_kind;
  }
  const NxRevoluteJointDesc& Revolute(const CPskRagdollLayout& l, int joint) {
    auto* j = dynamic_cast<CPskRevoluteJointNX*>(l.GetJoints()[joint].description.templateJoint);
    EXPECT_NE(j, nullptr);
    return j->m_kind;
  }
  static const CPskActorLayoutNX& Layout(const CPskRagdollLayout& l, int body) {
    return *dynamic_cast<CPskActorLayoutNX*>(l.GetBodies()[body].layout);
  }
};

TEST_F(PskScriptTest, ActorHeaderGivesAScaledPoseAndALowerCasedName) {
  // The rotation in the header is optional: the first actor leaves it out and gets the identity,
  // the second turns 90 degrees about y. White space around the parentheses makes no difference.
  CPskRagdollLayout l(*m_main, "actor (\"Torso\", 0 10 0) {}\nactor(\"Head\", 1 0 0, 0 90 0) { }");
  ASSERT_EQ(l.GetBodies().size(), 2u);
  EXPECT_EQ(l.FindBodyIndex("torso"), 0);
  // The lookup ignores case as well, so callers need not lower the name themselves; an unknown
  // name gives -1.
  EXPECT_EQ(l.FindBodyIndex("TORSO"), 0);
  EXPECT_EQ(l.FindBodyIndex("head"), 1);
  EXPECT_EQ(l.FindBodyIndex("legs"), -1);
  // The script's height of 10 becomes 10 * 5.3 = 53.
  EXPECT_EQ(l.GetBodies()[0].pose.translation, CMatVector3(0, 53, 0));
  EXPECT_EQ(l.GetBodies()[0].pose.rotation, CMatMatrix33());
  EXPECT_TRUE(Layout(l, 0).GetShapes().primitives.empty());
  EXPECT_EQ(Layout(l, 0).GetName(), "torso");
  // An empty block leaves the defaults: group 2, dynamic and not kinematic.
  EXPECT_EQ(Layout(l, 0).GetShapes().group, 2);
  EXPECT_FALSE(Layout(l, 0).IsStatic());
  EXPECT_FALSE(Layout(l, 0).IsKinematicBody());
  EXPECT_NEAR(l.GetBodies()[1].pose.translation.x, 5.3f, 1e-6f);
  // 90 degrees about y: row x becomes (0, 0, 1).
  EXPECT_NEAR(l.GetBodies()[1].pose.rotation.row[0].z, 1.0f, 1e-6f);
}

TEST_F(PskScriptTest, BodyBlockShapesAndSettings) {
  const char* script = R"(
material("Flesh") { restitution 0.5
  staticFriction 0.6 0.2
  dynamicFriction 0.4   // only one value: nothing set
  disableFriction
  anisotropy 0 0 2 }
actor("Torso", 0 0 0) {
  box("flesh", 1 2 3, 0.5 1 1.5) { Rotate 0 0 90 }
  sphere("flesh", 0 1 0, 0.5)
  capsule("FLESH", 0 0 0, 0.25, 2)
  box("bone", 0 0 0, 1 1 1)
  massposition 1 0 0
  mass 12
  lineardamping 0.1 angulardamping 0.2
  freezeAxis 1
  freezeAxis 7
  userdata 42
  kinematic
})";
  // The material is defined as "Flesh" and used as "flesh" and "FLESH", so names must match
  // without regard to case. It also has to stand before the actor here, because shapes look their
  // material up in the physics object.
  CPskRagdollLayout l(*m_main, script);
  CPskMaterial* flesh = m_main->GetMaterial("flesh");
  ASSERT_NE(flesh, nullptr);
  EXPECT_EQ(flesh->GetRestitution(), 0.5f);
  EXPECT_EQ(flesh->GetStaticFriction(), 0.6f);
  EXPECT_EQ(flesh->GetStaticFrictionV(), 0.2f);
  // The friction settings take two numbers. With only 0.4 given the value stays 0, and the word
  // that follows is not swallowed: disableFriction still takes effect in the next check.
  EXPECT_EQ(flesh->GetDynamicFriction(), 0.0f);
  EXPECT_TRUE(flesh->m_disableFriction);
  EXPECT_EQ(flesh->GetAnisotropy(), CMatVector3(0, 0, 2));

  ASSERT_EQ(l.GetBodies().size(), 1u);
  const CPskActorLayoutNX& body = Layout(l, 0);
  const auto& shapes = body.GetShapes().primitives;
  ASSERT_EQ(shapes.size(), 3u);  // the box of the undefined material "bone" is dropped
  EXPECT_EQ(shapes[0].type, NX_SHAPE_BOX);
  // Box sizes are half extents scaled like positions: 0.5 * 5.3 = 2.65 and 1.5 * 5.3 = 7.95. The
  // local y of 2 becomes 10.6.
  EXPECT_NEAR(shapes[0].dimensions.x, 2.65f, 1e-5f);
  EXPECT_NEAR(shapes[0].dimensions.z, 7.95f, 1e-5f);
  EXPECT_NEAR(shapes[0].localPose.t.y, 10.6f, 1e-5f);
  EXPECT_NEAR(shapes[0].localPose.M.m[1][0], -1.0f, 1e-6f);  // turned 90 degrees about z
  EXPECT_EQ(shapes[1].type, NX_SHAPE_SPHERE);
  EXPECT_NEAR(shapes[1].radius, 2.65f, 1e-5f);
  EXPECT_EQ(shapes[2].type, NX_SHAPE_CAPSULE);
  // Radius and height are both scaled: 0.25 * 5.3 = 1.325 and 2 * 5.3 = 10.6.
  EXPECT_NEAR(shapes[2].radius, 1.325f, 1e-5f);
  EXPECT_NEAR(shapes[2].height, 10.6f, 1e-5f);
  const NxBodyDesc& b = body.GetBodyDesc();
  EXPECT_NEAR(b.massLocalPose.t.x, 5.3f, 1e-5f);
  EXPECT_EQ(b.mass, 12.0f);
  EXPECT_EQ(b.linearDamping, 0.1f);
  EXPECT_EQ(b.angularDamping, 0.2f);
  // Axis 1 freezes rotation about y, and the out-of-range 7 must set nothing. The mask keeps other
  // bits of the flag word out of the comparison.
  EXPECT_EQ(b.flags & (NX_BF_FROZEN_ROT_X | NX_BF_FROZEN_ROT_Y | NX_BF_FROZEN_ROT_Z),
            uint32_t(NX_BF_FROZEN_ROT_Y));
  EXPECT_TRUE(body.IsKinematicBody());
  EXPECT_EQ(body.m_userValue, 42);
}

TEST_F(PskScriptTest, JointTypesTemplatesAndBodies) {
  const char* script = R"(
actor("a", 0 0 0) {}
actor("b", 0 1 0) {}
joint("Hip", revolute, "A", "b") {}
joint("p", pointonline, "a", "b") {}
joint("q", prismatic, "a", "b") {}
joint("s", spherical, "a", "nobody") {}
joint("t", whatever, "a", "b") {}
)";
  CPskRagdollLayout l(*m_main, script);
  const auto& joints = l.GetJoints();
  ASSERT_EQ(joints.size(), 5u);
  // The five entries follow the script's order: revolute is 2, pointonline 3, prismatic 1 and
  // spherical 0. The unknown word "whatever" does not drop the joint; it ends up as type 0 with a
  // template, just as spherical does.
  const int types[] = {2, 3, 1, 0, 0};
  const bool templates[] = {true, false, false, true, true};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(joints[i].description.type, types[i]) << i;
    EXPECT_EQ(joints[i].description.templateJoint != nullptr, templates[i]) << i;
    // No block sets an axis, so this is the default.
    EXPECT_EQ(joints[i].description.axis, CMatVector3(0, 0, 1));
    EXPECT_EQ(joints[i].bodyA, 0);
  }
  EXPECT_EQ(joints[0].description.name, "hip");
  EXPECT_EQ(joints[0].bodyB, 1);
  // A joint naming an unknown body is kept, with -1 as its index. Code that uses bodyB has to
  // allow for that.
  EXPECT_EQ(joints[3].bodyB, -1);
}

TEST_F(PskScriptTest, JointBlockValues) {
  const char* script = R"(
actor("a", 0 0 0) {}
actor("b", 0 1 0) {}
joint("s", spherical, "a", "b") {
  anchor 1 2 0
  axis 0 0 2
  setswing 0.25 2 -1
  settwist -0.5 1.5 0.2 0.25 0.5 -3
  setspring 1 2 3
  setprojection 4
  settwistspring 5 6
  setswingspring 7 8
}
joint("r", revolute, "a", "b") { axis 0 0 0  angularlimits -45 45  setprojection 2 settwist 1 1 1 1 1 1 }
)";
  CPskRagdollLayout l(*m_main, script);
  ASSERT_EQ(l.GetJoints().size(), 2u);
  const CPskJointDescription& s = l.GetJoints()[0].description;
  EXPECT_NEAR(s.anchor.x, 5.3f, 1e-5f);
  EXPECT_NEAR(s.anchor.y, 10.6f, 1e-5f);
  // The axis 0 0 2 is brought to unit length.
  EXPECT_EQ(s.axis, CMatVector3(0, 0, 1));
  const NxSphericalJointDesc& sd = Spherical(l, 0);
  // Swing and twist angles are given as fractions of pi: 0.25 becomes 0.785 and -0.5 becomes
  // -1.571. Hardness and restitution are clamped to the range 0 to 1, so the script's 2 and -1
  // arrive as 1 and 0.
  EXPECT_NEAR(sd.swingLimit.value, 0.7853982f, 1e-6f);
  EXPECT_EQ(sd.swingLimit.hardness, 1.0f);
  EXPECT_EQ(sd.swingLimit.restitution, 0.0f);
  EXPECT_NEAR(sd.twistLimit.low.value, -1.5707964f, 1e-6f);
  EXPECT_EQ(sd.twistLimit.low.hardness, 1.0f);
  EXPECT_EQ(sd.twistLimit.low.restitution, 0.2f);
  EXPECT_NEAR(sd.twistLimit.high.value, 0.7853982f, 1e-6f);
  EXPECT_EQ(sd.twistLimit.high.hardness, 0.5f);
  EXPECT_EQ(sd.twistLimit.high.restitution, 0.0f);
  // The third number of setspring is the target value.
  EXPECT_EQ(sd.jointSpring.targetValue, 3.0f);
  EXPECT_EQ(sd.projectionDistance, 4.0f);
  EXPECT_EQ(sd.projectionMode, NX_JPM_POINT_MINDIST);
  // This compares the whole flag word, so settwistspring and setswingspring must not raise flags
  // of their own.
  EXPECT_EQ(sd.flags,
            uint32_t(NX_SJF_TWIST_LIMIT_ENABLED | NX_SJF_SWING_LIMIT_ENABLED | NX_SJF_JOINT_SPRING_ENABLED));

  // A zero axis has no direction to normalise and must come through as zero.
  EXPECT_EQ(l.GetJoints()[1].description.axis, CMatVector3(0, 0, 0));
  const NxRevoluteJointDesc& rd = Revolute(l, 1);
  // Unlike swing and twist, angularlimits takes degrees: 45 becomes 0.785. The settwist after it
  // must not touch a revolute joint, or these limits would change.
  EXPECT_NEAR(rd.limit.low.value, -0.7853982f, 1e-6f);
  EXPECT_NEAR(rd.limit.high.value, 0.7853982f, 1e-6f);
  EXPECT_EQ(rd.projectionDistance, 2.0f);
}

TEST_F(PskScriptTest, MalformedTextKeepsWhatWasRead) {
  struct Case {
    const char* name;
    const char* script;
    size_t bodies;
    // The expected height of the first body after scaling, so a script value of 1 is listed as
    // 5.3. It is not looked at when no body is expected.
    float firstY;
  };
  // An unknown word ends the reading but keeps the bodies before it, while a bad number only turns
  // into 0. In the cut text the body survives although its block breaks off inside a shape.
  const Case cases[] = {
      {"an unknown word stops reading", "actor(\"a\", 0 1 0) {}\nbanana\nactor(\"b\", 0 0 0) {}", 1, 5.3f},
      {"a field without digits reads 0", "actor(\"a\", 0 - 0) {}", 1, 0.0f},
      {"an exponent letter alone reads 0", "actor(\"a\", 1 e 1) {}", 1, 0.0f},
      {"a missing comma drops the element", "actor(\"a\" 0 1 0) {}", 0, 0.0f},
      {"comments are skipped", "// actor(\"x\", 0 0 0) {}\n/* joint */ actor(\"a\", 0 2 0) {}", 1, 10.6f},
      {"a quoted name at the top stops reading", "mass \"Torso\" actor(\"a\", 0 0 0) {}", 0, 0.0f},
      {"a cut text ends cleanly", "actor(\"a\", 0 1 0) { box(\"m\", 1 1", 1, 5.3f},
      {"empty", "", 0, 0.0f},
  };
  for (const Case& k : cases) {
    CPskRagdollLayout l(*m_main, k.script);
    ASSERT_EQ(l.GetBodies().size(), k.bodies) << k.name;
    if (k.bodies) {
      EXPECT_NEAR(l.GetBodies()[0].pose.translation.y, k.firstY, 1e-5f) << k.name;
    }
  }
}

// A typo in one shape drops that shape only: the body keeps its other shapes and its mass, and the script's
// losses are reported once, not fatally, under its name.
TEST_F(PskScriptTest, AShapeTypoDropsOnlyThatShapeAndIsReportedOnce) {
  struct Report {
    uint32_t code, severity;
    std::string path;
  };
  // The callback captures nothing, so the list it fills has to be static. It is cleared before
  // each case to keep the counts apart.
  static std::vector<Report> reports;
  CFsFileSystem& files = CFsFileSystem::Instance();
  files.SetErrorCallback(nullptr, [](void*, uint32_t code, uint32_t severity, const std::string& path) {
    reports.push_back({code, severity, path});
  });
  const std::string material = "material(\"m\") { staticFriction 0.5 0.5 dynamicFriction 0.5 }\n";
  struct Case {
    const char* name;
    const char* body;
    size_t shapes;
    int dropped, unknown;
  } cases[] = {
      {"comma missing after the material", "box(\"m\" 0 0 0, 1 1 1) sphere(\"m\", 0 0 0, 1) mass 5", 1, 1, 0},
      {"closing parenthesis missing", "box(\"m\", 0 0 0, 1 1 1 sphere(\"m\", 0 0 0, 1) mass 5", 1, 1, 0},
      {"an undefined material", "box(\"x\", 0 0 0, 1 1 1) sphere(\"m\", 0 0 0, 1) mass 5", 1, 0, 1},
      {"two typos", "box(\"m\" 0 0 0, 1 1 1) capsule(\"m\", 0 0 0 1, 2) sphere(\"m\", 0 0 0, 1) mass 5", 1, 2,
       0},
      {"nothing wrong", "box(\"m\", 0 0 0, 1 1 1) sphere(\"m\", 0 0 0, 1) mass 5", 2, 0, 0},
  };
  for (const Case& c : cases) {
    reports.clear();
    // The shape typos come before the mass and before a second actor. Finding mass 5 and two
    // bodies afterwards shows that reading picked up again behind the damaged shape.
    const std::string script = material + "actor(\"a\", 0 0 0) { " + c.body + " }\nactor(\"b\", 0 0 0) { }";
    CPskRagdollLayout l(*m_main, script, "configs\\ragdoll_test.txt");
    ASSERT_EQ(l.GetBodies().size(), 2u) << c.name;
    EXPECT_EQ(Layout(l, 0).GetShapes().primitives.size(), c.shapes) << c.name;
    EXPECT_EQ(Layout(l, 0).GetBodyDesc().mass, 5.0f) << c.name;
    EXPECT_EQ(l.GetLosses().droppedShapes, c.dropped) << c.name;
    EXPECT_EQ(l.GetLosses().unknownMaterials, c.unknown) << c.name;
    // Losses are summed into a single report for the script: the case with two typos counts two
    // dropped shapes but still expects one report, and a clean script expects none.
    const size_t expected = c.dropped + c.unknown > 0 ? 1 : 0;
    ASSERT_EQ(reports.size(), expected) << c.name;
    if (expected) {
      EXPECT_EQ(reports[0].severity, CPskRagdollLayout::kPskScriptLossSeverity);
      EXPECT_NE(reports[0].severity, 0u);  // not fatal
      EXPECT_EQ(reports[0].path, "configs\\ragdoll_test.txt");
    }
  }
  // The file system object is shared by the whole process, so the callback is taken out again
  // before other tests run.
  files.SetErrorCallback(nullptr, nullptr);
}

}  // namespace
