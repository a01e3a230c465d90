// A talking head of the sample content drawn by the portrait renderer on the GL face: the render target
// is cleared to (80, 80, 80, 0) where the head does not cover it, the head's top edge lands on the row
// the camera projects it to, and a female's head, 0.89 lower under a camera 0.89 lower, gives the same
// silhouette.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>

#include "code_shared/fs/CFsFileSystem.h"
#include "code_shared/fs/CFsPak.h"
#include "engine/display/CDspMeshFile.h"
#include "engine/display/CDspTexture.h"
#include "engine/display/CDspTextures.h"
#include "engine/display/tests/gl/DisplayGLHarness.h"
#include "engine/scene/CAniAnimation.h"
#include "engine/scene/CScnResource.h"
#include "game/client/interface/CPortraitRenderer.h"
#include "game/game/tactical/CCharacterResources.h"

// The GL drivers keep allocations until the process ends and unload before the leak check runs, so
// their blocks cannot be told apart: this program checks memory errors but not leaks.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace {

constexpr int kSize = 168;

std::string SampleBodies() {
  const char* root = std::getenv("EF_SOURCE_DIR");
  std::ifstream in(std::string(root ? root : ".") + "/sample/configs/playerbodies.txt", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The render target's pixels as 0xAARRGGBB, row by row from the top.
std::vector<uint32_t> ReadTarget(CDspTexture* target) {
  std::vector<uint32_t> pixels;
  CDspTextures* textures = CDspTextures::Get();
  int copy = -1;
  if (!textures->Create(0, kSize, kSize, 0x04, &copy, 0, 1)) return pixels;
  if (textures->Copy(target->GetHandle(), copy, 0, 0, 0)) {
    CDspTextureLock lock;
    if (textures->Lock(copy, &lock, true)) {
      pixels.resize(size_t(kSize) * kSize);
      for (int y = 0; y < kSize; ++y) std::memcpy(&pixels[size_t(y) * kSize], lock.bits + size_t(y) * lock.pitch, kSize * 4);
      textures->Unlock(copy);
    }
  }
  textures->Release(copy);
  return pixels;
}

// The first row from the top whose pixel in the column is covered (alpha above 0); -1 for none.
int TopEdge(const std::vector<uint32_t>& pixels, int column) {
  for (int y = 0; y < kSize; ++y)
    if ((pixels[size_t(y) * kSize + size_t(column)] >> 24) != 0) return y;
  return -1;
}

// Where a world point lands for the renderer's camera, as (column, row) from the top left. The views'
// projection takes a quarter of the angle it is given as the half angle of its height.
std::pair<float, float> Projected(const CCamTarget& camera, const CMatVector3& p, float angle) {
  CMatMatrix43 t;
  camera.GetCameraTransform(t);
  const CMatVector3 local = t.InverseTransformPoint(p);
  const float k = std::tan(angle / 4);
  return {(1.0f + (local.x / local.z) / k) * 0.5f * float(kSize), (1.0f - (local.y / local.z) / k) * 0.5f * float(kSize)};
}

class SoldierAssetsPortraitGL : public ::testing::Test {
 protected:
  void SetUp() override {
    EF_REQUIRE_GL_FACE();
    display = StartDisplayOnGLFace(kSize, kSize);
    ASSERT_NE(display, nullptr);
    pak = std::make_unique<CFsPak>(std::string(EF_SAMPLE_DATA_DIR) + "/data_win32.pak");
    ASSERT_TRUE(pak->HasSource()) << "the sample archive is built with the tests";
    ASSERT_TRUE(CFsFileSystem::Instance().MountPak(pak.get()));
    Game::BK::CCharacterResources::CLoaders loaders;
    loaders.text = [](const std::string&) { return SampleBodies(); };
    loaders.ragdoll = [](const std::string&, const std::string&) {
      return std::unique_ptr<Game::BK::CRagdollResource>();
    };
    resources = std::make_unique<Game::BK::CCharacterResources>("bin_win32\\", nullptr, nullptr, loaders);
  }
  void TearDown() override {
    resources.reset();
    if (pak) CFsFileSystem::Instance().UnmountPak(pak.get());
    if (display) StopDisplayOnGLFace();
  }
  std::vector<uint32_t> Draw(Client::Interface::CPortraitRenderer& r, const char* name) {
    EXPECT_TRUE(display->BeginFrame());
    r.Render(*resources, 0.0f);
    display->EndFrame();
    std::vector<uint32_t> pixels = ReadTarget(r.GetTexture());
    EXPECT_EQ(pixels.size(), size_t(kSize) * kSize);
    if (!pixels.empty()) SaveTestPNG(TestPicturePath(nullptr, name), kSize, kSize, pixels);
    return pixels;
  }
  CDspMainDX9* display = nullptr;
  std::unique_ptr<CFsPak> pak;
  std::unique_ptr<Game::BK::CCharacterResources> resources;
};

TEST_F(SoldierAssetsPortraitGL, SampleHeadAtPresetZero) {
  Client::Interface::CPortraitRenderer r(kSize, kSize);
  Client::Interface::CPortraitCharacter ansel;
  ansel.name = "Ansel Brook";
  ansel.portrait = 1;
  ansel.head = 0;
  r.SetCharacter(*resources, ansel, false);
  ASSERT_NE(r.GetHeadModel(), nullptr);
  const std::vector<uint32_t> male = Draw(r, "SampleHeadAtPresetZero");
  ASSERT_FALSE(male.empty());
  for (auto [x, y] : {std::pair{0, 0}, {kSize - 1, 0}, {0, kSize - 1}, {kSize - 1, kSize - 1}})
    EXPECT_EQ(male[size_t(y) * kSize + size_t(x)], 0x00505050u) << x << "," << y;
  EXPECT_GT(male[size_t(kSize / 2) * kSize + kSize / 2] >> 24, 0u);

  // The middle of the head's front top edge (y 17.5, z -0.6) carries the silhouette in its column.
  const auto [column, row] = Projected(r.GetCamera(), CMatVector3(0.0f, 17.5f, -0.6f), 0.8812171f);
  ASSERT_GT(column, 0.0f);
  ASSERT_LT(column, float(kSize));
  EXPECT_NEAR(float(TopEdge(male, int(column))), row, 1.5f) << column;

  // Her head is 0.89 lower and so is her camera: the same picture.
  Client::Interface::CPortraitCharacter corra = ansel;
  corra.name = "Corra Fenn";
  corra.gender = 1;
  corra.portrait = 2;
  r.SetCharacter(*resources, corra, false);
  const std::vector<uint32_t> female = Draw(r, "SampleHeadFemaleCamera");
  ASSERT_EQ(female.size(), male.size());
  int differing = 0;
  for (size_t i = 0; i < male.size(); ++i) differing += (male[i] >> 24 != 0) != (female[i] >> 24 != 0);
  EXPECT_LE(differing, kSize) << "covered pixels differ";
  const auto [column2, row2] = Projected(r.GetCamera(), CMatVector3(0.0f, 17.5f - 0.89f, -0.6f), 0.8812171f);
  EXPECT_NEAR(float(TopEdge(female, int(column2))), row2, 1.5f) << column2;
}

}  // namespace
