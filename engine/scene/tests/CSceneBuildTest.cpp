// scenebuild's descriptions: the sample crate builds to a resource whose variants, shadow mesh and
// collision shape load; the sample figure to a skinned resource with its skeleton, joint lists, skin
// weights and shadow skinning, and its clips to ".caf" files that play on it; descriptions that cannot be
// built say why.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/display/CDspGeometryMesh.h"
#include "engine/display/CDspMeshFile.h"
#include "engine/display/CDspShadowEdgeList.h"
#include "engine/display/CDspStandardMaterials.h"
#include "engine/display/CDspStaticMesh.h"
#include "engine/display/tests/DisplayFixture.h"
#include "engine/scene/CAniAnimation.h"
#include "engine/scene/CAniPlayback.h"
#include "engine/scene/CAniSkeleton.h"
#include "engine/scene/CScnAnimatedMeshNode.h"
#include "engine/scene/CScnResource.h"
#include "engine/scene/CScnSkinning.h"
#include "tools/scenewriter/CSceneBuild.h"

namespace {

// Reads the whole file as bytes. A missing variable can only be an EXPECT here, because ASSERT
// returns without a value and so does not compile in a function that returns a string. A file that
// cannot be opened comes back as an empty string, which the parsers then refuse with "nothing to
// build" or "no clip line".
std::string SceneBuildSample(const std::string& relative) {
  const char* root = std::getenv("EF_SOURCE_DIR");
  EXPECT_NE(root, nullptr);
  std::ifstream in(std::string(root ? root : ".") + "/sample/" + relative, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The stream is a temporary, so the file is flushed and closed when the statement ends and a
// caller can load it at once. An existing file is replaced, which lets the clip loop below use one
// name for both clips.
void SceneBuildWrite(const char* path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// The sample tests read the sources under EF_SOURCE_DIR, which CTest sets; run on its own, the program skips
// them.
class SceneBuildTest : public DisplayTest {
 protected:
  // GTEST_SKIP returns from SetUp, so no display is made and the test body does not run. The
  // variable has to be checked before the base SetUp for that reason.
  void SetUp() override {
    if (!std::getenv("EF_SOURCE_DIR")) GTEST_SKIP() << "EF_SOURCE_DIR is not set: no sample sources";
    DisplayTest::SetUp();
    // A fatal failure in SetUp also keeps the body from running, so the tests can count on a
    // display when they load resources.
    ASSERT_TRUE(MakeDisplay());
  }
};

// Builds the crate once, writes it to the working directory and loads that one file at qualities
// 0, 2 and 3. The drawn mesh differs between 0 and 3, while the shadow counts must stay the same.
TEST_F(SceneBuildTest, SampleCrateLoadsByQuality) {
  const char* root = std::getenv("EF_SOURCE_DIR");
  ASSERT_NE(root, nullptr);
  std::ifstream in(std::string(root) + "/sample/meshes/crate.txt", std::ios::binary);
  // The extra parentheses around the first iterator are needed: without them the line would
  // declare a function named text instead of a string.
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  SceneBuildDescription d;
  std::string error;
  ASSERT_TRUE(ParseSceneDescription(text, d, error)) << error;
  EXPECT_TRUE(SceneBuildWarnings(d).empty());
  const std::vector<uint8_t> bytes = BuildSceneResource(d);
  std::ofstream("scene_build_crate.crf", std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));

  // The low variant, which the default quality loads, casts the same closed shadow.
  CScnResource low("scene_build_crate.crf", 0);
  // ASSERT is used for pointers that the following lines dereference, so that a missing part ends
  // the test instead of crashing the program.
  ASSERT_NE(low.GetMeshFile(), nullptr);
  EXPECT_EQ(low.GetMeshFile()->GetSubMeshCount(), 1u);
  ASSERT_NE(low.GetMeshFile()->GetShadowMesh(), nullptr);
  ASSERT_NE(low.GetMeshFile()->GetShadowEdges(), nullptr);
  // 12 triangles have 36 sides. In a closed mesh two triangles share each edge, which gives 36 / 2
  // = 18; a hole would leave unshared sides and raise the count.
  EXPECT_EQ(low.GetMeshFile()->GetShadowEdges()->edges.GetCount(), 18u);
  ASSERT_NE(low.GetShadowMeshes(), nullptr);
  EXPECT_EQ(low.GetShadowMeshes()->GetTriangleCount(), 12u);
  CScnResource standard("scene_build_crate.crf", 2);
  ASSERT_NE(standard.GetMeshFile(), nullptr);
  EXPECT_NE(standard.GetMeshFile()->GetShadowMesh(), nullptr);
  // Two geometry meshes take the indices 0 and 1. The first geomesh of a description has no name
  // and the later ones have one, so the collision shape is found at index 1.
  EXPECT_EQ(low.GetGeometryCount(), 2);
  EXPECT_EQ(low.GetCollisionIndex(), 1);

  // At quality 3 the mesh file has two sub-meshes, where quality 0 gave one, which shows that the
  // quality picks the variant.
  CScnResource full("scene_build_crate.crf", 3);
  const CDspMeshFile* file = full.GetMeshFile();
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->GetVersion(), 6u);
  EXPECT_EQ(file->GetSubMeshCount(), 2u);
  EXPECT_EQ(file->GetBox().max.y, 1.0f);
  ASSERT_NE(file->GetShadowMesh(), nullptr);
  ASSERT_NE(file->GetShadowEdges(), nullptr);
  EXPECT_EQ(file->GetShadowEdges()->edges.GetCount(), 18u);  // a closed box of 12 triangles
  ASSERT_NE(file->GetShadowTriangles(), nullptr);
  EXPECT_EQ(file->GetShadowTriangles()->triangleCount, 12u);
  ASSERT_EQ(file->GetMaterialGroupCount(), 1u);
  EXPECT_STREQ(file->GetMaterialGroup(0).name, "m_crate_wood");
  ASSERT_NE(full.GetShadowMeshes(), nullptr);
  EXPECT_EQ(full.GetShadowMeshes()->GetTriangleCount(), 12u);
}

// Takes the figure from text to a loaded resource, then checks skeleton, joint lists, weights and
// shadow skin, and at last plays both clips on one node. Later steps use indices found earlier,
// such as the bone numbers 5, 6 and 7.
TEST_F(SceneBuildTest, SampleFigureIsSkinnedAndItsClipsPlay) {
  SceneBuildDescription d;
  std::string error;
  ASSERT_TRUE(ParseSceneDescription(SceneBuildSample("character/dummy_ref_mesh.txt"), d, error)) << error;
  SceneBuildWrite("scene_build_dummy.crf", BuildSceneResource(d));
  CScnResource figure("scene_build_dummy.crf", 0);
  const CAniSkeleton* skeleton = figure.GetSkeleton();
  ASSERT_NE(skeleton, nullptr);
  ASSERT_TRUE(skeleton->IsValid());
  // The number 21 is written out again in the track check and in the loop over the bones below; a
  // change to the sample's skeleton has to reach all three.
  EXPECT_EQ(skeleton->GetBoneCount(), 21u);
  EXPECT_EQ(skeleton->GetFlag(), 1);
  const int32_t leftToe = skeleton->FindBoneByName("Bone01_L_Toe0"),
                rightToe = skeleton->FindBoneByName("Bone01_R_Toe0");
  // The indices are signed and are checked before the casts to uint32_t below, where -1 would
  // become 4294967295.
  ASSERT_GE(leftToe, 0);
  ASSERT_GE(rightToe, 0);
  EXPECT_EQ(skeleton->GetBone(uint32_t(leftToe)).parent, skeleton->FindBoneByName("foot_Lf"));
  // The toes' subset: both legs up to the pelvis, each ancestor once.
  EXPECT_EQ(CAniSkeleton(*skeleton, {"Bone01_L_Toe0", "Bone01_R_Toe0"}).GetBoneCount(), 9u);
  // Bone 7 (the left forearm) stands at its bind place: its inverse bind moves it to the origin.
  EXPECT_EQ(skeleton->GetBindTransform(7).m[3][0], -2.5f);
  // The translation stands in row 3 of the matrix, with x in column 0 and y in column 1.
  EXPECT_EQ(skeleton->GetBindTransform(7).m[3][1], 8.2f);

  // Three sub-meshes, each with the joints it uses in the order first used.
  const CDspMeshFile* file = figure.GetMeshFile();
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(file->GetSubMeshCount(), 3u);
  EXPECT_EQ(file->GetSubMesh(1).drawingMaterial->GetTypeCode(), CDspSingleColorMaterial::kTypeCode);
  EXPECT_EQ(file->GetSubMesh(1).mesh->GetVertexCount(), 8u * 36u);  // eight boxes, a vertex per corner
  ASSERT_NE(figure.GetJointMap(), nullptr);
  ASSERT_EQ(figure.GetJointMap()->GetListCount(), 3u);
  // Joint lists run parallel to the sub-meshes: list 1 belongs to sub-mesh 1, whose weights are
  // read back below.
  const CScnJointMap::JointList& arms = figure.GetJointMap()->GetList(1);
  ASSERT_EQ(arms.GetCount(), 9u);  // both arms and the chest the clavicles blend into
  EXPECT_EQ(arms[0], 5);           // the left clavicle first
  // Weights come back from the stream: a vertex at the forearm's elbow end is 3/4 forearm, 1/4 upper arm.
  CBaseAlignedArray<CScnSkinVertex> skin;
  // Fills one record per vertex, 288 for this sub-mesh, so index 73 below is in range once the
  // call has succeeded.
  ASSERT_TRUE(file->GetSubMesh(1).mesh->ReadBackSkinning(skin));
  // Box 2 (the forearm) starts at triangle 24; the second corner of its first triangle is at the elbow.
  const CScnSkinVertex& elbow = skin[73];
  // A vertex stores a position in its sub-mesh's joint list, not a skeleton bone, so the number
  // goes through arms first. The vertex is 73 because triangle 24 starts at 24 * 3 = 72 and its
  // second corner is one further.
  EXPECT_EQ(arms[uint32_t(elbow.bones[0])], 7);
  EXPECT_EQ(arms[uint32_t(elbow.bones[1])], 6);
  EXPECT_NEAR(elbow.weights[0], 0.75f, 0.003f);
  EXPECT_NEAR(elbow.weights[1], 0.25f, 0.003f);
  // Single weights may be off by 0.003 after the trip through the stream, but the four together
  // must still give 1 almost exactly; otherwise a skinned vertex would be scaled.
  EXPECT_NEAR(elbow.weights[0] + elbow.weights[1] + elbow.weights[2] + elbow.weights[3], 1.0f, 1e-6f);

  // The shadow mesh names skeleton bones; the ray-test mesh has one skin record per position.
  CDspGeometryMesh* shadow = nullptr;
  CScnSkinInfo* shadowSkin = nullptr;
  ASSERT_TRUE(figure.GetShadowSkinData(&shadow, &shadowSkin));
  ASSERT_NE(shadow, nullptr);
  // Besides matching skin to positions, this is what makes a bone number readable by position
  // index on the next line.
  EXPECT_EQ(shadowSkin->GetVertices().GetCount(), shadow->GetPositions().GetCount());
  // The shadow mesh has eight positions to a box, so index 8 is the first corner of the second
  // box. The bone number is compared as it stands, without a joint list in between.
  EXPECT_EQ(shadowSkin->GetVertices()[8].bones[0], 2);  // box 1: the chest
  ASSERT_NE(figure.GetSkinInfo(), nullptr);
  ASSERT_NE(figure.GetGeometryMesh(0), nullptr);
  EXPECT_EQ(figure.GetSkinInfo()->GetVertices().GetCount(),
            figure.GetGeometryMesh(0)->GetPositions().GetCount());

  // The node is given a pointer to the figure. Locals are destroyed in reverse order, so the
  // figure, declared earlier, outlives it.
  CScnAnimatedMeshNode node(&figure, CMatMatrix43());
  EXPECT_TRUE(node.SkinsRayTests());
  // One palette per sub-mesh, and they have to be valid before any clip has been played.
  for (uint32_t i = 0; i < 3; ++i) EXPECT_TRUE(node.GetBonePalette(i).valid) << i;

  // The mode is both an expected value and the switch for the last check in the loop, which
  // applies to the clamped wave alone.
  struct ClipCase {
    const char* source;
    uint32_t mode;
    float length;
  } clips[] = {{"character/clips/dummy_walk_01.txt", CAniAnimation::kLooping, 1.0f},
               {"character/clips/dummy_wave_01.txt", CAniAnimation::kClamped, 2.0f}};
  // Both turns share the node and its pose, while the clip and the playback live for one turn. The
  // pose must therefore let go of the blend tree before the turn ends.
  for (const ClipCase& c : clips) {
    SceneBuildClip description;
    ASSERT_TRUE(ParseClipDescription(SceneBuildSample(c.source), description, error)) << error;
    SceneBuildWrite("scene_build_clip.caf", BuildClipFile(description));
    CAniAnimation clip("scene_build_clip.caf");
    ASSERT_GT(clip.GetTrackCount(), 21u) << c.source;
    EXPECT_EQ(clip.GetMode(), c.mode);
    EXPECT_EQ(clip.GetClipDuration(), c.length);
    // Played a while, the pose leaves the bind pose but keeps every bone in place at its joint.
    CAniPlayback playback;
    playback.Play(&clip, false, 0.0f);
    // Both clips are stopped at the same fraction of their length: 0.3 for the walk and 0.6 for
    // the wave.
    playback.Advance(0.3f * c.length);
    CAniSkeletonPose& pose = node.GetPose();
    // Setting the tree comes first and Evaluate second; the transforms read below are the result
    // of that evaluation.
    pose.SetBlendTree(playback.root);
    pose.Evaluate();
    bool moved = false;
    for (uint32_t b = 0; b < 21; ++b) {
      CMatMatrix43 m;
      pose.GetLocalTransform(m, b);
      const CMatMatrix44& bind = skeleton->GetBindTransform(b);
      // A negative parent marks a root. With no parent above it, its local translation can be
      // compared directly with the bind matrix; the other bones take part in the rotation check
      // alone.
      if (skeleton->GetBone(b).parent < 0) {
        EXPECT_NEAR(m.translation.y, bind.m[3][1], 1e-4f) << c.source << " bone " << b;
      }
      // This element is 1 without rotation and the cosine of the tilt of the y axis otherwise, so
      // 0.05 asks for about 18 degrees. A turn about y itself leaves it at 1 and does not count.
      // One such bone is enough.
      moved = moved || std::fabs(m.rotation.row[1].y - 1.0f) > 0.05f;
    }
    EXPECT_TRUE(moved) << c.source;
    const int32_t hand = skeleton->FindBoneByName("hand_Rt");
    ASSERT_GE(hand, 0);
    // Entries in m_boneTransforms lie one past the bone index, so bone 0 is at 1. The height is
    // copied out because the next Evaluate changes the pose.
    const float handY = pose.m_boneTransforms[size_t(hand) + 1].m[3][1];
    // Without a tree the evaluation gives the resting pose to compare with. It also detaches the
    // pose from playback.root before playback is destroyed at the end of the turn.
    pose.SetBlendTree(nullptr);
    pose.Evaluate();
    const float restY = pose.m_boneTransforms[size_t(hand) + 1].m[3][1];
    // The wave raises the right arm: at 0.3 of the clip the hand stands well above its bind height.
    if (c.mode == CAniAnimation::kClamped) EXPECT_GT(handY, restY + 1.0f) << c.source;
  }
}

// Compares whole messages, so wording and line number are both fixed here. Lines count from 1.
// Faults seen while reading a line name it; those that need a finished mesh or skeleton name that
// part instead, as with index 1 in a mesh whose one vertex has index 0.
TEST(SceneBuild, DescriptionsThatCannotBeBuilt) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"", "nothing to build"},
      {"submesh 1 1 1\n", "line 1: submesh outside a meshfile"},
      {"meshfile 2\nsubmesh 1 1 1\nv 0 0 0\nt 0 0 1\n", "submesh: triangle index 1 beyond its 1 vertices"},
      {"meshfile 9\n", "line 1: meshfile needs a quality of 0 to 7"},
      {"meshfile 1\n", "a meshfile without sub-meshes"},
      {"geomesh collisionShape\n", "line 1: the first geomesh has no name, the others one"},
      {"geomesh\nv 0 0 0\n", "geomesh: no triangles"},
      {"meshfile 1\nbox 1\n", "line 2: unknown word 'box'"},
      {"t 0 1 2\n", "line 1: triangle outside a mesh"},
      {"bone a - 0 0 0\n", "line 1: bone outside a skeleton"},
      {"skeleton\nskeleton\n", "line 2: a second skeleton"},
      {"skeleton soft\n", "line 1: skeleton takes nothing or 'rigid'"},
      {"skeleton\nbone a b 0 0 0\n", "line 2: bone 'a': its parent 'b' is not an earlier bone"},
      {"skeleton\nbone a - 0 0 0\nbone a a 0 0 0\n", "line 3: a second bone 'a'"},
      {"skeleton\nmeshfile 0\n", "a skeleton without bones"},
      {"meshfile 0\nsubmesh 1 1 1\nw a 1\n", "line 3: weights outside a vertex"},
      {"meshfile 0\nsubmesh 1 1 1\nv 0 0 0\nw a\n", "line 4: a bone's weight must be a number of 0 or more"},
      {"meshfile 0\nsubmesh 1 1 1\nv 0 0 0\nw a 0\n", "line 4: weights need a bone and a weight above 0"},
      {"meshfile 0\nsubmesh 1 1 1\nv 0 0 0\nw a 1 b 1 c 1 d 1 e 1\n",
       "line 4: more than four bones on a vertex"},
      {"meshfile 0\nsubmesh 1 1 1\nv 0 0 0\nw a 1\nw a 1\n", "line 5: a second weight line for one vertex"},
      {"meshfile 0\nsubmesh 1 1 1\nv 0 0 0\nw a 1\nt 0 0 0\n", "submesh: weights without a skeleton"},
      {"skeleton\nbone a - 0 0 0\nmeshfile 0\nsubmesh 1 1 1\nv 0 0 0\nt 0 0 0\n",
       "submesh: vertex 0 has no weights"},
      {"skeleton\nbone a - 0 0 0\nmeshfile 0\nsubmesh 1 1 1\nv 0 0 0\nw b 1\nt 0 0 0\n",
       "submesh: vertex 0 names an unknown bone 'b'"},
      {"skeleton\nbone a - 0 0 0\ngeomesh\nv 0 0 0\nt 0 0 0\n", "geomesh: vertex 0 has no weights"},
  };
  for (const Case& c : cases) {
    // A new description for each case, so nothing parsed from one text can affect the next.
    SceneBuildDescription d;
    std::string error;
    EXPECT_FALSE(ParseSceneDescription(c.text, d, error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
}

TEST(SceneBuild, OpenShadowMeshEdgesAreWarnedAbout) {
  // The two triangles share the edge 0-2. Of their 6 sides 2 fall on it, which leaves the 4 open
  // edges named in the warning.
  const std::string quad = "v 0 0 0\nv 1 0 0\nv 1 0 1\nv 0 0 1\nt 0 1 2\nt 0 2 3\n";
  // Four triangles have 12 sides on 6 edges, each used twice, so nothing is open.
  const std::string tetrahedron = "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\nt 0 2 1\nt 0 1 3\nt 0 3 2\nt 1 2 3\n";
  struct Case {
    std::string text;
    std::vector<std::string> warnings;
  } cases[] = {
      {"meshfile 1\nsubmesh 1 1 1\n" + quad + "shadow\n" + quad,
       {"meshfile 1: shadow mesh has 4 edges used by one triangle only"}},
      {"meshfile 2\nsubmesh 1 1 1\n" + quad + "shadow\n" + tetrahedron, {}},
      {"meshfile 2\nsubmesh 1 1 1\n" + quad, {}},  // no shadow mesh
  };
  // Open edges do not stop the parse; they come back as warnings afterwards. The last case has the
  // open quad as its drawn mesh and expects none, since the check looks at shadow meshes.
  for (const Case& c : cases) {
    SceneBuildDescription d;
    std::string error;
    ASSERT_TRUE(ParseSceneDescription(c.text, d, error)) << error;
    EXPECT_EQ(SceneBuildWarnings(d), c.warnings) << c.text;
  }
}

TEST(SceneBuild, ClipDescriptions) {
  SceneBuildClip clip;
  std::string error;
  ASSERT_TRUE(
      ParseClipDescription("clip 0.5 loop\ntrack arm rotation\na 0 0 0 1 90\ntangent 0 0 1 0\n"
                           "k 1 0 0 0 1\ntrack arm translation\nk 0 1 2 3\n",
                           clip, error))
      << error;
  // The clip is 0.5 long yet has a key at time 1, which is accepted: key times are fractions of
  // the clip and not seconds.
  EXPECT_EQ(clip.length, 0.5f);
  EXPECT_EQ(clip.mode, 1u);
  ASSERT_EQ(clip.tracks.size(), 2u);
  EXPECT_EQ(clip.tracks[0].channel, 1u);
  // Lines starting with 'a' and 'k' both add a key, while a tangent line belongs to the key before
  // it and adds none.
  ASSERT_EQ(clip.tracks[0].keys.size(), 2u);
  // Values are stored as x, y, z, w. The half angle is 45 degrees, so z is sin 45 and w is cos 45,
  // both 0.7071.
  EXPECT_NEAR(clip.tracks[0].keys[0].value[2], std::sqrt(0.5f), 1e-6f);  // 90 degrees about z
  EXPECT_NEAR(clip.tracks[0].keys[0].value[3], std::sqrt(0.5f), 1e-6f);
  EXPECT_EQ(clip.tracks[0].keys[0].tangent[2], 1.0f);
  // The first number after 'k' is the time, so "k 0 1 2 3" holds the values 1, 2, 3 and the second
  // of them is 2.
  EXPECT_EQ(clip.tracks[1].keys[0].value[1], 2.0f);
  // 16 bytes for the file, 16 per track and 36 per key: 16 + 32 + 108 = 156. A translation key
  // takes as much room as a rotation key although it has fewer values.
  EXPECT_EQ(BuildClipFile(clip).size(), 16u + 16u * 2 + 36u * 3);

  // The same text can be right or wrong by channel: "k 0 0 0 0" is a time and three values,
  // complete for a translation but one short for a rotation.
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"", "no clip line"},
      {"clip 0 loop\n", "line 1: clip needs a length above 0 and 'loop' or 'clamp'"},
      {"clip 1 bounce\n", "line 1: clip needs a length above 0 and 'loop' or 'clamp'"},
      {"track a rotation\n", "line 1: track before the clip line"},
      {"clip 1 loop\nclip 1 loop\n", "line 2: a second clip line"},
      {"clip 1 loop\ntrack a scale\n", "line 2: track needs a bone and 'translation' or 'rotation'"},
      {"clip 1 loop\nk 0 0 0 0\n", "line 2: key outside a track"},
      {"clip 1 loop\ntrack a translation\nk 2 0 0 0\n", "line 3: a key needs a time from 0 to 1"},
      {"clip 1 loop\ntrack a translation\nk 0.5 0 0 0\nk 0.4 0 0 0\n", "line 4: key times must not decrease"},
      {"clip 1 loop\ntrack a rotation\nk 0 0 0 0\n", "line 3: a key needs its values"},
      {"clip 1 loop\ntrack a translation\na 0 0 0 1 90\n",
       "line 3: an axis-angle key on a translation track"},
      {"clip 1 loop\ntrack a rotation\na 0 0 0 0 90\n",
       "line 3: an axis-angle key needs an axis of some length"},
      {"clip 1 loop\ntangent 0 0 0\n", "line 2: tangent outside a key"},
      {"clip 1 loop\ntrack a rotation\n", "track of 'a' has no keys"},
      {"clip 1 loop\nbone a\n", "line 2: unknown word 'bone'"},
  };
  // Clip and error are reused from the successful parse above, so the parser has to start afresh:
  // the empty text must report a missing clip line although the clip already holds two tracks.
  for (const Case& c : cases) {
    EXPECT_FALSE(ParseClipDescription(c.text, clip, error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
}

}  // namespace
