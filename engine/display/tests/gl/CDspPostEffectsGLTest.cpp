// The colour grades drawn on the GL face over a picture of four coloured quadrants and read back at the
// quadrants' centres against the same formula worked out on the CPU. Each case saves its picture as PNG.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "engine/display/CDspPostRender.h"
#include "engine/display/CDspTextures.h"
#include "engine/display/CDspView.h"
#include "engine/display/dx9/CDspMainDX9.h"
#include "engine/display/dx9/CDspRenderStateDX9.h"
#include "engine/display/postfx/CDspPostEffectBlur.h"
#include "engine/display/postfx/CDspPostEffectColorMatrix.h"
#include "engine/display/postfx/CDspPostEffectGammaRamp.h"
#include "engine/display/postfx/CDspPostEffectGlow.h"
#include "engine/display/postfx/CDspPostEffectOverlay.h"
#include "engine/display/postfx/CDspPostEffectSlideShow.h"
#include "engine/display/tests/DdsWriter.h"
#include "engine/display/tests/ViewScene.h"
#include "engine/display/tests/gl/DisplayGLHarness.h"
#include "tools/pfxwriter/CFmtPostEffectWriter.h"

namespace postfx_gl {

using view_scene::Painter;
using view_scene::Vertex;

constexpr int kWidth = 160, kHeight = 90;
// Top left, top right, bottom left, bottom right.
constexpr float kQuadrants[4][3] = {{0.8f, 0.2f, 0.1f}, {0.1f, 0.6f, 0.9f}, {0.5f, 0.5f, 0.25f}, {1.0f, 0.4f, 0.0f}};
constexpr int kCentres[4][2] = {{40, 22}, {120, 22}, {40, 67}, {120, 67}};

// The one texture file the cases load (a ramp or a slide), named "ramp.dds".
std::string g_postFxRampFile;
bool PostFxGLRampExists(const std::string& path) {
  return path.size() >= 8 && path.compare(path.size() - 8, 8, "ramp.dds") == 0 && !g_postFxRampFile.empty();
}
bool PostFxGLRampRead(const std::string& path, std::vector<uint8_t>* bytes) {
  if (!PostFxGLRampExists(path)) return false;
  bytes->assign(g_postFxRampFile.begin(), g_postFxRampFile.end());
  return true;
}

class OneEffect : public CDspPostRender {
 public:
  void CollectPostEffects(std::vector<CDspPostEffect*>& list) override { list = {effect}; }
  CDspPostEffect* effect = nullptr;
};

template <typename Kind>
std::unique_ptr<Kind> PostFxGLKind(const std::string& text) {
  CFmtPfxSequence sequence;
  std::string error;
  EXPECT_TRUE(CFmtPostEffectWriter::Parse("sequence 2 1\n" + text, sequence, error)) << error;
  const std::vector<uint8_t> block = CFmtPostEffectWriter::WriteBlock(sequence.elements.at(0));
  CBaseMemoryStreamIn in(block.data(), uint32_t(block.size()), false, false);
  return std::make_unique<Kind>(in);
}

uint32_t PostFxGLPacked(const float rgb[3]) {
  uint32_t packed = 0;
  for (int i = 0; i < 3; ++i)
    packed = (packed << 8) | uint32_t(std::lround(std::clamp(rgb[i], 0.0f, 1.0f) * 255.0f));
  return packed;
}

class PostEffectsGLTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EF_REQUIRE_GL_FACE();
    display = StartDisplayOnGLFace(kWidth, kHeight);
    ASSERT_NE(display, nullptr);
    painter = std::make_unique<Painter>(display);
    ASSERT_TRUE(display->BeginFrame());
  }
  void TearDown() override {
    StopDisplayOnGLFace();
    CDspTextures::SetFileAccess(nullptr, nullptr);
  }

  // Draws the quadrants, runs effect as the view's chain and reads the picture back.
  std::vector<uint32_t> Run(CDspPostEffect* effect) {
    std::string pixels = "in vec2 uv;\nvoid main() {\n  vec3 q[4] = vec3[4](";
    for (int i = 0; i < 4; ++i)
      pixels += "vec3(" + std::to_string(kQuadrants[i][0]) + ", " + std::to_string(kQuadrants[i][1]) + ", " +
                std::to_string(kQuadrants[i][2]) + (i < 3 ? "), " : "));\n");
    pixels += "  oC0 = vec4(q[int(uv.x >= 0.5) + 2 * int(uv.y >= 0.5)], 1.0);\n}\n";
    const int vs = painter->Shader(false, view_scene::kPlainVertices);
    const int ps = painter->Shader(true, pixels.c_str());
    CDspView* screen = display->CreateScreenView(0, 1);
    OneEffect post;
    post.effect = effect;
    EXPECT_TRUE(screen->Begin(1, true, true));
    screen->Clear(3, 0xFF000000);
    // The states an effect of an earlier case left.
    CDspRenderStateDX9::Get()->SetBlendMode(0, 0, 0.0f);
    CDspRenderStateDX9::Get()->SetColorWriteMask(0xF);
    CDspRenderStateDX9::Get()->SetDepthMode(6);
    CDspRenderStateDX9::Get()->SetCullMode(0);
    Vertex quad[4];
    Painter::Rectangle(quad, -1, 1, 1, -1);
    painter->Quad(screen, quad, vs, ps);
    screen->End(&post, true);
    EXPECT_TRUE(screen->Begin(1, false, false));
    EXPECT_TRUE(SaveTestPicture(screen));
    std::vector<uint32_t> picture = ReadBackBufferPixels(display);
    screen->End(nullptr, true);
    screen->Release();
    return picture;
  }

  CDspMainDX9* display = nullptr;
  std::unique_ptr<Painter> painter;
};

TEST_F(PostEffectsGLTest, ColorMatrixMatchesItsFormula) {
  struct Case {
    const char* text;
    float weight;
  };
  const Case cases[] = {
      {"element comx\n desaturation 1 1 1 0\n", 1.0f},
      {"element comx\n desaturation 1 1 1 0\n", 0.5f},
      {"element comx\n contrast 1 1 1 0\n offset 0 0 -0.25 0\n", 1.0f},
      {"element comx\n desaturation 0.5 0 1 0\n contrast 0.5 0.5 0.5 0\n offset 0.1 0 0 0\n", 0.75f},
  };
  for (const Case& c : cases) {
    auto matrix = PostFxGLKind<CDspPostEffectColorMatrix>(c.text);
    matrix->SetWeight(c.weight);
    const std::vector<uint32_t> picture = Run(matrix.get());
    ASSERT_EQ(picture.size(), size_t(kWidth * kHeight));
    for (int q = 0; q < 4; ++q) {
      const float source[4] = {kQuadrants[q][0], kQuadrants[q][1], kQuadrants[q][2], 1.0f};
      float expected[4];
      matrix->Apply(source, expected);
      EXPECT_TRUE(PixelNear(picture, kWidth, kCentres[q][0], kCentres[q][1], PostFxGLPacked(expected), 2))
          << c.text << " weight " << c.weight << " quadrant " << q;
    }
  }
}

TEST_F(PostEffectsGLTest, GammaRampAtWeightZeroLeavesThePicture) {
  auto ramp = PostFxGLKind<CDspPostEffectGammaRamp>("element gara\n");
  ramp->SetWeight(0.0f);
  const std::vector<uint32_t> picture = Run(ramp.get());
  ASSERT_EQ(picture.size(), size_t(kWidth * kHeight));
  for (int q = 0; q < 4; ++q)
    EXPECT_TRUE(PixelNear(picture, kWidth, kCentres[q][0], kCentres[q][1], PostFxGLPacked(kQuadrants[q]), 2)) << q;
}

// Identity and inverted ramps at the default blend (1, 1, 1, 0.75): three quarters of the way to what
// the ramp's linear filtering gives at each channel's value.
TEST_F(PostEffectsGLTest, GammaRampMovesEachChannelTowardsItsRampValue) {
  CDspTextures::SetFileAccess(&PostFxGLRampExists, &PostFxGLRampRead);
  for (int inverted = 0; inverted < 2; ++inverted) {
    DdsWriter::Header h;
    h.width = 256;
    h.height = 1;
    std::vector<uint8_t> texels;
    for (int i = 0; i < 256; ++i) {
      const uint8_t v = uint8_t(inverted ? 255 - i : i);
      texels.insert(texels.end(), {v, v, v, 255});
    }
    g_postFxRampFile = DdsWriter::Build(h, texels);
    auto ramp = PostFxGLKind<CDspPostEffectGammaRamp>("element gara\n ramp ramp.dds\n");
    ASSERT_EQ(ramp->GetRampName(), "ramp.dds");
    const std::vector<uint32_t> picture = Run(ramp.get());
    ASSERT_EQ(picture.size(), size_t(kWidth * kHeight));
    for (int q = 0; q < 4; ++q) {
      float expected[3];
      for (int c = 0; c < 3; ++c) {
        const float s = kQuadrants[q][c];
        const float x = std::clamp(s * 256.0f - 0.5f, 0.0f, 255.0f);
        expected[c] = ramp->Apply(c, s, (inverted ? 255.0f - x : x) / 255.0f);
      }
      EXPECT_TRUE(PixelNear(picture, kWidth, kCentres[q][0], kCentres[q][1], PostFxGLPacked(expected), 2))
          << "inverted " << inverted << " quadrant " << q;
    }
  }
  g_postFxRampFile.clear();
}

// A faded glow under mode 6 keeps the picture; an additive one adds 1.4 x the brightest channel x the
// colour (a flat quadrant blurs to itself).
TEST_F(PostEffectsGLTest, GlowAddsTheBrightPartsAndFadesNeutrally) {
  for (int additive = 0; additive < 2; ++additive) {
    auto glow = PostFxGLKind<CDspPostEffectGlow>(
        additive ? "element glow\n passes 2\n blend 1\n tint 1 1 1 1\n width 40\n height 22\n"
                 : "element glow\n passes 2\n blend 6\n tint 1 0.5 0.25 0\n width 40\n height 22\n");
    const std::vector<uint32_t> picture = Run(glow.get());
    ASSERT_EQ(picture.size(), size_t(kWidth * kHeight));
    for (int q = 0; q < 4; ++q) {
      const float* c = kQuadrants[q];
      const float m = std::max(c[0], std::max(c[1], c[2]));
      float expected[3];
      for (int i = 0; i < 3; ++i) expected[i] = additive ? c[i] + 1.4f * m * c[i] : c[i];
      EXPECT_TRUE(PixelNear(picture, kWidth, kCentres[q][0], kCentres[q][1], PostFxGLPacked(expected), 3))
          << "additive " << additive << " quadrant " << q;
    }
  }
}

// The blur's first pass reads around uv + offset x weight: an offset of half the picture to the right
// shows the right-hand quadrants on the left (the far side reads the clamped edge).
TEST_F(PostEffectsGLTest, BlurFirstPassMovesByTheWeightedOffset) {
  auto blur = PostFxGLKind<CDspPostEffectBlur>("element blur\n passes 0\n width 80\n height 45\n offset 1 0\n");
  blur->SetWeight(0.5f);
  const std::vector<uint32_t> picture = Run(blur.get());
  ASSERT_EQ(picture.size(), size_t(kWidth * kHeight));
  // Drawn at alpha = weight over the picture: half the moved colour, half the picture.
  for (int q = 0; q < 4; ++q) {
    const float* moved = kQuadrants[q | 1];
    float expected[3];
    for (int i = 0; i < 3; ++i) expected[i] = 0.5f * moved[i] + 0.5f * kQuadrants[q][i];
    EXPECT_TRUE(PixelNear(picture, kWidth, kCentres[q][0], kCentres[q][1], PostFxGLPacked(expected), 3)) << q;
  }
}

// A white slide of half the screen's size centred in the left half, tinted and blended by its alpha: the
// left centre takes the tint, the rest keeps the picture.
TEST_F(PostEffectsGLTest, SlideCoversItsPlaceWithTheTintedTexture) {
  CDspTextures::SetFileAccess(&PostFxGLRampExists, &PostFxGLRampRead);
  DdsWriter::Header h;
  g_postFxRampFile = DdsWriter::Build(h, std::vector<uint8_t>(64, 255));
  auto show = PostFxGLKind<CDspPostEffectSlideShow>(
      "element slsh\nslide\n name ramp.dds\n blend 5\n start 0\n duration 10\n"
      " from 0 -0.5 0 0.5 1 0.5 0.25 0.5 0\n to 0 -0.5 0 0.5 1 0.5 0.25 0.5 0\n");
  show->SetLocalTime(5.0f);
  const std::vector<uint32_t> picture = Run(show.get());
  ASSERT_EQ(picture.size(), size_t(kWidth * kHeight));
  const float tint[3] = {1.0f, 0.5f, 0.25f};
  float covered[3];
  for (int i = 0; i < 3; ++i) covered[i] = 0.5f * tint[i] + 0.5f * kQuadrants[0][i];  // alpha 0.5 over the top left
  EXPECT_TRUE(PixelNear(picture, kWidth, 40, 40, PostFxGLPacked(covered), 3));
  EXPECT_TRUE(PixelNear(picture, kWidth, 40, 10, PostFxGLPacked(kQuadrants[0]), 2));   // above the slide
  EXPECT_TRUE(PixelNear(picture, kWidth, 120, 40, PostFxGLPacked(kQuadrants[1]), 2));  // right half
  g_postFxRampFile.clear();
}

// One plain layer of size (0.5, 0.5) at the centre covers the middle half of the screen with its colour
// texture at the layer's alpha; its corners stay outside.
TEST_F(PostEffectsGLTest, PlainOverlayLayerCoversItsExtent) {
  CDspTextures::SetFileAccess(&PostFxGLRampExists, &PostFxGLRampRead);
  DdsWriter::Header h;
  std::vector<uint8_t> texels;
  for (int i = 0; i < 16; ++i) texels.insert(texels.end(), {64, 128, 255, 255});  // (1, 0.5, 0.25)
  g_postFxRampFile = DdsWriter::Build(h, texels);
  auto overlay = PostFxGLKind<CDspPostEffectOverlay>(
      "element ovly\n colour ramp.dds\n jitter 0\n count 1\n lifejitter 0\n fadejitter 0\n size 0.5 0.5\n"
      " sizejitter 0\n");
  ASSERT_EQ(overlay->GetLayers().size(), 1u);
  const std::vector<uint32_t> picture = Run(overlay.get());
  ASSERT_EQ(picture.size(), size_t(kWidth * kHeight));
  const float colour[3] = {1.0f, 0.5f, 0.25f};
  EXPECT_TRUE(PixelNear(picture, kWidth, 60, 30, PostFxGLPacked(colour), 2));
  EXPECT_TRUE(PixelNear(picture, kWidth, 100, 60, PostFxGLPacked(colour), 2));
  EXPECT_TRUE(PixelNear(picture, kWidth, 20, 10, PostFxGLPacked(kQuadrants[0]), 2));
  EXPECT_TRUE(PixelNear(picture, kWidth, 140, 80, PostFxGLPacked(kQuadrants[3]), 2));
  g_postFxRampFile.clear();
}

}  // namespace postfx_gl
