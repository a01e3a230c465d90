// The water template's text, derived constants and surface queries, and the water material's passes on
// the recording device.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "code_shared/base/CBaseMemoryStreamOut.h"
#include "code_shared/fs/CFsArchiveKey.h"
#include "code_shared/fs/CFsEncipheredContainer.h"
#include "code_shared/fs/CFsPak.h"
#include "engine/display/CDspContext.h"
#include "engine/display/CDspMaterialDescription.h"
#include "engine/display/CDspMaterialDynamicData.h"
#include "engine/display/CDspShaders.h"
#include "engine/display/CDspView.h"
#include "engine/display/dx9/CDspRenderStateDX9.h"
#include "engine/display/dx9/CDspTexturesDX9.h"
#include "engine/display/mtl/CMtlMaterialCallbacks.h"
#include "engine/display/mtl/CMtlWater.h"
#include "engine/display/mtl/CMtlWaterTemplate.h"
#include "engine/display/mtl/MtlMaterialFunctions.h"
#include "engine/display/tests/DisplayFixture.h"

namespace {

// The stream is local and gone when this returns, so the template has to take all it needs from
// the text while it is constructed.
std::unique_ptr<CMtlWaterTemplate> WaterFromText(const std::string& text) {
  CBaseMemoryStreamIn stream(text.data(), uint32_t(text.size()), false, false);
  return std::make_unique<CMtlWaterTemplate>(&stream);
}

// The shaders' wave sum written out again from the formula, in double precision.
double WaterReferenceHeight(const CMtlWaterTemplate& t, double time, double x, double z) {
  // Each wave's phase is counted in cycles, shaped by a polynomial and weighted by its amplitude.
  // The amplitudes are summed alongside because the result is lowered by their total.
  double sum = 0.0, amplitudes = 0.0;
  for (int i = 0; i < 4; ++i) {
    const CMtlWaterTemplate::Wave& w = t.GetWave(i);
    // A wavelength of 0 or less becomes 0.0001, which keeps the division below defined and matches
    // the value expected of the template's wave vectors.
    const double l = w.wavelength > 0 ? w.wavelength : 0.0001;
    const double d = w.direction * 0.017453;
    const double s = (-std::sin(d) * x - std::cos(d) * z + w.speed * time) / l;
    // Within a cycle u runs from -0.5 up to 0.5, with 0 in the middle; s = 1.25 gives -0.25.
    const double u = s - std::floor(s) - 0.5;
    // Every second cycle is turned over: s = 1.25 gives 0.625 and is odd, s = 0.25 gives 0.125 and
    // is not. A full swing up and down therefore spans two wavelengths.
    const bool odd = s / 2 - std::floor(s / 2) >= 0.5;
    // The polynomial is 1 at u = 0 and 1 - 1.215 + 0.215 = 0 at the ends, so neighbouring cycles
    // meet at zero despite the change of sign.
    const double f = (1 - 4.86 * u * u + 3.44 * u * u * u * u) * (odd ? -1 : 1);
    sum += w.amplitude * f;
    amplitudes += w.amplitude;
  }
  // With the total amplitude taken off, crests reach the Y offset at most and the surface lies at
  // or below it, as long as the amplitudes are not negative.
  return sum - amplitudes + t.GetYOffset();
}

// EXPECT_FLOAT_EQ allows four units in the last place and takes -0 and 0 as equal. Near zero that
// margin is very narrow, so tiny expected values have to be computed with the template's own
// formula.
void ExpectVector(const CMatVector4& v, float x, float y, float z, float w) {
  EXPECT_FLOAT_EQ(v.x, x);
  EXPECT_FLOAT_EQ(v.y, y);
  EXPECT_FLOAT_EQ(v.z, z);
  EXPECT_FLOAT_EQ(v.w, w);
}

}  // namespace

// An empty text, a text of blanks and no stream at all have to lead to the same mean height, so
// the derived values are worked out even when nothing is read.
TEST(CMtlWaterTemplate, NoTextKeepsTheDefaultsAndTheirConstants) {
  for (const std::string text : {"", "   \n\t "}) {
    const auto t = WaterFromText(text);
    const CMtlWaterTemplate none(nullptr);
    EXPECT_FLOAT_EQ(t->GetWave(0).amplitude, 2.0f);
    EXPECT_FLOAT_EQ(t->GetWave(3).speed, 20.0f);
    EXPECT_FLOAT_EQ(t->GetRipple(3).speed, 6.37f);
    EXPECT_FLOAT_EQ(t->GetFadeDeep(), 70.0f);
    EXPECT_FLOAT_EQ(t->GetFoamOffset(), -1.2f);
    ExpectVector(t->GetFresnel(), 0.0f, 1.0f, 1.33f, 0.0f);
    ExpectVector(t->GetSpecular(), 0.5f, 256.0f, 0.4f, 0.0f);
    ExpectVector(t->GetColor(1), 0.261719f, 0.425781f, 0.390625f, 0.0f);
    EXPECT_FLOAT_EQ(t->GetMeanHeight(), none.GetMeanHeight());
    // The default amplitudes add up as 2.0 + 0.8 + 0.4 + 0.4.
    EXPECT_FLOAT_EQ(t->SumAbsAmplitudes(), 3.6f);
  }
}

// One text sets many keywords at once, in mixed case and with several on a line, since line breaks
// count as ordinary blanks. Entries the text does not mention keep their defaults.
TEST(CMtlWaterTemplate, KeywordsIgnoreCaseAndStoreTheirValues) {
  const auto t = WaterFromText(
      "wave 1 10 90 5\nWAVE 2 0 0 1\n"
      "Fresnel 0.2 1.0 1.33\ncolor 0.1 0.2 0.3 0.25\n"
      "Shoreline 4 ShorelineOffset 3 FoamStrength 2 Foam -1 1 2 3 4 flags 12\n"
      "Distortion 0.1 0.2 Environment 0.3 0.4 NormalOffset 1 2 3 WaveTransparencyFoamScale 5 6\n"
      "Specular 0.7 64 0.9 YOffset 1.5 FadeDeep 33 DepthFactor 99\n"
      "Texture 1 \"foam.dds\" Texture 0 \"ripple.dds\"");
  EXPECT_FLOAT_EQ(t->GetWave(0).wavelength, 10.0f);
  EXPECT_FLOAT_EQ(t->GetWave(1).amplitude, 2.0f);
  EXPECT_FLOAT_EQ(t->GetWave(2).amplitude, 0.4f);  // default
  // The second number is stored as its distance from the first: 1.0 - 0.2 = 0.8.
  ExpectVector(t->GetFresnel(), 0.2f, 0.8f, 1.33f, 0.0f);
  // The fourth number of a colour is stored as 1 minus itself, so 0.25 becomes 0.75 and a given 1
  // becomes 0.
  ExpectVector(t->GetColor(0), 0.1f, 0.2f, 0.3f, 0.75f);
  ExpectVector(t->GetColor(1), 0.261719f, 0.425781f, 0.390625f, 0.0f);
  EXPECT_FLOAT_EQ(t->GetShoreline(), 4.0f);
  EXPECT_FLOAT_EQ(t->GetShorelineOffset(), 3.0f);
  EXPECT_FLOAT_EQ(t->GetFoamStrength(), 2.0f);
  EXPECT_FLOAT_EQ(t->GetFoamOffset(), -1.0f);
  EXPECT_FLOAT_EQ(t->GetFoamScales()[3], 4.0f);
  EXPECT_EQ(t->GetFlags(), 12u);
  EXPECT_FLOAT_EQ(t->GetDistortion()[1], 0.2f);
  EXPECT_FLOAT_EQ(t->GetEnvironment()[0], 0.3f);
  EXPECT_FLOAT_EQ(t->GetNormalOffset()[2], 3.0f);
  EXPECT_FLOAT_EQ(t->GetWaveTransparencyFoamScale()[1], 6.0f);
  ExpectVector(t->GetSpecular(), 0.7f, 64.0f, 0.9f, 0.0f);
  EXPECT_FLOAT_EQ(t->GetYOffset(), 1.5f);
  EXPECT_FLOAT_EQ(t->GetFadeDeep(), 33.0f);
  // The index in the line decides the slot, not the order of the lines. Finding these names also
  // shows that DepthFactor took its number, since a leftover number would be read as a keyword and
  // end the parse.
  EXPECT_EQ(t->GetTextureName(0), "ripple.dds");
  EXPECT_EQ(t->GetTextureName(1), "foam.dds");

  // Wave vector (-sin d, 0, -cos d, speed) / wavelength; wavelength 0 is taken as 0.0001.
  const float d = 90.0f * 0.017453f;
  // The cosine of 90 * 0.017453 is about 0.000026 rather than 0, so the expected z is computed
  // instead of written as 0.
  ExpectVector(t->GetWaveVectors()[0], -std::sin(d) / 10, 0, -std::cos(d) / 10, 0.5f);
  ExpectVector(t->GetWaveVectors()[1], -0.0f, 0, -1.0f / 0.0001f, 1.0f / 0.0001f);
  // Slope weights -A w.x; ripple constants with the adjusted normal offset and the foam value.
  EXPECT_FLOAT_EQ(t->GetSlopeWeights().x, -1.0f * t->GetWaveVectors()[0].x);
  EXPECT_FLOAT_EQ(t->GetSlopeWeights().z, -0.4f * t->GetWaveVectors()[2].x);
  const float rippleSum = 1.0f + 0.7f + 0.5f + 0.8f;
  // The ripple terms add up to 3.0, and half of that, 1.5, comes off each normal offset: 1, 2, 3
  // become -0.5, 0.5, 1.5. The last component is the first number of the Foam line.
  ExpectVector(t->GetRippleConstants()[1], 1 - 0.5f * rippleSum, 2 - 0.5f * rippleSum, 3 - 0.5f * rippleSum,
               -1);
  const float e = 44.0f * 0.017453f;
  // This vector and the next share the direction of 44 degrees and the wavelength 31 but stand at
  // right angles to each other. Their last component is the speed 9.6 over the wavelength.
  ExpectVector(t->GetRippleVectors()[2], -std::cos(e) / 31, 0, std::sin(e) / 31, 9.6f / 31);
  ExpectVector(t->GetRippleVectors()[3], -std::sin(e) / 31, 0, -std::cos(e) / 31, 9.6f / 31);
}

TEST(CMtlWaterTemplate, KeywordCodesAndValueCounts) {
  // "Shoreline" is 'dpsr', "FoamStrength" 'forn', "Foam" 'fpof' with five values; an unknown word reads
  // no values, so its number is read as the next keyword and parsing ends there.
  const auto foam = WaterFromText("Foam 1 2 3 4 5 FadeDeep 9");
  EXPECT_FLOAT_EQ(foam->GetFoamOffset(), 1.0f);
  EXPECT_FLOAT_EQ(foam->GetFoamScales()[3], 5.0f);
  EXPECT_FLOAT_EQ(foam->GetFadeDeep(), 9.0f);
  // "Ripples" is not the keyword "Ripple". The 3.5 after it stops the parse, so FadeDeep keeps its
  // default 70; in the next text no number follows the unknown word and reading goes on.
  const auto unknown = WaterFromText("Ripples 3.5 FadeDeep 9");
  EXPECT_FLOAT_EQ(unknown->GetFadeDeep(), 70.0f);
  const auto skipped = WaterFromText("Murk FadeDeep 9");
  EXPECT_FLOAT_EQ(skipped->GetFadeDeep(), 9.0f);
}

TEST(CMtlWaterTemplate, ExtraLinesAndOtherTextureIndexesAreReadAndDropped) {
  std::string text;
  // Six wave lines with amplitudes 1 to 6 meet four places, so the last two must be dropped and
  // not overwrite an earlier wave.
  for (int i = 0; i < 6; ++i) text += "Wave " + std::to_string(i + 1) + " 10 0 1\n";
  text += "Ripple 1 2 3 4 Ripple 1 2 3 4 Ripple 1 2 3 4 Ripple 1 2 3 4 Ripple 9 9 9 9\n";
  text += "Color 1 1 1 1 Color 1 1 1 1 Color 1 1 1 1 Color 0 0 0 0\n";
  text += "Texture 7 \"far.dds\" Texture -1 \"neg.dds\" YOffset 2";
  const auto t = WaterFromText(text);
  for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(t->GetWave(i).amplitude, float(i + 1));
  EXPECT_FLOAT_EQ(t->GetRipple(3).amplitude, 1.0f);
  // The fourth Color line is all zeros; had it replaced the third, this would read 0, 0, 0, 1.
  ExpectVector(t->GetColor(2), 1, 1, 1, 0);
  EXPECT_TRUE(t->GetTextureName(0).empty());
  EXPECT_TRUE(t->GetTextureName(1).empty());
  // The line after them is still read.
  EXPECT_FLOAT_EQ(t->GetYOffset(), 2.0f);
}

TEST(CMtlWaterTemplate, ParsingEndsOnAnyBytes) {
  // The length 7 is passed because the text contains zero bytes, at which a plain C string would
  // end.
  const std::string texts[] = {std::string("Wave\0\0\xff", 7),
                               "Wave 1 2",
                               "\"",
                               "Texture",
                               "Texture 0",
                               "Texture 0 \"open",
                               "...",
                               "Fresnel - - -",
                               "Wave e e e e Wave",
                               "#$%^&"};
  // Several of these texts break off inside a line or a quoted name. The constructor has to return
  // for each of them, and the mean height has to stay finite.
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    const auto t = WaterFromText(text);
    EXPECT_TRUE(std::isfinite(t->GetMeanHeight()));
  }
}

// Numbers that are not finite leave their line's defaults; where a parse ended before its text is told.
TEST(CMtlWaterTemplate, NonFiniteNumbersKeepTheDefaultsAndAnEarlyStopIsReported) {
  const CMtlWaterTemplate defaults(nullptr);
  // The second field is where parsing stopped, empty if the text was read to its end. 1e39 is
  // beyond the range of float (about 3.4e38) and 1e999 beyond double; such a line keeps its
  // defaults and reading goes on. A line with too few numbers stops the parse at its keyword
  // instead.
  struct Case {
    const char* text;
    const char* stoppedAt;
    float yOffset, fadeDeep, firstAmplitude;
  } cases[] = {
      {"Wave 1e39 10 0 1 YOffset 2", "", 2.0f, defaults.GetFadeDeep(), defaults.GetWave(0).amplitude},
      {"Wave -1e39 10 0 1 Wave 0.5 10 0 1", "", 0.0f, defaults.GetFadeDeep(), defaults.GetWave(0).amplitude},
      {"FadeDeep 1e999 YOffset -0", "", 0.0f, defaults.GetFadeDeep(), defaults.GetWave(0).amplitude},
      {"YOffset 1e39 FadeDeep 5", "", 0.0f, 5.0f, defaults.GetWave(0).amplitude},
      {"Murk 0.5 YOffset 2", ".", 0.0f, defaults.GetFadeDeep(), defaults.GetWave(0).amplitude},
      {"YOffset 2 # note\nFadeDeep 5", "#", 2.0f, defaults.GetFadeDeep(), defaults.GetWave(0).amplitude},
      {"Wave 1 2", "Wave", 0.0f, defaults.GetFadeDeep(), defaults.GetWave(0).amplitude},
      {"Wave 0.25 10 0 1", "", 0.0f, defaults.GetFadeDeep(), 0.25f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto t = WaterFromText(c.text);
    EXPECT_EQ(t->GetStoppedAt(), c.stoppedAt);
    EXPECT_EQ(t->GetYOffset(), c.yOffset);
    EXPECT_EQ(t->GetFadeDeep(), c.fadeDeep);
    EXPECT_EQ(t->GetWave(0).amplitude, c.firstAmplitude);
    EXPECT_TRUE(std::isfinite(t->GetMeanHeight()));
    // The surface is evaluated as well, because an infinite constant that slipped through would
    // spoil the height or the normal.
    float height = 0;
    CMatVector3 normal;
    t->EvaluateSurface(1.5f, CMatVector3(3, 0, 7), &height, &normal);
    EXPECT_TRUE(std::isfinite(height) && std::isfinite(normal.x) && std::isfinite(normal.y) &&
                std::isfinite(normal.z));
  }
  // The second wave line fills the second wave: a dropped line still counts.
  const auto second = WaterFromText("Wave 1e39 10 0 1 Wave 0.5 10 0 1");
  EXPECT_EQ(second->GetWave(1).amplitude, 0.5f);
}

TEST(CMtlWaterTemplate, SurfaceMatchesTheShaderFormulaAndTheOrigin) {
  // Two waves are given; the other two keep their defaults, with amplitude 0.4 each, and take part
  // in the sums below.
  const auto t = WaterFromText("Wave 1.5 40 30 8 Wave 0.5 17 200 3 YOffset 0.75");
  float height = 0.0f;
  CMatVector3 normal;
  t->EvaluateSurface(0.0f, CMatVector3(0, 0, 0), &height, &normal);
  // At the origin and time 0 each phase is 0, where the wave shape is 0 too. What remains is the
  // offset less the amplitudes: 0.75 - 2.8 = -2.05.
  EXPECT_FLOAT_EQ(height, 0.75f - (1.5f + 0.5f + 0.4f + 0.4f));
  EXPECT_LT(normal.y, 0.999f);  // the waves' slopes tilt the normal, not only their heights
  for (float time : {0.0f, 1.25f, 7.5f})
    for (float x : {-13.0f, 0.5f, 99.0f, 350.0f})
      for (float z : {-4.0f, 3.0f, 211.0f}) {
        // The Y of 123 must have no effect, since the reference height depends on time, X and Z
        // alone.
        t->EvaluateSurface(time, CMatVector3(x, 123.0f, z), &height, &normal);
        EXPECT_NEAR(height, WaterReferenceHeight(*t, time, x, z), 2e-3) << time << " " << x << " " << z;
        // The normal is the surface's own: (-dH/dx, 1, -dH/dz) normalised, the slopes taken from the
        // reference height by central differences (away from the shape's kinks at whole cycles).
        const double e = 1e-3;
        const double dx =
            (WaterReferenceHeight(*t, time, x + e, z) - WaterReferenceHeight(*t, time, x - e, z)) / (2 * e);
        const double dz =
            (WaterReferenceHeight(*t, time, x, z + e) - WaterReferenceHeight(*t, time, x, z - e)) / (2 * e);
        const double length = std::sqrt(dx * dx + 1.0 + dz * dz);
        EXPECT_NEAR(normal.x, -dx / length, 2e-3) << time << " " << x << " " << z;
        EXPECT_NEAR(normal.y, 1.0 / length, 2e-3) << time << " " << x << " " << z;
        EXPECT_NEAR(normal.z, -dz / length, 2e-3) << time << " " << x << " " << z;
        EXPECT_NEAR(normal.x * normal.x + normal.y * normal.y + normal.z * normal.z, 1.0, 1e-5);
      }
  double sum = 0.0;
  // The mean height is expected to be the average at time 0 over a grid from 0 to 399 in steps of
  // 3, which makes 134 points along each axis.
  for (int x = 0; x < 400; x += 3)
    for (int z = 0; z < 400; z += 3) sum += WaterReferenceHeight(*t, 0, x, z);
  EXPECT_NEAR(t->GetMeanHeight(), sum / (134.0 * 134.0), 1e-3);
}

TEST(CMtlWater, VectorsPastTheCountAreZeroAndTheDescription) {
  CDspMaterialDynamicData data(2);
  data.GetVectors()[1].Set(1, 2, 3, 4);
  ExpectVector(CMtlWater::GetVector(&data, 1), 1, 2, 3, 4);
  // Index 2 is one past the two vectors; it gives zeros, as a null data pointer does, so callers
  // need no check of their own.
  ExpectVector(CMtlWater::GetVector(&data, 2), 0, 0, 0, 0);
  ExpectVector(CMtlWater::GetVector(nullptr, 0), 0, 0, 0, 0);
  const CMtlWaterTemplate t(nullptr);
  CMtlWater water(&t, 50.0f);
  EXPECT_EQ(water.GetTypeCode(), 0x776D);
  EXPECT_EQ(water.GetBlendMode(), 2u);
  EXPECT_FLOAT_EQ(water.GetFactor(), 50.0f);
  EXPECT_EQ(water.GetTexture(0x64666673), nullptr);
  CDspMaterialDescription d;
  water.Describe(d);
  EXPECT_EQ(d.name, "Water");
  // The described format differs from what Apply returns when it draws, 0x200000 or 0x1, as the
  // drawing test shows.
  EXPECT_EQ(d.vertexFormat, 0x801u);
  ASSERT_EQ(d.colors.size(), 1u);
  EXPECT_EQ(d.colors[0].name, "Specular Color");
  EXPECT_EQ(d.colors[0].code, 0x7370636Cu);
  EXPECT_EQ(d.help, "Water material.\n");
  // The factory never makes water.
  EXPECT_EQ(CMtlMaterialCallbacks::FindFamily(0x776D), nullptr);
}

namespace {

// Opens a frame and begins a screen view, so that a test can switch passes and apply the water on
// the recording device.
class WaterDrawTest : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    ASSERT_TRUE(MakeDisplay());
    ASSERT_TRUE(display->BeginFrame());
    view = display->CreateScreenView(0, 1);
    ASSERT_TRUE(view->Begin(1, true, true));
  }
  void TearDown() override {
    // GoogleTest runs TearDown even when an ASSERT ended SetUp early, so the view may still be
    // null. It is released before the base class's TearDown.
    if (view) view->Release();
    DisplayTest::TearDown();
  }
  CDspView* view = nullptr;
};

}  // namespace

TEST_F(WaterDrawTest, PassesSetTheirShadersAndStates) {
  const CMtlWaterTemplate t(nullptr);
  CMtlWater water(&t, 50.0f);
  // The two sets differ in their second vector alone, and that decides the variant: grid leads to
  // the grid shaders and 0x200000, own to the position shaders and 0x1.
  CDspMaterialDynamicData grid(2), own(2);
  grid.GetVectors()[1].Set(2, 0, 2, 16);
  own.GetVectors()[1].Set(0, -1, 0, 0);
  CDspContext context;
  context.SetAnimationTime(3.0f);
  CDspRenderStateDX9* rs = CDspRenderStateDX9::Get();
  for (int pass : {3, 5}) {
    view->SetPass(pass, true);
    Log().Clear();
    EXPECT_EQ(water.Apply(view, &context, &grid), 0x200000u);
    CMtlWaterHandler* h = CMtlWaterHandler::Current();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->GetName(), "Water");
    EXPECT_NE(h->maskGrid->GetCurrentRow(), nullptr);
    // Depth mode 8: writes off, less-or-equal (the pass may have set it already).
    EXPECT_EQ(rs->GetDepthMode(), 8);
    EXPECT_EQ(D3D9Rec::CurrentState()->renderStates[D3DRS_ZWRITEENABLE], 0u);
    EXPECT_EQ(D3D9Rec::CurrentState()->renderStates[D3DRS_ZFUNC], uint32_t(D3DCMP_LESSEQUAL));
    EXPECT_EQ(Log().Count(D3D9Rec::Op::SetTexture), 0u);
    const float* time = D3D9Rec::CurrentState()->vertexConstants[h->maskGrid->GetCurrentRow()[1]];
    EXPECT_FLOAT_EQ(time[0], 3.0f);
    EXPECT_FLOAT_EQ(time[1], t.GetAmplitudeSum());
    EXPECT_EQ(water.Apply(view, &context, &own), 0x1u);
    EXPECT_NE(h->maskPositions->GetCurrentRow(), nullptr);
  }
  view->SetPass(6, true);
  // Blending is set up first, so that the zeros expected below for blending and alpha test must
  // come from the water's own state changes.
  rs->SetBlendMode(5, 1, 0.5f);
  Log().Clear();
  EXPECT_EQ(water.Apply(view, &context, &grid), 0x200000u);
  CMtlWaterHandler* h = CMtlWaterHandler::Current();
  EXPECT_EQ(Log().LastRenderState(D3DRS_ZWRITEENABLE), 1u);
  EXPECT_EQ(Log().LastRenderState(D3DRS_ZFUNC), uint32_t(D3DCMP_LESSEQUAL));
  EXPECT_EQ(Log().LastRenderState(D3DRS_ALPHABLENDENABLE), 0u);
  EXPECT_EQ(Log().LastRenderState(D3DRS_ALPHATESTENABLE), 0u);
  const int32_t* row = h->surfaceGrid->GetCurrentRow();
  ASSERT_NE(row, nullptr);
  const float* grid1 = D3D9Rec::CurrentState()->vertexConstants[row[8]];
  EXPECT_FLOAT_EQ(grid1[3], 16.0f);
  // The slope weights lie 13 registers after the one named in column 0 of the row.
  const float* slopes = D3D9Rec::CurrentState()->vertexConstants[row[0] + 13];
  EXPECT_FLOAT_EQ(slopes[0], t.GetSlopeWeights().x);
  const float* mean = D3D9Rec::CurrentState()->pixelConstants[h->surfacePixels->GetCurrentRow()[0]];
  EXPECT_FLOAT_EQ(mean[2], t.GetMeanHeight());
  EXPECT_EQ(water.Apply(view, &context, &own), 0x1u);
  EXPECT_NE(h->surfacePositions->GetCurrentRow(), nullptr);

  // Without a planar reflection (entry 3) or depth and shore (entry 5) each of those stages holds the
  // transparent black texture, without an environment the cube stage the black cube, never what an earlier
  // draw left there; the shader is told there is no cube. (The view's copy of the picture behind exists once
  // pass 5 is left.)
  auto* textures = static_cast<CDspTexturesDX9*>(CDspTextures::Get());
  IDirect3DBaseTexture9* black = static_cast<IDirect3DBaseTexture9*>(
      textures->GetRecord(MtlNeutralTexture(kMtlNeutralBlack)->GetHandle())->texture);
  IDirect3DBaseTexture9* blackCube = static_cast<IDirect3DBaseTexture9*>(
      textures->GetRecord(MtlNeutralTexture(kMtlNeutralBlackCube)->GetHandle())->cubeTexture);
  // A stage with nothing bound may hold null as well, so a null expected value could let the
  // comparison below pass by accident.
  ASSERT_NE(black, nullptr);
  ASSERT_NE(blackCube, nullptr);
  // Column 11 of the row holds the stage of the cube, columns 12 and 13 those of the two flat
  // textures.
  for (const auto& [column, neutral] : {std::pair{11, blackCube}, {12, black}, {13, black}}) {
    const int stage = h->surfacePixels->GetCurrentRow()[column];
    ASSERT_GE(stage, 0) << column;
    EXPECT_EQ(D3D9Rec::CurrentState()->textures[stage], neutral) << column;
  }
  const int noCube = h->surfacePixels->GetCurrentRow()[15];
  ASSERT_GE(noCube, 0);
  EXPECT_FLOAT_EQ(D3D9Rec::CurrentState()->pixelConstants[noCube][0], 1.0f);

  // Other passes draw nothing, and nothing draws without a template.
  for (int pass : {1, 2, 4, 7}) {
    view->SetPass(pass, true);
    Log().Clear();
    EXPECT_EQ(water.Apply(view, &context, &grid), CDspMaterial::kNoDraw);
    EXPECT_EQ(Log().Count(D3D9Rec::Op::SetVertexShader), 0u) << pass;
    EXPECT_EQ(Log().Count(D3D9Rec::Op::SetPixelShaderConstantF), 0u) << pass;
  }
  CMtlWater none(nullptr, 50.0f);
  // Pass 6 draws when there is a template, as checked above, so the refusal here comes from the
  // null one.
  view->SetPass(6, true);
  EXPECT_EQ(none.Apply(view, &context, &grid), CDspMaterial::kNoDraw);
  EXPECT_FALSE(water.NextPass(view, &context, 1));
}

TEST(CMtlWaterTemplate, HarbourTemplateFromTheBuiltArchive) {
  // The water templates lie with the configuration texts, in the enciphered archive.
  std::ifstream crypt(std::string(EF_SAMPLE_DATA_DIR) + "/configs_ef_win32.pak.crypt", std::ios::binary);
  const std::string image((std::istreambuf_iterator<char>(crypt)), std::istreambuf_iterator<char>());
  CBaseMemoryStreamIn input(image.data(), uint32_t(image.size()), false, false);
  CBaseMemoryStreamOut output;
  ASSERT_TRUE(DecryptStream(std::string(kFsArchiveKey, 16), input, output))
      << "the sample archive is built with the tests";
  CFsPak pak(output.GetBuffer(), output.GetPosition(), true);
  ASSERT_TRUE(pak.HasSource());
  CFsPak::CDirectory* folder = pak.FindDirectory("\\bin_win32\\configs\\water\\");
  ASSERT_NE(folder, nullptr);
  CFsPak::CFile* file = folder->FindFile("harbour.txt");
  ASSERT_NE(file, nullptr);
  // The buffer gets its size from the directory entry before ReadEntry fills it, and the check
  // below requires exactly that many bytes.
  std::string text(size_t(file->GetSize()), '\0');
  CFsPak::SEntryReference reference{file, 0};
  ASSERT_EQ(pak.ReadEntry(reference, text.data(), uint32_t(text.size())), int64_t(text.size()));
  const auto t = WaterFromText(text);
  EXPECT_EQ(t->GetTextureName(0), "water_ripple.dds");
  EXPECT_EQ(t->GetTextureName(1), "water_foam.dds");
  EXPECT_FLOAT_EQ(t->GetWave(0).amplitude, 0.6f);
  EXPECT_FLOAT_EQ(t->GetWave(3).direction, 150.0f);
  EXPECT_FLOAT_EQ(t->GetRipple(1).wavelength, 28.0f);
  ExpectVector(t->GetColor(0), 0.10f, 0.17f, 0.16f, 0.65f);
  // The 0.98 is again a difference, 1.0 - 0.02.
  ExpectVector(t->GetFresnel(), 0.02f, 0.98f, 1.33f, 0.0f);
  EXPECT_FLOAT_EQ(t->GetYOffset(), 0.2f);
  EXPECT_FLOAT_EQ(t->SumAbsAmplitudes(), 1.15f);
  double sum = 0.0;
  for (int x = 0; x < 400; x += 3)
    for (int z = 0; z < 400; z += 3) sum += WaterReferenceHeight(*t, 0, x, z);
  EXPECT_NEAR(t->GetMeanHeight(), sum / (134.0 * 134.0), 1e-3);
  // Crests reach no higher than the offset of 0.2, so the average has to lie below it.
  EXPECT_LT(t->GetMeanHeight(), 0.2f);
}
