// The soldiers' assets on the built sample archive: every clip and mesh the character resources name is
// there, the body-part list reads whole, and the figures stand with their eyes at 17 units.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "code_shared/fs/CFsFileSystem.h"
#include "code_shared/fs/CFsPak.h"
#include "engine/physics/nx/CPskMainNX.h"
#include "engine/scene/CAniAnimation.h"
#include "engine/scene/CAniSkeleton.h"
#include "engine/scene/CScnResource.h"
#include "game/game/tactical/CCharacterResources.h"
#include "game/game/tests/SoldierAssetsFixture.h"

namespace {

// Collects the paths the file system reports with severity 0. Other severities are dropped, so an
// empty list means only that nothing of severity 0 came up.
struct Report {
  std::vector<std::string> paths;
  // Static because the file system takes a plain function with a context pointer; the context must
  // be the Report and must outlive the registration.
  static void Record(void* context, uint32_t, uint32_t severity, const std::string& path) {
    if (severity == 0) static_cast<Report*>(context)->paths.push_back(path);
  }
};

TEST(SoldierAssetsSample, StartUpFindsEveryFileAndTheFiguresStand) {
  CFsPak pak(std::string(EF_SAMPLE_DATA_DIR) + "/data_win32.pak");
  ASSERT_TRUE(pak.HasSource()) << "the sample archive is built with the tests";
  CFsFileSystem& files = CFsFileSystem::Instance();
  ASSERT_TRUE(files.MountPak(&pak));
  Report report;
  files.SetErrorCallback(&report, &Report::Record);
  // Created outside the block below, so that the resources and their ragdolls are destroyed before
  // the physics is released.
  CPskMainNX* physics = new CPskMainNX(CMatVector3(0, -92, 0), "eng");
  {
    // The configuration texts come from their sources (their archive is enciphered).
    Game::BK::CCharacterResources::CLoaders loaders;
    // The requested path is ignored. The clip and resource loaders stay unset, so those files come
    // from the mounted archive.
    loaders.text = [](const std::string&) { return soldier_assets::SampleText("configs/playerbodies.txt"); };
    loaders.ragdoll = [&](const std::string& name, const std::string&) {
      return soldier_assets::SampleRagdoll(*physics, name);
    };
    Game::BK::CCharacterResources resources("bin_win32\\", nullptr, physics, loaders);
    // Compared with an empty vector rather than by size, so a failure prints the paths.
    EXPECT_EQ(report.paths, std::vector<std::string>());
    // The body list is skipped because its text was supplied by the loader above and not by the
    // archive.
    for (const std::string& path : resources.GetRequestedFiles())
      if (path.find("playerbodies") == std::string::npos) {
        EXPECT_TRUE(files.FileExists(path)) << path;
      }
    // Talk loops last their frame count over 30.
    const std::vector<CAniAnimation*>& talk = resources.GetPortraitClips(1, 7, 2);
    // The first loop has 15 frames and the last 300, so 15 / 30 gives 0.5 s and 300 / 30 gives 10
    // s.
    ASSERT_EQ(talk.size(), 10u);
    EXPECT_FLOAT_EQ(talk[0]->GetClipDuration(), 0.5f);
    EXPECT_FLOAT_EQ(talk[9]->GetClipDuration(), 10.0f);
    EXPECT_GT(talk[0]->GetTrackCount(), 0u);
    for (int type = 0; type < 3; ++type) {
      const CScnResource* body = resources.GetBodyMesh(type);
      ASSERT_NE(body, nullptr);
      ASSERT_NE(body->GetSkeleton(), nullptr) << type;
      ASSERT_NE(resources.GetShadowMesh(type), nullptr);
      for (const char* bone : {"Bone01_R_Finger1", "Bone01_L_Finger1", "Bone01_Head", "Bone01_Spine",
                               "Bone01_L_Toe0", "Bone01_R_Toe0"})
        EXPECT_GE(resources.FindBone(type, bone), 0) << type << " " << bone;
      // The ragdolls move the first seven bones.
      EXPECT_EQ(resources.FindBone(type, "pelvis"), 0);
      EXPECT_EQ(resources.FindBone(type, "calf_Rt"), 6);
      const int32_t head = resources.FindBone(type, "Bone01_Head");
      // Row 3 of the matrix is the translation, so m[3][1] is the head bone's height in the bind
      // pose, allowed to lie between 16.5 and 17.5.
      EXPECT_NEAR(body->GetSkeleton()->GetBindTransform(uint32_t(head)).m[3][1], 17.0f, 0.5f) << type;
    }
    for (int i = 1; i <= 4; ++i) {
      ASSERT_NE(resources.FindResource(i), nullptr) << i;
      EXPECT_NE(resources.FindResource(i)->GetSkeleton(), nullptr) << i;
    }
    EXPECT_NE(resources.FindPart(1, 0, 0), nullptr);
    EXPECT_NE(resources.FindPart(1, 0, 1), nullptr);
    EXPECT_NE(resources.FindPart(0, 501, 0), nullptr);
    EXPECT_NE(resources.FindPart(4, 502, 1), nullptr);
    EXPECT_NE(resources.GetDeathRagdoll(), nullptr);
  }
  physics->Release();
  // The callback is removed while report still exists, and the archive is unmounted before pak
  // goes out of scope.
  files.SetErrorCallback(nullptr, nullptr);
  files.UnmountPak(&pak);
}

}  // namespace
