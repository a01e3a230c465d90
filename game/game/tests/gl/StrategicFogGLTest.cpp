// The strategic fog on the GL face: the mask's alpha under one reveal circle of full alpha, against the
// regrowth and reveal formula update by update, and the fog growing back without circles.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/display/CDspTexture.h"
#include "engine/display/CDspTextures.h"
#include "engine/display/dx9/CDspTexturesDX9.h"
#include "engine/display/tests/gl/DisplayGLHarness.h"
#include "game/game/tactical/CStrategicFogOfWar.h"
#include "tools/imagebuild/CImageBuild.h"

using Game::BK::CRevealCircle;
using Game::BK::CStrategicFogOfWar;

namespace {

constexpr int kSize = CStrategicFogOfWar::kSize;
constexpr int kSearchSlot = 15;

class StrategicFogGLTest : public ::testing::Test {
 protected:
  // The circle picture the fog finds by name: full alpha everywhere unless a test's fixture says otherwise.
  virtual const char* CirclePicture() const { return "size 16 16\nfill 255 255 255 255\n"; }
  void SetUp() override {
    EF_REQUIRE_GL_FACE();
    // A circle picture of full alpha everywhere, found by name in a folder of this test's own.
    char folder[] = "/tmp/fog_gl_test_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    m_folder = folder;
    ImageBuild::Image circle;
    std::string error;
    ASSERT_TRUE(ImageBuild::Parse(CirclePicture(), &circle, &error)) << error;
    const std::vector<uint8_t> tga = ImageBuild::WriteTga(circle);
    std::ofstream(m_folder + "/fow_circle.tga", std::ios::binary)
        .write(reinterpret_cast<const char*>(tga.data()), std::streamsize(tga.size()));
    m_display = StartDisplayOnGLFace(64, 64);
    ASSERT_NE(m_display, nullptr);
    CDspTextures::Get()->SetSearchDirectory(m_folder.c_str(), kSearchSlot);
    ASSERT_TRUE(m_display->BeginFrame());
  }
  void TearDown() override {
    if (m_display) {
      m_display->EndFrame();
      if (CDspTextures::Get()) CDspTextures::Get()->SetSearchDirectory("", kSearchSlot);
    }
    StopDisplayOnGLFace();
    if (!m_folder.empty()) std::filesystem::remove_all(m_folder);
  }
  // The mask's alpha, row by row from the top (map y = 0).
  std::vector<uint8_t> ReadAlpha(CDspTexture* texture) {
    auto* textures = static_cast<CDspTexturesDX9*>(CDspTextures::Get());
    IDirect3DSurface9* surface = textures->GetSurface(texture->GetHandle(), 0);
    D3DSURFACE_DESC desc{};
    const std::vector<uint8_t> bytes = ReadSurfaceBytes(m_display->GetDevice(), surface, desc, 4);
    if (surface) surface->Release();
    std::vector<uint8_t> out;
    if (desc.Format != D3DFMT_A8R8G8B8) return out;
    for (size_t i = 3; i < bytes.size(); i += 4) out.push_back(bytes[i]);
    return out;
  }
  // The alpha as a grey picture in test-output/.
  static void Save(const std::vector<uint8_t>& alpha, const char* name) {
    ImageBuild::Image image;
    image.width = image.height = kSize;
    image.rgba.resize(size_t(kSize) * kSize * 4);
    for (size_t i = 0; i < alpha.size(); ++i) {
      std::fill_n(&image.rgba[i * 4], 3, alpha[i]);
      image.rgba[i * 4 + 3] = 255;
    }
    const std::vector<uint8_t> png = ImageBuild::WritePng(image);
    std::ofstream(TestPicturePath(nullptr, name), std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
  }
  static uint8_t At(const std::vector<uint8_t>& alpha, int x, int y) { return alpha[size_t(y) * kSize + x]; }

  CDspMainDX9* m_display = nullptr;
  std::string m_folder;
};

// One circle at (256, 256) of radius 64 on a map of 1024: every update adds 1/60 (up to 1), then takes
// (0.25 x 1)² inside the circle's square; outside it the fog stays full.
TEST_F(StrategicFogGLTest, ARevealCircleClearsItsSquareByTheFormulaAndTheFogGrowsBack) {
  CStrategicFogOfWar fog;
  ASSERT_NE(fog.GetMask(), nullptr);
  const std::vector<CRevealCircle> circle = {{256.0f, 256.0f, 64.0f}};
  fog.Update(circle, 1024.0f);
  std::vector<uint8_t> alpha = ReadAlpha(fog.GetMask());
  ASSERT_EQ(alpha.size(), size_t(kSize) * kSize);
  Save(alpha, "AfterTheFirstUpdate");
  const int first = int(std::lround((1.0f - 0.0625f) * 255.0f));  // 239
  for (const auto& [x, y] : {std::pair{256, 256}, {200, 200}, {318, 300}, {195, 316}})
    EXPECT_NEAR(At(alpha, x, y), first, 1) << x << "," << y;
  for (const auto& [x, y] :
       {std::pair{0, 0}, {1023, 0}, {0, 1023}, {1023, 1023}, {256, 330}, {330, 256}, {600, 256}})
    EXPECT_EQ(At(alpha, x, y), 255) << "outside the square " << x << "," << y;

  // Update by update the middle follows a = max(0, min(1, a + 1/60) - 1/16) in steps of the 8-bit target:
  // the regrowth 255 / 60 lands as 4 or 5 steps, the reveal 255 / 16 as 15 or 16.
  int low = At(alpha, 256, 256), high = low, cleared = 0;
  for (int update = 2; update <= 23; ++update) {
    fog.Update(circle, 1024.0f);
    low = std::max(0, std::min(255, low + 4) - 16);
    high = std::max(0, std::min(255, high + 5) - 15);
    alpha = ReadAlpha(fog.GetMask());
    const int now = At(alpha, 256, 256);
    EXPECT_GE(now, low) << update;
    EXPECT_LE(now, high) << update;
    if (cleared == 0 && now == 0) cleared = update;
  }
  EXPECT_GT(cleared, 0) << "clear within 23 updates";
  EXPECT_EQ(At(alpha, 1023, 1023), 255);
  Save(alpha, "Cleared");

  // Without circles the fog rises by 255 / 60 per update, 4 or 5 steps of the target at a time, and is
  // full within 64.
  int previous = At(alpha, 256, 256), full = 0;
  for (int update = 1; update <= 64; ++update) {
    fog.Update({}, 1024.0f);
    alpha = ReadAlpha(fog.GetMask());
    const int now = At(alpha, 256, 256);
    if (now < 255) {
      EXPECT_GE(now - previous, 4) << update;
      EXPECT_LE(now - previous, 5) << update;
    }
    if (full == 0 && now == 255) full = update;
    previous = now;
  }
  EXPECT_GT(full, 0) << "full again within 64 updates";
}

// The sample's soft circle, whose alpha falls to 0 at the rim: each pixel under it settles by its own
// update step.
class StrategicFogSoftCircleGLTest : public StrategicFogGLTest {
 protected:
  const char* CirclePicture() const override {
    return "size 128 128\nfill 255 255 255 0\ndisc 64 64 40 63 255 255 255 255\n";
  }
};

// Two overlapping soft circles: after 255 updates the mask is what one more makes of it, and the updates
// after the 256th leave it so; a circle moved changes it again, and the fog grows back whole where they were.
TEST_F(StrategicFogSoftCircleGLTest, TheMaskSettlesWithinTheUpdatesItIsLeftAloneAfter) {
  CStrategicFogOfWar fog;
  ASSERT_NE(fog.GetMask(), nullptr);
  const std::vector<CRevealCircle> circles = {{300.0f, 300.0f, 120.0f}, {380.0f, 340.0f, 90.0f}};
  for (int update = 1; update < CStrategicFogOfWar::kSettlingUpdates; ++update) fog.Update(circles, 1024.0f);
  const std::vector<uint8_t> before = ReadAlpha(fog.GetMask());
  ASSERT_EQ(before.size(), size_t(kSize) * kSize);
  fog.Update(circles, 1024.0f);
  const std::vector<uint8_t> settled = ReadAlpha(fog.GetMask());
  EXPECT_TRUE(before == settled) << "the last update drawn changed the mask";
  Save(settled, "Settled");
  // Where the circles' alpha is full the fog is gone, where both are faint it holds back partly, and the
  // map beyond them is fogged.
  EXPECT_EQ(At(settled, 300, 300), 0);
  EXPECT_EQ(At(settled, 0, 0), 255);
  EXPECT_EQ(At(settled, 1023, 1023), 255);
  size_t partial = 0;
  for (uint8_t a : settled) partial += a > 0 && a < 255;
  EXPECT_GT(partial, 1000u) << "the soft rims hold the fog back partly";
  for (int update = 0; update < 20; ++update) fog.Update(circles, 1024.0f);
  EXPECT_TRUE(ReadAlpha(fog.GetMask()) == settled);

  const std::vector<CRevealCircle> moved = {{700.0f, 700.0f, 90.0f}};
  fog.Update(moved, 1024.0f);
  EXPECT_LT(At(ReadAlpha(fog.GetMask()), 700, 700), 255) << "the moved circle reveals where it went";
  // Where the two were, the fog is whole again within 64 updates, to the last texel of their squares' edges.
  for (int update = 1; update < CStrategicFogOfWar::kRegrowthUpdates; ++update) fog.Update(moved, 1024.0f);
  const std::vector<uint8_t> regrown = ReadAlpha(fog.GetMask());
  int thin = 0;
  for (int y = 120; y < 480; ++y)
    for (int x = 120; x < 520; ++x) thin += At(regrown, x, y) != 255;
  EXPECT_EQ(thin, 0);
  Save(regrown, "Regrown");
}

}  // namespace
