// The seven post-effect kinds: overlay layers, glow and blur kernels and passes, colour grades, slides and
// events; and the quad every drawing kind owns.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "code_shared/base/CBaseMemoryStreamOut.h"
#include "engine/display/CDspBuffer.h"
#include "engine/display/CDspGeneratedShader.h"
#include "engine/display/CDspMaterialHandler.h"
#include "engine/display/CDspPostRender.h"
#include "engine/display/CDspTexture.h"
#include "engine/display/CDspView.h"
#include "engine/display/postfx/CDspPostEffectBlur.h"
#include "engine/display/postfx/CDspPostEffectColorMatrix.h"
#include "engine/display/postfx/CDspPostEffectEvents.h"
#include "engine/display/postfx/CDspPostEffectGammaRamp.h"
#include "engine/display/postfx/CDspPostEffectGlow.h"
#include "engine/display/postfx/CDspPostEffectHandlers.h"
#include "engine/display/postfx/CDspPostEffectOverlay.h"
#include "engine/display/postfx/CDspPostEffectSlideShow.h"
#include "engine/display/tests/DisplayFixture.h"
#include "tools/pfxwriter/CFmtPostEffectWriter.h"

namespace {

using D3D9Rec::Op;

// The kind of the one element of text, read from its block.
template <typename Kind>
std::unique_ptr<Kind> KindFromText(const std::string& text) {
  // The text goes the whole way: parsed, written as a block, and read back by the effect's
  // constructor. Tests that use this helper therefore cover the block layout as well as the
  // effect.
  CFmtPfxSequence sequence;
  std::string error;
  EXPECT_TRUE(CFmtPostEffectWriter::Parse("sequence 2 1\n" + text, sequence, error)) << error;
  const std::vector<uint8_t> block = CFmtPostEffectWriter::WriteBlock(sequence.elements.at(0));
  // Stream and block are both gone when the function returns, so the effect must have copied what
  // it needs during construction.
  CBaseMemoryStreamIn in(block.data(), uint32_t(block.size()), false, false);
  auto kind = std::make_unique<Kind>(in);
  EXPECT_FALSE(in.HasFailed()) << text;
  return kind;
}

// What the effect writes of itself, copied out of the stream so that it can be measured and
// searched.
std::vector<uint8_t> BlockBytes(CDspPostEffect& effect) {
  CBaseMemoryStreamOut out;
  effect.Write(out);
  return std::vector<uint8_t>(out.GetBuffer(), out.GetBuffer() + out.GetPosition());
}

// --- Overlay ------------------------------------------------------------------------------------------

TEST(PostFxOverlayTest, DefaultRecordGivesTheSameHundredLayersEveryTime) {
  // Two effects built separately from the same text. The layers are scattered, but from a sequence
  // that repeats, so both must hold the same hundred.
  auto a = KindFromText<CDspPostEffectOverlay>("element ovly\n");
  auto b = KindFromText<CDspPostEffectOverlay>("element ovly\n");
  ASSERT_EQ(a->GetLayers().size(), 100u);
  ASSERT_EQ(b->GetLayers().size(), 100u);
  bool spread = false;
  for (size_t i = 0; i < 100; ++i) {
    const OverlayLayer& la = a->GetLayers()[i];
    const OverlayLayer& lb = b->GetLayers()[i];
    EXPECT_EQ(std::memcmp(&la, &lb, sizeof la), 0) << i;
    // The default centre is 0.5 and the scatter goes up to 0.5 to either side, so positions stay
    // between 0 and 1.
    for (float p : la.position) EXPECT_LE(std::fabs(p - 0.5f), 0.5f);
    // Guards against a generator that puts each layer at the centre, which would pass the range
    // check above.
    spread |= la.position[0] != 0.5f;
    // A 1 x 1 atlas: the whole texture for every layer.
    EXPECT_EQ(la.cell[0], 1.0f);
    EXPECT_EQ(la.cell[1], 1.0f);
    EXPECT_EQ(la.cell[2], 0.0f);
    EXPECT_EQ(la.cell[3], 0.0f);
  }
  EXPECT_TRUE(spread);
}

TEST(PostFxOverlayTest, LayerCountsFromTheFileAreBounded) {
  struct Case {
    // The extra count is scaled by the random word taken as a fraction of 2^32: 3 + 10 x 0.5 = 8,
    // and 3 + 9.99.. rounded down = 12. Negative numbers count as 0 and the sum is held at 10000;
    // 9999 with an extra of 0x7FFFFFFF would overflow 32 bits if it were added without care.
    int32_t count, extra;
    uint32_t word;
    int32_t expected;
  } cases[] = {
      {100, 0, 0xFFFFFFFF, 100}, {3, 10, 0x80000000, 8},
      {3, 10, 0xFFFFFFFF, 12},   {-5, 0, 0, 0},
      {-5, -7, 0xFFFFFFFF, 0},   {2, -7, 0xFFFFFFFF, 2},
      {20000, 0, 0, 10000},      {9999, 0x7FFFFFFF, 0xFFFFFFFF, 10000},
  };
  for (const Case& c : cases) {
    OverlayGenerator g;
    g.count = c.count;
    g.extraCount = c.extra;
    EXPECT_EQ(CDspPostEffectOverlay::LayerCount(g, c.word), c.expected) << c.count << " " << c.extra;
  }
  // The same bounds must hold for counts that come in through a block, where the layers are really
  // allocated.
  EXPECT_EQ(KindFromText<CDspPostEffectOverlay>("element ovly\n count -5\n")->GetLayers().size(), 0u);
  EXPECT_EQ(KindFromText<CDspPostEffectOverlay>("element ovly\n count 20000\n")->GetLayers().size(), 10000u);
}

TEST(PostFxOverlayTest, CellRoundingAddsOneFromAHalf) {
  struct Case {
    // Values that an int cannot hold, such as NaN and 1e30, have to be caught before the
    // conversion, which C++ leaves undefined for them; they give 0.
    float value;
    int32_t expected;
  } cases[] = {{0.0f, 0}, {0.49f, 0}, {0.5f, 1}, {1.5f, 2}, {2.999f, 3}, {3.0f, 3}, {NAN, 0}, {1e30f, 0}};
  for (const Case& c : cases) EXPECT_EQ(CDspPostEffectOverlay::RoundCell(c.value), c.expected) << c.value;
  // A 4 x 2 atlas spreads layers over its cells.
  auto overlay = KindFromText<CDspPostEffectOverlay>("element ovly\n grid 4 2\n");
  bool otherCell = false;
  for (const OverlayLayer& layer : overlay->GetLayers()) {
    // The first two numbers are the size of one cell, 1/4 by 1/2, the same for each layer. The
    // last two are the offset of the chosen cell, so at least one layer must have an offset other
    // than 0.
    EXPECT_EQ(layer.cell[0], 0.25f);
    EXPECT_EQ(layer.cell[1], 0.5f);
    otherCell |= layer.cell[2] != 0.0f || layer.cell[3] != 0.0f;
  }
  EXPECT_TRUE(otherCell);
}

TEST(PostFxOverlayTest, LayersFadeAndExpire) {
  auto overlay = KindFromText<CDspPostEffectOverlay>(
      "element ovly\n count 1\n life 10\n lifejitter 0\n fade 5\n fadejitter 0\n");
  const std::vector<OverlayLayer>& layers = overlay->GetLayers();
  struct Step {
    // Life 10 and fade 5, with the steps adding up: full at 10, half at 12.5, (15 - 14.9) / 5 =
    // 1/50 at 14.9, and removed at 15.
    float dt, alpha;
    size_t left;
  } steps[] = {{10.0f, 1.0f, 1}, {2.5f, 0.5f, 1}, {2.4f, 1.0f / 50, 1}, {0.1f, 0, 0}};
  for (const Step& s : steps) {
    // Advance moves the effect's local time and Update ages the layers; a running effect gets both
    // with the same step.
    overlay->Advance(s.dt);
    overlay->Update(s.dt, nullptr);
    ASSERT_EQ(layers.size(), s.left);
    if (s.left) {
      EXPECT_NEAR(layers[0].alpha, s.alpha, 1e-4f);
    }
  }
  // Losing the last layer sets the local time back to 0, although the steps add up to 15.
  EXPECT_EQ(overlay->GetLocalTime(), 0.0f);  // no layer left
  // Without fading: gone at the first update at or after the life.
  auto sudden = KindFromText<CDspPostEffectOverlay>(
      "element ovly\n count 1\n life 1\n lifejitter 0\n fade 0\n fadejitter 0\n");
  // Update alone is enough to age a layer. After the first half second it is still there; at
  // exactly its life of 1 it goes, as there is no fade to wait for.
  sudden->Update(0.5f, nullptr);
  EXPECT_EQ(sudden->GetLayers().size(), 1u);
  sudden->Update(0.5f, nullptr);
  EXPECT_EQ(sudden->GetLayers().size(), 0u);
}

TEST(PostFxOverlayTest, SlidingAndGrowing) {
  auto overlay = KindFromText<CDspPostEffectOverlay>(
      "element ovly\n count 1\n jitter 0\n sizejitter 0\n size 0.3 0.4\n slideperiod 2\n growth 4 0\n");
  // A slide period of 0 means no movement; it must not end up as a divisor.
  auto still = KindFromText<CDspPostEffectOverlay>("element ovly\n count 1\n jitter 0\n slideperiod 0\n");
  for (CDspPostEffectOverlay* o : {overlay.get(), still.get()}) {
    o->Advance(1.0f);
    o->Update(1.0f, nullptr);
  }
  const OverlayLayer& moved = overlay->GetLayers()[0];
  EXPECT_NEAR(moved.position[0], 0.5f, 1e-6f);
  // The size (0.3, 0.4) has the length 0.5, and one second of a period of two covers half of it:
  // 0.5 + 0.25 = 0.75.
  EXPECT_NEAR(moved.position[1], 0.5f + 0.5f * 1.0f / 2.0f, 1e-6f);  // |size| 0.5, down the screen
  // A growth time of 4 adds 1/4 in a second. The second axis has a growth time of 0, which means
  // none, and stays at 1.
  EXPECT_FLOAT_EQ(moved.stretch[0], 1.25f);
  EXPECT_EQ(moved.stretch[1], 1.0f);
  EXPECT_EQ(still->GetLayers()[0].position[0], 0.5f);
  EXPECT_EQ(still->GetLayers()[0].position[1], 0.5f);
  // Prepare hands the moved place to the drawing.
  overlay->Prepare(nullptr, 0, 0);
  // The extent handed to the drawing is the size in its first two numbers and the position in the
  // last two.
  EXPECT_EQ(moved.drawnExtent[3], moved.position[1]);
  EXPECT_EQ(moved.drawnExtent[0], moved.size[0]);
}

TEST(PostFxOverlayTest, NormalTextureOnlyWithRefractionButItsNameIsKept) {
  auto plain = KindFromText<CDspPostEffectOverlay>("element ovly\n colour c.dds\n normal n.dds\n");
  EXPECT_NE(plain->GetColorTexture(), nullptr);
  EXPECT_EQ(plain->GetNormalTexture(), nullptr);
  // The normal map was not loaded, as refraction is off, but its name must survive writing, or
  // saving the effect would lose it.
  const std::vector<uint8_t> block = BlockBytes(*plain);
  EXPECT_NE(std::search(block.begin(), block.end(), std::begin("n.dds"), std::end("n.dds") - 1), block.end());
  auto refracting = KindFromText<CDspPostEffectOverlay>("element ovly\n refraction 1\n normal n.dds\n");
  EXPECT_NE(refracting->GetNormalTexture(), nullptr);
  EXPECT_EQ(refracting->GetColorTexture(), nullptr);
}

// --- Glow and blur ------------------------------------------------------------------------------------

TEST(PostFxGlowTest, KernelsScaleBiasAndTargets) {
  auto glow = KindFromText<CDspPostEffectGlow>(
      "element glow\n passes 3\n width 320\n height 160\n threshold 0.5 0 1.5\n");
  const float box[9][3] = {{-1, 1, 1.0f / 16}, {-1, -1, 1.0f / 16}, {1, -1, 1.0f / 16},
                           {1, 1, 1.0f / 16},  {-1, 0, 0.125f},     {1, 0, 0.125f},
                           {0, -1, 0.125f},    {0, 1, 0.125f},      {0, 0, 0.25f}};
  for (int i = 0; i < 9; ++i) {
    // The offsets are unit steps times a spread in texels, divided by the target's size: 1.25 for
    // the bright pass and 1.5 for the blur. For entry 0 the bright x is -1.25 / 320. The weights,
    // 4/16 + 4/8 + 1/4, add up to 1.
    EXPECT_FLOAT_EQ(glow->GetBrightKernel().entries[i][0], box[i][0] * 1.25f / 320) << i;
    EXPECT_FLOAT_EQ(glow->GetBrightKernel().entries[i][1], box[i][1] * 1.25f / 160) << i;
    EXPECT_FLOAT_EQ(glow->GetBlurKernel().entries[i][0], box[i][0] * 1.5f / 320) << i;
    EXPECT_FLOAT_EQ(glow->GetBlurKernel().entries[i][1], box[i][1] * 1.5f / 160) << i;
    EXPECT_EQ(glow->GetBlurKernel().entries[i][2], 0.0f);
    EXPECT_EQ(glow->GetBrightKernel().entries[i][3], box[i][2]) << i;
  }
  float scale[4], bias[4];
  // Scale is 1 / (1 - t) and bias -t / (1 - t), so a threshold maps to 0 and full brightness stays
  // at 1. For t = 0.5 that is 2 and -1; for t = 0 it is 1 and 0, which changes nothing.
  glow->GetBrightScaleBias(scale, bias);
  EXPECT_FLOAT_EQ(scale[0], 2.0f);
  EXPECT_FLOAT_EQ(bias[0], -1.0f);
  EXPECT_EQ(scale[1], 1.0f);
  EXPECT_EQ(bias[1], 0.0f);
  // A threshold of 1 or more is held at 0.999: finite scale and bias; the file's value is kept.
  EXPECT_NEAR(scale[2], 1000.0f, 0.1f);
  EXPECT_NEAR(bias[2], -999.0f, 0.1f);
  EXPECT_EQ(scale[3], 1.0f);
  EXPECT_EQ(glow->GetThreshold()[2], 1.5f);
  // The first pass into target 1, then 0, 1, 0; the result in 0. Without blur passes it is target 1.
  EXPECT_EQ(DspPostFxShared::PassTarget(0), 0u);
  EXPECT_EQ(DspPostFxShared::PassTarget(1), 1u);
  EXPECT_EQ(DspPostFxShared::PassTarget(2), 0u);
  // Three passes end with pass 2, which writes target 0. The caller needs this to know which of
  // the two targets holds the finished glow.
  EXPECT_EQ(glow->ResultTarget(), 0u);
  EXPECT_EQ(KindFromText<CDspPostEffectGlow>("element glow\n passes 0\n")->ResultTarget(), 1u);
  // A glow of version 1 has no threshold.
  auto old = KindFromText<CDspPostEffectGlow>("element glow version 1\n");
  // A missing threshold behaves as 0, so scale and bias leave the picture as it is.
  old->GetBrightScaleBias(scale, bias);
  EXPECT_EQ(scale[0], 1.0f);
  EXPECT_EQ(bias[0], 0.0f);
}

TEST(PostFxGlowTest, BlendModesKeepAFadedGlowNeutral) {
  struct Case {
    uint32_t mode;
    // The tint's alpha and the effect's weight both fade the glow. At 0 the output has to be the
    // value that changes nothing in the frame for that blend mode, and not simply black.
    float tintAlpha, weight;
    float output;  // for a glow sample of 0.8 and a tint colour of 0.5
  } cases[] = {
      {6, 0.0f, 1.0f, 0.5f},                                 // modulate two times: 0.5 is neutral
      {4, 0.0f, 1.0f, 1.0f},                                 // multiply: 1 is neutral
      {4, 1.0f, 1.0f, 0.4f}, {1, 1.0f, 0.5f, 0.8f * 0.25f},  // additive: the colour scaled by its alpha
      {5, 0.0f, 1.0f, 0.4f},
  };
  for (const Case& c : cases) {
    auto glow = KindFromText<CDspPostEffectGlow>("element glow\n blend " + std::to_string(c.mode) +
                                                 "\n tint 0.5 0.5 0.5 " + std::to_string(c.tintAlpha) + "\n");
    glow->SetWeight(c.weight);
    float colour[4], multiplier[4];
    glow->GetRenderColors(colour, multiplier);
    EXPECT_FLOAT_EQ(colour[3], c.tintAlpha * c.weight);
    // Interpolates from the multiplier's colour to sample times tint, with the multiplier's fourth
    // value as the amount. Multiply with alpha 0 gives 1, and with alpha 1 gives 0.8 x 0.5 = 0.4.
    const float out = multiplier[0] + multiplier[3] * (0.8f * colour[0] - multiplier[0]);
    EXPECT_NEAR(out, c.output, 1e-6f) << c.mode;
  }
}

TEST(PostFxBlurTest, KernelsStepsAndOlderBlocks) {
  auto blur = KindFromText<CDspPostEffectBlur>(
      "element blur\n passes 2\n scale 2 4\n width 640\n height 360\n offset 0.1 -0.2\n directional 1\n "
      "angle 0.5\n");
  // The direction is the cosine and the negated sine of the angle. The nine taps lie on one line
  // along it, so each offset is a signed distance times this vector.
  const float dx = std::cos(0.5f), dy = -std::sin(0.5f);
  const float taps[9][2] = {{0, 0.15f},     {0.3f, 0.2f},    {-0.3f, 0.2f}, {0.6f, 0.1f},  {-0.6f, 0.1f},
                            {0.9f, 0.075f}, {-0.9f, 0.075f}, {1.2f, 0.05f}, {-1.2f, 0.05f}};
  float sum = 0;
  for (int i = 0; i < 9; ++i) {
    EXPECT_FLOAT_EQ(blur->GetKernel().entries[i][0], taps[i][0] * dx) << i;
    EXPECT_FLOAT_EQ(blur->GetKernel().entries[i][1], taps[i][0] * dy) << i;
    EXPECT_EQ(blur->GetKernel().entries[i][3], taps[i][1]);
    sum += taps[i][1];
  }
  // The middle tap and the four pairs add up to 0.15 + 0.4 + 0.2 + 0.15 + 0.1 = 1, so blurring
  // neither brightens nor darkens.
  EXPECT_FLOAT_EQ(sum, 1.0f);
  // The step for the later passes is the scale divided by the size of the target, separately for
  // each axis.
  EXPECT_FLOAT_EQ(blur->GetPassStep()[0], 2.0f / 640);
  EXPECT_FLOAT_EQ(blur->GetPassStep()[1], 4.0f / 360);
  blur->SetWeight(0.5f);
  float step[2];
  blur->GetFirstStep(step);
  // The first step is the offset times the weight, 0.1 x 0.5, so a weight going to 0 also takes
  // the shift away.
  EXPECT_FLOAT_EQ(step[0], 0.05f);
  EXPECT_FLOAT_EQ(step[1], -0.1f);
  // Two passes end with pass 1, which writes target 1.
  EXPECT_EQ(blur->ResultTarget(), 1u);
  // Version 2: no direction, the box kernel; version 1: no offset either.
  auto v2 = KindFromText<CDspPostEffectBlur>("element blur version 2\n offset 0.3 0.3\n directional 1\n");
  EXPECT_FALSE(v2->IsDirectional());
  // The box kernel holds plain unit offsets here, unlike the glow's, which already has the
  // target's size worked in. The blur gets the size through its pass step.
  EXPECT_EQ(v2->GetKernel().entries[0][0], -1.0f);
  EXPECT_EQ(v2->GetKernel().entries[8][3], 0.25f);
  EXPECT_FLOAT_EQ(v2->GetOffset()[0], 0.3f);
  auto v1 = KindFromText<CDspPostEffectBlur>("element blur version 1\n offset 0.3 0.3\n");
  EXPECT_EQ(v1->GetOffset()[0], 0.0f);
  EXPECT_EQ(v1->GetOffset()[1], 0.0f);
}

// --- Colour matrix and gamma ramp ----------------------------------------------------------------------

TEST(PostFxColorTest, ColorMatrixGreysContrastsAndOffsets) {
  auto grey = KindFromText<CDspPostEffectColorMatrix>("element comx\n desaturation 1 1 1 0\n");
  const float colour[4] = {0.9f, 0.3f, 0.0f, 1.0f};
  float out[4];
  grey->Apply(colour, out);
  // Full desaturation replaces each channel by the plain average, (0.9 + 0.3 + 0) / 3 = 0.4.
  for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(out[i], 0.4f) << i;
  grey->SetWeight(0.5f);
  grey->Apply(colour, out);
  // The weight mixes between the colour that came in and the graded one; 0.5 lands halfway for
  // each channel.
  for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(out[i], (colour[i] + 0.4f) / 2) << i;
  auto contrast =
      KindFromText<CDspPostEffectColorMatrix>("element comx\n contrast 1 1 1 0\n offset 0 0 -0.25 0\n");
  const float bright[4] = {0.75f, 0.25f, 0.75f, 1.0f};
  contrast->Apply(bright, out);
  // Contrast spreads values around 0.5. An amount of 1 doubles the distance, so 0.75 becomes 1 and
  // 0.25 becomes 0. In the third channel the offset then takes 0.25 off the 1; taken off first, it
  // would have left 0.5.
  EXPECT_FLOAT_EQ(out[0], 1.0f);
  EXPECT_FLOAT_EQ(out[1], 0.0f);
  EXPECT_FLOAT_EQ(out[2], 0.75f);  // the offset after the contrast
  // Without textures only the flag byte follows the three vectors.
  EXPECT_EQ(BlockBytes(*contrast).size(), 4u + 48u + 1u);
  EXPECT_FALSE(contrast->HasTextures());
  EXPECT_EQ(contrast->GetTextureName(0), "black.dds");
}

TEST(PostFxColorTest, ColorMatrixTexturesScroll) {
  auto matrix = KindFromText<CDspPostEffectColorMatrix>(
      "element comx\ntexture\n transform 2 3 0.5 1\ntexture\ntexture\n transform 1 1 0 0\n");
  matrix->Advance(4.0f);
  float t[4];
  matrix->GetTextureTransform(0, t);
  EXPECT_EQ(t[0], 2.0f);
  EXPECT_EQ(t[1], 3.0f);
  // The third number of a transform is a speed and the fourth an angle. The texture moves by speed
  // times local time, 0.5 x 4 = 2, along the cosine and the negated sine of the angle.
  EXPECT_FLOAT_EQ(t[2], 0.5f * 4 * std::cos(1.0f));
  EXPECT_FLOAT_EQ(t[3], -0.5f * 4 * std::sin(1.0f));
  matrix->GetTextureTransform(1, t);  // the defaults (4, 4, 1, 0)
  EXPECT_EQ(t[0], 4.0f);
  EXPECT_FLOAT_EQ(t[2], 4.0f);
  EXPECT_EQ(t[3], 0.0f);
}

TEST(PostFxColorTest, GammaRampBlendsTowardsTheMappedColour) {
  auto ramp = KindFromText<CDspPostEffectGammaRamp>("element gara\n");
  EXPECT_EQ(ramp->GetRampName(), "gamma_gradient.dds");
  // The default strength of 0.75 takes the colour from 0.2 towards the ramp's 1: 0.2 + 0.75 x 0.8
  // = 0.8.
  EXPECT_FLOAT_EQ(ramp->Apply(0, 0.2f, 1.0f), 0.2f + 0.75f * 0.8f);  // three quarters of the way
  EXPECT_FLOAT_EQ(ramp->Apply(1, 0.6f, 0.6f), 0.6f);                 // an identity ramp
  ramp->SetWeight(0.0f);
  // A weight of 0 must give back the input exactly, hence the comparison without a tolerance.
  EXPECT_EQ(ramp->Apply(2, 0.2f, 1.0f), 0.2f);
}

// --- Slides and events ----------------------------------------------------------------------------------

Slide SlideOf(float start, float duration) {
  // Fields not set here keep their defaults; the tests change the poses as they need.
  Slide slide;
  slide.start = start;
  slide.duration = duration;
  slide.blendMode = 5;
  return slide;
}

TEST(PostFxSlideShowTest, WindowFadesAndWeight) {
  // Starts at 1 and ends at 3. Neither end counts as visible, and a weight of 0 hides the slide at
  // a time when it would be drawn.
  const Slide slide = SlideOf(1, 2);
  struct Case {
    float time;
    bool drawn;
  } cases[] = {{1.0f, false}, {1.5f, true}, {2.999f, true}, {3.0f, false}, {0.5f, false}};
  SlidePose pose;
  for (const Case& c : cases)
    EXPECT_EQ(CDspPostEffectSlideShow::EvaluateSlide(slide, c.time, 1, &pose), c.drawn) << c.time;
  EXPECT_FALSE(CDspPostEffectSlideShow::EvaluateSlide(slide, 1.5f, 0, &pose));
  Slide faded = SlideOf(0, 1);
  faded.startPose.fade = 0.25f;
  faded.endPose.fade = 0.25f;
  ASSERT_TRUE(CDspPostEffectSlideShow::EvaluateSlide(faded, 0.0625f, 1, &pose));
  // The slide fades in over 0.25, so at 0.0625 it has reached a quarter of its alpha.
  EXPECT_FLOAT_EQ(pose.colour[3], 0.25f);
  ASSERT_TRUE(CDspPostEffectSlideShow::EvaluateSlide(faded, 0.875f, 0.5f, &pose));
  // At 0.875 there is 0.125 left of a fade of 0.25, which makes 0.5; the weight of 0.5 halves it
  // again.
  EXPECT_FLOAT_EQ(pose.colour[3], 0.25f);  // half faded, half weighted
  ASSERT_TRUE(CDspPostEffectSlideShow::EvaluateSlide(faded, 0.5f, 1, &pose));
  EXPECT_FLOAT_EQ(pose.colour[3], 1.0f);
}

TEST(PostFxSlideShowTest, PosesInterpolateAndTurnTheShortWay) {
  Slide slide = SlideOf(0, 1);
  // From 3 to -3 the plain difference is -6, and the way across pi is 2 pi - 6, about 0.283.
  // Halfway along it lies pi, which may come out with either sign, so the absolute value is
  // compared.
  slide.startPose.angle = 3.0f;
  slide.endPose.angle = -3.0f;
  slide.startPose.position[0] = -1;
  slide.endPose.position[0] = 1;
  slide.endPose.scale = 3;
  slide.blendMode = 6;
  SlidePose pose;
  ASSERT_TRUE(CDspPostEffectSlideShow::EvaluateSlide(slide, 0.5f, 1, &pose));
  EXPECT_NEAR(std::fabs(pose.angle), 3.1415927f, 1e-4f);  // across pi, not through 0
  EXPECT_FLOAT_EQ(pose.position[0], 0.0f);
  // The start pose keeps its default scale of 1, so halfway to 3 is 2.
  EXPECT_FLOAT_EQ(pose.scale, 2.0f);
  // Mode 6 is the modulate-two-times mode of the glow test, where 0.5 is the neutral value.
  EXPECT_EQ(pose.multiplier[0], 0.5f);
  ASSERT_TRUE(CDspPostEffectSlideShow::EvaluateSlide(slide, 0.999f, 1, &pose));
  // The angle is brought back into range after crossing pi: just before the end it reads about -3
  // and not 3.283.
  EXPECT_NEAR(pose.angle, -3.0f, 1e-3f);
  EXPECT_NEAR(2 * 3.1415927f - 6.0f, 0.2831853f, 1e-6f);
}

class RecordingListener : public PostEffectEventListener {
 public:
  // Records calls in the order they arrive, so repeated, missing and misplaced events all show in
  // the comparison.
  void OnPostEffectEvent(uint32_t kind, const PostEffectEventData& data) override {
    kinds.push_back(kind);
    firstValues.push_back(data.values[0]);
  }
  std::vector<uint32_t> kinds;
  std::vector<uint32_t> firstValues;
};

TEST(PostFxEventsTest, TimelineNamesAndDueEvents) {
  auto events = KindFromText<CDspPostEffectEvents>(
      "element evnt\nevent\n time 1\n kind 0\n values 7\nevent\n time 2\n kind 10\nevent\n time 3\n kind 11\n"
      "event\n time 4\n kind 4000000000\n");
  std::vector<TimelineItem> items;
  events->ListTimelineItems(&items);
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items[0].label, "Play Sound");
  EXPECT_EQ(items[0].start, 1.0f);
  EXPECT_EQ(items[0].duration, 0.0f);
  // Kind 10 is the last one with a name. Kind 11 and the huge value must give an empty label and
  // not read past the table.
  EXPECT_EQ(items[1].label, "Custom 4");
  EXPECT_EQ(items[2].label, "");  // kinds past the table have no name
  EXPECT_EQ(items[3].label, "");
  RecordingListener listener;
  events->Advance(1.0f);
  // An event whose time equals the local time is already due. The second Update at the same time
  // must hand over nothing, because the event is marked as fired.
  events->Update(1.0f, &listener);  // due at its own time
  events->Update(0.0f, &listener);  // handed once
  EXPECT_EQ(listener.kinds, (std::vector<uint32_t>{0}));
  EXPECT_EQ(listener.firstValues, (std::vector<uint32_t>{7}));
  // The local time is now 2.5: the event at 2 has come due, the one at 3 has not.
  events->Advance(1.5f);
  events->Update(1.5f, &listener);
  EXPECT_EQ(listener.kinds, (std::vector<uint32_t>{0, 10}));
  // A restart clears the fired flags.
  events->SetLocalTime(0.0f);
  // Nothing is due at 0, so no listener is needed here; the call lets the effect notice that time
  // went back.
  events->Update(0.0f, nullptr);
  EXPECT_FALSE(events->GetEvents()[0].fired);
  events->Advance(1.0f);
  events->Update(1.0f, &listener);
  // The first event fires again after the restart, while the second waits until its time of 2 is
  // reached once more.
  EXPECT_EQ(listener.kinds, (std::vector<uint32_t>{0, 10, 0}));
}

// --- The quad ------------------------------------------------------------------------------------------

class PostFxQuadTest : public DisplayTest {};

TEST_F(PostFxQuadTest, QuadHoldsTwoTrianglesAndDrawsUnbound) {
  ASSERT_TRUE(MakeDisplay());
  ASSERT_TRUE(display->BeginFrame());
  auto ramp = KindFromText<CDspPostEffectGammaRamp>("element gara\n");
  const CDspUVVertices* quad = ramp->GetQuad();
  ASSERT_NE(quad, nullptr);
  EXPECT_EQ(quad->GetFormat(), 0x20001u);
  // Six vertices of 20 bytes, which is the size of the thirty floats compared below.
  EXPECT_EQ(quad->GetCount() * quad->GetStride(), 120u);
  EXPECT_GE(ramp->GetDeclaration(), 0);
  void* data = nullptr;
  // Locks the buffer itself, so the comparison sees what the device will draw from.
  ASSERT_TRUE(CDspBuffer::Get()->LockVertexBufferAll(quad->GetHandle(), &data));
  const float expected[30] = {-1, 1, 0, 0, 0, 1, 1,  0, 1, 0, -1, -1, 0, 0, 1,
                              1,  1, 0, 1, 0, 1, -1, 0, 1, 1, -1, -1, 0, 0, 1};
  EXPECT_EQ(std::memcmp(data, expected, sizeof expected), 0);
  CDspBuffer::Get()->UnlockVertexBuffer(quad->GetHandle());
  Log().Clear();
  ramp->DrawQuad(true);
  EXPECT_EQ(Log().Count(Op::SetStreamSource), 1u);
  EXPECT_EQ(Log().Count(Op::SetVertexDeclaration), 1u);
  ASSERT_EQ(Log().draws.size(), 1u);
  EXPECT_EQ(Log().draws[0].primitiveCount, 2u);
  EXPECT_EQ(Log().draws[0].type, D3DPT_TRIANGLELIST);
  // Further draws of a frame bind nothing.
  ramp->DrawQuad(false);
  EXPECT_EQ(Log().Count(Op::SetStreamSource), 1u);
  EXPECT_EQ(Log().Count(Op::SetVertexDeclaration), 1u);
  EXPECT_EQ(Log().draws.size(), 2u);
  // Kinds that draw nothing own no quad.
  auto events = KindFromText<CDspPostEffectEvents>("element evnt\n");
  EXPECT_EQ(events->GetQuad(), nullptr);
  Log().Clear();
  // Has to be a harmless call, since code that draws a chain of effects need not know which kinds
  // own a quad.
  events->DrawQuad(true);
  EXPECT_TRUE(Log().draws.empty());
}

// --- The colour grades' passes on the recording device --------------------------------------------------

class PostFxColorPassTest : public DisplayTest {
 protected:
  // The one draw of a Render, with the constants it left on the device.
  const D3D9Rec::DrawRecord& RenderOnce(CDspPostEffect& effect, CDspTexture* source) {
    // The reference returned points into the log, so the next Clear, and with it the next
    // RenderOnce, ends its use. Callers must finish with one record before they render again.
    Log().Clear();
    effect.Render(source, 1.0f / 160.0f, 1.0f / 90.0f);
    EXPECT_EQ(Log().draws.size(), 1u);
    // Gives the caller something valid to refer to when nothing was drawn; the expectation above
    // has already reported the failure.
    static const D3D9Rec::DrawRecord kNone{};
    return Log().draws.empty() ? kNone : Log().draws[0];
  }
  static void ExpectVector(const float (*registers)[4], int reg, std::vector<float> expected,
                           const char* what) {
    // A register of -1 means the shader variant in use lacks that constant, so this is checked
    // before it serves as an index.
    ASSERT_GE(reg, 0) << what;
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(registers[reg][i], expected[size_t(i)]) << what << " " << i;
  }
};

TEST_F(PostFxColorPassTest, ColorMatrixDrawsTheQuadWithItsConstants) {
  ASSERT_TRUE(MakeDisplay());
  ASSERT_TRUE(display->BeginFrame());
  CDspRendertargetTexture source(160, 90, 0, false, false);
  auto plain = KindFromText<CDspPostEffectColorMatrix>(
      "element comx\n desaturation 1 0.5 0.25 0\n contrast 0.1 0.2 0.3 0.4\n offset -1 -0.5 0 0.5\n");
  plain->SetWeight(0.75f);
  // The handler is created by the first Render that needs it, so there is none yet.
  EXPECT_EQ(CDspPostEffectColorMatrixHandler::Current(), nullptr);
  const D3D9Rec::DrawRecord& draw = RenderOnce(*plain, &source);
  CDspPostEffectColorMatrixHandler* h = CDspPostEffectColorMatrixHandler::Current();
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->GetName(), "PostFX ColorMatrix");
  EXPECT_EQ(draw.primitiveCount, 2u);
  EXPECT_NE(draw.vertexShader, nullptr);
  EXPECT_NE(draw.pixelShader, nullptr);
  EXPECT_EQ(draw.renderStates[D3DRS_COLORWRITEENABLE], 0xFu);
  EXPECT_EQ(draw.renderStates[D3DRS_ALPHABLENDENABLE], 0u);
  EXPECT_EQ(draw.renderStates[D3DRS_ALPHATESTENABLE], 0u);
  EXPECT_EQ(draw.renderStates[D3DRS_ZWRITEENABLE], 0u);
  EXPECT_EQ(draw.renderStates[D3DRS_ZFUNC], DWORD(D3DCMP_ALWAYS));
  EXPECT_NE(draw.textures[0], nullptr);
  const D3D9Rec::DeviceState* state = D3D9Rec::CurrentState();
  EXPECT_EQ(state->samplerStates[0][D3DSAMP_MINFILTER], DWORD(D3DTEXF_POINT));
  EXPECT_EQ(state->samplerStates[0][D3DSAMP_ADDRESSU], DWORD(D3DTADDRESS_CLAMP));
  // A row lists the registers of the shader variant in use. It is fetched after the Render,
  // because that is when the variant is chosen, and must be fetched again after a Render that may
  // choose another.
  const int32_t* vs = h->vertexShader->GetCurrentRow();
  const int32_t* ps = h->pixelShader->GetCurrentRow();
  ASSERT_TRUE(vs && ps);
  // Half a texel of the 160 x 90 source. Direct3D 9 puts pixel centres and texel centres half a
  // unit apart, and with point sampling a missing shift could pick the neighbouring texel.
  ExpectVector(state->vertexConstants, vs[0], {0.5f / 160.0f, 0.5f / 90.0f, 0, 0}, "half texel");
  ExpectVector(state->pixelConstants, ps[1], {1, 0.5f, 0.25f, 0}, "desaturation");
  ExpectVector(state->pixelConstants, ps[2], {0.1f, 0.2f, 0.3f, 0.4f}, "contrast");
  ExpectVector(state->pixelConstants, ps[3], {-1, -0.5f, 0, 0.5f}, "offset");
  ExpectVector(state->pixelConstants, ps[4], {0.75f, 0, 0, 0}, "weight");
  EXPECT_EQ(ps[5], -1);  // the plain variant has no textures
  // With textures: the textured variant, each transform scrolled by the local time, wrap or clamp.
  auto textured = KindFromText<CDspPostEffectColorMatrix>(
      "element comx\ntexture\n name a.dds\n wrap 0\n transform 1 2 3 0.5\ntexture\n transform 1 1 0 "
      "0\ntexture\n");
  textured->SetLocalTime(2.0f);
  RenderOnce(*textured, &source);
  EXPECT_EQ(CDspPostEffectColorMatrixHandler::Current(), h);  // shared
  vs = h->vertexShader->GetCurrentRow();
  ps = h->pixelShader->GetCurrentRow();
  // A speed of 3 over a local time of 2 gives a distance of 6, along the angle 0.5.
  ExpectVector(state->vertexConstants, vs[1], {1, 2, 6 * std::cos(0.5f), -6 * std::sin(0.5f)}, "transform 0");
  // No transform in the text for the third texture, so the defaults (4, 4, 1, 0) apply and move by
  // 1 x 2 along the first axis.
  ExpectVector(state->vertexConstants, vs[3], {4, 4, 2, 0}, "transform 2");
  // The first texture asks for no wrapping; the other two leave it at the default, which wraps.
  const DWORD addresses[3] = {D3DTADDRESS_CLAMP, D3DTADDRESS_WRAP, D3DTADDRESS_WRAP};
  for (int i = 0; i < 3; ++i) {
    ASSERT_GE(ps[5 + i], 0);
    EXPECT_EQ(state->samplerStates[ps[5 + i]][D3DSAMP_ADDRESSU], addresses[i]) << i;
    EXPECT_EQ(state->samplerStates[ps[5 + i]][D3DSAMP_MINFILTER], DWORD(D3DTEXF_LINEAR)) << i;
  }
  // Released with the display, the handler empties its slot.
  display->Release();
  EXPECT_EQ(CDspPostEffectColorMatrixHandler::Current(), nullptr);
}

TEST_F(PostFxColorPassTest, GammaRampWritesColourOnlyWithItsWeightedStrength) {
  ASSERT_TRUE(MakeDisplay());
  ASSERT_TRUE(display->BeginFrame());
  CDspRendertargetTexture source(160, 90, 0, false, false);
  auto ramp = KindFromText<CDspPostEffectGammaRamp>("element gara\n");
  ramp->SetWeight(0.5f);
  const D3D9Rec::DrawRecord& draw = RenderOnce(*ramp, &source);
  CDspPostEffectGammaRampHandler* h = CDspPostEffectGammaRampHandler::Current();
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->GetName(), "PostFX GammaRamp");
  // The mask leaves the alpha of the target as it was, whereas the colour matrix writes all four
  // channels.
  EXPECT_EQ(draw.renderStates[D3DRS_COLORWRITEENABLE], 0x7u);  // red, green and blue
  EXPECT_EQ(draw.renderStates[D3DRS_ALPHABLENDENABLE], 0u);
  EXPECT_EQ(draw.renderStates[D3DRS_ALPHATESTENABLE], 0u);
  EXPECT_NE(draw.textures[0], nullptr);
  const D3D9Rec::DeviceState* state = D3D9Rec::CurrentState();
  const int32_t* vs = h->vertexShader->GetCurrentRow();
  const int32_t* ps = h->pixelShader->GetCurrentRow();
  ASSERT_TRUE(vs && ps);
  ExpectVector(state->vertexConstants, vs[0], {0.5f / 160.0f, 0.5f / 90.0f, 0, 0}, "half texel");
  // The fourth value is the default strength times the weight, 0.75 x 0.5 = 0.375.
  ExpectVector(state->pixelConstants, ps[2], {1, 1, 1, 0.375f}, "blend");
  EXPECT_EQ(state->samplerStates[0][D3DSAMP_MINFILTER], DWORD(D3DTEXF_POINT));
  ASSERT_GE(ps[1], 0);
  // The picture is read point by point, but the ramp between its entries, so a colour that falls
  // between two of them is blended. Clamping keeps the ends of the ramp from mixing with each
  // other.
  EXPECT_EQ(state->samplerStates[ps[1]][D3DSAMP_MINFILTER], DWORD(D3DTEXF_LINEAR));
  EXPECT_EQ(state->samplerStates[ps[1]][D3DSAMP_ADDRESSU], DWORD(D3DTADDRESS_CLAMP));
}

TEST_F(PostFxColorPassTest, SlideShowDrawsEachVisibleSlideAndNothingAtWeightZero) {
  ASSERT_TRUE(MakeDisplay());
  ASSERT_TRUE(display->BeginFrame());
  // The first slide is over at 2.5, the other two are drawn: a turned, scaled one (mode 4), then one whose
  // colour mode 1 scales by its alpha.
  auto show = KindFromText<CDspPostEffectSlideShow>(
      "element slsh\nslide\n start 0\n duration 1\nslide\n blend 4\n start 2\n duration 2\n"
      " from 0.5 0.25 -0.5 0.5 1 0.5 0.25 1 0\n to 0.5 0.25 -0.5 0.5 1 0.5 0.25 1 0\n"
      "slide\n blend 1\n start 2\n duration 2\n from 0 0 0 1 1 1 1 0.5 0\n to 0 0 0 1 1 1 1 0.5 0\n");
  show->SetWeight(0.0f);
  show->SetLocalTime(2.5f);
  Log().Clear();
  show->Render(nullptr, 0, 0);
  // At weight 0 the render returns before it touches the device; not even the handler is created.
  EXPECT_TRUE(Log().calls.empty());
  EXPECT_EQ(CDspPostEffectSlideShowHandler::Current(), nullptr);
  show->SetWeight(1.0f);
  show->Render(nullptr, 0, 0);
  CDspPostEffectSlideShowHandler* h = CDspPostEffectSlideShowHandler::Current();
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->GetName(), "PostFX SlideShow");
  // Three slides, but the first ended at 1, so two are drawn at 2.5.
  ASSERT_EQ(Log().draws.size(), 2u);
  EXPECT_EQ(Log().Count(Op::SetStreamSource), 1u);  // the quad is bound for the first slide only
  EXPECT_EQ(Log().draws[0].renderStates[D3DRS_CULLMODE], DWORD(D3DCULL_NONE));
  EXPECT_EQ(Log().draws[0].renderStates[D3DRS_COLORWRITEENABLE], 0xFu);
  EXPECT_EQ(Log().draws[0].renderStates[D3DRS_ZWRITEENABLE], 0u);
  EXPECT_EQ(Log().draws[0].renderStates[D3DRS_DESTBLEND], DWORD(D3DBLEND_ZERO));  // multiply
  EXPECT_EQ(Log().draws[1].renderStates[D3DRS_DESTBLEND], DWORD(D3DBLEND_ONE));   // additive
  // The last slide's constants are on the device; the first slide's were logged before its draw.
  const int32_t* vs = h->vertexShader->GetCurrentRow();
  const int32_t* ps = h->pixelShader->GetCurrentRow();
  ASSERT_TRUE(vs && ps);
  const D3D9Rec::DeviceState* state = D3D9Rec::CurrentState();
  // The last slide has no turn, which leaves the unit matrix, and its placement is a scale of 1 at
  // the centre.
  ExpectVector(state->vertexConstants, vs[0], {1, 0, 0, 1}, "rotation");
  ExpectVector(state->vertexConstants, vs[1], {1, 1, 0, 0}, "placement");
  // The colour is white at alpha 0.5. Mode 1 adds to the frame, so the fade has to be worked into
  // the colour itself: 1 x 0.5.
  ExpectVector(state->pixelConstants, ps[1], {0.5f, 0.5f, 0.5f, 0.5f}, "colour");
  ExpectVector(state->pixelConstants, ps[2], {1, 1, 1, 1}, "multiplier");
  std::vector<std::vector<float>> firstVertex;
  for (const D3D9Rec::Call& call : Log().calls) {
    // Stops at the first draw; the uploads up to there belong to the first visible slide, since
    // the second one's follow that draw.
    if (call.drawIndex == 0) break;
    if (call.op == Op::SetVertexShaderConstantF) firstVertex.push_back(call.data);
  }
  ASSERT_EQ(firstVertex.size(), 2u);
  const float c = std::cos(0.5f), s = std::sin(0.5f);
  // An angle of 0.5, packed as the two rows (cos, -sin) and (sin, cos) in one register.
  EXPECT_EQ(firstVertex[0], (std::vector<float>{c, -s, s, c}));
  EXPECT_EQ(firstVertex[1], (std::vector<float>{0.5f, 0.5f, 0.25f, -0.5f}));
}

// The pixel constants logged before draw index draw, in order.
std::vector<std::vector<float>> PostFxPixelConstantsBefore(const D3D9Rec::Log& log, int draw) {
  std::vector<std::vector<float>> out;
  // For the first draw, collecting starts at once. For a later one it starts when the draw before
  // it is met, so the result holds what was uploaded between the two.
  bool after = draw == 0;
  for (const D3D9Rec::Call& call : log.calls) {
    if (call.drawIndex == draw) break;
    if (call.drawIndex == draw - 1) after = true;
    if (after && call.op == Op::SetPixelShaderConstantF) out.push_back(call.data);
  }
  return out;
}

TEST_F(PostFxColorPassTest, GlowPassesPingPongAndRenderReadsTheResult) {
  ASSERT_TRUE(MakeDisplay());
  ASSERT_TRUE(display->BeginFrame());
  CDspRendertargetTexture source(160, 90, 0, false, false);
  struct Case {
    int passes;
    // Three blur passes make four draws, and none still leaves the bright pass.
    size_t draws;  // the bright pass and one per blur pass
  };
  const Case cases[] = {{3, 4}, {0, 1}, {1, 2}};
  for (const Case& c : cases) {
    auto glow = KindFromText<CDspPostEffectGlow>("element glow\n passes " + std::to_string(c.passes) +
                                                 "\n blend 6\n tint 1 0.5 0.25 0\n width 40\n height 20\n"
                                                 " threshold 0.5 0.75 2\n");
    Log().Clear();
    glow->Prepare(&source, 1.0f / 160.0f, 1.0f / 90.0f);
    ASSERT_EQ(Log().draws.size(), c.draws) << c.passes;
    EXPECT_EQ(Log().Count(Op::SetRenderTarget), c.draws);
    // The bright pass reads the picture; the blur passes read the two targets by turns.
    const D3D9Rec::Image* picture = D3D9Rec::ImageOf(Log().draws[0].textures[0]);
    ASSERT_NE(picture, nullptr);
    for (size_t i = 0; i < c.draws; ++i) {
      const D3D9Rec::DrawRecord& draw = Log().draws[i];
      EXPECT_EQ(draw.renderStates[D3DRS_ALPHABLENDENABLE], 0u);
      EXPECT_EQ(draw.renderStates[D3DRS_CULLMODE], DWORD(D3DCULL_NONE));
      EXPECT_EQ(draw.renderStates[D3DRS_COLORWRITEENABLE], 0xFu);
      // The three checks together pin down the alternation: no blur pass reads the picture, each
      // reads another texture than the pass before it, and the same one as two passes back.
      if (i >= 1) EXPECT_NE(D3D9Rec::ImageOf(draw.textures[0]), picture);
      if (i >= 2) EXPECT_NE(draw.textures[0], Log().draws[i - 1].textures[0]);
      if (i >= 3) EXPECT_EQ(draw.textures[0], Log().draws[i - 2].textures[0]);
    }
    // Remembered before Render sets anything, to be compared with the texture that Render reads.
    const D3D9Rec::Image* written = D3D9Rec::ImageOf(D3D9Rec::CurrentState()->renderTargets[0]);
    // The bright pass: its kernel, then scale and bias for the threshold (a component of 2 held at 0.999).
    const std::vector<std::vector<float>> bright = PostFxPixelConstantsBefore(Log(), 0);
    ASSERT_EQ(bright.size(), 3u);
    EXPECT_EQ(bright[0], std::vector<float>(&glow->GetBrightKernel().entries[0][0],
                                            &glow->GetBrightKernel().entries[0][0] + 36));
    EXPECT_FLOAT_EQ(bright[1][0], 2.0f);
    // For the threshold 0.75 the scale is 1 / (1 - 0.75) = 4.
    EXPECT_FLOAT_EQ(bright[1][1], 4.0f);
    EXPECT_NEAR(bright[1][2], 1000.0f, 0.05f);
    EXPECT_FLOAT_EQ(bright[2][0], -1.0f);
    EXPECT_NEAR(bright[2][2], -999.0f, 0.05f);
    Log().Clear();
    glow->Render(&source, 1.0f / 160.0f, 1.0f / 90.0f);
    ASSERT_EQ(Log().draws.size(), 1u);
    const D3D9Rec::DrawRecord& add = Log().draws[0];
    // The result is what the last pass wrote.
    EXPECT_EQ(D3D9Rec::ImageOf(add.textures[0]), written) << c.passes;
    // The glow is blended over the frame's colour and leaves its alpha alone, unlike the passes
    // above, which fill their own targets without blending.
    EXPECT_EQ(add.renderStates[D3DRS_COLORWRITEENABLE], 0x7u);
    EXPECT_EQ(add.renderStates[D3DRS_ALPHABLENDENABLE], 1u);
    // Mode 6 with the tint faded out: a multiplier of (0.5, 0.5, 0.5, 0) keeps the frame as it is.
    const std::vector<std::vector<float>> colours = PostFxPixelConstantsBefore(Log(), 0);
    ASSERT_EQ(colours.size(), 2u);
    EXPECT_EQ(colours[1], (std::vector<float>{0.5f, 0.5f, 0.5f, 0.0f}));
  }
  EXPECT_EQ(CDspPostEffectGlowHandler::Current()->GetName(), "PostFX Glow");
}

TEST_F(PostFxColorPassTest, BlurFirstPassMovesByTheWeightedOffsetUnderTheAlphaTest) {
  ASSERT_TRUE(MakeDisplay());
  ASSERT_TRUE(display->BeginFrame());
  CDspRendertargetTexture source(160, 90, 0, false, false);
  auto blur = KindFromText<CDspPostEffectBlur>(
      "element blur\n passes 2\n scale 2 4\n width 40\n height 20\n offset 0.25 -0.5\n");
  // Different on both axes and with opposite signs in the offset, so swapped components or a lost
  // sign would show.
  blur->SetWeight(0.5f);
  Log().Clear();
  blur->Prepare(&source, 1.0f / 160.0f, 1.0f / 90.0f);
  // The first pass and two blur passes; the alpha test is on for the first one and must be off
  // again for the next.
  ASSERT_EQ(Log().draws.size(), 3u);
  EXPECT_EQ(Log().draws[0].renderStates[D3DRS_ALPHATESTENABLE], 1u);
  EXPECT_EQ(Log().draws[0].renderStates[D3DRS_ALPHAREF], 0u);
  EXPECT_EQ(Log().draws[1].renderStates[D3DRS_ALPHATESTENABLE], 0u);
  EXPECT_NE(Log().draws[2].textures[0], Log().draws[1].textures[0]);
  const D3D9Rec::Image* written = D3D9Rec::ImageOf(D3D9Rec::CurrentState()->renderTargets[0]);
  const std::vector<std::vector<float>> first = PostFxPixelConstantsBefore(Log(), 0);
  ASSERT_EQ(first.size(), 2u);
  // The step of the first pass is one texel of the source, and its offset is weighted: 0.25 x 0.5
  // and -0.5 x 0.5.
  EXPECT_EQ(first[1], (std::vector<float>{1.0f / 160.0f, 1.0f / 90.0f, 0.125f, -0.25f}));
  // Later passes: the pass step (scale / target size) and the whole offset.
  const std::vector<std::vector<float>> later = PostFxPixelConstantsBefore(Log(), 1);
  ASSERT_EQ(later.size(), 2u);
  EXPECT_EQ(later[1], (std::vector<float>{2.0f / 40.0f, 4.0f / 20.0f, 0.25f, -0.5f}));
  Log().Clear();
  blur->Render(&source, 1.0f / 160.0f, 1.0f / 90.0f);
  ASSERT_EQ(Log().draws.size(), 1u);
  const D3D9Rec::DrawRecord& copy = Log().draws[0];
  EXPECT_EQ(copy.renderStates[D3DRS_COLORWRITEENABLE], 0x7u);
  EXPECT_EQ(copy.renderStates[D3DRS_ALPHABLENDENABLE], 1u);
  // The blurred picture is laid over the frame by its alpha, and the weight uploaded below decides
  // how much of it shows.
  EXPECT_EQ(copy.renderStates[D3DRS_SRCBLEND], DWORD(D3DBLEND_SRCALPHA));
  EXPECT_EQ(copy.renderStates[D3DRS_DESTBLEND], DWORD(D3DBLEND_INVSRCALPHA));
  EXPECT_EQ(D3D9Rec::ImageOf(copy.textures[0]), written);
  EXPECT_EQ(copy.textures[1], nullptr);  // no mask
  const std::vector<std::vector<float>> weight = PostFxPixelConstantsBefore(Log(), 0);
  ASSERT_EQ(weight.size(), 1u);
  EXPECT_EQ(weight[0], (std::vector<float>{0.5f, 0, 0, 0}));
  EXPECT_EQ(CDspPostEffectBlurHandler::Current()->GetName(), "PostFX Blur");
}

TEST_F(PostFxColorPassTest, OverlayDrawsEveryLayerWithItsOwnConstants) {
  ASSERT_TRUE(MakeDisplay());
  ASSERT_TRUE(display->BeginFrame());
  CDspRendertargetTexture source(160, 90, 0, false, false);
  for (int refraction = 0; refraction < 2; ++refraction) {
    auto overlay = KindFromText<CDspPostEffectOverlay>("element ovly\n distortion 8\n refraction " +
                                                       std::to_string(refraction) + "\n count 3\n");
    ASSERT_EQ(overlay->GetLayers().size(), 3u);
    // Just the second layer is changed, so its constants cannot be mistaken for those of its
    // neighbours.
    overlay->GetLayers()[1].alpha = 0.25f;
    overlay->GetLayers()[1].stretch[0] = 2.0f;
    // Comes after the changes and before Render, because it works out the values that the layers
    // are drawn with.
    overlay->Prepare(&source, 1.0f / 160.0f, 1.0f / 90.0f);
    Log().Clear();
    overlay->Render(&source, 1.0f / 160.0f, 1.0f / 90.0f);
    ASSERT_EQ(Log().draws.size(), 3u);
    EXPECT_EQ(Log().Count(Op::SetStreamSource), 1u);  // bound for the first layer only
    const D3D9Rec::DrawRecord& draw = Log().draws[1];
    EXPECT_EQ(draw.renderStates[D3DRS_SRCBLEND], DWORD(D3DBLEND_SRCALPHA));
    EXPECT_EQ(draw.renderStates[D3DRS_DESTBLEND], DWORD(D3DBLEND_INVSRCALPHA));
    EXPECT_EQ(draw.renderStates[D3DRS_ALPHATESTENABLE], 0u);
    CDspPostEffectOverlayHandler* h = CDspPostEffectOverlayHandler::Current();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->GetName(), "PostFX Overlay Effects");
    const int32_t* ps = h->pixelShader->GetCurrentRow();
    ASSERT_NE(ps, nullptr);
    // Only the refracting variant reads the picture behind.
    EXPECT_EQ(draw.textures[ps[2]] != nullptr, refraction == 1) << refraction;
    // The shared constants, then per layer four vertex vectors and the alpha.
    const std::vector<std::vector<float>> shared = PostFxPixelConstantsBefore(Log(), 0);
    ASSERT_EQ(shared.size(), 3u);
    // The distortion is given in pixels and becomes texture units through the source's size: 8 /
    // 160 and 8 / 90.
    EXPECT_EQ(shared[0], (std::vector<float>{8.0f / 160.0f, 8.0f / 90.0f, 0, 0}));
    // The vector (-1, 0.2) brought to length 1; its own length is sqrt(1 + 0.04).
    EXPECT_FLOAT_EQ(shared[1][0], -1.0f / std::sqrt(1.04f));
    EXPECT_FLOAT_EQ(shared[1][1], 0.2f / std::sqrt(1.04f));
    // Between the first and the second draw the alpha is the one pixel constant sent; the shared
    // ones are not repeated for each layer.
    EXPECT_EQ(PostFxPixelConstantsBefore(Log(), 1), (std::vector<std::vector<float>>{{0.25f, 0, 0, 0}}));
    std::vector<std::vector<float>> vertex;
    for (const D3D9Rec::Call& call : Log().calls) {
      if (call.drawIndex == 1) break;
      if (call.op == Op::SetVertexShaderConstantF) vertex.push_back(call.data);
    }
    // Four vectors for each of the first two layers, so the second layer's are entries 4 to 7:
    // extent, cell, stretch and rotation.
    ASSERT_EQ(vertex.size(), 8u);
    const OverlayLayer& second = overlay->GetLayers()[1];
    EXPECT_EQ(vertex[4], std::vector<float>(second.drawnExtent, second.drawnExtent + 4));
    EXPECT_EQ(vertex[5], std::vector<float>(second.cell, second.cell + 4));
    EXPECT_EQ(vertex[6], (std::vector<float>{2.0f, 1.0f, 0, 0}));
    EXPECT_EQ(vertex[7], (std::vector<float>{second.rotationMatrix[0][0], second.rotationMatrix[0][1],
                                             second.rotationMatrix[1][0], second.rotationMatrix[1][1]}));
  }
}

class PostFxChainOfTwo : public CDspPostRender {
 public:
  // Replaces the list with the two effects of the test. They stay owned by the test and have to
  // outlive the view's End.
  void CollectPostEffects(std::vector<CDspPostEffect*>& list) override { list = effects; }
  std::vector<CDspPostEffect*> effects;
};

// A glow of one blur pass, then a colour matrix, as a view's chain: the copy, the glow's own targets,
// the view surface and the glow's Render, the copy between the effects, the surface and the grade; no
// copy after the last.
TEST_F(PostFxColorPassTest, ChainOfRealEffectsRunsInOrder) {
  ASSERT_TRUE(MakeDisplay());
  ASSERT_TRUE(display->BeginFrame());
  auto glow = KindFromText<CDspPostEffectGlow>("element glow\n passes 1\n width 40\n height 20\n");
  auto matrix = KindFromText<CDspPostEffectColorMatrix>("element comx\n desaturation 1 1 1 0\n");
  PostFxChainOfTwo post;
  post.effects = {glow.get(), matrix.get()};
  CDspView* view = display->CreateScreenView(0, 1);
  ASSERT_TRUE(view->Begin(1, true, true));
  Log().Clear();
  // Ending the view is what runs the chain, so the log is cleared just before it.
  view->End(&post, true);
  std::vector<Op> order;
  // Keeps copies, target changes and draws; state and constant calls between them would make the
  // order depend on details that do not matter here.
  for (const D3D9Rec::Call& c : Log().calls)
    if (c.op == Op::StretchRect || c.op == Op::SetRenderTarget || c.op == Op::DrawPrimitive)
      order.push_back(c.op);
  const Op copy = Op::StretchRect, target = Op::SetRenderTarget, draw = Op::DrawPrimitive;
  // After the first copy come the glow's bright pass and its one blur pass, then its Render on the
  // view surface, each as a target and a draw. The second copy gives the colour matrix the picture
  // with the glow already in it.
  EXPECT_EQ(order, (std::vector<Op>{copy, target, draw, target, draw, target, draw, copy, target, draw}));
  view->Release();
}

}  // namespace
