// The sample soldiers on the GL face. A talking head drawn by the portrait renderer: the render target is
// cleared to (80, 80, 80, 0) where the head does not cover it, the head's top edge lands on the row the
// camera projects it to, and a female's head, 0.89 lower under a camera 0.89 lower, gives the same
// silhouette. A dressed figure through the render list: the cap's top and the vest's side where the
// camera projects them, the background beside the figure.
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
#include "engine/display/CDspView.h"
#include "engine/display/tests/gl/DisplayGLHarness.h"
#include "engine/scene/CAniAnimation.h"
#include "engine/scene/CScnList.h"
#include "engine/scene/CScnResource.h"
#include "game/client/interface/elements/CPortraitRenderer.h"
#include "game/game/tactical/CCharacterResources.h"
#include "game/game/tactical/CPlayerDisplay.h"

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
      for (int y = 0; y < kSize; ++y)
        std::memcpy(&pixels[size_t(y) * kSize], lock.bits + size_t(y) * lock.pitch, kSize * 4);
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
  return {(1.0f + (local.x / local.z) / k) * 0.5f * float(kSize),
          (1.0f - (local.y / local.z) / k) * 0.5f * float(kSize)};
}

class SoldierAssetsGL : public ::testing::Test {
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
  // One frame of the figure through the render list, from an eye before it (its face looks to -z); the
  // back buffer's pixels, and the view-projection the pixel checks use.
  std::vector<uint32_t> DrawFigure(Game::BK::CPlayerDisplay& figure, const CMatVector3& eye,
                                   const CMatVector3& at) {
    std::vector<uint32_t> pixels;
    EXPECT_TRUE(display->BeginFrame());
    CDspView* view = display->CreateScreenView(0, 1);
    if (!view) return pixels;
    CMatMatrix43 camera;
    camera.SetLookAt(at, eye, {0, 1, 0});
    view->SetNearFar(1.0f, 200.0f);
    view->SetCamera(camera, 0.9f);
    view->SetFog(1000, 1000, 0, 0, 0xFF000000, 0);
    viewProjection = view->GetParameters().viewProjection;
    CDspContext context;
    const float white[3] = {1, 1, 1};
    context.SetColor(white, 0);
    context.SetColor(white, 1);
    if (view->Begin(1, true, true)) {
      view->Clear(3, 0xFF000000 | kFigureBackground);
      CScnList list(64);
      list.SetContext(context);
      list.BeginFrame(*view, 0, 0);
      // The record the scene gives a node: where it stands (the origin) and how it is lit.
      CScnObjectRecord record{};
      record.context = context;
      record.distance = 32.0f;
      record.flags = 0;
      record.node = &figure;
      figure.AddToRenderList(list, &context, &record);
      list.EndCollect();
      for (int pass = 1; pass <= 7; ++pass) {
        if (pass > 1) view->SetPass(pass, true);
        list.RenderPass(*view);
      }
      pixels = FinishTestPicture(display, view, kSize, kSize);
    }
    view->Release();
    display->EndFrame();
    return pixels;
  }
  // Where a world point lands, as (column, row) from the top left.
  std::pair<float, float> Onscreen(const CMatVector3& p) const {
    const float(&m)[4][4] = viewProjection.m;
    float c[4];
    for (int i = 0; i < 4; ++i) c[i] = p.x * m[0][i] + p.y * m[1][i] + p.z * m[2][i] + m[3][i];
    return {(c[0] / c[3] + 1) * 0.5f * kSize, (1 - c[1] / c[3]) * 0.5f * kSize};
  }
  uint32_t ColourAt(const std::vector<uint32_t>& pixels, const CMatVector3& p) const {
    const auto [x, y] = Onscreen(p);
    return pixels[size_t(y) * kSize + size_t(x)] & 0xFFFFFF;
  }

  static constexpr uint32_t kFigureBackground = 0x202020;
  CMatMatrix44 viewProjection;
  CDspMainDX9* display = nullptr;
  std::unique_ptr<CFsPak> pak;
  std::unique_ptr<Game::BK::CCharacterResources> resources;
};

TEST_F(SoldierAssetsGL, SampleHeadAtPresetZero) {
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

TEST_F(SoldierAssetsGL, DressedFigureShowsTheVestAndTheCap) {
  // The sample's male figure in its bind pose, with the head, the cap (501) and the vest (502).
  Game::BK::CPlayerLook look;
  look.items[0] = 501;
  look.items[1] = 0;
  look.items[4] = 502;
  Game::BK::CPlayerDisplay figure(resources.get(), look);
  ASSERT_EQ(figure.GetParts(0).size(), 1u);
  ASSERT_EQ(figure.GetParts(4).size(), 1u);
  const std::vector<uint32_t> p = DrawFigure(figure, {0, 12, -32}, {0, 12, 0});
  ASSERT_FALSE(p.empty());
  // The vest and the cap wear their parts' own material, whose textures the sample lacks: one colour
  // for both, not the background's.
  const uint32_t vest = ColourAt(p, {0.9f, 13.0f, -1.15f});
  EXPECT_NE(vest, kFigureBackground);
  EXPECT_TRUE(PixelNear(p, kSize, int(Onscreen({0.3f, 17.65f, -0.75f}).first),
                        int(Onscreen({0.3f, 17.65f, -0.75f}).second), vest, 3));
  // The cap's top edge and the vest's side edge where the camera projects them (the bare body has no
  // part and draws nothing); beside the figure, the background.
  const auto [capColumn, capTop] = Onscreen({0.3f, 17.9f, -0.75f});
  int top = -1;
  for (int y = 0; y < kSize && top < 0; ++y)
    if ((p[size_t(y) * kSize + size_t(capColumn)] & 0xFFFFFF) != kFigureBackground) top = y;
  EXPECT_NEAR(float(top), capTop, 1.5f);
  const auto [vestSide, chestRow] = Onscreen({1.85f, 13.0f, -1.15f});
  int side = -1;
  for (int x = kSize - 1; x >= 0 && side < 0; --x)
    if ((p[size_t(chestRow) * kSize + size_t(x)] & 0xFFFFFF) != kFigureBackground) side = x;
  EXPECT_NEAR(float(side), vestSide, 1.5f);
  EXPECT_EQ(ColourAt(p, {6.0f, 12.0f, 0.0f}), kFigureBackground);
}

}  // namespace
