// Particles of the effects library drawn through the bridge on the GL face, checked against a CPU reference
// of the vertex programs: a billboard the card moves (its colour, its size and its texture's orientation),
// records the library carries in the world, an orbiter's particle and a cluster's emitters. Every particle
// is made so the reference is short: no motion but what the case tests, one-colour curves, no spin, no
// variation, added over black. The pictures go to test-output/ as opaque PNGs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "engine/scene/tests/gcx/gl/EftGLFixture.h"

// The GL drivers' own allocations outlive the program.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace eft_particles_gl {

using namespace eft_gl;

// The colour every particle has, and its alpha.
constexpr float kRed = 0.8f, kGreen = 0.4f, kBlue = 0.2f, kAlpha = 0.75f;

// The lines of an emitter-like record every case shares: the colour, a constant size, a constant alpha, no
// life fade and no near fade, and no variation of any kind.
std::string Look(const char* texture, float size) {
  const std::string s = std::to_string(size);
  return "material texture " + std::string(texture) +
         " blend 2 shape 0 spin 0 variation 0 0 0 0 frame 0 0 1 1\n"
         "curves color 0.8 0.4 0.2 0 color 0.8 0.4 0.2 1 size " +
         s + " 0 size " + s + " 1 alpha 0.75 0.75 0 0 fade 0 1 0 0 nonearfade 1\n";
}

// An emitter of count particles that stay where they are born; world says whether the library carries them.
std::string Emitter(const char* name, const char* texture, float size, int count, bool world,
                    const char* direction = "0 0 1 0", const char* volume = "0 0 0 0") {
  return "element " + std::string(name) + " ptem\nkind 11\ncommon flags 17\nemitter particles " +
         std::to_string(count) + " lifetime 2\n" + Look(texture, size) + "physics timing 0 " +
         (world ? "1" : "0") + " 0 1 direction " + direction + " volume " + volume +
         " spread 0 0 0 0 gravity 0 0 0 0 swirl 0 0 0 0 flags " + (world ? "8" : "2") + "\nlighting lit 0\n";
}

class EftParticlesGLTest : public EftGLTest {
 protected:
  void SetUp() override {
    EftGLTest::SetUp();
    if (HasFatalFailure() || IsSkipped()) return;
    std::ofstream("quadrants.tga", std::ios::binary) << Tga(16, 16, [](int x, int y) {
      static const uint32_t kQuadrants[2][2] = {{0xFFFF0000u, 0xFF00FF00u}, {0xFF0000FFu, 0xFFFFFFFFu}};
      return kQuadrants[y / 8][x / 8];
    });
  }
};

const uint32_t kLit = Rgb(kRed * kAlpha, kGreen* kAlpha, kBlue* kAlpha);

TEST_F(EftParticlesGLTest, ABillboardTheCardMovesHasItsColourSizeAndUprightTexture) {
  const float size = 1.5f, place = 1.6f;
  Play(Emitter("plain", "white.dds", size, 1, false), {-place, 0, -kDepth});
  Play(Emitter("picture", "quadrants.dds", size, 1, false), {place, 0, -kDepth});
  const std::vector<uint32_t> pixels = Draw(0.5f);
  ASSERT_EQ(pixels.size(), size_t(kWidth * kHeight));

  // The quad is size x size about the particle, in view space (the camera looks down -z: world x runs to
  // the picture's left).
  const Pixel centre = Project(Camera(), {-place, 0, -kDepth});
  const float halfWidth = std::fabs(Project(Camera(), {-place + size / 2, 0, -kDepth}).x - centre.x);
  const float halfHeight = std::fabs(Project(Camera(), {-place, size / 2, -kDepth}).y - centre.y);
  ASSERT_GT(halfWidth, 8.0f);
  const int cx = int(centre.x), cy = int(centre.y);
  EXPECT_TRUE(PixelNear(pixels, kWidth, cx, cy, kLit, 2));
  // Its edges where the reference projects them, within a pixel.
  for (float side : {-1.0f, 1.0f}) {
    EXPECT_TRUE(PixelNear(pixels, kWidth, int(centre.x + side * (halfWidth - 1.5f)), cy, kLit, 2)) << side;
    EXPECT_TRUE(PixelNear(pixels, kWidth, int(centre.x + side * (halfWidth + 1.5f)), cy, 0, 2)) << side;
    EXPECT_TRUE(PixelNear(pixels, kWidth, cx, int(centre.y + side * (halfHeight - 1.5f)), kLit, 2)) << side;
    EXPECT_TRUE(PixelNear(pixels, kWidth, cx, int(centre.y + side * (halfHeight + 1.5f)), 0, 2)) << side;
  }

  // The picture's quadrants as the file has them: red top left, green top right, blue bottom left.
  const Pixel at = Project(Camera(), {place, 0, -kDepth});
  const float qx = halfWidth / 2, qy = halfHeight / 2;
  const struct {
    float dx, dy;
    uint32_t colour;
  } kQuadrantColours[] = {{-qx, -qy, Rgb(kRed * kAlpha, 0, 0)},
                          {qx, -qy, Rgb(0, kGreen * kAlpha, 0)},
                          {-qx, qy, Rgb(0, 0, kBlue * kAlpha)},
                          {qx, qy, kLit}};
  for (const auto& q : kQuadrantColours)
    EXPECT_TRUE(PixelNear(pixels, kWidth, int(at.x + q.dx), int(at.y + q.dy), q.colour, 2))
        << q.dx << "," << q.dy;
  EXPECT_TRUE(PixelNear(pixels, kWidth, kWidth / 2, kHeight / 2, 0, 2));
  EXPECT_TRUE(PixelNear(pixels, kWidth, 2, 2, 0, 2));
}

TEST_F(EftParticlesGLTest, RecordsTheLibraryCarriesInTheWorldAppearAtTheirProjectedPixels) {
  // Born over a wide flat box and rising slowly: they spread over the picture.
  CScnEffectNode* node =
      Play(Emitter("puffs", "white.dds", 0.3f, 12, true, "0 1 0 0.2", "6 3 0 0"), {0, 0, -kDepth});
  ASSERT_NE(node, nullptr);
  const std::vector<uint32_t> pixels = Draw(0.7f);
  ASSERT_EQ(pixels.size(), size_t(kWidth * kHeight));
  const GcxRenderData& data = Data(node);
  ASSERT_NE(data.particles, nullptr);
  ASSERT_GT(data.particleCount, 1);
  const auto* records = static_cast<const float*>(data.particles);
  std::vector<Pixel> places;
  for (int i = 0; i < data.particleCount; ++i) {
    // Records hold world positions: the element stands where the node put it.
    places.push_back(Project(Camera(), {records[i * 4], records[i * 4 + 1], records[i * 4 + 2]}));
    const Pixel& p = places.back();
    if (p.x < 1 || p.y < 1 || p.x >= kWidth - 1 || p.y >= kHeight - 1) continue;
    // At least one particle's colour; more where they overlap.
    const uint32_t got = pixels[size_t(p.y) * kWidth + size_t(p.x)];
    EXPECT_GE(int((got >> 16) & 255), int(kLit >> 16) - 2) << "record " << i;
    EXPECT_GE(int((got >> 8) & 255), int((kLit >> 8) & 255) - 2) << "record " << i;
  }
  // Far from every record nothing is drawn.
  const float reach =
      std::fabs(Project(Camera(), {0.3f, 0, -kDepth}).x - Project(Camera(), {0, 0, -kDepth}).x);
  int empty = 0;
  for (int y = 4; y < kHeight; y += 8)
    for (int x = 4; x < kWidth; x += 8) {
      const bool near = std::any_of(places.begin(), places.end(), [&](const Pixel& p) {
        return std::fabs(p.x - float(x)) < reach + 2 && std::fabs(p.y - float(y)) < reach + 2;
      });
      if (near) continue;
      EXPECT_TRUE(PixelNear(pixels, kWidth, x, y, 0, 2));
      ++empty;
    }
  EXPECT_GT(empty, 100);
}

TEST_F(EftParticlesGLTest, AnOrbitersParticleAndAClustersEmittersStandWhereTheReferencePutsThem) {
  // The orbiter's only motion is a drift of (-3, 1.5, 0) per unit of its time.
  const std::string orbiter =
      "element ember orbt\nkind 1\ncommon flags 17\nemitter particles 1 lifetime 2\n" +
      Look("white.dds", 0.8f) +
      "orbit o0 0 0 0 1 o1 0 0 0 0 o2 0 0 0 0 o3 0 0 0 0 o4 0 0 0 0 o5 0 0 0 0 o6 -3 1.5 0 0 o7 0 0 0 0 "
      "o8 0 0 0 0 o9 0 0 0 0 flags 0\nlighting lit 0\n";
  // Two emitters in a wide box, one still particle each.
  const std::string cluster =
      "element burst ptec\nkind 1\ncommon flags 17\nemitter particles 1 lifetime 2\n" +
      Look("white.dds", 0.8f) +
      "physics timing 0 0 0 1 direction 0 0 1 0 volume 0 0 0 0 spread 0 0 0 0 gravity 0 0 0 0 swirl 0 0 0 0 "
      "flags 0\nlighting lit 0\ncluster count 2 flags 0 placement 0 extent 8 4 0\n";
  CScnEffectNode* orbiting = Play(orbiter, {0, 0, -kDepth});
  CScnEffectNode* bursting = Play(cluster, {0, 0, -kDepth});
  ASSERT_NE(orbiting, nullptr);
  ASSERT_NE(bursting, nullptr);
  const std::vector<uint32_t> pixels = Draw(0.5f);
  ASSERT_EQ(pixels.size(), size_t(kWidth * kHeight));

  // The orbiter: its time register's x is the orbit time the program scales the drift by.
  const GcxRenderData& orbit = Data(orbiting);
  const GcxConstantBinding& time = orbit.bindings[orbit.templateBindingCount + 2];
  ASSERT_NE(time.data, nullptr);
  const float t = std::clamp(time.data[0], 0.0f, 1.0f);
  EXPECT_GT(t, 0.1f);
  const Pixel ember = Project(Camera(), {-3.0f * t, 1.5f * t, -kDepth});
  EXPECT_TRUE(PixelNear(pixels, kWidth, int(ember.x), int(ember.y), kLit, 2));
  const Pixel start = Project(Camera(), {0, 0, -kDepth});
  const Pixel half = Project(Camera(), {-1.5f * t, 0.75f * t, -kDepth});

  // The cluster: each emitter's particle at the emitter's place in its array.
  const GcxRenderData& burst = Data(bursting);
  const GcxConstantBinding& emitters = burst.bindings[burst.bindingCount - 1];
  ASSERT_EQ(emitters.count, 2);
  ASSERT_NE(emitters.data, nullptr);
  std::vector<Pixel> places;
  for (int e = 0; e < 2; ++e) {
    const float* place = emitters.data + 4 * e;
    EXPECT_LE(std::fabs(place[0]), 4.0f);
    places.push_back(Project(Camera(), {place[0], place[1], place[2] - kDepth}));
  }
  for (const Pixel& p : places) {
    const uint32_t got = pixels[size_t(p.y) * kWidth + size_t(p.x)];
    EXPECT_GE(int((got >> 16) & 255), int(kLit >> 16) - 2) << p.x << "," << p.y;
  }
  // Where neither kind puts a particle (the orbiter's start and half way) nothing is drawn.
  const float reach = std::fabs(Project(Camera(), {0.4f, 0, -kDepth}).x - start.x) + 2;
  for (const Pixel& empty : {start, half}) {
    const bool covered = std::fabs(empty.x - ember.x) < 2 * reach ||
                         std::any_of(places.begin(), places.end(), [&](const Pixel& p) {
                           return std::fabs(p.x - empty.x) < reach && std::fabs(p.y - empty.y) < reach;
                         });
    if (!covered) EXPECT_TRUE(PixelNear(pixels, kWidth, int(empty.x), int(empty.y), 0, 2));
  }
}

}  // namespace eft_particles_gl
