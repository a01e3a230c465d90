// The colour grades drawn on the GL face over a picture of four coloured quadrants and read back at the
// quadrants' centres against the same formula worked out on the CPU. Each case saves its picture as PNG.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <map>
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
#include "engine/display/postfx/CDspPostEffectSequence.h"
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
constexpr float kQuadrants[4][3] = {
    {0.8f, 0.2f, 0.1f}, {0.1f, 0.6f, 0.9f}, {0.5f, 0.5f, 0.25f}, {1.0f, 0.4f, 0.0f}};
constexpr int kCentres[4][2] = {{40, 22}, {120, 22}, {40, 67}, {120, 67}};

// The texture files the cases load, by their file name (whatever folder the loader puts before it).
std::map<std::string, std::string> g_postFxFiles;
const std::string* PostFxGLFile(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  const auto it = g_postFxFiles.find(slash == std::string::npos ? path : path.substr(slash + 1));
  return it == g_postFxFiles.end() ? nullptr : &it->second;
}
bool PostFxGLFileExists(const std::string& path) { return PostFxGLFile(path) != nullptr; }
bool PostFxGLFileRead(const std::string& path, std::vector<uint8_t>* bytes) {
  const std::string* file = PostFxGLFile(path);
  if (!file) return false;
  bytes->assign(file->begin(), file->end());
  return true;
}

// A 4 x 4 texture of one texel value, given as (b, g, r, a) bytes as the file stores them.
std::string PostFxGLFlatTexture(std::initializer_list<uint8_t> bgra) {
  DdsWriter::Header h;
  std::vector<uint8_t> texels;
  for (int i = 0; i < 16; ++i) texels.insert(texels.end(), bgra);
  return DdsWriter::Build(h, texels);
}

class EffectChain : public CDspPostRender {
 public:
  void CollectPostEffects(std::vector<CDspPostEffect*>& list) override { list = effects; }
  std::vector<CDspPostEffect*> effects;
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
    g_postFxFiles.clear();
  }

  // Draws the quadrants, runs effect as the view's chain and reads the picture back.
  std::vector<uint32_t> Run(CDspPostEffect* effect) { return Run(std::vector<CDspPostEffect*>{effect}); }
  // With a pixel program, that draws the picture in place of the quadrants.
  std::vector<uint32_t> Run(const std::vector<CDspPostEffect*>& effects, std::string pixels = std::string()) {
    if (pixels.empty()) {
      pixels = "in vec2 uv;\nvoid main() {\n  vec3 q[4] = vec3[4](";
      for (int i = 0; i < 4; ++i)
        pixels += "vec3(" + std::to_string(kQuadrants[i][0]) + ", " + std::to_string(kQuadrants[i][1]) +
                  ", " + std::to_string(kQuadrants[i][2]) + (i < 3 ? "), " : "));\n");
      pixels += "  oC0 = vec4(q[int(uv.x >= 0.5) + 2 * int(uv.y >= 0.5)], 1.0);\n}\n";
    }
    const int vs = painter->Shader(false, view_scene::kPlainVertices);
    const int ps = painter->Shader(true, pixels.c_str());
    CDspView* screen = display->CreateScreenView(0, 1);
    EffectChain post;
    post.effects = effects;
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
    EXPECT_TRUE(PixelNear(picture, kWidth, kCentres[q][0], kCentres[q][1], PostFxGLPacked(kQuadrants[q]), 2))
        << q;
}

// A colour matrix at weight 0 over a picture that changes from each pixel to the next (a one-pixel checker
// over three fine ramps) gives the picture back bit for bit: the chain's copies read texel centres, so a
// half-texel or one-pixel shift anywhere in it blends or moves neighbours and fails.
TEST_F(PostEffectsGLTest, ColorMatrixAtWeightZeroReturnsADetailedPictureBitForBit) {
  const std::string detailed =
      "in vec2 uv;\nvoid main() {\n"
      "  vec2 p = floor(uv * vec2(" +
      std::to_string(kWidth) + ".0, " + std::to_string(kHeight) +
      ".0));\n"
      "  float checker = mod(p.x + p.y, 2.0);\n"
      "  oC0 = vec4(0.5 * checker + 0.5 * fract(p.x / 7.0), fract(p.y / 5.0), 1.0 - 0.75 * checker * "
      "fract((p.x + p.y) / 11.0), 1.0);\n"
      "}\n";
  const std::vector<uint32_t> reference = Run(std::vector<CDspPostEffect*>{}, detailed);
  ASSERT_EQ(reference.size(), size_t(kWidth * kHeight));
  // The picture itself has detail at every pixel: neighbours differ.
  EXPECT_NE(reference[size_t(40) * kWidth + 40] & 0xFFFFFF, reference[size_t(40) * kWidth + 41] & 0xFFFFFF);
  EXPECT_NE(reference[size_t(40) * kWidth + 40] & 0xFFFFFF, reference[size_t(41) * kWidth + 40] & 0xFFFFFF);
  auto matrix = PostFxGLKind<CDspPostEffectColorMatrix>(
      "element comx\n desaturation 0.5 0 1 0\n contrast 0.5 0.5 0.5 0\n offset 0.1 0 0 0\n");
  matrix->SetWeight(0.0f);
  const std::vector<uint32_t> graded = Run(std::vector<CDspPostEffect*>{matrix.get()}, detailed);
  ASSERT_EQ(graded.size(), reference.size());
  int changed = 0;
  for (size_t i = 0; i < graded.size(); ++i)
    if ((graded[i] & 0xFFFFFF) != (reference[i] & 0xFFFFFF) && ++changed <= 4)
      ADD_FAILURE() << "pixel " << i % kWidth << "," << i / kWidth << " is " << std::hex << graded[i]
                    << ", was " << reference[i];
  EXPECT_EQ(changed, 0);
}

// Identity and inverted ramps at the default blend (1, 1, 1, 0.75): three quarters of the way to what
// the ramp's linear filtering gives at each channel's value.
TEST_F(PostEffectsGLTest, GammaRampMovesEachChannelTowardsItsRampValue) {
  CDspTextures::SetFileAccess(&PostFxGLFileExists, &PostFxGLFileRead);
  for (int inverted = 0; inverted < 2; ++inverted) {
    DdsWriter::Header h;
    h.width = 256;
    h.height = 1;
    std::vector<uint8_t> texels;
    for (int i = 0; i < 256; ++i) {
      const uint8_t v = uint8_t(inverted ? 255 - i : i);
      texels.insert(texels.end(), {v, v, v, 255});
    }
    g_postFxFiles["ramp.dds"] = DdsWriter::Build(h, texels);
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
  auto blur =
      PostFxGLKind<CDspPostEffectBlur>("element blur\n passes 0\n width 80\n height 45\n offset 1 0\n");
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
  CDspTextures::SetFileAccess(&PostFxGLFileExists, &PostFxGLFileRead);
  DdsWriter::Header h;
  g_postFxFiles["ramp.dds"] = DdsWriter::Build(h, std::vector<uint8_t>(64, 255));
  auto show = PostFxGLKind<CDspPostEffectSlideShow>(
      "element slsh\nslide\n name ramp.dds\n blend 5\n start 0\n duration 10\n"
      " from 0 -0.5 0 0.5 1 0.5 0.25 0.5 0\n to 0 -0.5 0 0.5 1 0.5 0.25 0.5 0\n");
  show->SetLocalTime(5.0f);
  const std::vector<uint32_t> picture = Run(show.get());
  ASSERT_EQ(picture.size(), size_t(kWidth * kHeight));
  const float tint[3] = {1.0f, 0.5f, 0.25f};
  float covered[3];
  for (int i = 0; i < 3; ++i)
    covered[i] = 0.5f * tint[i] + 0.5f * kQuadrants[0][i];  // alpha 0.5 over the top left
  EXPECT_TRUE(PixelNear(picture, kWidth, 40, 40, PostFxGLPacked(covered), 3));
  EXPECT_TRUE(PixelNear(picture, kWidth, 40, 10, PostFxGLPacked(kQuadrants[0]), 2));   // above the slide
  EXPECT_TRUE(PixelNear(picture, kWidth, 120, 40, PostFxGLPacked(kQuadrants[1]), 2));  // right half
}

// One plain layer of size (0.5, 0.5) at the centre covers the middle half of the screen with its colour
// texture at the layer's alpha; its corners stay outside.
TEST_F(PostEffectsGLTest, PlainOverlayLayerCoversItsExtent) {
  CDspTextures::SetFileAccess(&PostFxGLFileExists, &PostFxGLFileRead);
  g_postFxFiles["ramp.dds"] = PostFxGLFlatTexture({64, 128, 255, 255});  // (1, 0.5, 0.25)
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
}

// One refracting layer over the whole screen with a normal pointing right: the picture behind is read
// distortion x texel size further right and lit by the layer's edge light; a fading layer drops the texels
// whose thickness (normal blue) is below 1 - alpha.
TEST_F(PostEffectsGLTest, RefractingOverlayBendsAndLightsThePictureBehind) {
  CDspTextures::SetFileAccess(&PostFxGLFileExists, &PostFxGLFileRead);
  g_postFxFiles["clear.dds"] = PostFxGLFlatTexture({255, 255, 255, 0});  // white, no cover of its own
  struct Case {
    uint8_t thickness;  // normal blue
    float age;          // life 0, fade 10: alpha 1 - age / 10
    float alpha;        // what the layer should lay over the picture
  };
  const Case cases[] = {{255, 0.0f, 1.0f}, {64, 0.0f, 1.0f}, {64, 5.0f, 0.0f}, {255, 5.0f, 0.5f}};
  for (const Case& c : cases) {
    // Normal (r, g) = (1, 128/255): d = (1, 1/255) after 2n - 1.
    g_postFxFiles["bump.dds"] = PostFxGLFlatTexture({c.thickness, 128, 255, 255});
    auto overlay = PostFxGLKind<CDspPostEffectOverlay>(
        "element ovly\n distortion 80\n refraction 1\n colour clear.dds\n normal bump.dds\n jitter 0\n count "
        "1\n"
        " life 0\n lifejitter 0\n fade 10\n fadejitter 0\n size 1 1\n sizejitter 0\n");
    ASSERT_EQ(overlay->GetLayers().size(), 1u);
    if (c.age > 0.0f) overlay->Update(c.age, nullptr);
    const std::vector<uint32_t> picture = Run(overlay.get());
    ASSERT_EQ(picture.size(), size_t(kWidth * kHeight));
    const float d[2] = {1.0f, 2.0f * 128.0f / 255.0f - 1.0f};
    const float lightLength = std::sqrt(1.0f + 0.04f);
    const float shade = (-1.0f * d[0] + 0.2f * d[1]) / lightLength;
    const float cover = std::clamp(shade * shade, 0.0f, 1.0f);
    for (int q = 0; q < 4; ++q) {
      // 80 texels to the right: the left quadrants show the right ones; the right ones read the clamped edge.
      const float* behind = kQuadrants[q | 1];
      float expected[3];
      for (int i = 0; i < 3; ++i) {
        const float bent = behind[i] + cover * ((1.0f + 0.5f * shade) - behind[i]);
        expected[i] = c.alpha * bent + (1.0f - c.alpha) * kQuadrants[q][i];
      }
      EXPECT_TRUE(PixelNear(picture, kWidth, kCentres[q][0], kCentres[q][1], PostFxGLPacked(expected), 3))
          << "thickness " << int(c.thickness) << " age " << c.age << " quadrant " << q;
    }
  }
}

// Three flat textures modulate the grade: contrast by their mean red, offset by their mean green and
// desaturation by their mean blue.
TEST_F(PostEffectsGLTest, TexturedColorMatrixModulatesByTheTexturesMean) {
  CDspTextures::SetFileAccess(&PostFxGLFileExists, &PostFxGLFileRead);
  const uint8_t texels[3][4] = {{255, 255, 255, 255}, {0, 128, 255, 255}, {255, 0, 0, 255}};  // (b, g, r, a)
  const char* names[3] = {"t1.dds", "t2.dds", "t3.dds"};
  for (int t = 0; t < 3; ++t)
    g_postFxFiles[names[t]] = PostFxGLFlatTexture({texels[t][0], texels[t][1], texels[t][2], texels[t][3]});
  auto matrix = PostFxGLKind<CDspPostEffectColorMatrix>(
      "element comx\n desaturation 1 1 1 0\n contrast 1 1 1 0\n offset 0.2 0.2 0.2 0\n"
      "texture\n name t1.dds\ntexture\n name t2.dds\n wrap 0\n transform 2 2 0.5 1\ntexture\n name t3.dds\n");
  matrix->SetLocalTime(1.5f);
  float mean[3] = {0, 0, 0};  // r, g, b
  for (int t = 0; t < 3; ++t)
    for (int i = 0; i < 3; ++i) mean[i] += float(texels[t][2 - i]) / 255.0f / 3.0f;
  for (float weight : {1.0f, 0.5f}) {
    matrix->SetWeight(weight);
    const std::vector<uint32_t> picture = Run(matrix.get());
    ASSERT_EQ(picture.size(), size_t(kWidth * kHeight));
    for (int q = 0; q < 4; ++q) {
      const float* s = kQuadrants[q];
      float r[3];
      for (int i = 0; i < 3; ++i) r[i] = s[i] + (s[i] - 0.5f) * mean[0] + 0.2f * mean[1];
      const float grey = (r[0] + r[1] + r[2]) / 3.0f;
      float expected[3];
      for (int i = 0; i < 3; ++i) expected[i] = s[i] + weight * (r[i] + mean[2] * (grey - r[i]) - s[i]);
      EXPECT_TRUE(PixelNear(picture, kWidth, kCentres[q][0], kCentres[q][1], PostFxGLPacked(expected), 3))
          << "weight " << weight << " quadrant " << q;
    }
  }
}

std::unique_ptr<CDspPostEffectSequence> PostFxGLSample(const char* name) {
  const char* root = std::getenv("EF_SOURCE_DIR");
  std::ifstream file(std::string(root ? root : ".") + "/sample/postfx/" + name + ".txt");
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  CFmtPfxSequence parsed;
  std::string error;
  EXPECT_TRUE(CFmtPostEffectWriter::Parse(text, parsed, error)) << name << ": " << error;
  const std::vector<uint8_t> bytes = CFmtPostEffectWriter::Write(parsed);
  auto sequence = std::make_unique<CDspPostEffectSequence>();
  CBaseMemoryStreamIn in(bytes.data(), uint32_t(bytes.size()), false, false);
  EXPECT_TRUE(sequence->Read(in)) << name;
  return sequence;
}

// The sample sequences are read from the sources under EF_SOURCE_DIR, which CTest sets; run on its own, the
// program skips them.

// The game's own fade-in: black at its start, half way at 0.4 s, the picture itself once it has run out.
TEST_F(PostEffectsGLTest, SampleFadeInComesUpFromBlack) {
  if (!std::getenv("EF_SOURCE_DIR")) GTEST_SKIP() << "EF_SOURCE_DIR is not set: no sample sources";
  std::unique_ptr<CDspPostEffectSequence> fadeIn = PostFxGLSample("fadein");
  ASSERT_EQ(fadeIn->GetElements().size(), 1u);
  auto* matrix = static_cast<CDspPostEffectColorMatrix*>(fadeIn->GetElements()[0].effect.get());
  fadeIn->Play();
  float last = 0.0f;
  for (float at : {0.0f, 0.4f, 0.8f}) {
    fadeIn->Update(at - last);
    last = at;
    std::vector<CDspPostEffect*> active;
    fadeIn->CollectActive(active);
    EXPECT_EQ(active.empty(), at >= 0.8f) << at;
    const std::vector<uint32_t> picture = Run(active);
    ASSERT_EQ(picture.size(), size_t(kWidth * kHeight));
    for (int q = 0; q < 4; ++q) {
      const float source[4] = {kQuadrants[q][0], kQuadrants[q][1], kQuadrants[q][2], 1.0f};
      float expected[4] = {source[0], source[1], source[2], 1.0f};
      if (!active.empty()) matrix->Apply(source, expected);
      if (at == 0.0f) {
        EXPECT_EQ(PostFxGLPacked(expected), 0u) << q;
      }
      EXPECT_TRUE(PixelNear(picture, kWidth, kCentres[q][0], kCentres[q][1], PostFxGLPacked(expected), 2))
          << "at " << at << " quadrant " << q;
    }
  }
}

// The pause look: the colours drained towards grey, and the glow, whose threshold the dimmed quadrants stay
// under, adds nothing to them.
TEST_F(PostEffectsGLTest, SampleCombatPauseLookDrainsTheColours) {
  if (!std::getenv("EF_SOURCE_DIR")) GTEST_SKIP() << "EF_SOURCE_DIR is not set: no sample sources";
  std::unique_ptr<CDspPostEffectSequence> combat = PostFxGLSample("combat_hud");
  ASSERT_EQ(combat->GetElements().size(), 2u);
  auto* matrix = static_cast<CDspPostEffectColorMatrix*>(combat->GetElements()[0].effect.get());
  combat->SetLooping(true);
  combat->Play();
  combat->Update(0.25f);
  std::vector<CDspPostEffect*> active;
  combat->CollectActive(active);
  ASSERT_EQ(active.size(), 2u);
  const std::vector<uint32_t> picture = Run(active);
  ASSERT_EQ(picture.size(), size_t(kWidth * kHeight));
  for (int q = 0; q < 4; ++q) {
    const float source[4] = {kQuadrants[q][0], kQuadrants[q][1], kQuadrants[q][2], 1.0f};
    float expected[4];
    matrix->Apply(source, expected);
    EXPECT_LT(std::max({expected[0], expected[1], expected[2]}), 0.7f) << q;
    EXPECT_TRUE(PixelNear(picture, kWidth, kCentres[q][0], kCentres[q][1], PostFxGLPacked(expected), 3)) << q;
  }
}

}  // namespace postfx_gl
