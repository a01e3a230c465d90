/*
 * Takes four sample ragdolls through the whole load path and lets one of them fall until it
 * sleeps. The scripts are copied into a scratch folder, the text bindings are turned into binary
 * files beside them, and both are then read back through the runtime classes. The bone parents met
 * on the way build the skeleton, and the first ragdoll drives a blend that is simulated step by
 * step. The folder must be filled before the second loop reads it, and the pose, layout and maps
 * must exist before the blend is initialised.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "code_shared/fs/CFsFileInput.h"
#include "code_shared/fs/CFsFileSystem.h"
#include "engine/physics/CPskRagdoll.h"
#include "engine/physics/CPskRagdollBoneMap.h"
#include "engine/physics/CPskRagdollLayout.h"
#include "engine/physics/tests/PskTestScene.h"
#include "engine/scene/CAniSkeleton.h"
#include "engine/scene/CAniSkeletonPose.h"
#include "tools/ragdollbinding/CFmtRagdollBindingWriter.h"

namespace {

// Without EF_SOURCE_DIR the path starts at the working directory. A file that cannot be opened
// gives an empty string rather than an error.
std::string PskSampleText(const std::string& name) {
  const char* root = std::getenv("EF_SOURCE_DIR");
  std::ifstream in(std::string(root ? root : ".") + "/sample/configs/" + name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The four sample ragdoll kinds, laid out as the game finds them: script and binding file side by side.
TEST_F(PskTest, SampleRagdollsLoadAndOneComesToRest) {
  const std::string folder = "ragdoll_fixture/configs/";
  std::filesystem::create_directories(folder);
  std::vector<int32_t> parents;
  for (const char* kind : {"ragdoll01", "ragdollalive01", "ragdollalive02", "ragdollalive03"}) {
    std::ofstream(folder + kind + ".txt", std::ios::binary) << PskSampleText(std::string(kind) + ".txt");
    CFmtRagdollBinding binding;
    std::string error;
    ASSERT_TRUE(
        CFmtRagdollBindingWriter::Parse(PskSampleText(std::string(kind) + ".bom.txt"), binding, error))
        << kind << ": " << error;
    const std::vector<uint8_t> bytes = CFmtRagdollBindingWriter::Write(binding, false);
    std::ofstream(folder + kind + ".bom", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // Only the last kind's parents survive the loop, so the skeleton comes from ragdollalive03.
    // The bone count check further down therefore holds the four kinds to the same number of
    // bones.
    parents.clear();
    for (const CFmtBomBone& bone : binding.bones) parents.push_back(bone.parent);
  }

  CAniSkeleton skeleton(parents);
  CAniSkeletonPose pose(skeleton);
  m_main->CreateStaticActor(0, 0, 1, 0, m_main->CreateMaterial("ground"));
  std::unique_ptr<CPskRagdollLayout> fallen;
  std::unique_ptr<CPskRagdollBoneMap> fallenMap;
  std::unique_ptr<CPskRagdollAniSkeletonLayout> fallenBinding;
  for (const char* kind : {"ragdoll01", "ragdollalive01", "ragdollalive02", "ragdollalive03"}) {
    SCOPED_TRACE(kind);
    auto layout = std::make_unique<CPskRagdollLayout>(
        *m_main, ReadFileToString("ragdoll_fixture\\configs\\" + std::string(kind) + ".txt"));
    ASSERT_EQ(layout->GetBodies().size(), 6u);
    ASSERT_EQ(layout->GetJoints().size(), 5u);
    for (const char* body : {"torso", "head", "upLeg_Lf", "upLeg_Rt", "lowLeg_Lf", "lowLeg_Rt"})
      EXPECT_GE(layout->FindBodyIndex(body), 0) << body;
    CFsFileInput in("ragdoll_fixture\\configs\\" + std::string(kind) + ".bom", 1);
    ASSERT_TRUE(in.IsOpen());
    // Both objects read from the same stream, so the order matters: the bone map comes first and
    // the binding goes on from where it stopped.
    auto map = std::make_unique<CPskRagdollBoneMap>(in);
    auto binding = std::make_unique<CPskRagdollAniSkeletonLayout>(in);
    ASSERT_TRUE(map->IsValid() && binding->IsValid());
    EXPECT_EQ(map->m_bones.size(), skeleton.GetBoneCount());
    EXPECT_EQ(map->m_bodies.size(), 6u);
    EXPECT_EQ(binding->m_entryCount, 11u);
    // Keeps the first kind, ragdoll01, for the fall; the other layouts are only checked and then
    // freed with the loop body.
    if (!fallen) {
      fallen = std::move(layout);
      fallenMap = std::move(map);
      fallenBinding = std::move(binding);
    }
  }

  // Declared after the pose, layout and maps passed to Init, so it is destroyed before them.
  CPskRagdollBlend blend;
  const CMatMatrix43 root(CMatMatrix33::FromAxisRotation(0, 0.3f), CMatVector3(0, 15, 0));
  ASSERT_TRUE(blend.Init(&pose, *fallen, *fallenBinding, *fallenMap, root, 0.25f, true));
  EXPECT_EQ(blend.m_ragdoll->GetJoints().size(), 5u);
  int steps = 0;
  // 1800 steps of 1/60 s allow 30 seconds. If the six bodies never sleep, steps ends at 1800 and
  // the upper check below fails.
  for (; steps < 1800 && !blend.m_ragdoll->AreBodiesSleeping(6); ++steps) {
    m_main->Simulate(1.0f / 60.0f);
    blend.Update(root, 1.0f / 60.0f, true, true);
  }
  EXPECT_GT(steps, 60);  // it fell first
  EXPECT_LT(steps, 1800);
  for (CPskActor* body : blend.m_ragdoll->GetBodies()) {
    EXPECT_GT(body->m_pose.translation.y, 0.0f);  // on the plane, not through it
    EXPECT_LT(body->m_pose.translation.y, 3.0f);
  }
  EXPECT_EQ(blend.m_blendFactor, 1.0f);
  std::filesystem::remove_all("ragdoll_fixture");
}

}  // namespace
